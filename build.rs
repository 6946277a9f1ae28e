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
/// Measured with bench/opt_level.sh on the engine of 31 translation units
/// (g++ 12): compile CPU -O0 40 s, -O1 39 s, -O2 46 s, -O3 46 s (header and
/// template weight dominate, not the optimiser); instructions to lex a
/// 400-trait file and pass it through the bridge once: -O0 1550 M, -O1
/// 261 M, -O2 202 M, -O3 196 M. -O2 costs a sixth more compile time than
/// -O1, paid once per cold build, and saves a fifth of the engine's time on
/// every check; -O3 adds size for little. CXXFLAGS can override it.
const OPT_LEVEL: &str = "-O2";

/// Directories searched for `#include`s, relative to the package root.
const INCLUDE_DIRS: &[&str] = &["syntax/include", "src", "bridge"];

/// The one list of translation units, shared with CMakeLists.txt.
const SOURCE_LIST: &str = "engine_sources.txt";

const LIBRARY: &str = "velkan_engine";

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

    let list = root.join(SOURCE_LIST);
    println!("cargo:rerun-if-changed={}", list.display());
    let mut sources = read_source_list(&list)?
        .into_iter()
        .map(|source| root.join(source))
        .collect::<Vec<_>>();
    sources.extend(extra_sources.iter().cloned());
    for source in &sources {
        println!("cargo:rerun-if-changed={}", source.display());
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

    let compiler = find_compiler(&tools, &out_dir)?;
    let mut flags: Vec<OsString> = [
        "-std=c++20",
        OPT_LEVEL,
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
    // The user's flags come last so that they win (a later -O0 overrides ours).
    flags.extend(tools.cxxflags.iter().map(OsString::from));

    // Every unit includes the same heavy headers (the syntax tree, parser,
    // printer and walkers): parsing them once into a precompiled header cuts
    // the engine's compile CPU by about a third (g++ 12, -O2: 45 s -> 28 s).
    if let Some(pch_flags) = precompile_headers(&compiler, &flags, &out_dir) {
        flags.extend(pch_flags);
    }

    let object_dir = out_dir.join("engine-objects");
    fs::create_dir_all(&object_dir).map_err(|e| format!("{}: {e}", object_dir.display()))?;
    let objects = compile_all(&compiler, &flags, root, &sources, &object_dir, tools.jobs)?;

    let library = out_dir.join(format!("lib{LIBRARY}.a"));
    // `ar` adds to an existing archive: start from none.
    let _ = fs::remove_file(&library);
    let mut archive = Command::new(&tools.ar[0]);
    archive.args(&tools.ar[1..]).arg("crs").arg(&library).args(&objects);
    run(&mut archive).map_err(|e| format!("archiving the engine with `{}` failed: {e}", tools.ar.join(" ")))?;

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
}

impl Tools {
    fn from_env(target: &str) -> Tools {
        let words = |value: String| value.split_whitespace().map(String::from).collect::<Vec<_>>();
        let cxx = target_env("CXX", target).map(words).filter(|w| !w.is_empty());
        let cxxflags = target_env("CXXFLAGS", target).map(words).unwrap_or_default();
        let ar = target_env("AR", target)
            .map(words)
            .filter(|w| !w.is_empty())
            .unwrap_or_else(|| vec!["ar".to_string()]);
        let cxx_stdlib = target_env("CXXSTDLIB", target);
        let jobs = env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse().ok())
            .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
            .unwrap_or(1)
            .max(1);
        Tools { cxx, cxxflags, ar, cxx_stdlib, jobs }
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
/// proc macro is always built for the host).
fn target_env(var: &str, target: &str) -> Option<String> {
    let names = [
        format!("{var}_{target}"),
        format!("{var}_{}", target.replace('-', "_")),
        format!("HOST_{var}"),
        var.to_string(),
    ];
    let mut found = None;
    for name in &names {
        println!("cargo:rerun-if-env-changed={name}");
        if found.is_none() {
            found = env::var(name).ok();
        }
    }
    found
}

fn read_source_list(list: &Path) -> Result<Vec<String>, String> {
    let text = fs::read_to_string(list).map_err(|e| format!("{}: {e}", list.display()))?;
    Ok(text
        .lines()
        .map(str::trim)
        .filter(|line| !line.is_empty() && !line.starts_with('#'))
        .map(String::from)
        .collect())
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
            Err(e) => failures.push_str(&format!("\n  `{}`: {}", candidate.join(" "), first_lines(&e, 6))),
        }
    }
    Err(format!(
        "velkan builds its engine from C++20 sources and found no C++20 compiler \
         (GCC 10 or Clang 13 and later will do).\nTried:{failures}\n\
         Install one, or point the CXX environment variable at it."
    ))
}

fn compile_all(
    compiler: &[String],
    flags: &[OsString],
    root: &Path,
    sources: &[PathBuf],
    object_dir: &Path,
    jobs: usize,
) -> Result<Vec<PathBuf>, String> {
    let objects: Vec<PathBuf> = sources
        .iter()
        .map(|source| {
            let relative = source.strip_prefix(root).unwrap_or(source);
            let name = relative.to_string_lossy().replace(['/', '\\', '.', ':'], "_");
            object_dir.join(format!("{name}.o"))
        })
        .collect();
    let next = AtomicUsize::new(0);
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..jobs.min(sources.len()) {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                if i >= sources.len() {
                    break;
                }
                let mut command = Command::new(&compiler[0]);
                command
                    .args(&compiler[1..])
                    .args(flags)
                    .arg("-c")
                    .arg(&sources[i])
                    .arg("-o")
                    .arg(&objects[i]);
                if let Err(e) = run(&mut command) {
                    failures.lock().unwrap().push(format!("compiling {} failed:\n{e}", sources[i].display()));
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
/// The headers nearly every engine unit includes.
const PRECOMPILED: &str = "\
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include \"syntax/parse.h\"
#include \"syntax/print.h\"
#include \"syntax/quote.h\"
#include \"syntax/tree.h\"
#include \"syntax/visit.h\"
";

/// Precompiles PRECOMPILED with the units' own flags and returns the flags
/// that make each unit start from it, or None (the units then parse the
/// headers themselves) when the compiler cannot do it. Every header keeps its
/// include guard, so including it again in a unit is free.
fn precompile_headers(compiler: &[String], flags: &[OsString], out_dir: &Path) -> Option<Vec<OsString>> {
    let header = out_dir.join("velkan_precompiled.h");
    fs::write(&header, PRECOMPILED).ok()?;
    let mut version = Command::new(&compiler[0]);
    version.args(&compiler[1..]).arg("--version");
    let is_clang = version
        .output()
        .map(|output| String::from_utf8_lossy(&output.stdout).contains("clang"))
        .unwrap_or(false);
    // GCC finds `<header>.gch` beside the header named by -include; clang is
    // given its precompiled file explicitly.
    let output = if is_clang { out_dir.join("velkan_precompiled.h.pch") } else { out_dir.join("velkan_precompiled.h.gch") };
    let mut command = Command::new(&compiler[0]);
    command.args(&compiler[1..]).args(flags).arg("-x").arg("c++-header").arg(&header).arg("-o").arg(&output);
    run(&mut command).ok()?;
    Some(if is_clang {
        vec!["-include-pch".into(), output.into_os_string()]
    } else {
        vec!["-include".into(), header.into_os_string()]
    })
}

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
