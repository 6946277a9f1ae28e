//! Compile-fail tests: each `tests/ui/<name>.rs` is compiled by the real
//! rustc against the `velkan` macro that cargo built for this test run, and
//! rustc's stderr must equal `tests/ui/<name>.stderr`. The expected files hold
//! both the message and the `--> file:line:col` location, so a wrong span
//! fails the test as surely as a wrong message.
//!
//! Fixtures are compiled as edition 2021, except those in `EDITIONS`, which
//! are compiled once per edition listed there; the run of edition E compares
//! against `tests/ui/<name>.E.stderr`.
//!
//! `VELKAN_BLESS=1 cargo test --test compile_fail` rewrites the `.stderr`
//! files from rustc's actual output; review the diff before committing it.

use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

#[path = "support/macro_dylib.rs"]
mod macro_dylib;
use macro_dylib::macro_dylib;

const MANIFEST_DIR: &str = env!("CARGO_MANIFEST_DIR");
const UI_DIR: &str = "tests/ui";

/// Fixtures whose output depends on the user's edition, with the editions
/// each is compiled in.
const EDITIONS: &[(&str, &[&str])] =
    &[("errors_in_every_edition", &["2015", "2018", "2021", "2024"])];

/// One rustc run: a fixture in an edition, and the file its stderr must
/// equal.
struct Run {
    /// What the report calls it: the fixture, and the edition if listed.
    name: String,
    fixture: PathBuf,
    edition: &'static str,
    expected: PathBuf,
}

/// Every fixture of `tests/ui` once per edition it is compiled in.
fn runs(fixtures: &[PathBuf]) -> Vec<Run> {
    let mut runs = Vec::new();
    for fixture in fixtures {
        let name = fixture.file_stem().unwrap().to_string_lossy();
        match EDITIONS.iter().find(|(listed, _)| *listed == name) {
            None => runs.push(Run {
                name: name.to_string(),
                fixture: fixture.clone(),
                edition: "2021",
                expected: fixture.with_extension("stderr"),
            }),
            Some((_, editions)) => runs.extend(editions.iter().map(|edition| Run {
                name: format!("{name} (edition {edition})"),
                fixture: fixture.clone(),
                edition,
                expected: fixture.with_extension(format!("{edition}.stderr")),
            })),
        }
    }
    for (listed, _) in EDITIONS {
        assert!(
            fixtures.iter().any(|f| f.file_stem() == Some(std::ffi::OsStr::new(listed))),
            "EDITIONS lists {listed}, which is not a fixture in {UI_DIR}"
        );
    }
    runs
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

fn check_fixture(rustc: &str, dylib: &Path, run: &Run, out_dir: &Path, bless: bool) -> Outcome {
    let fixture = &run.fixture;
    let stem = fixture.file_stem().unwrap().to_string_lossy().into_owned();
    let name = run.name.clone();
    let relative = Path::new(UI_DIR).join(fixture.file_name().unwrap());
    let output = Command::new(rustc)
        .current_dir(MANIFEST_DIR)
        .args(["--edition", run.edition, "--crate-type", "lib", "--crate-name"])
        .arg(format!("ui_{stem}_{}", run.edition))
        .args(["--emit", "metadata", "--color", "never", "--diagnostic-width", "100"])
        .arg("--extern")
        .arg(format!("velkan={}", dylib.display()))
        .arg("--out-dir")
        .arg(out_dir)
        .arg(&relative)
        .output()
        .unwrap_or_else(|e| panic!("cannot run {rustc}: {e}"));
    let actual = normalize(&String::from_utf8_lossy(&output.stderr));
    let expected_path = &run.expected;

    if output.status.success() {
        let problem =
            format!("{} compiled, but every fixture must fail to compile", relative.display());
        return Outcome { name, problem: Some(problem) };
    }
    if bless {
        fs::write(expected_path, &actual).expect("write the .stderr file");
        return Outcome { name, problem: None };
    }
    let problem = match fs::read_to_string(expected_path) {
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
    let runs = runs(&fixtures);
    let outcomes: Vec<Outcome> = std::thread::scope(|scope| {
        let handles: Vec<_> = runs
            .iter()
            .map(|run| scope.spawn(|| check_fixture(&rustc, &dylib, run, &out_dir, bless)))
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
