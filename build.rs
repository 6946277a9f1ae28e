//! Builds the C++ engine into a static library that is linked into this
//! proc-macro crate, with the system C++ compiler and no helper crates.
//!
//! Honours what users expect of native builds: `CXX`, `CXXFLAGS`, `AR` and
//! `CXXSTDLIB` (each also as `<VAR>_<target>` and `HOST_<VAR>`), and cargo's
//! job count (`NUM_JOBS`) for compiling translation units in parallel.
//!
//! Cargo compiles this file before anything else of the crate, on the path
//! every cold build waits on, so it is kept cheap to compile. Every generic
//! std function it uses, and every type it drops, is code rustc must
//! generate for it: so plain indexed loops instead of iterators, adaptors
//! and closures, child processes polled instead of threads and locks, no
//! sorting from std, one element type for the files it compiles, a failure
//! ending the build where it happens instead of travelling back up (but a
//! compiler's, which waits for the others), and commands and processes never
//! dropped (see `command`).

// A slice iterator is one more generic type per element type.
#![allow(clippy::needless_range_loop)]

use std::env;
use std::fs;
use std::fs::File;
use std::io;
use std::mem::ManuallyDrop;
use std::path::{Path, PathBuf};
use std::process::{exit, Child, Command, ExitStatus, Stdio};
use std::thread;
use std::time::Duration;

/// The engine runs inside the compiler on every expansion, so even a debug
/// build of a user's crate wants it optimised, whatever cargo's profile.
/// What an expansion spends its time in (the token stream, the parser's
/// cursor, paths, quoting, the printer, the bridge) is marked `hot` in the
/// source list and compiled with more of the optimiser than the rest: at
/// HOT_LEVEL and COLD_LEVEL, or with GCC at the levels and passes below. The
/// cold level costs the compiler about half as much for its own code and the
/// expansion little. -O0 would cost it much more: the parser and the rewrite
/// walk every body. Figures: bench/README.md. CXXFLAGS can override both.
const HOT_LEVEL: &str = "-O2";
const COLD_LEVEL: &str = "-O1";
/// With GCC, hot code gets -O1 and, on top of it, the passes of -O2 that the
/// expansion gains from (inlining, the IPA passes, PRE, sibling calls, loop
/// optimisation, alignment), and cold code -Og with two of them; each level
/// leaves out passes that the engine's code costs GCC much to run and gains
/// the expansion nothing. Measured with bench/flag_search.sh, g++ 12, pass by
/// pass and then the set, against -O2 less its ten costliest passes: the
/// compiler 12% fewer instructions, the expansion 0.8% fewer instructions
/// and 4% less time. Cold code at -Og rather than -O1 then cost the compiler
/// 6.5% fewer instructions and the engine 11% more (the walkers moved to the
/// hot code): the cold build is what the crate's users pay most for, and
/// the engine is about a sixth of the compiler's time in an expansion.
/// CXXFLAGS comes after these and can turn any pass on or off. Clang names
/// its passes otherwise and is given none of these.
const GCC_HOT_LEVEL: &str = "-O1";
const GCC_COLD_LEVEL: &str = "-Og";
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
/// side by side, so the count of units trades CPU for wall time: an
/// instruction of the longest job is worth CPU_PER_WALL of the total. The
/// build's budgets are half of a syn-based macro's wall time and all of its
/// CPU time; weighed as one, the plan on 15 cores is six units, and the
/// build takes 0.48 of the syn macro's wall time and 1.01 of its CPU time
/// (eight units: 0.43 and 1.04; medians of eight runs). With one job that
/// means one unit a level; with many, one unit more whenever it shortens
/// the longest job by more than it adds to the total.
const CPU_PER_WALL: usize = 1;
/// Bounds the search for the best count of units.
const MAX_UNITS: usize = 16;

/// The cost of a source the list gives none for, per KB of its text (the
/// list's costs are in tenths of a billion compiler instructions).
const COST_PER_KB: usize = 1;
/// What every unit costs besides its sources' costs: the compiler's start
/// and the headers (0.32 G instructions for a unit of the headers alone) and
/// the header code its sources share, which a unit compiles once (fitted to
/// the builds measured: 15.9 G in eight units, 15.3 G in six).
const UNIT_COST: usize = 3;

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
    build_engine(&root, &[]);
}

/// Ends the build with `message`, as cargo shows a build script's error.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}

/// A C++ file of the build: a source of the list, which a unity unit
/// includes, or a unit, which a compiler turns into an object. One type for
/// both, so that rustc generates the vector code once.
struct CppFile {
    path: PathBuf,
    /// A unit's object file, its compiler's log beside it (none for a source).
    object: PathBuf,
    /// Compiled as hot code rather than cold (HOT_LEVEL, or with GCC
    /// GCC_HOT_LEVEL and its passes).
    hot: bool,
    /// What compiling it costs: a source's from the list (estimated from its
    /// size when the list gives none), a unit's with its headers.
    cost: usize,
    /// A source's unit.
    unit: usize,
    /// A unit's compiler while it runs.
    compiler: Option<ManuallyDrop<Child>>,
}

/// Compiles every source of the list under `root`, plus `extra_sources`, into
/// one static library and tells cargo to link it and the C++ runtime; on
/// failure, ends the build with why. What fails ends the process at once,
/// so no error travels back up: less code for rustc to generate.
pub fn build_engine(root: &Path, extra_sources: &[PathBuf]) {
    let out_dir = match env::var_os("OUT_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => fail("OUT_DIR is not set"),
    };
    let target = var("TARGET").unwrap_or_default();
    let mut watched = Vec::new();
    let cxx = words(&target_env("CXX", &target, &mut watched).unwrap_or_default());
    let cxxflags = words(&target_env("CXXFLAGS", &target, &mut watched).unwrap_or_default());
    let mut ar = words(&target_env("AR", &target, &mut watched).unwrap_or_default());
    if ar.is_empty() {
        ar.push(String::from("ar"));
    }
    let cxx_stdlib = target_env("CXXSTDLIB", &target, &mut watched);
    // The compiler first: when there is none, its message is all the build
    // prints, not the last lines after cargo's rerun directives.
    let compiler = find_compiler(cxx, &cxxflags, &out_dir);
    for i in 0..watched.len() {
        println!("cargo:rerun-if-env-changed={}", watched[i]);
    }

    let list = root.join(SOURCE_LIST);
    rerun_if_changed(&list);
    let mut sources = read_source_list(root, &list);
    for i in 0..sources.len() {
        rerun_if_changed(&sources[i].path);
    }
    for i in 0..extra_sources.len() {
        rerun_if_changed(&extra_sources[i]);
    }
    // Every header file rather than the directories themselves: `src` also
    // holds the Rust sources, whose edits must not rebuild the engine. A new
    // header only matters once a source or header includes it.
    for i in 0..INCLUDE_DIRS.len() {
        print_headers(&root.join(INCLUDE_DIRS[i]));
    }

    let object_dir = out_dir.join("engine-objects");
    create_dir(&object_dir);
    let jobs = job_count();
    let mut units = write_unity_units(&mut sources, jobs, &object_dir);
    for i in 0..extra_sources.len() {
        let path = &extra_sources[i];
        let object = object_dir.join(path.file_name().unwrap_or_default()).with_extension("o");
        units.push(CppFile {
            path: path.clone(),
            object,
            hot: true,
            cost: 0,
            unit: units.len(),
            compiler: None,
        });
    }
    let gcc = is_gcc(&compiler, &out_dir);
    compile_all(&compiler, root, gcc, &cxxflags, &mut units, jobs);

    let library = out_dir.join(concat("lib", LIBRARY, ".a").as_str());
    // `ar` adds to an existing archive: start from none.
    let _ = fs::remove_file(&library);
    let mut archive = command(&ar);
    archive.arg("crs").arg(&library);
    // Hot code first, so that where an inline function of a header is
    // compiled at both levels, the linker keeps its optimised copy.
    for i in 0..units.len() {
        archive.arg(&units[i].object);
    }
    if let Err(e) = run(&mut archive, &out_dir.join("archive.log")) {
        fail(&format!("archiving the engine with `{}` failed: {e}", spaced(&ar)));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    // The C++ runtime: CXXSTDLIB if set (empty: none), libc++ where the
    // compiler is told to use it (or is Apple's), libstdc++ otherwise.
    let stdlib = match cxx_stdlib {
        Some(stdlib) => stdlib,
        None if is_apple(&target) || uses_libcxx(&compiler) || uses_libcxx(&cxxflags) => {
            String::from("c++")
        }
        None => String::from("stdc++"),
    };
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

fn rerun_if_changed(path: &Path) {
    println!("cargo:rerun-if-changed={}", path.display());
}

/// The environment variable `name`, if it is set and Unicode.
fn var(name: &str) -> Option<String> {
    match env::var_os(name) {
        Some(value) => value.into_string().ok(),
        None => None,
    }
}

/// The first of `VAR_<target>`, `VAR_<target with underscores>`, `HOST_VAR`
/// and `VAR` that is set, as the usual native-build conventions have it (a
/// proc macro is always built for the host). Every name is added to
/// `watched`.
fn target_env(name: &str, target: &str, watched: &mut Vec<String>) -> Option<String> {
    let mut underscored = String::new();
    let mut start = 0;
    let bytes = target.as_bytes();
    for at in 0..bytes.len() {
        if bytes[at] == b'-' {
            underscored = concat(&underscored, &target[start..at], "_");
            start = at + 1;
        }
    }
    underscored.push_str(&target[start..bytes.len()]);
    let first = watched.len();
    watched.push(concat(name, "_", target));
    watched.push(concat(name, "_", &underscored));
    watched.push(concat("HOST_", name, ""));
    watched.push(concat(name, "", ""));
    for i in first..watched.len() {
        let value = var(&watched[i]);
        if value.is_some() {
            return value;
        }
    }
    None
}

fn concat(first: &str, second: &str, third: &str) -> String {
    let mut text = String::from(first);
    text.push_str(second);
    text.push_str(third);
    text
}

/// Whether `byte` is white space, as `CXXFLAGS` and the source list separate
/// their words.
fn is_space(byte: u8) -> bool {
    matches!(byte, b' ' | b'\t' | b'\n' | b'\r' | 0x0b | 0x0c)
}

/// `text` split into words (`ccache g++` into program and argument).
fn words(text: &str) -> Vec<String> {
    let mut words = Vec::new();
    let bytes = text.as_bytes();
    let mut start = 0;
    for at in 0..bytes.len() + 1 {
        if at == bytes.len() || is_space(bytes[at]) {
            if start < at {
                words.push(String::from(&text[start..at]));
            }
            start = at + 1;
        }
    }
    words
}

/// `text` without the white space it starts and ends with.
fn trim(text: &str) -> &str {
    let bytes = text.as_bytes();
    let mut start = 0;
    let mut end = bytes.len();
    while start < end && is_space(bytes[start]) {
        start += 1;
    }
    while end > start && is_space(bytes[end - 1]) {
        end -= 1;
    }
    &text[start..end]
}

/// Where the line of `bytes` that starts at `start` ends: its newline, or
/// the end of the text.
fn line_end(bytes: &[u8], start: usize) -> usize {
    let mut end = start;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    end
}

/// `words` joined by spaces, as a command is shown.
fn spaced(words: &[String]) -> String {
    let mut text = String::new();
    for i in 0..words.len() {
        text = concat(&text, if i == 0 { "" } else { " " }, &words[i]);
    }
    text
}

/// Whether `target` is one of Apple's, whose C++ runtime is libc++.
fn is_apple(target: &str) -> bool {
    contains(target.as_bytes(), b"apple")
}

/// Whether `text` contains `word`.
fn contains(text: &[u8], word: &[u8]) -> bool {
    let mut at = 0;
    while at + word.len() <= text.len() {
        let mut same = 0;
        while same < word.len() && text[at + same] == word[same] {
            same += 1;
        }
        if same == word.len() {
            return true;
        }
        at += 1;
    }
    false
}

fn uses_libcxx(args: &[String]) -> bool {
    for i in 0..args.len() {
        if args[i] == "-stdlib=libc++" {
            return true;
        }
    }
    false
}

/// cargo's job count, else the machine's processors.
fn job_count() -> usize {
    if let Some(jobs) = var("NUM_JOBS") {
        match number(&jobs) {
            Some(0) => return 1,
            Some(jobs) => return jobs,
            None => {}
        }
    }
    match thread::available_parallelism() {
        Ok(n) => n.get(),
        Err(_) => 1,
    }
}

/// Reads the source list: a path a line, relative to `root`, then
/// optionally `hot` and the source's compile cost.
fn read_source_list(root: &Path, list: &Path) -> Vec<CppFile> {
    let text = match fs::read_to_string(list) {
        Ok(text) => text,
        Err(e) => fail_io(e, list),
    };
    let bytes = text.as_bytes();
    let mut sources = Vec::new();
    let mut start = 0;
    while start < bytes.len() {
        let end = line_end(bytes, start);
        let line = trim(&text[start..end]);
        start = end + 1;
        let words = words(line);
        if words.is_empty() || words[0].as_bytes()[0] == b'#' {
            continue;
        }
        let path = root.join(&words[0]);
        let mut hot = false;
        let mut cost = None;
        for i in 1..words.len() {
            if words[i] == "hot" {
                hot = true;
            } else if let Some(n) = number(&words[i]) {
                cost = Some(n);
            } else {
                fail(&format!(
                    "{}: `{}` in `{line}` is neither `hot` nor a cost",
                    list.display(),
                    words[i]
                ));
            }
        }
        let cost = match cost {
            Some(cost) => cost,
            None => match fs::metadata(&path) {
                Ok(metadata) => metadata.len() as usize / 1024 * COST_PER_KB,
                Err(_) => 0,
            },
        };
        sources.push(CppFile { path, object: PathBuf::new(), hot, cost, unit: 0, compiler: None });
    }
    sources
}

/// `text` as a decimal number, if it is one.
fn number(text: &str) -> Option<usize> {
    let bytes = text.as_bytes();
    if bytes.is_empty() {
        return None;
    }
    let mut value: usize = 0;
    for i in 0..bytes.len() {
        if !bytes[i].is_ascii_digit() {
            return None;
        }
        value = value.checked_mul(10)?.checked_add((bytes[i] - b'0') as usize)?;
    }
    Some(value)
}

/// Prints a rerun directive for every header under `dir`.
fn print_headers(dir: &Path) {
    let entries = match fs::read_dir(dir) {
        Ok(entries) => entries,
        Err(_) => return,
    };
    for entry in entries {
        let path = match entry {
            Ok(entry) => entry.path(),
            Err(_) => continue,
        };
        if path.is_dir() {
            print_headers(&path);
            continue;
        }
        let extension = match path.extension() {
            Some(extension) => extension.to_str(),
            None => None,
        };
        if matches!(extension, Some("h" | "hh" | "hpp" | "def" | "inc")) {
            rerun_if_changed(&path);
        }
    }
}

/// `CXX` if set, otherwise the first of `c++`, `g++` and `clang++` that
/// compiles a small C++20 program with the user's flags.
fn find_compiler(cxx: Vec<String>, cxxflags: &[String], out_dir: &Path) -> Vec<String> {
    let probe = out_dir.join("cxx20_probe.cpp");
    write_file(&probe, PROBE);
    let object = out_dir.join("cxx20_probe.o");
    let log = out_dir.join("cxx20_probe.log");
    const COMPILERS: [&str; 3] = ["c++", "g++", "clang++"];
    let tries = if cxx.is_empty() { COMPILERS.len() } else { 1 };
    let mut candidate = cxx;
    let mut failures = String::new();
    for k in 0..tries {
        if tries > 1 {
            candidate.clear();
            candidate.push(String::from(COMPILERS[k]));
        }
        let mut command = command(&candidate);
        command.arg("-std=c++20");
        add_args(&mut command, cxxflags);
        command.arg("-c").arg(&probe).arg("-o").arg(&object);
        let output = match run(&mut command, &log) {
            Ok(()) => return candidate,
            Err(output) => output,
        };
        failures.push_str("\n  `");
        failures.push_str(&spaced(&candidate));
        failures.push_str("`: ");
        // The first lines say why; the rest is the compiler's noise.
        let output = trim(&output);
        let bytes = output.as_bytes();
        let mut start = 0;
        for n in 0..6 {
            if start >= bytes.len() {
                break;
            }
            let end = line_end(bytes, start);
            if n > 0 {
                failures.push_str("\n    ");
            }
            let cr = (end > start && bytes[end - 1] == b'\r') as usize;
            failures.push_str(&output[start..end - cr]);
            start = end + 1;
        }
    }
    fail(&format!(
        "velkan builds its engine from C++20 sources and found no C++20 compiler \
         (GCC 10 or Clang 13 and later will do).\nTried:{failures}\n\
         Install one, or point the CXX environment variable at it."
    ))
}

/// Whether `compiler` is GCC, the one GCC_HOT_LEVEL, GCC_COLD_LEVEL and
/// their passes are for: Clang and Intel's compilers define `__GNUC__` too. Preprocessing a
/// line costs it a tenth of the probe.
fn is_gcc(compiler: &[String], out_dir: &Path) -> bool {
    let source = out_dir.join("compiler_id.cpp");
    let output = out_dir.join("compiler_id.txt");
    let text = "#if defined(__GNUC__) && !defined(__clang__) && !defined(__INTEL_COMPILER)\n\
                velkan_gcc\n#endif\n";
    write_file(&source, text);
    let mut command = command(compiler);
    command.arg("-E").arg("-P").arg(&source);
    match run(&mut command, &output) {
        Ok(()) => contains(read_log(&output).as_bytes(), b"velkan_gcc"),
        Err(_) => false,
    }
}

/// Writes the unity units `plan_units` chooses into `dir`, each including
/// some of `sources` (whole, by absolute path, in the list's order), and
/// returns them hot units first.
fn write_unity_units(sources: &mut [CppFile], jobs: usize, dir: &Path) -> Vec<CppFile> {
    let (hot_units, costs) = plan_units(sources, jobs);
    let mut units = Vec::new();
    for unit in 0..costs.len() {
        let mut text =
            String::from("// Generated by velkan's build.rs: one unity unit of the engine.\n");
        for i in 0..sources.len() {
            if sources[i].unit == unit {
                text.push_str(&format!("#include \"{}\"\n", sources[i].path.display()));
            }
        }
        let path = dir.join(format!("engine_unit_{unit}.cpp").as_str());
        write_file(&path, &text);
        let object = path.with_extension("o");
        let hot = unit < hot_units;
        units.push(CppFile { path, object, hot, cost: costs[unit], unit, compiler: None });
    }
    units
}

/// The units of each level, hot first: for every count of units of each
/// level, the level's sources are dealt out to them (`deal`), and the plan
/// that costs least wins, counting its wall time (the longest job when `jobs`
/// compilers take its units costliest first) and its CPU (CPU_PER_WALL).
/// Returns the count of hot units and the cost of each unit, and leaves each
/// source's unit in it.
fn plan_units(sources: &mut [CppFile], jobs: usize) -> (usize, Vec<usize>) {
    let mut costs = Vec::new();
    let mut hot = 0;
    for i in 0..sources.len() {
        costs.push(sources[i].cost);
        hot += sources[i].hot as usize;
    }
    let order = costliest_first(&costs);
    let cold = sources.len() - hot;
    let max_units = if MAX_UNITS > 2 { MAX_UNITS } else { 2 };
    let mut best = (0, 0);
    let mut best_cost = usize::MAX;
    for hot_units in least_units(hot)..most_units(hot) + 1 {
        for cold_units in least_units(cold)..most_units(cold) + 1 {
            if hot_units + cold_units > max_units {
                break;
            }
            let costs = deal(sources, &order, hot_units, cold_units);
            let mut total = 0;
            for i in 0..costs.len() {
                total += costs[i];
            }
            let cost = CPU_PER_WALL * longest_job(&costs, jobs) + total;
            if cost < best_cost {
                best_cost = cost;
                best = (hot_units, cold_units);
            }
        }
    }
    (best.0, deal(sources, &order, best.0, best.1))
}

/// The fewest units worth trying for a level of `sources` sources: one when
/// it has any.
fn least_units(sources: usize) -> usize {
    (sources > 0) as usize
}

/// The most units worth trying for a level of `sources` sources: one a
/// source, up to MAX_UNITS.
fn most_units(sources: usize) -> usize {
    if sources < MAX_UNITS {
        sources
    } else {
        MAX_UNITS
    }
}

/// The sources dealt out to `hot_units` hot and `cold_units` cold units,
/// costliest first (`order`) to the unit of their level that costs least so
/// far, so that the units of a level take about equally long. Returns what
/// each unit costs.
fn deal(
    sources: &mut [CppFile],
    order: &[usize],
    hot_units: usize,
    cold_units: usize,
) -> Vec<usize> {
    let mut costs = vec![UNIT_COST; hot_units + cold_units];
    for k in 0..order.len() {
        let source = &mut sources[order[k]];
        let (first, end) =
            if source.hot { (0, hot_units) } else { (hot_units, hot_units + cold_units) };
        let unit = cheapest(&costs, first, end);
        costs[unit] += source.cost;
        source.unit = unit;
    }
    costs
}

/// How long `jobs` compilers take for units of `costs`, each taking the
/// costliest unit left when it is free, as `compile_all` runs them.
fn longest_job(costs: &[usize], jobs: usize) -> usize {
    let mut workers = if jobs < costs.len() { jobs } else { costs.len() };
    if workers == 0 {
        workers = 1;
    }
    let mut busy = Vec::new();
    while busy.len() < workers {
        busy.push(0);
    }
    let order = costliest_first(costs);
    for k in 0..order.len() {
        let free = cheapest(&busy, 0, workers);
        busy[free] += costs[order[k]];
    }
    let mut longest = 0;
    for i in 0..workers {
        if busy[i] > longest {
            longest = busy[i];
        }
    }
    longest
}

/// The indices of `costs`, costliest first (equal costs in their order).
fn costliest_first(costs: &[usize]) -> Vec<usize> {
    let mut order = Vec::new();
    for i in 0..costs.len() {
        order.push(i);
        let mut at = i;
        while at > 0 && costs[order[at - 1]] < costs[i] {
            order[at] = order[at - 1];
            order[at - 1] = i;
            at -= 1;
        }
    }
    order
}

/// The index of the least of `values[first..end]` (the first of equals;
/// `first` for none).
fn cheapest(values: &[usize], first: usize, end: usize) -> usize {
    let mut best = first;
    for i in first + 1..end {
        if values[i] < values[best] {
            best = i;
        }
    }
    best
}

/// Compiles each of `units` into its object file, up to `jobs` compilers at
/// a time, costliest first. Each compiler writes what it prints to a log
/// beside its object, shown when it fails (every unit's that fails).
fn compile_all(
    compiler: &[String],
    root: &Path,
    gcc: bool,
    user_flags: &[String],
    units: &mut [CppFile],
    jobs: usize,
) {
    let mut costs = Vec::new();
    for i in 0..units.len() {
        costs.push(units[i].cost);
    }
    let order = costliest_first(&costs);
    let mut failures = String::new();
    let mut started = 0;
    let mut running = 0;
    while started < order.len() || running > 0 {
        if started < order.len() && running < jobs {
            let unit = &mut units[order[started]];
            started += 1;
            match start_compile(compiler, root, gcc, user_flags, unit) {
                Ok(child) => {
                    unit.compiler = Some(ManuallyDrop::new(child));
                    running += 1;
                }
                Err(e) => failures.push_str(&compile_failure(unit, &e)),
            }
            continue;
        }
        // With every unit started, wait for the oldest; otherwise for the
        // first to finish, which frees a job for the next unit.
        let mut finished = false;
        for k in 0..started {
            let unit = &mut units[order[k]];
            let status = match &mut unit.compiler {
                None => continue,
                Some(child) if started == order.len() => child.wait(),
                Some(child) => match child.try_wait() {
                    Ok(None) => continue,
                    Ok(Some(status)) => Ok(status),
                    Err(e) => Err(e),
                },
            };
            if let Err(output) = outcome(status, &unit.object.with_extension("log")) {
                failures.push_str(&compile_failure(unit, &output));
            }
            unit.compiler = None;
            running -= 1;
            finished = true;
            break;
        }
        if !finished {
            thread::sleep(Duration::from_millis(5));
        }
    }
    if !failures.is_empty() {
        fail(trim(&failures));
    }
}

/// Starts the compiler on `unit`, its output to the unit's log. The user's
/// flags come last so that they win (a later -O0 overrides ours).
fn start_compile(
    compiler: &[String],
    root: &Path,
    gcc: bool,
    user_flags: &[String],
    unit: &CppFile,
) -> Result<Child, String> {
    let mut command = command(compiler);
    add_flags(&mut command, FLAGS);
    for i in 0..INCLUDE_DIRS.len() {
        let dir = root.join(INCLUDE_DIRS[i]);
        command.arg("-I").arg(&dir);
    }
    if !gcc {
        command.arg(if unit.hot { HOT_LEVEL } else { COLD_LEVEL });
    } else if unit.hot {
        command.arg(GCC_HOT_LEVEL);
        add_flags(&mut command, GCC_HOT_PASSES);
    } else {
        command.arg(GCC_COLD_LEVEL);
        add_flags(&mut command, GCC_COLD_PASSES);
    }
    add_args(&mut command, user_flags);
    command.arg("-c").arg(&unit.path).arg("-o").arg(&unit.object);
    start(&mut command, &unit.object.with_extension("log"))
}

/// A command that runs `words[0]` with the rest of `words`.
///
/// Commands, and the processes they start, are never dropped: what dropping
/// them takes (the environment map of a command, its descriptors) would be
/// the largest part of the code rustc generates for this file, and the
/// build ends soon after anyway. What a command keeps open is its log,
/// twice: close-on-exec keeps both out of later children, and with no pipe
/// nothing a child writes waits on this process. Every process is waited
/// for.
fn command(words: &[String]) -> ManuallyDrop<Command> {
    let mut command = ManuallyDrop::new(Command::new(&words[0]));
    add_args(&mut command, &words[1..]);
    command
}

fn add_args(command: &mut Command, args: &[String]) {
    for i in 0..args.len() {
        command.arg(&args[i]);
    }
}

fn add_flags(command: &mut Command, flags: &[&str]) {
    for i in 0..flags.len() {
        command.arg(flags[i]);
    }
}

/// Starts `command`, what it prints going to `log`. A log that cannot be
/// created is an error like a compiler that cannot be started, not the end
/// of the build: other compilers may be running, and are waited for.
fn start(command: &mut Command, log: &Path) -> Result<Child, String> {
    // The log is handed to the command at once: a File held across a call
    // would need the code that closes it.
    let output = match File::create(log) {
        Ok(output) => ManuallyDrop::new(output),
        Err(e) => return Err(io_failure(e, log)),
    };
    match output.try_clone() {
        Ok(output_too) => command.stderr(Stdio::from(output_too)),
        Err(e) => return Err(io_failure(e, log)),
    };
    command.stdout(Stdio::from(ManuallyDrop::into_inner(output))).stdin(Stdio::null());
    match command.spawn() {
        Ok(child) => Ok(child),
        Err(e) => Err(format!("cannot run it: {e}")),
    }
}

/// Runs `command`, what it prints going to `log`; on failure, that (or why
/// it could not start).
fn run(command: &mut Command, log: &Path) -> Result<(), String> {
    let mut child = ManuallyDrop::new(start(command, log)?);
    outcome(child.wait(), log)
}

/// How a command whose output went to `log` ended (`status`): on failure,
/// that output (or why it could not be waited for).
fn outcome(status: io::Result<ExitStatus>, log: &Path) -> Result<(), String> {
    match status {
        Ok(status) if status.success() => Ok(()),
        Ok(_) => Err(read_log(log)),
        Err(e) => Err(format!("waiting for it: {e}")),
    }
}

/// What a command printed to `log` (nothing when it cannot be read).
fn read_log(log: &Path) -> String {
    match fs::read(log) {
        Ok(bytes) => String::from_utf8_lossy(&bytes).into_owned(),
        Err(_) => String::new(),
    }
}

fn create_dir(dir: &Path) {
    if let Err(e) = fs::create_dir_all(dir) {
        fail_io(e, dir);
    }
}

fn write_file(path: &Path, text: &str) {
    if let Err(e) = fs::write(path, text) {
        fail_io(e, path);
    }
}

/// Ends the build with an I/O error on `path`.
fn fail_io(error: io::Error, path: &Path) -> ! {
    fail(&io_failure(error, path))
}

/// An I/O error on `path`, as the build reports it.
fn io_failure(error: io::Error, path: &Path) -> String {
    format!("{}: {error}", path.display())
}

fn compile_failure(unit: &CppFile, output: &str) -> String {
    format!("compiling {} failed:\n{output}\n", unit.path.display())
}
