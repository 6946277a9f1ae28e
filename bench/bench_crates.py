"""The expansion benchmark's crates, shared by expand_phases.py and
expand_instructions.py: where the anchor kit is, how to generate the crates
(its gen_input.py) and the environment cargo builds them in."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The anchor kit beside the checkout.
ANCHORS = os.path.join(HERE, "..", "..", "shared", "bench-anchors")


def generate(anchors, work, checkout, size):
    """The crates of `size` traits and impls in `work`, using velkan from `checkout`."""
    subprocess.run([sys.executable, os.path.join(anchors, "gen_input.py"), work, checkout,
                    str(size)], check=True, stdout=subprocess.DEVNULL)


def cargo_env(work, opt):
    """Cargo's environment for the crates in `work`: no incremental builds, -Z flags
    allowed, a target directory of its own for optimised macros (`opt`)."""
    env = dict(os.environ, CARGO_INCREMENTAL="0", RUSTC_BOOTSTRAP="1",
               CARGO_TARGET_DIR=os.path.join(work, "target-opt" if opt else "target"))
    env.pop("CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL", None)
    if opt:
        env["CARGO_PROFILE_DEV_BUILD_OVERRIDE_OPT_LEVEL"] = "3"
    return env
