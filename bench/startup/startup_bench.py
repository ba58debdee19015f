#!/usr/bin/python3
"""Start-up of the viewer against a plain Qt window that does nothing else (the floor):
the whole process's time from start to its first painted frame, and its peak memory.
A third program, a plain Qt window with the viewer's menu bar, shows what the menu itself
costs (its Japanese texts load a font of their own).

Usage: startup_bench.py BUILD_DIR [--runs N]

Runs in an X server of its own (Xvfb with openbox) unless --display names one. The two
programs start in turns, so that both see the same machine; the figures are medians.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def start_x(work):
    """An X server on a free display with a window manager; their processes and display."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        display = ":" + reader.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    for _ in range(100):
        if subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.find(b"window id") >= 0:
            break
        time.sleep(0.1)
    return [wm, xvfb], display


def one_start(program, env):
    """Seconds from starting the process to its first frame, and its peak RSS in bytes."""
    begin = time.perf_counter()
    child = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             env=env)
    line = child.stdout.readline()
    elapsed = time.perf_counter() - begin
    _, status, usage = os.wait4(child.pid, 0)
    child.stdout.close()
    if line.strip() != b"first-frame" or not os.WIFEXITED(status) or os.WEXITSTATUS(status):
        raise RuntimeError(f"{program} did not report its first frame and end cleanly")
    return elapsed, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--display", help="use this X display instead of one of our own")
    args = parser.parse_args()
    programs = {
        "aqview": os.path.join(args.build, "bench", "first_frame_viewer"),
        "Qt window with the same menu bar": os.path.join(args.build, "bench",
                                                         "first_frame_menu"),
        "plain Qt window": os.path.join(args.build, "bench", "first_frame_plain"),
    }
    with tempfile.TemporaryDirectory() as work:
        started, display = ([], args.display) if args.display else start_x(work)
        env = dict(os.environ, DISPLAY=display, HOME=work, XDG_RUNTIME_DIR=work)
        env.pop("QT_QPA_PLATFORM", None)
        try:
            results = {name: [] for name in programs}
            for name, program in programs.items():  # one start each, unmeasured
                one_start(program, env)
            for _ in range(args.runs):
                for name, program in programs.items():
                    results[name].append(one_start(program, env))
        finally:
            for process in started:
                process.terminate()
                process.wait()
    times = {n: statistics.median(t for t, _ in r) for n, r in results.items()}
    peaks = {n: statistics.median(m for _, m in r) for n, r in results.items()}
    spread = {n: (min(t for t, _ in r), max(t for t, _ in r)) for n, r in results.items()}
    print(f"| program | start to first frame (median of {args.runs}) | range | peak RSS |")
    print("|---|---|---|---|")
    for name in programs:
        low, high = spread[name]
        print(f"| {name} | {times[name] * 1000:.1f} ms | {low * 1000:.1f}-{high * 1000:.1f} ms "
              f"| {peaks[name] / 2**20:.1f} MiB |")
    for reference in ("plain Qt window", "Qt window with the same menu bar"):
        print(f"| aqview / {reference} | {times['aqview'] / times[reference]:.2f} | | "
              f"{peaks['aqview'] / peaks[reference]:.2f} "
              f"(+{(peaks['aqview'] - peaks[reference]) / 2**20:.1f} MiB) |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
