// The velkan engine, as the crate's own build script builds it, plus the
// echoing entry of this crate.
#[allow(dead_code)]
#[path = "../../build.rs"]
mod velkan_build;

use std::path::Path;

fn main() {
    let here = Path::new(env!("CARGO_MANIFEST_DIR"));
    let root = here.join("../..").canonicalize().expect("the velkan package root");
    println!("cargo:rerun-if-changed={}", here.join("echo.cpp").display());
    velkan_build::build_engine(&root, &[here.join("echo.cpp")]);
}
