//! Builds the C++ engine into a static library that is linked into this
//! proc-macro crate, with the system C++ compiler and no helper crates.
//!
//! Honours what users expect of native builds: `CXX`, `CXXFLAGS`, `AR` and
//! `CXXSTDLIB` (each also as `<VAR>_<target>` and `HOST_<VAR>`), and cargo's
//! job count (`NUM_JOBS`) for compiling translation units in parallel.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

/// The engine runs inside the compiler on every expansion, so even a debug
/// build of a user's crate wants it optimised, whatever cargo's profile.
/// What an expansion spends its time in (the token stream, the parser's
/// cursor, paths, quoting, the printer, the bridge) is marked `hot` in the
/// source list and compiled at -O2; the rest at -O1, which costs the
/// compiler about half as much for its own code and the expansion nothing
/// measurable. -O0 would cost it much more: the parser and the rewrite walk
/// every body. Figures: bench/README.md. CXXFLAGS can override both.
const HOT_LEVEL: &str = "-O2";
const COLD_LEVEL: &str = "-O1";

/// Directories searched for `#include`s, relative to the package root.
const INCLUDE_DIRS: &[&str] = &["syntax/include", "src", "bridge"];

/// The one list of translation units, shared with CMakeLists.txt.
const SOURCE_LIST: &str = "engine_sources.txt";

const LIBRARY: &str = "velkan_engine";

/// The engine is compiled as a few unity units, each including several of
/// its sources, rather than one unit per source: every source includes the
/// same syntax headers, and compiling them once per source was more than
/// half of the build's CPU. Each unit pays them again (UNIT_COST), and the
/// build script takes as long as the longest job of the compilers it runs
/// side by side, so the count of units trades CPU for wall time: a second of
/// wall is worth CPU_PER_WALL seconds of CPU, the ratio of the build's two
/// budgets (half of a syn-based macro's wall time, all of its CPU time,
/// which is about three times as much). With one job that means one unit a
/// level; with many, one unit more whenever it shortens the longest job by
/// more than a third of what it adds to the total.
const CPU_PER_WALL: u64 = 3;
/// Bounds the search for the best count of units.
const MAX_UNITS: usize = 16;

/// The cost of a source the list gives none for, per KB of its text (the
/// list's costs are in tenths of a billion compiler instructions).
const COST_PER_KB: u64 = 1;
/// What every unit costs besides its sources' costs: the headers (0.6 G
/// instructions) and about as much again of the header code its sources
/// share, which a unit compiles once (fitted to the units measured).
const UNIT_COST: u64 = 9;

const PROBE: &str = "\
#include <concepts>
#include <span>
template <class T> concept Small = sizeof(T) <= 8;
consteval auto probe(Small auto value) -> int { return static_cast<int>(sizeof value); }
auto main() -> int { int values[2] = {1, 2}; return probe(0) - 4 + static_cast<int>(std::span(values).size()) - 2; }
";

fn main() {
    let root = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("set by cargo"));
    if let Err(message) = build_engine(&root, &[]) {
        eprintln!("error: {message}");
        exit(1);
    }
}

/// Compiles every source of the list under `root`, plus `extra_sources`, into
/// one static library and tells cargo to link it and the C++ runtime.
pub fn build_engine(root: &Path, extra_sources: &[PathBuf]) -> Result<(), String> {
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").ok_or("OUT_DIR is not set")?);
    let target = env::var("TARGET").unwrap_or_default();
    let tools = Tools::from_env(&target);
    // The compiler first: when there is none, its message is all the build
    // prints, not the last lines after cargo's rerun directives.
    let compiler = find_compiler(&tools, &out_dir)?;
    for name in &tools.watched_env {
        println!("cargo:rerun-if-env-changed={name}");
    }

    let list = root.join(SOURCE_LIST);
    println!("cargo:rerun-if-changed={}", list.display());
    let sources = read_source_list(root, &list)?;
    for path in sources.iter().map(|s| &s.path).chain(extra_sources) {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    // Every header file rather than the directories themselves: `src` also
    // holds the Rust sources, whose edits must not rebuild the engine. A new
    // header only matters once a source or header includes it.
    let include_dirs: Vec<PathBuf> = INCLUDE_DIRS.iter().map(|dir| root.join(dir)).collect();
    for dir in &include_dirs {
        for header in headers_in(dir) {
            println!("cargo:rerun-if-changed={}", header.display());
        }
    }

    let mut flags: Vec<OsString> = [
        "-std=c++20",
        "-fPIC",
        "-ffunction-sections",
        "-fdata-sections",
        "-fvisibility=hidden",
        "-Wall",
        "-Wextra",
    ]
    .iter()
    .map(OsString::from)
    .collect();
    for dir in &include_dirs {
        let mut flag = OsString::from("-I");
        flag.push(dir);
        flags.push(flag);
    }

    let object_dir = out_dir.join("engine-objects");
    fs::create_dir_all(&object_dir).map_err(|e| format!("{}: {e}", object_dir.display()))?;
    let mut units = write_unity_units(&sources, tools.jobs, &object_dir)?;
    units.extend(extra_sources.iter().map(|path| Unit {
        path: path.clone(),
        object: object_dir.join(path.file_name().unwrap_or_default()).with_extension("o"),
        level: HOT_LEVEL,
        cost: 0,
    }));
    // The user's flags come last so that they win (a later -O0 overrides ours).
    let objects = compile_all(&compiler, &flags, &tools.cxxflags, &units, tools.jobs)?;

    let library = out_dir.join(format!("lib{LIBRARY}.a"));
    // `ar` adds to an existing archive: start from none.
    let _ = fs::remove_file(&library);
    let mut archive = Command::new(&tools.ar[0]);
    archive.args(&tools.ar[1..]).arg("crs").arg(&library).args(&objects);
    run(&mut archive)
        .map_err(|e| format!("archiving the engine with `{}` failed: {e}", tools.ar.join(" ")))?;

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    if let Some(stdlib) = tools.cxx_stdlib(&compiler, &target) {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
    Ok(())
}

/// The tools and flags read from the environment.
struct Tools {
    /// `CXX` split into program and leading arguments (`ccache g++`).
    cxx: Option<Vec<String>>,
    cxxflags: Vec<String>,
    ar: Vec<String>,
    /// `CXXSTDLIB`: Some("") links no C++ runtime.
    cxx_stdlib: Option<String>,
    jobs: usize,
    /// The variables read, for cargo to rerun the build when one changes.
    watched_env: Vec<String>,
}

impl Tools {
    fn from_env(target: &str) -> Tools {
        let mut watched_env = Vec::new();
        let mut read = |var| target_env(var, target, &mut watched_env);
        let words = |value: String| value.split_whitespace().map(String::from).collect::<Vec<_>>();
        let cxx = read("CXX").map(words).filter(|w| !w.is_empty());
        let cxxflags = read("CXXFLAGS").map(words).unwrap_or_default();
        let ar = read("AR")
            .map(words)
            .filter(|w| !w.is_empty())
            .unwrap_or_else(|| vec!["ar".to_string()]);
        let cxx_stdlib = read("CXXSTDLIB");
        let jobs = env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse().ok())
            .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
            .unwrap_or(1)
            .max(1);
        Tools { cxx, cxxflags, ar, cxx_stdlib, jobs, watched_env }
    }

    /// The C++ runtime to link: CXXSTDLIB if set, libc++ where the compiler is
    /// told to use it (or is Apple's), libstdc++ otherwise.
    fn cxx_stdlib(&self, compiler: &[String], target: &str) -> Option<String> {
        if let Some(stdlib) = &self.cxx_stdlib {
            return if stdlib.is_empty() { None } else { Some(stdlib.clone()) };
        }
        let libcxx = compiler.iter().chain(&self.cxxflags).any(|arg| arg == "-stdlib=libc++");
        Some(if libcxx || target.contains("apple") { "c++" } else { "stdc++" }.to_string())
    }
}

/// The first of `VAR_<target>`, `VAR_<target with underscores>`, `HOST_VAR`
/// and `VAR` that is set, as the usual native-build conventions have it (a
/// proc macro is always built for the host). Every name is added to
/// `watched`.
fn target_env(var: &str, target: &str, watched: &mut Vec<String>) -> Option<String> {
    let names = [
        format!("{var}_{target}"),
        format!("{var}_{}", target.replace('-', "_")),
        format!("HOST_{var}"),
        var.to_string(),
    ];
    let found = names.iter().find_map(|name| env::var(name).ok());
    watched.extend(names);
    found
}

/// A translation unit of the engine, as the source list describes it.
struct Source {
    path: PathBuf,
    /// Compiled at HOT_LEVEL rather than COLD_LEVEL.
    hot: bool,
    /// What compiling it in a unit at its level costs, from the list;
    /// estimated from its size when the list gives none.
    cost: u64,
}

/// Reads the source list: a path a line, relative to `root`, then
/// optionally `hot` and the source's compile cost.
fn read_source_list(root: &Path, list: &Path) -> Result<Vec<Source>, String> {
    let text = fs::read_to_string(list).map_err(|e| format!("{}: {e}", list.display()))?;
    let mut sources = Vec::new();
    for line in text.lines().map(str::trim).filter(|l| !l.is_empty() && !l.starts_with('#')) {
        let mut words = line.split_whitespace();
        let path = root.join(words.next().unwrap_or_default());
        let mut hot = false;
        let mut cost = None;
        for word in words {
            if word == "hot" {
                hot = true;
            } else if let Ok(n) = word.parse::<u64>() {
                cost = Some(n);
            } else {
                return Err(format!(
                    "{}: `{word}` in `{line}` is neither `hot` nor a cost",
                    list.display()
                ));
            }
        }
        let cost = match cost {
            Some(cost) => cost,
            None => fs::metadata(&path).map(|m| m.len()).unwrap_or(0) / 1024 * COST_PER_KB,
        };
        sources.push(Source { path, hot, cost });
    }
    Ok(sources)
}

fn headers_in(dir: &Path) -> Vec<PathBuf> {
    let mut headers = Vec::new();
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                pending.push(path);
            } else if matches!(
                path.extension().and_then(|e| e.to_str()),
                Some("h" | "hh" | "hpp" | "def" | "inc")
            ) {
                headers.push(path);
            }
        }
    }
    headers.sort();
    headers
}

/// `CXX` if set, otherwise the first of `c++`, `g++` and `clang++` that
/// compiles a small C++20 program with the user's flags.
fn find_compiler(tools: &Tools, out_dir: &Path) -> Result<Vec<String>, String> {
    let probe = out_dir.join("cxx20_probe.cpp");
    fs::write(&probe, PROBE).map_err(|e| format!("{}: {e}", probe.display()))?;
    let candidates: Vec<Vec<String>> = match &tools.cxx {
        Some(cxx) => vec![cxx.clone()],
        None => ["c++", "g++", "clang++"].iter().map(|c| vec![c.to_string()]).collect(),
    };
    let mut failures = String::new();
    for candidate in &candidates {
        let mut command = Command::new(&candidate[0]);
        command
            .args(&candidate[1..])
            .arg("-std=c++20")
            .args(&tools.cxxflags)
            .arg("-c")
            .arg(&probe)
            .arg("-o")
            .arg(out_dir.join("cxx20_probe.o"));
        match run(&mut command) {
            Ok(()) => return Ok(candidate.clone()),
            Err(e) => {
                failures.push_str(&format!("\n  `{}`: {}", candidate.join(" "), first_lines(&e, 6)))
            }
        }
    }
    Err(format!(
        "velkan builds its engine from C++20 sources and found no C++20 compiler \
         (GCC 10 or Clang 13 and later will do).\nTried:{failures}\n\
         Install one, or point the CXX environment variable at it."
    ))
}

/// A unity unit to compile: the file that includes its sources, the
/// optimisation level they share and what compiling it costs.
struct Unit {
    path: PathBuf,
    object: PathBuf,
    level: &'static str,
    cost: u64,
}

/// Writes the unity units `plan_units` chooses into `dir`, each including
/// some of `sources` (whole, by absolute path, in the list's order), and
/// returns them hot units first.
fn write_unity_units(sources: &[Source], jobs: usize, dir: &Path) -> Result<Vec<Unit>, String> {
    let mut units = Vec::new();
    for mut planned in plan_units(sources, jobs) {
        planned.members.sort_unstable();
        let mut text =
            String::from("// Generated by velkan's build.rs: one unity unit of the engine.\n");
        for i in planned.members {
            text.push_str(&format!("#include \"{}\"\n", sources[i].path.display()));
        }
        let path = dir.join(format!("engine_unit_{}.cpp", units.len()));
        fs::write(&path, text).map_err(|e| format!("{}: {e}", path.display()))?;
        let object = path.with_extension("o");
        units.push(Unit { path, object, level: planned.level, cost: planned.cost });
    }
    Ok(units)
}

/// A unity unit before it is written: its sources (indices into the list),
/// its cost with the headers it parses, and its level.
struct PlannedUnit {
    members: Vec<usize>,
    cost: u64,
    level: &'static str,
}

/// The units of each level, hot first: for every count of units of each
/// level, the level's sources are dealt out to them (`deal`), and the plan
/// that costs least wins, counting its wall time (the longest job when `jobs`
/// compilers take its units costliest first) and its CPU (CPU_PER_WALL).
fn plan_units(sources: &[Source], jobs: usize) -> Vec<PlannedUnit> {
    let mut hot = Vec::new();
    let mut cold = Vec::new();
    for (i, source) in sources.iter().enumerate() {
        if source.hot {
            hot.push(i);
        } else {
            cold.push(i);
        }
    }
    let mut best = Vec::new();
    let mut best_cost = u64::MAX;
    for hot_units in unit_counts(hot.len()) {
        for cold_units in unit_counts(cold.len()) {
            if hot_units + cold_units > MAX_UNITS.max(2) {
                break;
            }
            let mut plan = deal(sources, &hot, hot_units, HOT_LEVEL);
            plan.extend(deal(sources, &cold, cold_units, COLD_LEVEL));
            let mut costs: Vec<u64> = Vec::new();
            for unit in &plan {
                costs.push(unit.cost);
            }
            let cost = CPU_PER_WALL * longest_job(&mut costs, jobs) + costs.iter().sum::<u64>();
            if cost < best_cost {
                best_cost = cost;
                best = plan;
            }
        }
    }
    best
}

/// The counts of units worth trying for a level of `sources` sources: at
/// least one unit when it has any, at most one a source.
fn unit_counts(sources: usize) -> std::ops::RangeInclusive<usize> {
    if sources == 0 {
        0..=0
    } else {
        1..=sources.min(MAX_UNITS)
    }
}

/// `members` of `sources` dealt out to `count` units of `level`, costliest
/// first to the unit that costs least so far.
fn deal(
    sources: &[Source],
    members: &[usize],
    count: usize,
    level: &'static str,
) -> Vec<PlannedUnit> {
    let mut by_cost = members.to_vec();
    by_cost.sort_by_key(|&i| std::cmp::Reverse(sources[i].cost));
    let mut units = Vec::new();
    for _ in 0..count {
        units.push(PlannedUnit { members: Vec::new(), cost: UNIT_COST, level });
    }
    for i in by_cost {
        let cheapest = cheapest(units.iter().map(|unit| unit.cost));
        units[cheapest].cost += sources[i].cost;
        units[cheapest].members.push(i);
    }
    units
}

/// How long `jobs` compilers take for units of `costs`, each taking the
/// costliest unit left when it is free (as `compile_all` runs them). Sorts
/// `costs`, costliest first.
fn longest_job(costs: &mut [u64], jobs: usize) -> u64 {
    costs.sort_unstable_by(|a, b| b.cmp(a));
    let mut busy = vec![0; jobs.clamp(1, costs.len().max(1))];
    for &cost in costs.iter() {
        let free = cheapest(busy.iter().copied());
        busy[free] += cost;
    }
    busy.into_iter().max().unwrap_or(0)
}

/// The index of the least of `values` (the first of equals; 0 for none).
fn cheapest(values: impl Iterator<Item = u64>) -> usize {
    let mut best = 0;
    let mut least = u64::MAX;
    for (i, value) in values.enumerate() {
        if value < least {
            least = value;
            best = i;
        }
    }
    best
}

/// Compiles each of `units` into its object file, `jobs` at a
/// time, costliest first, and returns the objects in the units' order:
/// hot code first, so that where an inline function of a header is
/// compiled at both levels, the linker keeps its optimised copy.
fn compile_all(
    compiler: &[String],
    flags: &[OsString],
    user_flags: &[String],
    units: &[Unit],
    jobs: usize,
) -> Result<Vec<PathBuf>, String> {
    let objects: Vec<PathBuf> = units.iter().map(|unit| unit.object.clone()).collect();
    let mut order: Vec<usize> = (0..units.len()).collect();
    order.sort_by_key(|&i| std::cmp::Reverse(units[i].cost));
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs.min(units.len()) {
            scope.spawn(|| loop {
                let n = next.fetch_add(1, Ordering::Relaxed);
                if n >= order.len() {
                    break;
                }
                let i = order[n];
                let mut command = Command::new(&compiler[0]);
                command
                    .args(&compiler[1..])
                    .args(flags)
                    .arg(units[i].level)
                    .args(user_flags)
                    .arg("-c")
                    .arg(&units[i].path)
                    .arg("-o")
                    .arg(&objects[i]);
                if let Err(e) = run(&mut command) {
                    failures
                        .lock()
                        .unwrap()
                        .push(format!("compiling {} failed:\n{e}", units[i].path.display()));
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if failures.is_empty() {
        Ok(objects)
    } else {
        Err(failures.join("\n"))
    }
}

/// Runs `command`; on failure, its stderr (or why it could not start).
fn run(command: &mut Command) -> Result<(), String> {
    match command.output() {
        Ok(output) if output.status.success() => Ok(()),
        Ok(output) => Err(format!(
            "{}{}",
            String::from_utf8_lossy(&output.stderr),
            String::from_utf8_lossy(&output.stdout)
        )),
        Err(e) => Err(format!("cannot run it: {e}")),
    }
}

fn first_lines(text: &str, count: usize) -> String {
    text.trim().lines().take(count).collect::<Vec<_>>().join("\n    ")
}
