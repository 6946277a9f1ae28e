//! Where the test crates that run rustc themselves find the macro.

use std::fs;
use std::path::PathBuf;
use std::time::SystemTime;

/// The proc-macro dylib that cargo linked into this test run. Cargo puts it
/// beside the test executable, in `target/<profile>/deps/`; after rebuilds
/// older copies with other hashes may linger there, so the newest one wins.
pub fn macro_dylib() -> PathBuf {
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
