//! Programs too long to write by hand, generated, compiled by rustc against
//! the macro that cargo built for this test run, and run:
//! - flat chains as generated code has them: a 10,000-arm `else if`, a sum
//!   of 3,000 terms and 3,000 chained method calls and field reads in the
//!   bodies of `#[velkan]` methods, each far beyond the parser's nesting
//!   limit. rustc compiles such bodies without the attribute (its own stack
//!   gives out on sums and calls of some 10,000 links); with it the program
//!   must compile (warnings denied) and compute the same values;
//! - bodies nested right up to the parser's limit: each compiles and runs,
//!   or fails with the nesting error at the user's token, never with an
//!   internal error of the macro.

#[path = "support/macro_dylib.rs"]
mod macro_dylib;

use std::fmt::Write;
use std::fs;
use std::path::Path;
use std::process::Command;

use macro_dylib::macro_dylib;

const ARMS: usize = 10_000;
const LINKS: usize = 3_000;

fn program() -> String {
    let executor = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/common/mod.rs");
    let mut pick = String::from("if n == 0 { 0 }");
    for arm in 1..ARMS {
        write!(pick, " else if n == {arm} {{ {arm} * 2 }}").unwrap();
    }
    pick += " else { 1 }";
    let sum = vec!["self.one"; LINKS].join(" + ");
    let calls = ".next().0".repeat(LINKS);
    format!(
        r#"#![deny(warnings)]
#[path = {executor:?}]
mod common;
use velkan::velkan;

#[velkan]
trait Chains {{
    async fn pick(&self, n: u64) -> u64;
    async fn sum(&self) -> u64;
    async fn calls(&self) -> u64;
}}

struct Count(u64);
impl Count {{
    fn next(&self) -> (Count,) {{
        (Count(self.0 + 1),)
    }}
}}

struct One {{
    one: u64,
}}

#[velkan]
impl Chains for One {{
    async fn pick(&self, n: u64) -> u64 {{
        {pick}
    }}
    async fn sum(&self) -> u64 {{
        {sum}
    }}
    async fn calls(&self) -> u64 {{
        Count(self.one){calls}.0
    }}
}}

fn main() {{
    let chains: Box<dyn Chains> = Box::new(One {{ one: 1 }});
    assert_eq!(common::block_on(chains.pick(0)), 0);
    assert_eq!(common::block_on(chains.pick({last})), {last} * 2);
    assert_eq!(common::block_on(chains.pick({arms})), 1);
    assert_eq!(common::block_on(chains.sum()), {links});
    assert_eq!(common::block_on(chains.calls()), {links} + 1);
}}
"#,
        last = ARMS - 1,
        arms = ARMS,
        links = LINKS,
    )
}

/// Compiles `source` as the binary crate `name` and runs it: rustc's
/// stderr when it does not compile; a failed run panics.
fn compile_and_run(name: &str, source: &str) -> Result<(), String> {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("generated_programs");
    fs::create_dir_all(&dir).expect("create the output directory");
    let path = dir.join(format!("{name}.rs"));
    fs::write(&path, source).expect("write the generated program");
    let binary = dir.join(name);
    let output = Command::new(&rustc)
        .args(["--edition", "2021", "--crate-name", name, "--color", "never"])
        .arg("--extern")
        .arg(format!("velkan={}", macro_dylib().display()))
        .arg("-o")
        .arg(&binary)
        .arg(&path)
        .output()
        .unwrap_or_else(|e| panic!("cannot run {rustc}: {e}"));
    if !output.status.success() {
        return Err(String::from_utf8_lossy(&output.stderr).into_owned());
    }
    let run = Command::new(&binary).output().expect("run the generated program");
    assert!(run.status.success(), "{name} failed:\n{}", String::from_utf8_lossy(&run.stderr));
    Ok(())
}

#[test]
fn long_chains_compile_and_compute_the_same() {
    if let Err(stderr) = compile_and_run("long_chains", &program()) {
        panic!("rustc failed on the long chains:\n{stderr}");
    }
}

/// An impl whose method body is `self.one()` inside `depth` pairs of
/// `open`/`close`: the engine reads every level, to rename `self`.
fn nested_program(open: &str, close: &str, depth: usize) -> String {
    let executor = Path::new(env!("CARGO_MANIFEST_DIR")).join("tests/common/mod.rs");
    format!(
        r#"#![allow(unused_parens, unused_braces)]
#[path = {executor:?}]
mod common;
use velkan::velkan;

#[velkan]
trait Deep {{
    async fn deep(&self) -> u32;
    fn one(&self) -> u32 {{
        1
    }}
}}

struct S;

#[velkan]
impl Deep for S {{
    async fn deep(&self) -> u32 {{
        {opens}self.one(){closes}
    }}
}}

fn main() {{
    let deep: Box<dyn Deep> = Box::new(S);
    assert_eq!(common::block_on(deep.deep()), 1);
}}
"#,
        opens = open.repeat(depth),
        closes = close.repeat(depth),
    )
}

#[test]
fn bodies_at_the_nesting_limit_expand_or_fail_at_the_users_token() {
    // The limit is 1,024 levels, a few of which the item and the rewriting
    // take; a block costs two.
    let cases: Vec<(String, &str, &str, usize)> = (1012..1022)
        .map(|depth| (format!("nested_parens_{depth}"), "(", ")", depth))
        .chain((506..512).map(|depth| (format!("nested_blocks_{depth}"), "{", "}", depth)))
        .collect();
    let outcomes: Vec<Result<(), String>> = std::thread::scope(|scope| {
        let handles: Vec<_> = cases
            .iter()
            .map(|(name, open, close, depth)| {
                scope.spawn(move || compile_and_run(name, &nested_program(open, close, *depth)))
            })
            .collect();
        handles.into_iter().map(|h| h.join().expect("rustc thread")).collect()
    });
    for ((name, _, _, _), outcome) in cases.iter().zip(&outcomes) {
        if let Err(stderr) = outcome {
            // The body is on line 19 of the program.
            assert!(
                stderr.starts_with("error: nesting is too deep")
                    && stderr.contains(&format!("{name}.rs:19:")),
                "{name}: {stderr}"
            );
        }
    }
    for open in ["(", "{"] {
        for expands in [true, false] {
            assert!(
                cases
                    .iter()
                    .zip(&outcomes)
                    .any(|((_, o, _, _), r)| *o == open && r.is_ok() == expands),
                "no body nested in `{open}` that {}",
                if expands { "expands" } else { "is rejected" }
            );
        }
    }
}
