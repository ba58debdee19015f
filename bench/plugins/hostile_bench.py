#!/usr/bin/python3
"""What hostile files cost the programs that read QGF through the plug-ins: the system's
gdk-pixbuf-thumbnailer (as a file manager runs it, 128 pixels), a gdk-pixbuf program that
loads the whole picture, and a Qt program that reads it whole and at 128 x 128
(tests/plugins/plugin_host.cpp, one process a read). Each read's wall time and peak
resident memory (the process's own, from wait4), and what it ended with.

Usage: hostile_bench.py BUILD_DIR [--baseline DIR] [--runs N]

The files, made once in BUILD_DIR/hostile-files:
- bomb: a black 26700 x 26700 picture of 1 bit a sample, 86 KB of file and 2.1 GB at
  three bytes a pixel;
- rgb bomb: a black 26000 x 27000 RGB picture, 2 MB of file, 2.1 GB of pixels;
- sparse: a valid 64 x 48 picture at the start of a sparse file of 3 GiB;
- /dev/zero: a link named zero.qgf to /dev/zero;
- pipe: a named pipe, written with zeros behind a valid 64 x 48 picture for as long as it
  is read (up to 8 GiB).

BUILD_DIR's plug-ins (its build tree's gdk-pixbuf loader cache and Qt plugin folder) are
the "after"; with --baseline, another build's (a build tree of another version, made as
BUILD_DIR is) are the "before", read by the same host programs of BUILD_DIR in the same
rounds, one after the other. Figures are medians of the rounds; a read that takes longer
than two minutes is killed and shown as such.
"""
import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

TIMEOUT = 120
MEGABYTE = 1 << 20


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def black_qgf(width, height, depth, colour):
    """A QGF file of a black picture, its rows of zeros compressed a megabyte at a time, as a
    decompression bomb: a few kilobytes of file for each megabyte of image data."""
    channels = {0: 1, 2: 3}[colour]
    row = 1 + (width * depth * channels + 7) // 8
    left = row * height
    zeros = bytes(MEGABYTE)
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    segment = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
    parts = [b"\x78\xda"]
    adler = zlib.adler32(b"")
    while left > 0:
        part = min(left, MEGABYTE)
        if part == MEGABYTE:
            parts.append(segment)
        else:
            tail = zlib.compressobj(9, zlib.DEFLATED, -15)
            parts.append(tail.compress(zeros[:part]) + tail.flush(zlib.Z_FULL_FLUSH))
        adler = zlib.adler32(zeros[:part], adler)
        left -= part
    parts.append(b"\x03\x00" + struct.pack(">I", adler))
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"".join(parts)) +
           chunk(b"IEND", b""))
    return b"QueltGF" + bytes(9) + png[16:]


def small_qgf():
    rows = b"".join(b"\x00" + b"".join(bytes((x * 4, y * 5, 128)) for x in range(64))
                    for y in range(48))
    ihdr = struct.pack(">IIBBBBB", 64, 48, 8, 2, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(rows)) +
           chunk(b"IEND", b""))
    return b"QueltGF" + bytes(9) + png[16:]


def make_files(folder):
    os.makedirs(folder, exist_ok=True)
    made = {
        "bomb": ("bomb.qgf", lambda: black_qgf(26700, 26700, 1, 0)),
        "rgb bomb": ("rgb-bomb.qgf", lambda: black_qgf(26000, 27000, 8, 2)),
    }
    files = {}
    for name, (file, make) in made.items():
        path = os.path.join(folder, file)
        if not os.path.exists(path):
            with open(path + ".part", "wb") as f:
                f.write(make())
            os.rename(path + ".part", path)
        files[name] = path
    sparse = os.path.join(folder, "sparse.qgf")
    with open(sparse, "wb") as f:
        f.write(small_qgf())
        f.truncate(3 << 30)
    files["sparse 3 GiB"] = sparse
    zero = os.path.join(folder, "zero.qgf")
    if not os.path.islink(zero):
        os.symlink("/dev/zero", zero)
    files["/dev/zero"] = zero
    pipe = os.path.join(folder, "pipe.qgf")
    if os.path.exists(pipe):
        os.unlink(pipe)
    os.mkfifo(pipe)
    files["endless pipe"] = pipe
    return files


class PipeWriter:
    """Writes a valid picture, then zeros, into the pipe for as long as it is read."""

    def __init__(self, path):
        self.path = path
        self.stop = False
        self.thread = threading.Thread(target=self.write, daemon=True)
        self.thread.start()

    def write(self):
        fd = None
        while not self.stop:
            try:
                fd = os.open(self.path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:
                time.sleep(0.001)
        if fd is None:
            return
        os.set_blocking(fd, True)
        zeros = bytes(MEGABYTE)
        written = 0
        try:
            os.write(fd, small_qgf())
            while not self.stop and written < (8 << 30):
                written += os.write(fd, zeros)
        except OSError:
            pass  # the reader went away
        os.close(fd)

    def finish(self):
        self.stop = True
        try:  # a writer still waiting for a reader
            os.close(os.open(self.path, os.O_RDONLY | os.O_NONBLOCK))
        except OSError:
            pass
        self.thread.join(timeout=10)


def run(peak_rss, command, env, pipe):
    """Wall seconds, peak RSS in bytes and the outcome of one run. The peak is taken by
    bench/peak_rss.cpp, a small process of its own: a child counts in its peak what its
    parent held when it was forked, here this interpreter's 20-odd megabytes."""
    writer = PipeWriter(pipe) if pipe else None
    begin = time.perf_counter()
    child = subprocess.Popen([peak_rss, "--outcome"] + command, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    killer = threading.Timer(TIMEOUT, child.kill)
    killer.start()
    output, errors = child.communicate()
    elapsed = time.perf_counter() - begin
    killer.cancel()
    if writer:
        writer.finish()
    found = re.search(r"^peak (\d+) exit (-?\d+)$", errors.decode(errors="replace"), re.M)
    if found is None:
        return elapsed, 0, "killed after %d s" % TIMEOUT
    peak, status = int(found.group(1)), int(found.group(2))
    if status < 0:
        outcome = "crashed"
    elif command[0].endswith("gdk-pixbuf-thumbnailer"):
        outcome = "thumbnail" if status == 0 else "error"
    else:
        first = output.decode(errors="replace").split("\n")[0]
        outcome = first.split(" ")[0] + (" " + first.split(" ")[1]
                                         if first.startswith("ok") else "")
    return elapsed, peak, outcome


def environment(plugins, build):
    """The plug-ins of the build tree `plugins`, the file types of `build`'s."""
    env = dict(os.environ)
    env["GDK_PIXBUF_MODULE_FILE"] = os.path.join(plugins, "tools/plugins/pixbuf-loaders.cache")
    env["QT_PLUGIN_PATH"] = os.path.join(plugins, "tools/plugins/qt-plugins")
    env["XDG_DATA_DIRS"] = os.path.join(build, "tests/plugins/share") + ":/usr/share"
    env["QT_QPA_PLATFORM"] = "offscreen"
    return env


def hosts(build, work):
    host = os.path.join(build, "tests/plugins/plugin_host")
    thumbnailer = shutil.which("gdk-pixbuf-thumbnailer") or "/usr/bin/gdk-pixbuf-thumbnailer"
    return [
        ("thumbnailer, 128", lambda f: [thumbnailer, "-s", "128", f,
                                        os.path.join(work, "thumbnail.png")]),
        ("gdk-pixbuf, whole", lambda f: [host, "pixbuf", f]),
        ("Qt, whole", lambda f: [host, "qt", f]),
        ("Qt, 128 x 128", lambda f: [host, "qt", f, "128"]),
    ]


def mib(value):
    return "%.1f MiB" % (value / MEGABYTE)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--baseline", help="a build tree of another version: the before")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args(argv)
    build = os.path.abspath(args.build)
    peak_rss = os.path.join(build, "bench", "peak_rss")
    files = make_files(os.path.join(build, "hostile-files"))
    sides = [("after", environment(build, build))]
    if args.baseline:
        sides.insert(0, ("before", environment(os.path.abspath(args.baseline), build)))
    work = tempfile.mkdtemp(prefix="aqview-hostile-")
    load = os.getloadavg()[0]
    rows = []
    for name, path in files.items():
        for host, command in hosts(build, work):
            results = {side: [] for side, _ in sides}
            for _ in range(args.runs):
                for side, env in sides:
                    results[side].append(run(peak_rss, command(path), env,
                                             path if name == "endless pipe" else None))
            cells = []
            for side, _ in sides:
                runs = results[side]
                cells.append("%s, %.2f s, %s" % (
                    runs[0][2], statistics.median(r[0] for r in runs),
                    mib(statistics.median(r[1] for r in runs))))
            rows.append((name, host, cells))
            print("%-13s %-18s %s" % (name, host, " | ".join(cells)), file=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)
    header = "| file | host | " + " | ".join(side for side, _ in sides) + " |"
    print(header)
    print("|---|---|" + "---|" * len(sides))
    for name, host, cells in rows:
        print("| %s | %s | %s |" % (name, host, " | ".join(cells)))
    print()
    print("Medians of %d rounds; load average %.1f at the start, %.1f at the end." % (
        args.runs, load, os.getloadavg()[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
