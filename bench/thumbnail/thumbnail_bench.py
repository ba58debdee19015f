#!/usr/bin/python3
"""A thumbnail of a 4000 x 3000 QGF file through gdk-pixbuf against one of the same PNG
file (the same bytes from byte 16 on, so the same compressed picture) through gdk-pixbuf's
own PNG loader: the work a file manager asks of the system's gdk-pixbuf-thumbnailer.

Usage: thumbnail_bench.py BUILD_DIR [--runs N]

The build is installed into a temporary prefix, and both files are thumbnailed by the
command of the installed thumbnailer entry, in the same environment: the one program, the
one loader cache (the system's modules and the QGF module) and the one file system; only
the module that decodes differs. The two sides run in turns; the figures are medians.
Each side pays for reading its file, decoding its picture and writing the thumbnail; the
PNG loader decodes the whole picture and gdk-pixbuf scales it to 128 pixels, the QGF
module decodes straight into the 128 pixels as the bytes come.

A second table times the same loads inside one process (no program start), and a third
shows the bound on the work of extra data after a picture: a 1 x 1 picture followed by
4 GiB of compressed zeros (4 MB of file), through the viewer's own loader (qgf info) and
through the thumbnailer.
"""
import argparse
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

SIZE = 128


def run(command, env):
    """Wall seconds, CPU seconds and peak RSS in bytes of one run of the command."""
    begin = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - begin
    error = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        raise RuntimeError(f"{command[0]} failed: {error}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def thumbnail_command(entry, source, output):
    """The entry's Exec line with the size, the file's URI and the output filled in."""
    with open(entry) as f:
        exec_line = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1)
    words = shlex.split(exec_line)
    fill = {"%s": str(SIZE), "%u": "file://" + source, "%o": output}
    return [fill.get(word, word) for word in words]


def median_row(samples):
    walls = [s[0] for s in samples]
    return (statistics.median(walls), min(walls), max(walls),
            statistics.median(s[1] for s in samples), max(s[2] for s in samples))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=21)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    with tempfile.TemporaryDirectory(prefix="aq-thumbnail-bench-") as work:
        subprocess.run([os.path.join(build, "bench", "make_images"), work, "0"], check=True,
                       stdout=subprocess.DEVNULL)
        prefix = os.path.join(work, "prefix")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        entry = os.path.join(prefix, "share", "thumbnailers", "qgf.thumbnailer")
        env = dict(os.environ, XDG_DATA_DIRS=os.path.join(prefix, "share") + ":/usr/share",
                   XDG_DATA_HOME=os.path.join(work, "no-home"))
        sides = {
            "QGF through the QGF module": os.path.join(work, "large.QGF"),
            "PNG through gdk-pixbuf's PNG loader": os.path.join(work, "large.png"),
        }
        commands = {name: thumbnail_command(entry, path, os.path.join(work, f"thumb{i}.png"))
                    for i, (name, path) in enumerate(sides.items())}

        # The in-process loads read the cache the entry names, if it names one.
        for word in next(iter(commands.values())):
            if word.startswith("GDK_PIXBUF_MODULE_FILE="):
                env["GDK_PIXBUF_MODULE_FILE"] = word.split("=", 1)[1]

        results = {name: [] for name in sides}
        for name, command in commands.items():  # one run each, unmeasured
            run(command, env)
        for _ in range(args.runs):
            for name, command in commands.items():
                results[name].append(run(command, env))
        for i, name in enumerate(sides):
            size = png_size(os.path.join(work, f"thumb{i}.png"))
            if max(size) != SIZE:
                raise RuntimeError(f"{name}: a thumbnail of {size}, not {SIZE} pixels")

        inside = subprocess.run(
            [os.path.join(build, "bench", "thumbnail", "pixbuf_thumbnail_bench"),
             str(args.runs), str(SIZE)] + list(sides.values()),
            env=env, check=True, stdout=subprocess.PIPE, text=True).stdout.split("\n")
        inside = {line.split("\t")[0]: [float(v) for v in line.split("\t")[1:]]
                  for line in inside if line}

        flawed = os.path.join(work, "flawed.qgf")
        clean = os.path.join(work, "clean.qgf")
        writer = os.path.join(build, "bench", "thumbnail", "write_flawed_qgf")
        subprocess.run([writer, flawed, str(4 << 30)], check=True)
        subprocess.run([writer, clean, "0"], check=True)
        qgf = os.path.join(build, "tools", "qgf")
        loader_rounds = max(3, args.runs // 7)
        bound = {
            "the viewer's loader (qgf info)": ([qgf, "info", flawed], loader_rounds),
            "the thumbnailer (the QGF module)":
                (thumbnail_command(entry, flawed, os.path.join(work, "f.png")), args.runs),
            "the thumbnailer, the same picture without the extra data":
                (thumbnail_command(entry, clean, os.path.join(work, "c.png")), args.runs),
        }
        bound_results = {name: [] for name in bound}
        for round_index in range(args.runs):
            for name, (command, rounds) in bound.items():
                if round_index < rounds:
                    bound_results[name].append(run(command, env))

    load = os.getloadavg()
    print(f"gdk-pixbuf-thumbnailer -s {SIZE}, {args.runs} rounds in turns, medians; "
          f"nproc = {os.cpu_count()}, load average {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}")
    print()
    print("| file (4000x3000, photo-like) | wall (median) | range | CPU (median) | peak RSS |")
    print("|---|---|---|---|---|")
    rows = {name: median_row(samples) for name, samples in results.items()}
    for name, (median, low, high, cpu, rss) in rows.items():
        print(f"| {name} | {median * 1000:.1f} ms | {low * 1000:.1f}-{high * 1000:.1f} ms "
              f"| {cpu * 1000:.1f} ms | {rss / 2**20:.1f} MiB |")
    qgf_row, png_row = rows.values()
    print(f"| QGF / PNG | {qgf_row[0] / png_row[0]:.3f} | | {qgf_row[3] / png_row[3]:.3f} "
          f"| {qgf_row[4] / png_row[4]:.2f} |")
    print()
    print(f"| the same loads in one process (gdk_pixbuf_new_from_file_at_size, {SIZE}) "
          "| median | range |")
    print("|---|---|---|")
    for name, path in sides.items():
        median, low, high = inside[path]
        print(f"| {name} | {median:.1f} ms | {low:.1f}-{high:.1f} ms |")
    qgf_inside, png_inside = (inside[path][0] for path in sides.values())
    print(f"| QGF / PNG | {qgf_inside / png_inside:.3f} | |")
    print()
    print("| 1x1 picture and 4 GiB of compressed zeros after it (4 MB of file) "
          "| wall (median) | rounds |")
    print("|---|---|---|")
    for name, samples in bound_results.items():
        print(f"| {name} | {statistics.median(s[0] for s in samples) * 1000:.1f} ms "
              f"| {len(samples)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
