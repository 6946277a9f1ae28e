//! Flat chains longer than anyone writes by hand, as generated code has
//! them: a 10,000-arm `else if`, a sum of 3,000 terms and 3,000 chained
//! method calls and field reads in the bodies of `#[velkan]` methods, each
//! far beyond the parser's nesting limit. rustc compiles such bodies without
//! the attribute (its own stack gives out on sums and calls of some 10,000
//! links); with it the program must compile (warnings denied) and compute
//! the same values.
//!
//! The program is generated, compiled by rustc against the macro that cargo
//! built for this test run, and run.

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

#[test]
fn long_chains_compile_and_compute_the_same() {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("long_chains");
    fs::create_dir_all(&dir).expect("create the output directory");
    let source = dir.join("long_chains.rs");
    fs::write(&source, program()).expect("write the generated program");
    let binary = dir.join("long_chains");
    let output = Command::new(&rustc)
        .args(["--edition", "2021", "--crate-name", "long_chains", "--color", "never"])
        .arg("--extern")
        .arg(format!("velkan={}", macro_dylib().display()))
        .arg("-o")
        .arg(&binary)
        .arg(&source)
        .output()
        .unwrap_or_else(|e| panic!("cannot run {rustc}: {e}"));
    assert!(
        output.status.success(),
        "rustc failed on {}:\n{}",
        source.display(),
        String::from_utf8_lossy(&output.stderr)
    );
    let run = Command::new(&binary).output().expect("run the generated program");
    assert!(run.status.success(), "the program failed:\n{}", String::from_utf8_lossy(&run.stderr));
}
