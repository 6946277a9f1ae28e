//! Builds the C++ engine into a static library that is linked into this
//! proc-macro crate, with the system C++ compiler and no helper crates.
//!
//! Honours what users expect of native builds: `CXX`, `CXXFLAGS`, `AR` and
//! `CXXSTDLIB` (each also as `<VAR>_<target>` and `HOST_<VAR>`), and cargo's
//! job count (`NUM_JOBS`) for compiling translation units in parallel.
//!
//! Cargo compiles this file before anything else of the crate, on the path
//! every cold build waits on, so it is kept cheap to compile: plain loops
//! instead of iterator adaptors and closures, child processes polled instead
//! of threads and locks, no sorting from std (every generic std function it
//! uses is code rustc must generate for it).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::fs::File;
use std::path::{Path, PathBuf};
use std::process::{exit, Child, Command, Stdio};
use std::thread;
use std::time::Duration;

/// The engine runs inside the compiler on every expansion, so even a debug
/// build of a user's crate wants it optimised, whatever cargo's profile.
/// What an expansion spends its time in (the token stream, the parser's
/// cursor, paths, quoting, the printer, the bridge) is marked `hot` in the
/// source list and compiled at HOT_LEVEL; the rest at COLD_LEVEL, which
/// costs the compiler about half as much for its own code and the expansion
/// nothing measurable. -O0 would cost it much more: the parser and the
/// rewrite walk every body. Figures: bench/README.md. CXXFLAGS can override
/// both.
const HOT_LEVEL: &str = "-O2";
const COLD_LEVEL: &str = "-O1";
/// With GCC, hot code gets -O1 and, on top of it, the passes of -O2 that the
/// expansion gains from (inlining, the IPA passes, PRE, sibling calls, loop
/// optimisation, alignment), and cold code -O1 with two of them; each level
/// leaves out passes that the engine's code costs GCC much to run and gains
/// the expansion nothing. Measured with bench/flag_search.sh, g++ 12, pass by
/// pass and then the set, against -O2 less its ten costliest passes: the
/// compiler 12% fewer instructions, the expansion 0.8% fewer instructions
/// and 4% less time. CXXFLAGS comes after these and can turn any pass on or
/// off. Clang names its passes otherwise and is given none of these.
const GCC_HOT_LEVEL: &str = "-O1";
const GCC_HOT_PASSES: &[&str] = &[
    "-finline-small-functions",
    "-finline-functions",
    "-findirect-inlining",
    "-fpartial-inlining",
    "-fipa-cp",
    "-fipa-sra",
    "-fipa-vrp",
    "-fipa-bit-cp",
    "-fipa-ra",
    "-fdevirtualize",
    "-foptimize-sibling-calls",
    "-ftree-pre",
    "-fcse-follow-jumps",
    "-fstore-merging",
    "-fcaller-saves",
    "-free",
    "-fcrossjumping",
    "-falign-functions",
    "-falign-jumps",
    "-falign-loops",
    "-falign-labels",
    "-fno-tree-pta",
    "-fno-tree-dse",
    "-fno-dse",
    "-fno-if-conversion",
    "-fno-if-conversion2",
    "-fno-forward-propagate",
    "-fno-cprop-registers",
    "-fno-move-loop-invariants",
    "-fno-tree-copy-prop",
    "-fno-reorder-blocks",
    "-fno-combine-stack-adjustments",
    "-fno-ipa-pure-const",
    "-fno-tree-ccp",
];
const GCC_COLD_PASSES: &[&str] = &[
    "-foptimize-sibling-calls",
    "-fipa-ra",
    "-fno-tree-pta",
    "-fno-tree-dse",
    "-fno-dse",
    "-fno-if-conversion",
    "-fno-if-conversion2",
    "-fno-forward-propagate",
    "-fno-cprop-registers",
    "-fno-move-loop-invariants",
    "-fno-tree-sink",
    "-fno-tree-copy-prop",
    "-fno-reorder-blocks",
    "-fno-combine-stack-adjustments",
    "-fno-compare-elim",
    "-fno-ipa-pure-const",
    "-fno-tree-ccp",
    "-fno-tree-loop-optimize",
];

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
/// instructions) and some of the header code its sources share, which a
/// unit compiles once (fitted to the units measured: 0.7 G in all).
const UNIT_COST: u64 = 7;

/// What the engine needs of the compiler, with no header heavier than
/// <type_traits>: concepts and requires-expressions, consteval, and a C++20
/// type trait. A probe that includes nothing more costs the compiler little
/// on the build's critical path.
const PROBE: &str = "\
#include <type_traits>
template <class T> concept Small = requires(T t) { sizeof t; } && sizeof(T) <= 8;
consteval auto probe(Small auto value) -> int { return static_cast<int>(sizeof value); }
auto main() -> int { return probe(std::remove_cvref_t<const int&>{}) - 4; }
";

/// The flags of every compile but the include directories, the level and the
/// user's flags.
const FLAGS: &[&str] = &[
    "-std=c++20",
    "-fPIC",
    "-ffunction-sections",
    "-fdata-sections",
    "-fvisibility=hidden",
    "-Wall",
    "-Wextra",
];

fn main() {
    let root = match env::var_os("CARGO_MANIFEST_DIR") {
        Some(root) => PathBuf::from(root),
        None => fail("CARGO_MANIFEST_DIR is not set"),
    };
    if let Err(message) = build_engine(&root, &[]) {
        fail(&message);
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}

/// Compiles every source of the list under `root`, plus `extra_sources`, into
/// one static library and tells cargo to link it and the C++ runtime.
pub fn build_engine(root: &Path, extra_sources: &[PathBuf]) -> Result<(), String> {
    let out_dir = match env::var_os("OUT_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => return Err("OUT_DIR is not set".to_string()),
    };
    let target = env::var("TARGET").unwrap_or_default();
    let mut watched = Vec::new();
    let cxx = words(target_env("CXX", &target, &mut watched));
    let cxxflags = words(target_env("CXXFLAGS", &target, &mut watched));
    let mut ar = words(target_env("AR", &target, &mut watched));
    if ar.is_empty() {
        ar.push("ar".to_string());
    }
    let cxx_stdlib = target_env("CXXSTDLIB", &target, &mut watched);
    // The compiler first: when there is none, its message is all the build
    // prints, not the last lines after cargo's rerun directives.
    let compiler = find_compiler(cxx, &cxxflags, &out_dir)?;
    for name in &watched {
        println!("cargo:rerun-if-env-changed={name}");
    }

    let list = root.join(SOURCE_LIST);
    println!("cargo:rerun-if-changed={}", list.display());
    let sources = read_source_list(root, &list)?;
    for source in &sources {
        println!("cargo:rerun-if-changed={}", source.path.display());
    }
    for path in extra_sources {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    // Every header file rather than the directories themselves: `src` also
    // holds the Rust sources, whose edits must not rebuild the engine. A new
    // header only matters once a source or header includes it.
    let mut includes = Vec::new();
    for dir in INCLUDE_DIRS {
        let dir = root.join(dir);
        print_headers(&dir);
        let mut flag = OsString::from("-I");
        flag.push(&dir);
        includes.push(flag);
    }

    let object_dir = out_dir.join("engine-objects");
    if let Err(e) = fs::create_dir_all(&object_dir) {
        return Err(io_error(&object_dir, e));
    }
    let jobs = job_count();
    let mut units = write_unity_units(&sources, jobs, &object_dir)?;
    for path in extra_sources {
        let name = path.file_name().unwrap_or_default();
        let object = object_dir.join(name).with_extension("o");
        units.push(Unit { path: path.clone(), object, level: HOT_LEVEL, cost: 0 });
    }
    let gcc = is_gcc(&compiler, &out_dir);
    compile_all(&compiler, &includes, gcc, &cxxflags, &units, jobs)?;

    let library = out_dir.join(format!("lib{LIBRARY}.a"));
    // `ar` adds to an existing archive: start from none.
    let _ = fs::remove_file(&library);
    let mut archive = Command::new(&ar[0]);
    archive.args(&ar[1..]).arg("crs").arg(&library);
    // Hot code first, so that where an inline function of a header is
    // compiled at both levels, the linker keeps its optimised copy.
    for unit in &units {
        archive.arg(&unit.object);
    }
    if let Err(e) = run(&mut archive) {
        return Err(format!("archiving the engine with `{}` failed: {e}", spaced(&ar)));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    // The C++ runtime: CXXSTDLIB if set (empty: none), libc++ where the
    // compiler is told to use it (or is Apple's), libstdc++ otherwise.
    let stdlib = match cxx_stdlib {
        Some(stdlib) => stdlib,
        None if is_apple(&target) || uses_libcxx(&compiler) || uses_libcxx(&cxxflags) => {
            "c++".to_string()
        }
        None => "stdc++".to_string(),
    };
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
    Ok(())
}

/// The first of `VAR_<target>`, `VAR_<target with underscores>`, `HOST_VAR`
/// and `VAR` that is set, as the usual native-build conventions have it (a
/// proc macro is always built for the host). Every name is added to
/// `watched`.
fn target_env(var: &str, target: &str, watched: &mut Vec<String>) -> Option<String> {
    let mut underscored = String::new();
    for c in target.chars() {
        underscored.push(if c == '-' { '_' } else { c });
    }
    let names = [
        format!("{var}_{target}"),
        format!("{var}_{underscored}"),
        format!("HOST_{var}"),
        var.to_string(),
    ];
    let mut found = None;
    for name in &names {
        if found.is_none() {
            found = env::var(name).ok();
        }
        watched.push(name.clone());
    }
    found
}

/// `value` split into words (`ccache g++` into program and argument).
fn words(value: Option<String>) -> Vec<String> {
    let mut words = Vec::new();
    if let Some(value) = value {
        for word in value.split_whitespace() {
            words.push(word.to_string());
        }
    }
    words
}

/// `words` joined by spaces, as a command is shown.
fn spaced(words: &[String]) -> String {
    let mut text = String::new();
    for word in words {
        if !text.is_empty() {
            text.push(' ');
        }
        text.push_str(word);
    }
    text
}

/// Whether `target` is one of Apple's, whose C++ runtime is libc++.
fn is_apple(target: &str) -> bool {
    contains(target.as_bytes(), b"apple")
}

/// Whether `text` contains `word` (a loop: std's substring search is much
/// code for the build script to compile).
fn contains(text: &[u8], word: &[u8]) -> bool {
    for at in 0..text.len() {
        if text[at..].starts_with(word) {
            return true;
        }
    }
    false
}

fn uses_libcxx(args: &[String]) -> bool {
    for arg in args {
        if arg == "-stdlib=libc++" {
            return true;
        }
    }
    false
}

/// cargo's job count, else the machine's processors.
fn job_count() -> usize {
    if let Ok(jobs) = env::var("NUM_JOBS") {
        if let Some(jobs) = number(&jobs) {
            return jobs.max(1) as usize;
        }
    }
    match thread::available_parallelism() {
        Ok(n) => n.get(),
        Err(_) => 1,
    }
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
    let text = match fs::read_to_string(list) {
        Ok(text) => text,
        Err(e) => return Err(io_error(list, e)),
    };
    let mut sources = Vec::new();
    for line in text.lines() {
        let line = line.trim();
        if line.is_empty() || line.starts_with('#') {
            continue;
        }
        let mut words = line.split_whitespace();
        let path = root.join(words.next().unwrap_or_default());
        let mut hot = false;
        let mut cost = None;
        for word in words {
            if word == "hot" {
                hot = true;
            } else if let Some(n) = number(word) {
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
            None => match fs::metadata(&path) {
                Ok(metadata) => metadata.len() / 1024 * COST_PER_KB,
                Err(_) => 0,
            },
        };
        sources.push(Source { path, hot, cost });
    }
    Ok(sources)
}

/// `text` as a decimal number, if it is one.
fn number(text: &str) -> Option<u64> {
    let mut value: u64 = 0;
    for &digit in text.as_bytes() {
        if !digit.is_ascii_digit() {
            return None;
        }
        value = value.checked_mul(10)?.checked_add(u64::from(digit - b'0'))?;
    }
    if text.is_empty() {
        None
    } else {
        Some(value)
    }
}

/// Prints a rerun directive for every header under `dir`.
fn print_headers(dir: &Path) {
    let mut pending = vec![dir.to_path_buf()];
    while let Some(dir) = pending.pop() {
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(_) => continue,
        };
        for entry in entries {
            let path = match entry {
                Ok(entry) => entry.path(),
                Err(_) => continue,
            };
            if path.is_dir() {
                pending.push(path);
                continue;
            }
            let extension = match path.extension() {
                Some(extension) => extension.to_str(),
                None => None,
            };
            if matches!(extension, Some("h" | "hh" | "hpp" | "def" | "inc")) {
                println!("cargo:rerun-if-changed={}", path.display());
            }
        }
    }
}

/// `CXX` if set, otherwise the first of `c++`, `g++` and `clang++` that
/// compiles a small C++20 program with the user's flags.
fn find_compiler(
    cxx: Vec<String>,
    cxxflags: &[String],
    out_dir: &Path,
) -> Result<Vec<String>, String> {
    let probe = out_dir.join("cxx20_probe.cpp");
    if let Err(e) = fs::write(&probe, PROBE) {
        return Err(io_error(&probe, e));
    }
    let mut candidates = Vec::new();
    if cxx.is_empty() {
        for name in &["c++", "g++", "clang++"] {
            candidates.push(vec![name.to_string()]);
        }
    } else {
        candidates.push(cxx);
    }
    let mut failures = String::new();
    for candidate in candidates {
        let mut command = Command::new(&candidate[0]);
        command.args(&candidate[1..]).arg("-std=c++20").args(cxxflags);
        command.arg("-c").arg(&probe).arg("-o").arg(out_dir.join("cxx20_probe.o"));
        match run(&mut command) {
            Ok(()) => return Ok(candidate),
            Err(e) => {
                failures.push_str(&format!("\n  `{}`: ", spaced(&candidate)));
                // The first lines say why; the rest is the compiler's noise.
                for (n, line) in e.trim().lines().enumerate() {
                    if n == 6 {
                        break;
                    }
                    if n > 0 {
                        failures.push_str("\n    ");
                    }
                    failures.push_str(line);
                }
            }
        }
    }
    Err(format!(
        "velkan builds its engine from C++20 sources and found no C++20 compiler \
         (GCC 10 or Clang 13 and later will do).\nTried:{failures}\n\
         Install one, or point the CXX environment variable at it."
    ))
}

/// Whether `compiler` is GCC, the one the passes turned off above are named
/// for: Clang and Intel's compilers define `__GNUC__` too. Preprocessing a
/// line costs it a tenth of the probe.
fn is_gcc(compiler: &[String], out_dir: &Path) -> bool {
    let source = out_dir.join("compiler_id.cpp");
    let text = "#if defined(__GNUC__) && !defined(__clang__) && !defined(__INTEL_COMPILER)\n\
                velkan_gcc\n#endif\n";
    if fs::write(&source, text).is_err() {
        return false;
    }
    let mut command = Command::new(&compiler[0]);
    command.args(&compiler[1..]).arg("-E").arg("-P").arg(&source);
    match command.output() {
        Ok(output) => output.status.success() && contains(&output.stdout, b"velkan_gcc"),
        Err(_) => false,
    }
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
    let plan = plan_units(sources, jobs);
    let mut units = Vec::new();
    for unit in 0..plan.costs.len() {
        let mut text =
            String::from("// Generated by velkan's build.rs: one unity unit of the engine.\n");
        for (i, source) in sources.iter().enumerate() {
            if plan.unit_of[i] == unit {
                text.push_str(&format!("#include \"{}\"\n", source.path.display()));
            }
        }
        let path = dir.join(format!("engine_unit_{unit}.cpp"));
        if let Err(e) = fs::write(&path, text) {
            return Err(io_error(&path, e));
        }
        let object = path.with_extension("o");
        units.push(Unit { path, object, level: plan.levels[unit], cost: plan.costs[unit] });
    }
    Ok(units)
}

/// How the sources are shared out among the units: the unit of each source,
/// and each unit's level and cost with the headers it parses.
struct Plan {
    unit_of: Vec<usize>,
    levels: Vec<&'static str>,
    costs: Vec<u64>,
}

/// The units of each level, hot first: for every count of units of each
/// level, the level's sources are dealt out to them (`deal`), and the plan
/// that costs least wins, counting its wall time (the longest job when `jobs`
/// compilers take its units costliest first) and its CPU (CPU_PER_WALL).
fn plan_units(sources: &[Source], jobs: usize) -> Plan {
    let mut costs = Vec::new();
    let mut hot = 0;
    for source in sources {
        costs.push(source.cost);
        hot += source.hot as usize;
    }
    let order = costliest_first(&costs);
    let mut best = deal(sources, &order, hot.min(1), (sources.len() - hot).min(1));
    let mut best_cost = u64::MAX;
    for hot_units in unit_counts(hot) {
        for cold_units in unit_counts(sources.len() - hot) {
            if hot_units + cold_units > MAX_UNITS.max(2) {
                break;
            }
            let plan = deal(sources, &order, hot_units, cold_units);
            let mut total = 0;
            for cost in &plan.costs {
                total += cost;
            }
            let cost = CPU_PER_WALL * longest_job(&plan.costs, jobs) + total;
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

/// The sources dealt out to `hot_units` hot and `cold_units` cold units,
/// costliest first (`order`) to the unit of their level that costs least so
/// far, so that the units of a level take about equally long.
fn deal(sources: &[Source], order: &[usize], hot_units: usize, cold_units: usize) -> Plan {
    let mut plan = Plan { unit_of: Vec::new(), levels: Vec::new(), costs: Vec::new() };
    for _ in sources {
        plan.unit_of.push(0);
    }
    for unit in 0..hot_units + cold_units {
        plan.levels.push(if unit < hot_units { HOT_LEVEL } else { COLD_LEVEL });
        plan.costs.push(UNIT_COST);
    }
    for &i in order {
        let (first, count) = if sources[i].hot { (0, hot_units) } else { (hot_units, cold_units) };
        let unit = first + cheapest(&plan.costs[first..first + count]);
        plan.costs[unit] += sources[i].cost;
        plan.unit_of[i] = unit;
    }
    plan
}

/// How long `jobs` compilers take for units of `costs`, each taking the
/// costliest unit left when it is free, as `compile_all` runs them.
fn longest_job(costs: &[u64], jobs: usize) -> u64 {
    let mut busy: Vec<u64> = Vec::new();
    while busy.len() < jobs.clamp(1, costs.len().max(1)) {
        busy.push(0);
    }
    for i in costliest_first(costs) {
        let free = cheapest(&busy);
        busy[free] += costs[i];
    }
    let mut longest = 0;
    for job in busy {
        longest = longest.max(job);
    }
    longest
}

/// The indices of `costs`, costliest first (equal costs in their order).
fn costliest_first(costs: &[u64]) -> Vec<usize> {
    let mut order: Vec<usize> = Vec::new();
    for i in 0..costs.len() {
        order.push(i);
        let mut at = i;
        while at > 0 && costs[order[at - 1]] < costs[i] {
            order.swap(at - 1, at);
            at -= 1;
        }
    }
    order
}

/// The index of the least of `values` (the first of equals; 0 for none).
fn cheapest(values: &[u64]) -> usize {
    let mut best = 0;
    for i in 1..values.len() {
        if values[i] < values[best] {
            best = i;
        }
    }
    best
}

/// Compiles each of `units` into its object file, up to `jobs` compilers at
/// a time, costliest first. Each compiler writes what it prints to a log
/// beside its object, shown when it fails.
fn compile_all(
    compiler: &[String],
    includes: &[OsString],
    gcc: bool,
    user_flags: &[String],
    units: &[Unit],
    jobs: usize,
) -> Result<(), String> {
    let mut costs = Vec::new();
    for unit in units {
        costs.push(unit.cost);
    }
    let order = costliest_first(&costs);
    let mut running: Vec<(Child, usize)> = Vec::new();
    let mut failures = String::new();
    let mut next = 0;
    while next < order.len() || !running.is_empty() {
        if next < order.len() && running.len() < jobs {
            let i = order[next];
            next += 1;
            match start_compile(compiler, includes, gcc, user_flags, &units[i]) {
                Ok(child) => running.push((child, i)),
                Err(e) => failures.push_str(&compile_failure(&units[i], &e)),
            }
            continue;
        }
        // With every unit started, wait for the oldest; otherwise for the
        // first to finish, which frees a job for the next unit.
        let mut finished = None;
        if next == order.len() {
            finished = Some((0, running[0].0.wait()));
        } else {
            for (k, (child, _)) in running.iter_mut().enumerate() {
                match child.try_wait() {
                    Ok(None) => {}
                    Ok(Some(status)) => finished = Some((k, Ok(status))),
                    Err(e) => finished = Some((k, Err(e))),
                }
                if finished.is_some() {
                    break;
                }
            }
        }
        let (k, status) = match finished {
            Some(finished) => finished,
            None => {
                thread::sleep(Duration::from_millis(5));
                continue;
            }
        };
        let (_, i) = running.remove(k);
        let unit = &units[i];
        match status {
            Ok(status) if status.success() => {}
            Ok(_) => {
                let log = fs::read_to_string(unit.object.with_extension("log"));
                failures.push_str(&compile_failure(unit, &log.unwrap_or_default()));
            }
            Err(e) => failures.push_str(&compile_failure(unit, &format!("waiting for it: {e}"))),
        }
    }
    if failures.is_empty() {
        Ok(())
    } else {
        Err(failures.trim_end().to_string())
    }
}

/// Starts the compiler on `unit`, its output to the unit's log. The user's
/// flags come last so that they win (a later -O0 overrides ours).
fn start_compile(
    compiler: &[String],
    includes: &[OsString],
    gcc: bool,
    user_flags: &[String],
    unit: &Unit,
) -> Result<Child, String> {
    let log_path = unit.object.with_extension("log");
    let log = match File::create(&log_path) {
        Ok(log) => log,
        Err(e) => return Err(io_error(&log_path, e)),
    };
    let log_too = match log.try_clone() {
        Ok(log) => log,
        Err(e) => return Err(io_error(&log_path, e)),
    };
    let mut command = Command::new(&compiler[0]);
    command.args(&compiler[1..]).args(FLAGS).args(includes);
    if !gcc {
        command.arg(unit.level);
    } else if unit.level == HOT_LEVEL {
        command.arg(GCC_HOT_LEVEL).args(GCC_HOT_PASSES);
    } else {
        command.arg(unit.level).args(GCC_COLD_PASSES);
    }
    command.args(user_flags);
    command.arg("-c").arg(&unit.path).arg("-o").arg(&unit.object);
    command.stdin(Stdio::null()).stdout(Stdio::from(log)).stderr(Stdio::from(log_too));
    match command.spawn() {
        Ok(child) => Ok(child),
        Err(e) => Err(format!("cannot run it: {e}")),
    }
}

/// An I/O error on `path`, as the build reports it.
fn io_error(path: &Path, error: std::io::Error) -> String {
    format!("{}: {error}", path.display())
}

fn compile_failure(unit: &Unit, output: &str) -> String {
    format!("compiling {} failed:\n{output}\n", unit.path.display())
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
