#!/usr/bin/env python3
"""The compiler as the judge of our parser's structure.

For every snippet of tests/oracle/snippets.txt:
  1. rustc decides whether the snippet parses (-Zparse-crate-root-only); our
     parser must agree.
  2. When both accept it, paren-print prints what our parser made of it with
     explicit parentheses around every operator expression (and `&`, range
     and or-patterns, `&`/`dyn`/`impl`/`fn` types). rustc reads both the
     original and our parenthesised text and prints its HIR
     (-Zunpretty=hir). HIR has no parentheses: lowering drops them, and the
     HIR printer puts back only those that precedence needs. So the two
     printouts are the same exactly when our parentheses spell the structure
     rustc gave the original. They are compared without whitespace: the
     printer's line breaks depend on the width of the text, and macro
     definitions print their tokens with the spacing they were written with.
     (The AST dumps, -Zunpretty=ast-tree, keep the
     parentheses as nodes and every span, and -Zunpretty=expanded/normal
     print the parentheses as written: neither compares two spellings.)
  Control pairs (below) that differ only in structure must print different
  HIR, which shows the comparison sees the difference.

A snippet is a fn body unless tagged `items`; rustc must reject exactly the
snippets whose name ends in `_rejected` (else the snippet is broken).
Header line:
  // == name [edition=2015|2018|2021|2024] [items] [features=a,b]
           [known=why it disagrees]
A `known` snippet that disagrees is reported but does not fail the run.

  scripts/rustc_oracle.py [--paren-print PATH] [--snippets FILE]
                          [--filter TEXT] [--jobs N] [--verbose]

Exit status: 0 when every snippet agrees (or is known), 1 otherwise, 77 when
no nightly toolchain is installed.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUSTC = ["rustc", "+nightly"]

# (body, body with another structure): rustc's HIR must tell them apart.
CONTROLS = [
    ("let _ = a - b - c;", "let _ = a - (b - c);"),
    ("let _ = -x.f();", "let _ = (-x).f();"),
    ("let _ = a as u8 + b;", "let _ = a as (u8) + b;"),  # same: sanity
    ("let _ = *a.b;", "let _ = (*a).b;"),
    ("let _ = a..b == c;", "let _ = (a..b) == c;"),
    ("let _ = #[allow(unused)] x.f();", "let _ = (#[allow(unused)] x).f();"),
    ("let _: &(dyn A + Send) = x;", "let _: &dyn A = x;"),
    ("match x { Some(A | B) => {} }", "match x { Some(A) | B => {} }"),
]
# Pairs in CONTROLS whose two sides are the same program.
SAME_CONTROLS = {2}


class Snippet:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.edition = "2021"
        self.items = False
        self.features = []
        self.known = None
        self.body = []

    def source(self):
        text = "\n".join(self.body).strip("\n") + "\n"
        if not self.items:
            text = "fn snippet() {\n" + text + "}\n"
        header = "".join(f"#![feature({f})]\n" for f in self.features)
        # Unused names and unresolved paths do not matter to the structure.
        return header + "#![allow(warnings)]\n" + text


HEADER = re.compile(r"^// == (\S+)(.*)$")
TAG = re.compile(r'(\w+)(?:=("[^"]*"|\S+))?')


def read_snippets(path):
    snippets = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            match = HEADER.match(line)
            if match:
                snippet = Snippet(match.group(1), number)
                rest = match.group(2)
                known = re.search(r"known=(.*)$", rest)
                if known:
                    snippet.known = known.group(1).strip()
                    rest = rest[: known.start()]
                for tag, value in TAG.findall(rest):
                    if tag == "edition":
                        snippet.edition = value
                    elif tag == "items":
                        snippet.items = True
                    elif tag == "features":
                        snippet.features = value.split(",")
                    else:
                        sys.exit(f"{path}:{number}: unknown tag {tag}")
                snippets.append(snippet)
            elif snippets:
                # Comment lines separate sections. rustc's printer would
                # copy them into the printout of the original only.
                if not line.lstrip().startswith("//"):
                    snippets[-1].body.append(line)
            elif line.strip() and not line.startswith("//"):
                sys.exit(f"{path}:{number}: text before the first snippet")
    return snippets


def run(command, cwd=None):
    return subprocess.run(command, capture_output=True, text=True, cwd=cwd)


def first_error(stderr):
    for line in stderr.splitlines():
        if line.startswith("error"):
            return line
    return stderr.strip().splitlines()[0] if stderr.strip() else "(no message)"


def rustc_parses(path, edition):
    result = run(RUSTC + ["-Zparse-crate-root-only", "--edition", edition,
                          "--crate-type", "lib", path])
    return result.returncode == 0, first_error(result.stderr)


def rustc_hir(path, edition):
    # Name resolution and type errors do not stop the HIR printout.
    result = run(RUSTC + ["-Zunpretty=hir", "--edition", edition,
                          "--crate-type", "lib", path])
    return result.stdout


def check(snippet, paren_print, workdir):
    """Returns (status, detail): status is agree, disagree or broken."""
    directory = tempfile.mkdtemp(dir=workdir)
    original = os.path.join(directory, "original.rs")
    with open(original, "w", encoding="utf-8") as f:
        f.write(snippet.source())
    rustc_ok, rustc_error = rustc_parses(original, snippet.edition)
    if rustc_ok == snippet.name.endswith("_rejected"):
        return "broken", ("rustc accepts a snippet named _rejected" if rustc_ok
                          else "rustc rejects it: " + rustc_error)
    ours = run([paren_print, "--edition", snippet.edition, original])
    ours_ok = ours.returncode == 0
    if not rustc_ok and not ours_ok:
        return "agree", "both reject"
    if rustc_ok != ours_ok:
        if rustc_ok:
            return "disagree", "rustc accepts, ours rejects: " + ours.stderr.strip()
        return "disagree", "rustc rejects (" + rustc_error + "), ours accepts:\n  " + ours.stdout.strip()
    parenthesized = os.path.join(directory, "parenthesized.rs")
    with open(parenthesized, "w", encoding="utf-8") as f:
        f.write(ours.stdout)
    expected = rustc_hir(original, snippet.edition)
    if not expected:
        return "broken", "rustc printed no HIR for the original"
    got = rustc_hir(parenthesized, snippet.edition)
    if squeeze(expected) == squeeze(got):
        return "agree", ""
    if not got:
        ok, error = rustc_parses(parenthesized, snippet.edition)
        return "disagree", "rustc rejects our parenthesised text (" + error + "):\n  " + ours.stdout.strip()
    return "disagree", ("ours: " + ours.stdout.strip() + "\n" +
                        diff_lines(expected, got))


def squeeze(text):
    return re.sub(r"\s+", "", text)


def diff_lines(expected, got):
    """The first statement-sized stretch where the two printouts differ."""
    a = " ".join(expected.split())
    b = " ".join(got.split())
    start = 0
    while start < min(len(a), len(b)) and a[start] == b[start]:
        start += 1
    start = max(a.rfind(";", 0, start), a.rfind("{", 0, start)) + 1
    return ("  rustc reads the original as: " + a[start:start + 160] +
            "\n  and our parenthesised text as: " + b[start:start + 160])


def check_controls(workdir):
    failures = []
    for index, (left, right) in enumerate(CONTROLS):
        outputs = []
        for side, body in (("left", left), ("right", right)):
            path = os.path.join(workdir, f"control{index}_{side}.rs")
            with open(path, "w", encoding="utf-8") as f:
                f.write("#![feature(stmt_expr_attributes)]\n#![allow(warnings)]\n"
                        "fn control() {\n" + body + "\n}\n")
            outputs.append(rustc_hir(path, "2021"))
        if not outputs[0] or not outputs[1]:
            failures.append(f"control {left!r}: rustc printed no HIR")
        elif (outputs[0] == outputs[1]) != (index in SAME_CONTROLS):
            want = "the same" if index in SAME_CONTROLS else "different"
            failures.append(f"control {left!r} / {right!r}: HIR should be {want}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--paren-print",
                        default=os.path.join(ROOT, "build", "paren-print"))
    parser.add_argument("--snippets",
                        default=os.path.join(ROOT, "tests", "oracle", "snippets.txt"))
    parser.add_argument("--filter", default="")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    if run(RUSTC + ["--version"]).returncode != 0:
        print("rustc_oracle: no nightly toolchain (rustup toolchain install nightly)")
        return 77
    if not os.access(args.paren_print, os.X_OK):
        sys.exit(f"rustc_oracle: {args.paren_print} is not built (target paren-print)")

    snippets = [s for s in read_snippets(args.snippets) if args.filter in s.name]
    workdir = tempfile.mkdtemp(prefix="rustc-oracle-")
    try:
        control_failures = check_controls(workdir)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(
                lambda s: check(s, args.paren_print, workdir), snippets))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    counts = {"agree": 0, "disagree": 0, "known": 0, "broken": 0}
    failed = bool(control_failures)
    for failure in control_failures:
        print("CONTROL FAILED: " + failure)
    for snippet, (status, detail) in zip(snippets, results):
        where = f"{snippet.name} (snippets.txt:{snippet.line}, {snippet.edition})"
        if status == "agree":
            counts["agree"] += 1
            if args.verbose:
                print(f"ok       {where}" + (f": {detail}" if detail else ""))
            continue
        if status == "disagree" and snippet.known:
            counts["known"] += 1
            print(f"known    {where}: {snippet.known}")
            if args.verbose:
                print("  " + detail.replace("\n", "\n  "))
            continue
        counts[status] += 1
        failed = True
        print(f"{status.upper():8} {where}\n  " + detail.replace("\n", "\n  "))
    for snippet, (status, _) in zip(snippets, results):
        if snippet.known and status == "agree":
            print(f"notice   {snippet.name} agrees now: drop its known= tag")
    print(f"rustc oracle: {counts['agree']} of {len(snippets)} snippets agree, "
          f"{counts['known']} known disagreements, {counts['disagree']} new, "
          f"{counts['broken']} broken; {len(CONTROLS)} controls"
          + (" FAILED" if control_failures else " ok"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
