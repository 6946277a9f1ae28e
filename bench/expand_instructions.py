#!/usr/bin/env python3
"""Instructions of rustc expanding the expansion benchmark's crate, free of the
machine's load: the identity macro, the syn anchor and velkan (one or more
checkouts), each compile run once under callgrind, all at the same time.

Generates the crates with ../shared/bench-anchors/gen_input.py (N traits + N impls
of 8 methods, all `async fn` in `async<N>`, none in `sync<N>`), builds their
dependencies, then runs the crate's own rustc command (`-Zno-analysis`) under
callgrind and prints, in billions of instructions (inclusive): rustc's
expand_crate for each macro, and for velkan the bridge's three phases
(flatten: Input::flatten; engine: velkan_expand; rebuild: Output::rebuild),
then the rewrite ratio (velkan - identity) / (syn - identity) in instructions.
Time follows instructions at a different rate for each macro (see bench/README),
so this is the view to compare two versions of velkan by, not a figure of the
goal's.

usage: bench/expand_instructions.py [--size 400] [--crate async|sync] [--opt]
                                    [--work DIR] [VELKAN_DIR ...]"""
import argparse
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile

from bench_crates import ANCHORS, cargo_env, generate

HERE = os.path.dirname(os.path.abspath(__file__))
FUNCTIONS = {
    "expand_crate": re.compile(r"MacroExpander>::expand_crate \["),
    "flatten": re.compile(r"<velkan::bridge::Input>::flatten \["),
    "engine": re.compile(r"\?\?\?:velkan_expand \["),
    "rebuild": re.compile(r"<velkan::bridge::Output>::rebuild \["),
}


def rustc_command(args, work, crate, feature):
    """The crate's rustc command as cargo runs it, after building what it needs."""
    os.utime(os.path.join(work, crate, "src", "lib.rs"))
    cmd = ["cargo", "rustc", "-v", "-p", crate, "--features", feature, "--profile", "check",
           "--", "-Zno-analysis"]
    done = subprocess.run(cmd, cwd=work, env=cargo_env(work, args.opt), capture_output=True,
                          text=True)
    for line in done.stderr.splitlines():
        m = re.search(r"Running `(.*rustc --crate-name " + crate + r" .*)`$", line)
        if m:
            return shlex.split(m.group(1))
    sys.exit(f"expand_instructions: {' '.join(cmd)} ran no rustc for {crate}:\n"
             f"{done.stderr[-3000:]}")


def count(args, work, command, label):
    """Inclusive instructions of the FUNCTIONS in one compile under callgrind."""
    out = os.path.join(work, f"callgrind.{label}.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--dump-instr=no",
                    f"--callgrind-out-file={out}"] + command,
                   cwd=work, env=cargo_env(work, args.opt), capture_output=True, check=False)
    report = subprocess.run(["callgrind_annotate", "--inclusive=yes", out],
                            capture_output=True, text=True, check=True).stdout
    found = {}
    for line in report.splitlines():
        for name, pattern in FUNCTIONS.items():
            if name not in found and pattern.search(line):
                found[name] = int(line.split()[0].replace(",", ""))
    if "expand_crate" not in found:
        sys.exit(f"expand_instructions: no expand_crate in {out}")
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("velkan_dirs", nargs="*", default=[os.path.dirname(HERE)])
    ap.add_argument("--size", type=int, default=400)
    ap.add_argument("--crate", choices=["async", "sync"], default="async")
    ap.add_argument("--opt", action="store_true")
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(),
                                                   "velkan-expand-instructions"))
    ap.add_argument("--anchors", default=ANCHORS)
    args = ap.parse_args()
    checkouts = [os.path.abspath(d) for d in args.velkan_dirs]
    works = [f"{args.work}-{i}" for i in range(len(checkouts))]
    crate = f"{args.crate}{args.size}"
    for checkout, work in zip(checkouts, works):
        generate(args.anchors, work, checkout, args.size)
    # The anchors once, in the first work directory; velkan in each.
    jobs = [("identity", works[0], "v_identity"), ("syn", works[0], "v_syn")]
    jobs += [(checkout, work, "v_velkan") for checkout, work in zip(checkouts, works)]
    # Cargo builds what each compile needs, one at a time; the compiles under
    # callgrind then run side by side.
    commands = [rustc_command(args, work, crate, feature) for _, work, feature in jobs]
    with concurrent.futures.ThreadPoolExecutor(len(jobs)) as pool:
        counts = list(pool.map(
            lambda k: count(args, jobs[k][1], commands[k], f"{jobs[k][2]}-{k}"),
            range(len(jobs))))
    print(f"{crate}, macros {'at opt-level 3' if args.opt else 'unoptimised'}: "
          f"instructions (G, inclusive)")
    identity, syn = counts[0]["expand_crate"], counts[1]["expand_crate"]
    print(f"  identity  expand_crate {identity / 1e9:.3f}")
    print(f"  syn       expand_crate {syn / 1e9:.3f}")
    for (checkout, _, _), found in zip(jobs[2:], counts[2:]):
        phases = ", ".join(f"{name} {found[name] / 1e9:.3f}"
                           for name in ["flatten", "engine", "rebuild"] if name in found)
        ratio = (found["expand_crate"] - identity) / max(syn - identity, 1)
        print(f"  {checkout}: expand_crate {found['expand_crate'] / 1e9:.3f} ({phases}); "
              f"rewrite ratio in instructions {ratio:.2f}x")


if __name__ == "__main__":
    main()
