#!/usr/bin/env python3
"""The mutation check: puts each deliberate fault of tests/mutants/faults.py into a copy
of the tree, one at a time, builds, runs the suite and lists the faults no test caught.

It works on a scratch copy (build-mutants/src, built in build-mutants/build), never on the
tree itself, so that an interrupted run (Ctrl-C, a killed session) cannot leave a fault
behind; each fault is also undone in the copy before the next one is put in. Each run
brings the copy up to date with the working tree first, files added but not yet committed
included, and builds incrementally.

Every mutant runs the suite without the smoke test of the real program in an X server
(ViewerSmoke), the suite's longest test, whose behaviours the unit suites cover, and stops
at the first test that fails; a mutant that gets through is run with the whole suite, the
smoke test included, before it counts as a survivor.

Exit status: 0 when every mutant was caught (or is marked equivalent and survived);
1 when a mutant survived; 2 when the table needs mending (a snippet not found exactly
once, or a mutant that does not build) or the suite fails without any mutant.
"""

import argparse
import datetime
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "tests" / "mutants" / "faults.py"
FAST_EXCLUDE = r"^ViewerSmoke\."
TEST_TIMEOUT = 120  # seconds, for a test without a limit of its own: a fault may loop


def interrupt(_signum, _frame):
    raise KeyboardInterrupt


def load_table():
    found = importlib.util.spec_from_file_location("mutant_table", TABLE)
    module = importlib.util.module_from_spec(found)
    sys.modules["mutant_table"] = module  # dataclasses look their module up by name
    found.loader.exec_module(module)
    return module.MUTANTS


def check_table(mutants):
    """The mutants whose snippet occurs exactly once, and the reasons for the others."""
    names = set()
    usable, refused = [], []
    for m in mutants:
        if m.name in names:
            refused.append((m, "a second mutant of this name"))
            continue
        names.add(m.name)
        path = ROOT / m.file
        if not path.is_file():
            refused.append((m, f"{m.file} does not exist"))
            continue
        found = path.read_text(encoding="utf-8").count(m.snippet)
        if found != 1:
            refused.append((m, f"snippet found {found} times in {m.file}, not once"))
            continue
        usable.append(m)
    return usable, refused


def tree_files():
    out = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True).stdout
    return sorted({f for f in out.decode().split("\0") if f and (ROOT / f).is_file()})


def sync_copy(source):
    """Makes the scratch copy hold the working tree's files, touching only those that
    differ, so that the build stays incremental."""
    wanted = set(tree_files())
    for rel in wanted:
        src, dst = ROOT / rel, source / rel
        data = src.read_bytes()
        if not dst.is_file() or dst.read_bytes() != data:
            dst.parent.mkdir(parents=True, exist_ok=True)
            dst.write_bytes(data)
        shutil.copymode(src, dst)
    for path in sorted(source.rglob("*"), reverse=True):
        rel = path.relative_to(source).as_posix()
        if path.is_file() and rel not in wanted:
            path.unlink()
        elif path.is_dir() and not any(path.iterdir()):
            path.rmdir()


def run_logged(command, log, cwd=None):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT).returncode


def build(build_dir, jobs, log):
    return run_logged(["cmake", "--build", str(build_dir), "-j", str(jobs)], log) == 0


def run_suite(build_dir, jobs, log, whole):
    """The names of the tests that failed (empty when all passed). Without `whole` the
    run leaves out the smoke test and stops at the first failure: one failing test is
    enough to call a mutant caught."""
    failed_list = build_dir / "Testing" / "Temporary" / "LastTestsFailed.log"
    failed_list.unlink(missing_ok=True)
    command = ["ctest", "-j", str(jobs), "--timeout", str(TEST_TIMEOUT), "--output-on-failure"]
    if not whole:
        command += ["-E", FAST_EXCLUDE, "--stop-on-failure"]
    code = run_logged(command, log, cwd=build_dir)
    failed = []
    if failed_list.is_file():
        for line in failed_list.read_text().splitlines():
            failed.append(line.split(":", 1)[-1])
    if code != 0 and not failed:
        failed = ["(ctest failed without naming a test: see " + str(log) + ")"]
    return failed


def try_mutant(m, source, build_dir, logs, jobs):
    """Puts the fault in, builds and runs the fast suites, and the whole suite when those
    let it through; the copy is put back whatever happens."""
    target = source / m.file
    original = target.read_bytes()
    text = original.decode("utf-8")
    try:
        target.write_bytes(text.replace(m.snippet, m.replacement, 1).encode("utf-8"))
        if not build(build_dir, jobs, logs / f"{m.name}.build.log"):
            return "did not build", []
        failed = run_suite(build_dir, jobs, logs / f"{m.name}.test.log", whole=False)
        if not failed:
            failed = run_suite(build_dir, jobs, logs / f"{m.name}.whole.test.log", whole=True)
        return ("caught" if failed else "survived"), failed
    finally:
        target.write_bytes(original)


def describe(failed, limit=3):
    if not failed:
        return ""
    shown = ", ".join(failed[:limit])
    more = len(failed) - limit
    return shown + (f" and {more} more" if more > 0 else "")


def outcome_text(m, outcome):
    if m.equivalent and outcome == "survived":
        return "survived (equivalent)"
    if m.equivalent and outcome == "caught":
        return "caught (marked equivalent: mend the table)"
    return outcome


def table_lines(results):
    lines = ["| mutant | subject | behaviour broken | file | outcome | caught by |",
             "|---|---|---|---|---|---|"]
    for m, outcome, failed in results:
        caught_by = describe(failed) if outcome.startswith("caught") else (
            m.equivalent if m.equivalent else "")
        cells = [m.name, m.subject, m.behaviour, f"`{m.file}`", outcome, caught_by]
        lines.append("| " + " | ".join(c.replace("|", "\\|") for c in cells) + " |")
    return lines


def tree_state():
    head = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT,
                          capture_output=True, text=True).stdout.strip()
    dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], cwd=ROOT,
                           capture_output=True, text=True).stdout.strip()
    return head + (" with uncommitted changes" if dirty else "")


def write_record(path, results, refused, seconds, jobs, state):
    counts = {}
    for _, outcome, _ in results:
        counts[outcome] = counts.get(outcome, 0) + 1
    summary = ", ".join(f"{n} {o}" for o, n in sorted(counts.items()))
    lines = [
        "# Mutation check: the last run",
        "",
        "Written by `make mutants` (scripts/run_mutants.py); the faults themselves are in",
        "`tests/mutants/faults.py`. Each row is one fault put into the tree alone, with the",
        "tests that failed with it: the first to fail, up to three, since a run stops at its",
        "first failure.",
        "",
        f"Run of {datetime.date.today().isoformat()} on {state}, {len(results)} mutants "
        f"in {seconds / 60:.1f} minutes with {jobs} jobs: {summary}.",
        "",
    ]
    if refused:
        lines += ["Refused (snippet not found exactly once):", ""]
        lines += [f"- {m.name}: {why}" for m, why in refused]
        lines.append("")
    lines += table_lines(results)
    Path(path).write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--only", default="",
                        help="comma-separated parts of names: run only the mutants they match")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--check", action="store_true",
                        help="check that every snippet occurs exactly once, and stop")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2,
                        help="parallel jobs of the build and of CTest (all processors)")
    parser.add_argument("--dir", default=str(ROOT / "build-mutants"),
                        help="where the scratch copy and its build live")
    parser.add_argument("--record", default="",
                        help="write the table of outcomes into this Markdown file")
    args = parser.parse_args()

    mutants = load_table()
    if args.only:
        parts = [p for p in args.only.split(",") if p]
        mutants = [m for m in mutants if any(p in m.name for p in parts)]
    if args.list:
        for m in mutants:
            print(f"{m.name:40} {m.subject:16} {m.file}: {m.behaviour}")
        return 0
    usable, refused = check_table(mutants)
    for m, why in refused:
        print(f"refused: {m.name}: {why}", file=sys.stderr)
    if args.check:
        print(f"{len(usable)} mutants usable, {len(refused)} refused")
        return 2 if refused else 0

    # SIGTERM, and SIGINT also where the run was started in the background with SIGINT
    # ignored, end the run as Ctrl-C does, through the same clean-up.
    signal.signal(signal.SIGTERM, interrupt)
    signal.signal(signal.SIGINT, interrupt)

    work = Path(args.dir)
    source, build_dir, logs = work / "src", work / "build", work / "logs"
    for d in (source, build_dir, logs):
        d.mkdir(parents=True, exist_ok=True)
    started = time.monotonic()
    print(f"copying the tree into {source}")
    state = tree_state()  # what the copy holds, for the record
    sync_copy(source)
    if not (build_dir / "CMakeCache.txt").is_file():
        # Warnings are not errors here: a fault that only warns must still be tried. The
        # faults are all in the project's own code: the system's libpng serves, and the
        # copy needs no network for libpng's source.
        if run_logged(["cmake", "-S", str(source), "-B", str(build_dir), "-DAQ_WERROR=OFF",
                       "-DAQ_PNG_SIMD=OFF"],
                      logs / "configure.log") != 0:
            print(f"configuring failed: {logs / 'configure.log'}", file=sys.stderr)
            return 2
    print("building and running the whole suite without any mutant")
    if not build(build_dir, args.jobs, logs / "baseline.build.log"):
        print(f"the tree does not build: {logs / 'baseline.build.log'}", file=sys.stderr)
        return 2
    failed = run_suite(build_dir, args.jobs, logs / "baseline.test.log", whole=True)
    if failed:
        print("the suite fails without any mutant: " + describe(failed, 10), file=sys.stderr)
        return 2

    results = []
    for i, m in enumerate(usable, 1):
        t0 = time.monotonic()
        outcome, failed = try_mutant(m, source, build_dir, logs, args.jobs)
        results.append((m, outcome_text(m, outcome), failed))
        print(f"[{i}/{len(usable)}] {m.name}: {outcome_text(m, outcome)}"
              f" ({time.monotonic() - t0:.0f} s) {describe(failed, 2)}", flush=True)
    seconds = time.monotonic() - started

    print()
    print("\n".join(table_lines(results)))
    survived = [m for m, o, _ in results if o == "survived"]
    unbuilt = [m for m, o, _ in results if o == "did not build"]
    print(f"\n{len(results)} mutants in {seconds / 60:.1f} minutes: "
          f"{sum(o.startswith('caught') for _, o, _ in results)} caught, {len(survived)} survived, "
          f"{sum(o == 'survived (equivalent)' for _, o, _ in results)} equivalent, "
          f"{len(unbuilt)} did not build, {len(refused)} refused")
    if args.record:
        write_record(args.record, results, refused, seconds, args.jobs, state)
        print(f"outcomes written to {args.record}")
    for m in survived:
        print(f"SURVIVED: {m.name} ({m.file}): {m.behaviour}", file=sys.stderr)
    if refused or unbuilt:
        return 2
    return 1 if survived else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        # The fault in the copy, if any, was undone on the way out of try_mutant.
        print("interrupted: the scratch copy is back as the tree has it", file=sys.stderr)
        sys.exit(130)
