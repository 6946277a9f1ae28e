//! Compile-fail tests: each `tests/ui/<name>.rs` is compiled by the real
//! rustc against the `velkan` macro that cargo built for this test run, and
//! rustc's stderr must equal `tests/ui/<name>.stderr`. The expected files hold
//! both the message and the `--> file:line:col` location, so a wrong span
//! fails the test as surely as a wrong message.
//!
//! `VELKAN_BLESS=1 cargo test --test compile_fail` rewrites the `.stderr`
//! files from rustc's actual output; review the diff before committing it.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::SystemTime;

const MANIFEST_DIR: &str = env!("CARGO_MANIFEST_DIR");
const UI_DIR: &str = "tests/ui";

/// The proc-macro dylib that cargo linked into this test run. Cargo puts it
/// beside the test executable, in `target/<profile>/deps/`; after rebuilds
/// older copies with other hashes may linger there, so the newest one wins.
fn macro_dylib() -> PathBuf {
    let exe = std::env::current_exe().expect("path of the test executable");
    let deps = exe.parent().expect("the test executable lies in a directory");
    let mut newest: Option<(SystemTime, PathBuf)> = None;
    for entry in fs::read_dir(deps).expect("read the deps directory") {
        let path = entry.expect("deps directory entry").path();
        let name = path.file_name().and_then(|n| n.to_str()).unwrap_or("");
        if !(name.starts_with("libvelkan-") && name.ends_with(".so")) {
            continue;
        }
        let modified = fs::metadata(&path)
            .and_then(|m| m.modified())
            .expect("modification time of the macro dylib");
        if newest.as_ref().map_or(true, |(time, _)| modified > *time) {
            newest = Some((modified, path));
        }
    }
    match newest {
        Some((_, path)) => path,
        None => panic!("no libvelkan-*.so in {}", deps.display()),
    }
}

/// Makes rustc's output independent of where the checkout lies.
fn normalize(stderr: &str) -> String {
    stderr.replace(MANIFEST_DIR, "$DIR")
}

fn first_differing_line(expected: &str, actual: &str) -> usize {
    let mut expected_lines = expected.lines();
    let mut actual_lines = actual.lines();
    let mut line = 1;
    loop {
        match (expected_lines.next(), actual_lines.next()) {
            (None, None) => return line, // they differ in line endings only
            (e, a) if e != a => return line,
            _ => line += 1,
        }
    }
}

struct Outcome {
    name: String,
    problem: Option<String>,
}

fn check_fixture(
    rustc: &str,
    dylib: &Path,
    fixture: &Path,
    out_dir: &Path,
    bless: bool,
) -> Outcome {
    let name = fixture.file_stem().unwrap().to_string_lossy().into_owned();
    let relative = Path::new(UI_DIR).join(fixture.file_name().unwrap());
    let output = Command::new(rustc)
        .current_dir(MANIFEST_DIR)
        .args(["--edition", "2021", "--crate-type", "lib", "--crate-name"])
        .arg(format!("ui_{name}"))
        .args(["--emit", "metadata", "--color", "never", "--diagnostic-width", "100"])
        .arg("--extern")
        .arg(format!("velkan={}", dylib.display()))
        .arg("--out-dir")
        .arg(out_dir)
        .arg(&relative)
        .output()
        .unwrap_or_else(|e| panic!("cannot run {rustc}: {e}"));
    let actual = normalize(&String::from_utf8_lossy(&output.stderr));
    let expected_path = fixture.with_extension("stderr");

    if output.status.success() {
        let problem =
            format!("{} compiled, but every fixture must fail to compile", relative.display());
        return Outcome { name, problem: Some(problem) };
    }
    if bless {
        fs::write(&expected_path, &actual).expect("write the .stderr file");
        return Outcome { name, problem: None };
    }
    let problem = match fs::read_to_string(&expected_path) {
        Err(_) => Some(format!("{} is missing; rustc printed:\n{actual}", expected_path.display())),
        Ok(expected) if expected == actual => None,
        Ok(expected) => Some(format!(
            "stderr of {} differs from line {}\n--- expected\n{expected}\n+++ actual\n{actual}",
            relative.display(),
            first_differing_line(&expected, &actual)
        )),
    };
    Outcome { name, problem }
}

#[test]
fn ui() {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
    let bless = std::env::var_os("VELKAN_BLESS").is_some_and(|v| v == "1");
    let dylib = macro_dylib();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("ui");
    fs::create_dir_all(&out_dir).expect("create the output directory");

    let mut fixtures: Vec<PathBuf> = fs::read_dir(Path::new(MANIFEST_DIR).join(UI_DIR))
        .expect("read tests/ui")
        .map(|entry| entry.expect("tests/ui entry").path())
        .filter(|path| path.extension().is_some_and(|ext| ext == "rs"))
        .collect();
    fixtures.sort();
    assert!(!fixtures.is_empty(), "no fixtures in {UI_DIR}");

    // One rustc per fixture, all at once: each takes a fraction of a second
    // of mostly start-up time.
    let outcomes: Vec<Outcome> = std::thread::scope(|scope| {
        let handles: Vec<_> = fixtures
            .iter()
            .map(|fixture| scope.spawn(|| check_fixture(&rustc, &dylib, fixture, &out_dir, bless)))
            .collect();
        handles.into_iter().map(|h| h.join().expect("fixture thread")).collect()
    });

    let mut failed = Vec::new();
    for outcome in &outcomes {
        match &outcome.problem {
            None => eprintln!("ui {} ... ok", outcome.name),
            Some(problem) => {
                eprintln!("ui {} ... FAILED\n{problem}", outcome.name);
                failed.push(outcome.name.as_str());
            }
        }
    }
    if bless {
        eprintln!("blessed {} fixture(s) in {UI_DIR}", outcomes.len());
    }
    assert!(
        failed.is_empty(),
        "{} of {} ui fixtures failed: {}; rerun with VELKAN_BLESS=1 to accept rustc's output",
        failed.len(),
        outcomes.len(),
        failed.join(", ")
    );
}
