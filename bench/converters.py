"""qgf bmp against other programs that turn the same PNG into a 24-bit BMP, against the
floor of any decode: reading the file and inflating its image data (inflate_only), and
against the fair floor of a converter that must leave a durable file, once with zlib and
once with ISA-L (fair_floor: the same image data inflated into the whole picture, a BMP
of qgf's size written, flushed and renamed, the folder flushed).

Every program is started as a user would start it and timed from its start to its end,
all in the same rounds. They write into the same directory, on the same file system,
and the pixel rows they write are checked to be qgf's, so that each does the same work.
Two ways of writing:

- new files: each program's output is removed before its run, outside the clock;
- replacing: each program's output of the round before is synced to disk before its run,
  outside the clock, and the program replaces it the way it does by default (qgf through
  a temporary file put in its place, the others by truncating the file and writing it).
"""
import os
import statistics
import subprocess

from rounds import in_turns, median_seconds, paired_ratio, run_quietly
from table import Row, verdict

# On the photos; the other images' rows show no target.
PEER_TARGETS = {"photo": 0.55, "large": 0.5}
# qgf checks the Adler-32 of the image data, as a decoder does by default: against the
# inflate that does the same, on the large photo.
FLOOR_TARGET = 1.4
FLOOR_TARGET_IMAGES = ("large",)
# Against the fair floors, on the photos; the floor takes 8-bit RGB without interlacing.
FAIR_FLOORS = (("zlib", "zlib", 0.8), ("isal", "ISA-L", 1.15))
FAIR_FLOOR_IMAGES = ("photo", "large", "paeth")
FAIR_FLOOR_TARGET_IMAGES = ("photo", "large")

# Debian's programs by their own paths: a program of the same name earlier on PATH may
# be something else.
CONVERT = "/usr/bin/convert"
GM = "/usr/bin/gm"
VIPS = "/usr/bin/vips"
PNGTOPNM = "/usr/bin/pngtopnm"
PPMTOBMP = "/usr/bin/ppmtobmp"
PYTHON = "/usr/bin/python3"

# Palette images are expanded to RGB, as qgf does, so that every program writes 24 bits.
PILLOW_SCRIPT = """import sys
from PIL import Image
image = Image.open(sys.argv[1])
if image.mode != "RGB":
    image = image.convert("RGB")
image.save(sys.argv[2], "BMP")
"""


class Peer:
    def __init__(self, key, label, command):
        self.key = key
        self.label = label
        self.command = command  # (png, out) -> argument list; None for the pipeline

    def run(self, png, out):
        if self.command is not None:
            run_quietly(self.command(png, out))
            return
        # The shell's `pngtopnm in | ppmtobmp > out`, without a shell's start.
        with open(out, "wb") as target:
            decode = subprocess.Popen([PNGTOPNM, png], stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL)
            encode = subprocess.Popen([PPMTOBMP, "-bpp=24"], stdin=decode.stdout, stdout=target,
                                      stderr=subprocess.DEVNULL)
            decode.stdout.close()
            if encode.wait() != 0 or decode.wait() != 0:
                raise RuntimeError("pngtopnm | ppmtobmp failed on " + png)


PEERS = [
    Peer("convert", "`convert` (ImageMagick)",
         lambda png, out: [CONVERT, png, "-type", "TrueColor", "BMP3:" + out]),
    Peer("gm", "`gm convert` (GraphicsMagick)",
         lambda png, out: [GM, "convert", png, "-type", "TrueColor", "BMP3:" + out]),
    Peer("pillow", "Pillow (its interpreter's start included)",
         lambda png, out: [PYTHON, "-c", PILLOW_SCRIPT, png, out]),
    Peer("vips", "`vips copy`", lambda png, out: [VIPS, "copy", png, out]),
    Peer("netpbm", "`pngtopnm \\| ppmtobmp`", None),
]
TARGET_PEERS = ("convert", "gm", "pillow", "vips")  # the target is against the fastest
TARGET_PEERS_SHORT = {"convert": "`convert`", "gm": "`gm convert`", "pillow": "Pillow",
                      "vips": "`vips copy`"}


def check_same_pixels(image, outputs):
    """Every output ends in the same pixel rows as qgf's BMP (vips writes a longer header)."""
    size = image.pixel_bytes()
    expected = None
    for name, path in outputs.items():
        with open(path, "rb") as output:
            output.seek(0, os.SEEK_END)
            if output.tell() < 54 + size:
                raise RuntimeError("%s wrote %s too short" % (name, path))
            output.seek(-size, os.SEEK_END)
            pixels = output.read()
        if expected is None:
            expected = pixels
        elif pixels != expected:
            raise RuntimeError("%s wrote other pixels than qgf into %s" % (name, path))


def sync(path):
    descriptor = os.open(path, os.O_RDONLY)
    try:
        os.fsync(descriptor)
    finally:
        os.close(descriptor)


class Result:
    """The rounds of one image in one way of writing."""

    def __init__(self, image, replacing, measures, inflating):
        self.image = image
        self.replacing = replacing
        self.measures = measures
        self.inflating = inflating  # seconds inside inflate_only, by side

    def ratio(self, name):
        return paired_ratio(self.measures["qgf"], self.measures[name])

    def milliseconds(self, name):
        return median_seconds(self.measures[name]) * 1e3


def compare(qgf, bench, image, work, runs, replacing, qgf_zlib=None):
    """One image, every program in the same rounds; with the floors when writing new
    files, and qgf of a build with zlib's inflate when given."""
    outputs = {"qgf": os.path.join(work, image.name + ".BMP")}
    for peer in PEERS:
        outputs[peer.key] = os.path.join(work, "%s.%s.bmp" % (image.name, peer.key))
    sides = [("qgf", lambda: run_quietly([qgf, "bmp", "-o", work, image.qgf]))]
    if qgf_zlib is not None:
        zlib_out = os.path.join(work, "zlib")
        os.makedirs(zlib_out, exist_ok=True)
        outputs["qgf-zlib"] = os.path.join(zlib_out, image.name + ".BMP")
        sides.append(("qgf-zlib", lambda: run_quietly([qgf_zlib, "bmp", "-o", zlib_out,
                                                        image.qgf])))
    inflating = {}
    floors = {}  # the fair floors' outputs, by side: no picture, so not compared
    if not replacing:
        inflate = os.path.join(bench, "inflate_only")
        for name, options in (("inflate", []), ("inflate-unchecked", ["--no-check"])):
            inflating[name] = []

            def inflate_once(name=name, options=options):
                out = run_quietly([inflate] + options + [image.png], stdout=subprocess.PIPE)
                inflating[name].append(float(out.stdout))

            sides.append((name, inflate_once))
        if image.name in FAIR_FLOOR_IMAGES:
            floor = os.path.join(bench, "fair_floor")
            for inflater, _, _ in FAIR_FLOORS:
                target = os.path.join(work, "%s.floor-%s.bmp" % (image.name, inflater))
                sides.append(("floor-" + inflater, lambda inflater=inflater, target=target:
                              run_quietly([floor, inflater, image.png, target])))
                floors["floor-" + inflater] = target
    for peer in PEERS:
        sides.append((peer.key, lambda peer=peer: peer.run(image.png, outputs[peer.key])))

    def prepare(name):
        path = outputs.get(name) or floors.get(name)
        if path is not None:
            if replacing:
                if os.path.exists(path):
                    sync(path)
            elif os.path.exists(path):
                os.unlink(path)
        # Nothing of the side before is left to write back: a side that flushes its file
        # pays for its own bytes only, not for what the programs before it left unwritten
        # (ext4 writes that back with the next flush, whoever asks for it).
        os.sync()

    measures = in_turns(sides, runs, prepare, lambda: check_same_pixels(image, outputs))
    for values in inflating.values():
        del values[0]  # the warm-up round's
    return Result(image, replacing, measures, inflating)


def floor_rows(results):
    rows = []
    for result in results:
        if result.replacing:
            continue
        for name, what in (("inflate", "Adler-32 checked, as in qgf"),
                           ("inflate-unchecked", "Adler-32 not computed")):
            ratio = result.ratio(name)
            target = name == "inflate" and result.image.name in FLOOR_TARGET_IMAGES
            rows.append(Row("qgf bmp, new file / inflate alone, %s" % what,
                            result.image.description,
                            "%.1f ms / %.1f ms (inflating %.1f ms)" % (
                                result.milliseconds("qgf"), result.milliseconds(name),
                                statistics.median(result.inflating[name]) * 1e3),
                            "%.3f" % ratio, "<= %.2f" % FLOOR_TARGET if target else "",
                            verdict(ratio <= FLOOR_TARGET) if target else ""))
    return rows


def fair_floor_rows(results):
    """qgf against the fair floor of each inflater, both whole processes timed alike,
    new files."""
    rows = []
    for result in results:
        if result.replacing or result.image.name not in FAIR_FLOOR_IMAGES:
            continue
        for inflater, label, limit in FAIR_FLOORS:
            name = "floor-" + inflater
            ratio = result.ratio(name)
            target = result.image.name in FAIR_FLOOR_TARGET_IMAGES
            rows.append(Row("qgf bmp / the fair floor with %s (inflate into the whole "
                            "picture, the same write, fsync, rename, the folder's fsync)" % label,
                            result.image.description,
                            "%.1f ms / %.1f ms" % (result.milliseconds("qgf"),
                                                   result.milliseconds(name)),
                            "%.3f" % ratio, "<= %.2f" % limit if target else "",
                            verdict(ratio <= limit) if target else ""))
    return rows


def zlib_rows(results):
    """qgf against the same qgf with zlib's inflate, where that was run."""
    rows = []
    for result in results:
        if "qgf-zlib" not in result.measures:
            continue
        rows.append(Row("qgf bmp / the same qgf with zlib's inflate, %s" % (
            "replacing" if result.replacing else "new files"), result.image.description,
                        "%.1f ms / %.1f ms" % (result.milliseconds("qgf"),
                                               result.milliseconds("qgf-zlib")),
                        "%.3f" % result.ratio("qgf-zlib"), "", ""))
    return rows


def target_rows(results):
    """qgf against the fastest of the peers that the target names, in each way; the
    target holds for new files, where every program pays for the same work, on the
    photos."""
    rows = []
    for result in results:
        fastest = min(TARGET_PEERS, key=result.milliseconds)
        ratio = result.ratio(fastest)
        way = "each replacing its output its own way" if result.replacing else "new files"
        limit = PEER_TARGETS.get(result.image.name) if not result.replacing else None
        rows.append(Row("qgf bmp / fastest of `convert`, `gm convert`, Pillow, `vips copy` "
                        "(here %s), %s" % (TARGET_PEERS_SHORT[fastest], way),
                        result.image.description,
                        "%.1f ms / %.1f ms" % (result.milliseconds("qgf"),
                                               result.milliseconds(fastest)),
                        "%.3f" % ratio, "<= %.2f" % limit if limit else "",
                        verdict(ratio <= limit) if limit else ""))
    return rows


def peer_table(results):
    """One row an image and way of writing: each program's median and qgf's ratio to it."""
    header = ["image", "outputs", "qgf bmp"] + [peer.label for peer in PEERS]
    rows = []
    for result in results:
        cells = [result.image.description,
                 "replacing" if result.replacing else "new files",
                 "%.1f ms" % result.milliseconds("qgf")]
        for peer in PEERS:
            cells.append("%.1f ms (%.2f)" % (result.milliseconds(peer.key),
                                             result.ratio(peer.key)))
        rows.append(cells)
    return header, rows
