#!/usr/bin/python3
"""Where qgf bmp spends its time on one image: perf samples of several runs (a new output
file each), sorted into the parts of the work, with their shares.

Usage: profile_qgf.py BUILD_DIR [--runs N] [--image NAME]

The samples come from the processor clock, which works in virtual machines without
hardware counters. Kernel samples are sorted by what the process was doing (a page
fault, or the system call); samples in the decoder's libraries by function. Debian
strips the libraries' own symbol tables, so the functions they do not export are found
from the unwinding tables (their start and end) and named from the list below when the
library is the one it was made for; any other shows as the library's function at an
offset.
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys
import tempfile

from run_bench import IMAGES, make_images
from table import Image

# Functions that Debian 12's zlib 1.2.13 and libpng 1.6.39 do not export, by their start,
# identified from their code: inflate_fast and inflate_table are the two that inflateBack
# calls, updatewindow the other one that inflate calls; the filters are the four that
# png_read_filter_row installs, in the order Sub, Up, Avg, Paeth (one-byte and
# multi-byte pixels); png_do_bgr swaps the first and third byte of each pixel.
INTERNAL = {
    ("libz.so.1.2.13", 0xAA80): "inflate: inflate_fast",
    ("libz.so.1.2.13", 0xBD10): "inflate: updatewindow",
    ("libz.so.1.2.13", 0xEFF0): "inflate: inflate_table",
    ("libpng16.so.16.39.0", 0x18DD0): "unfilter: Sub",
    ("libpng16.so.16.39.0", 0x18E10): "unfilter: Up",
    ("libpng16.so.16.39.0", 0x18E40): "unfilter: Avg",
    ("libpng16.so.16.39.0", 0x18EB0): "unfilter: Paeth, 1-byte pixels",
    ("libpng16.so.16.39.0", 0x18F40): "unfilter: Paeth",
    ("libpng16.so.16.39.0", 0x21310): "BGR swap (png_do_bgr)",
}
EXPORTED = {"inflate": "inflate: inflate", "adler32_z": "Adler-32", "crc32_z": "CRC-32"}
# The kernel's part, by the outermost function of the sample's kernel stack that says
# what the process had asked for.
KERNEL_ENTRIES = [
    ("asm_exc_page_fault", "kernel: page faults"),
    ("writev", "kernel: writev"), ("ksys_write", "kernel: write"),
    ("ksys_pread", "kernel: read"), ("ksys_read", "kernel: read"),
    ("munmap", "kernel: munmap"), ("exit_group", "kernel: exit"),
    ("execve", "kernel: exec"), ("clone", "kernel: fork"), ("rename", "kernel: rename"),
    ("unlink", "kernel: unlink"), ("openat", "kernel: open"), ("close", "kernel: close"),
    ("mmap", "kernel: mmap"),
]


class Functions:
    """The functions of a shared library: exported names, and every function's range."""

    def __init__(self, path):
        frames = subprocess.run(["readelf", "--debug-dump=frames", path],
                                capture_output=True, text=True).stdout
        self.ranges = sorted({(int(a, 16), int(b, 16)) for a, b in
                              re.findall(r"pc=([0-9a-f]+)\.\.([0-9a-f]+)", frames)})
        self.names = {}
        symbols = subprocess.run(["nm", "-D", "--defined-only", path],
                                 capture_output=True, text=True).stdout
        for line in symbols.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "Tt":
                self.names.setdefault(int(fields[0], 16), fields[2].split("@")[0])
        self.file = os.path.basename(os.path.realpath(path))

    def name(self, offset):
        at = bisect.bisect_right(self.ranges, (offset, 1 << 62)) - 1
        if at < 0 or not self.ranges[at][0] <= offset < self.ranges[at][1]:
            return "%s at 0x%x" % (self.file, offset)
        start = self.ranges[at][0]
        if (self.file, start) in INTERNAL:
            return INTERNAL[(self.file, start)]
        exported = self.names.get(start)
        if exported is not None:
            return EXPORTED.get(exported, "%s %s" % (self.file, exported))
        return "%s function at 0x%x" % (self.file, start)


def part(frames, libraries):
    """The part of the work of one sample, from its stack (innermost frame first)."""
    address, symbol, dso = frames[0]
    if dso.startswith("[kernel"):
        stack = " ".join(frame[1] for frame in frames)
        for entry, label in KERNEL_ENTRIES:
            if entry in stack:
                return label
        return "kernel: other"
    if "libz." in dso or "libpng" in dso:
        if dso not in libraries:
            libraries[dso] = Functions(dso)
        return libraries[dso].name(int(address, 16))
    return "%s %s" % (os.path.basename(dso), symbol)


def samples(script_output):
    """Each sample's frames, as (address, symbol, library) from the innermost out."""
    frames = []
    for line in script_output.splitlines():
        if not line.strip():
            if frames:
                yield frames
            frames = []
        elif line[0] in " \t":
            fields = line.strip().split(None, 1)
            symbol, _, dso = (fields[1] if len(fields) > 1 else "").rpartition(" (")
            frames.append((fields[0], symbol, dso.rstrip(")")))
    if frames:
        yield frames


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--image", default="large", help="a name of bench/make_images")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    qgf = os.path.join(build, "tools", "qgf")
    directory = os.path.join(build, "bench-images")
    if options.image not in dict(IMAGES):
        sys.exit("profile_qgf: no image named %s, only %s" % (
            options.image, ", ".join(name for name, _ in IMAGES)))
    make_images(os.path.join(build, "bench"), directory,
                [Image(directory, name, description) for name, description in IMAGES])
    image = os.path.join(directory, options.image + ".QGF")
    rate = 5000
    with tempfile.TemporaryDirectory(dir=build) as work:
        data = os.path.join(work, "perf.data")
        output = os.path.join(work, options.image + ".BMP")
        loop = 'for i in $(seq %d); do rm -f "$2"; "$0" bmp -o "$1" "$3" || exit 1; done' % (
            options.runs)
        subprocess.run(["perf", "record", "-q", "-g", "-F", str(rate), "-e", "cpu-clock",
                        "-o", data, "--", "sh", "-c", loop, qgf, work, output, image],
                       check=True, stdout=subprocess.DEVNULL)
        script = subprocess.run(["perf", "script", "-i", data, "--comm", "qgf",
                                 "-F", "ip,sym,dso"], capture_output=True, text=True,
                                check=True).stdout
    libraries = {}
    shares = collections.Counter(part(frames, libraries) for frames in samples(script))
    total = sum(shares.values())
    print("qgf bmp %s, %d runs, %d samples at %d Hz: %.1f ms a run" % (
        options.image, options.runs, total, rate, total / rate / options.runs * 1e3))
    for name, count in shares.most_common(25):
        print("%6.2f %%  %s" % (100.0 * count / total, name))
    groups = collections.Counter()
    for name, count in shares.items():
        if ": " in name:
            groups[name.split(": ")[0]] += count
    print("together: " + ", ".join("%s %.1f %%" % (name, 100.0 * count / total)
                                   for name, count in groups.most_common()))


if __name__ == "__main__":
    main()
