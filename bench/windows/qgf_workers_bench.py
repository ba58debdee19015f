#!/usr/bin/python3
"""qgf.exe's workers under Wine: what -j buys and what a worker costs.

Each round converts the same batch with qgf.exe bmp at each -j, and once one tiny file (the
cost of starting qgf.exe and one worker, which is all of a one-file run's overhead), with
the Linux qgf beside it on the same files. Prints the median of the rounds.

    bench/windows/qgf_workers_bench.py QGF_EXE LINUX_QGF WRITE_TEST_QGF [--files N]
        [--size WxH] [--rounds R] [--jobs 1,2,4]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
wine_run = os.path.join(here, "..", "..", "scripts", "wine-run.sh")


def timed(command, cwd):
    started = time.monotonic()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qgf_exe")
    parser.add_argument("linux_qgf")
    parser.add_argument("write_test_qgf")
    parser.add_argument("--files", type=int, default=48)
    parser.add_argument("--size", default="1600x1200")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--jobs", default="1,2,4")
    args = parser.parse_args()
    width, height = args.size.split("x")
    work = tempfile.mkdtemp(prefix="qgf-workers-")
    os.environ.setdefault("AQ_WINE_GRAPHICS", "null")
    subprocess.run(["bash", wine_run, "--start-server"], check=True, stdout=subprocess.DEVNULL)
    try:
        subprocess.run([args.write_test_qgf, os.path.join(work, "p0.QGF"), width, height], check=True)
        subprocess.run([args.write_test_qgf, os.path.join(work, "tiny.QGF"), "1", "1"], check=True)
        names = [f"p{i}.QGF" for i in range(args.files)]
        for name in names[1:]:
            shutil.copy(os.path.join(work, "p0.QGF"), os.path.join(work, name))
        rows = []
        for jobs in args.jobs.split(","):
            windows = [timed(["bash", wine_run, args.qgf_exe, "bmp", "-j", jobs, "-o", "w"] + names, work)
                       for _ in range(args.rounds)]
            linux = [timed([args.linux_qgf, "bmp", "-j", jobs, "-o", "l"] + names, work)
                     for _ in range(args.rounds)]
            rows.append((f"{args.files} files of {args.size}, -j {jobs}", statistics.median(windows),
                         statistics.median(linux)))
        windows = [timed(["bash", wine_run, args.qgf_exe, "bmp", "-j", "1", "tiny.QGF"], work)
                   for _ in range(args.rounds)]
        linux = [timed([args.linux_qgf, "bmp", "-j", "1", "tiny.QGF"], work) for _ in range(args.rounds)]
        rows.append(("1 file of 1x1 (qgf and one worker started)", statistics.median(windows),
                     statistics.median(linux)))
    finally:
        subprocess.run(["bash", wine_run, "--stop-server"], stdout=subprocess.DEVNULL)
        shutil.rmtree(work, ignore_errors=True)
    print(f"| run | qgf.exe under Wine | qgf on Linux |")
    print(f"|---|---|---|")
    for name, windows, linux in rows:
        print(f"| {name} | {windows:.2f} s | {linux:.2f} s |")


if __name__ == "__main__":
    main()
