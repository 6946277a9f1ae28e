#!/usr/bin/env python3
"""Where velkan's expansion time goes: the bridge's phases, summed over every
invocation of one crate build.

Generates the expansion benchmark's crates (../shared/bench-anchors/gen_input.py:
N traits + N impls of 8 methods, all `async fn` in `async<N>`, none in `sync<N>`),
then builds each with velkan ROUNDS times with VELKAN_TIMERS set, which makes every
invocation print its flatten, engine and rebuild time and its entry counts
(src/bridge.rs). Prints per crate the medians over the rounds of each phase's sum
(seconds), ns per input entry (flatten) and per output entry (rebuild), the entry
counts, and rustc's macro_expand_crate. Given several checkouts, it builds them in
interleaved rounds and also prints each phase's median per-round ratio to the first
checkout, which is what to trust on a loaded machine.

usage: bench/expand_phases.py [--size 400] [--rounds 5] [--opt] [--work DIR] [VELKAN_DIR ...]"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

from bench_crates import ANCHORS, cargo_env, generate

HERE = os.path.dirname(os.path.abspath(__file__))
TIMERS = re.compile(r"^velkan-timers (.*)$")
EXPAND = re.compile(r"^time:\s+([0-9.]+);.*\tmacro_expand_crate$")
FIELDS = ["flatten", "engine", "rebuild", "input", "output", "reused"]


def build(args, work, crate):
    os.utime(os.path.join(work, crate, "src", "lib.rs"))
    cmd = ["cargo", "rustc", "-q", "-p", crate, "--features", "v_velkan", "--profile", "check",
           "--", "-Ztime-passes", "-Zno-analysis"]
    env = dict(cargo_env(work, args.opt), VELKAN_TIMERS="1")
    done = subprocess.run(cmd, cwd=work, env=env, capture_output=True, text=True)
    sums = dict.fromkeys(FIELDS, 0)
    expand = None
    for line in done.stderr.splitlines():
        if m := TIMERS.match(line):
            for field in m.group(1).split():
                key, value = field.split("=")
                sums[key] += int(value)
        elif m := EXPAND.match(line):
            expand = float(m.group(1))
    if expand is None:
        sys.exit(f"expand_phases: {' '.join(cmd)} failed:\n{done.stderr[-3000:]}")
    return sums, expand


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("velkan_dirs", nargs="*", default=[os.path.dirname(HERE)])
    ap.add_argument("--size", type=int, default=400)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--opt", action="store_true")
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "velkan-expand-phases"))
    ap.add_argument("--anchors", default=ANCHORS)
    args = ap.parse_args()
    checkouts = [os.path.abspath(d) for d in args.velkan_dirs]
    works = [f"{args.work}-{i}" for i in range(len(checkouts))]
    crates = [f"async{args.size}", f"sync{args.size}"]
    for checkout, work in zip(checkouts, works):
        generate(args.anchors, work, checkout, args.size)
        for crate in crates:
            subprocess.run(["cargo", "check", "-q", "-p", crate, "--features", "v_velkan"],
                           cwd=work, env=cargo_env(work, args.opt), check=True,
                           stderr=subprocess.DEVNULL)
    print(f"macros: {'opt-level 3' if args.opt else 'unoptimised'}; "
          f"load average {os.getloadavg()[0]:.1f}")
    for crate in crates:
        rounds = [[build(args, work, crate) for work in works] for _ in range(args.rounds)]
        for k, checkout in enumerate(checkouts):
            runs = [r[k] for r in rounds]
            med = {key: statistics.median(run[0][key] for run in runs) for key in FIELDS}
            expand = statistics.median(run[1] for run in runs)
            print(f"{crate}, {checkout}: median of {args.rounds} builds")
            print(f"  flatten {med['flatten'] / 1e9:.3f} s "
                  f"({med['flatten'] / max(med['input'], 1):.0f} ns/input entry), "
                  f"engine {med['engine'] / 1e9:.3f} s, rebuild {med['rebuild'] / 1e9:.3f} s "
                  f"({med['rebuild'] / max(med['output'], 1):.0f} ns/output entry)")
            print(f"  entries: input {med['input']:.0f}, output {med['output']:.0f} "
                  f"({med['reused']:.0f} reuse records); macro_expand_crate {expand:.3f} s")
            if k > 0:
                ratio = {key: statistics.median(r[k][0][key] / max(r[0][0][key], 1) for r in rounds)
                         for key in ["flatten", "engine", "rebuild"]}
                ratio["expand"] = statistics.median(r[k][1] / r[0][1] for r in rounds)
                print("  vs the first, median per-round ratio: " +
                      ", ".join(f"{key} {value:.2f}x" for key, value in ratio.items()))
    print(f"load average at end: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
