"""The core's loader and writer against their plain counterparts, timed inside one process
each (bench/decode_bench.cpp, bench/write_bench.cpp), both sides in the same rounds."""
import os

from rounds import output_of
from table import Row, verdict

DECODE_TARGET = 1.03
WRITE_TARGET = 1.2


def decode_rows(bench, images, runs):
    """LoadGraphic against a plain libpng decode of the same file to BGR rows. Both map
    their large blocks afresh each round (the allocator's thresholds are held), as a
    single run of either does."""
    arguments = [str(runs)]
    for image in images:
        arguments += [image.qgf, image.png]
    rows = []
    lines = output_of([os.path.join(bench, "decode_bench")] + arguments).splitlines()
    for image, line in zip(images, lines):
        _, loader, plain, ratio = line.split()
        ratio = float(ratio)
        rows.append(Row("LoadGraphic / plain libpng decode to BGR, allocator thresholds held",
                        image.description,
                        "%.1f ms / %.1f ms" % (float(loader) * 1e3, float(plain) * 1e3),
                        "%.3f" % ratio, "<= %.2f" % DECODE_TARGET,
                        verdict(ratio <= DECODE_TARGET)))
    return rows


WRITE_CASES = {  # (case, baseline) -> the comparison, and whether the target applies
    ("new", "plain"): ("SaveBmp / one write(2), new files", True),
    ("new", "synced"): ("SaveBmp / one write(2) and fsync(2), new files", False),
    ("replace", "plain"): ("SaveBmp / rewrite in place (O_TRUNC, one write(2)), replacing a "
                           "synced file", True),
    ("replace", "synced"): ("SaveBmp / rewrite in place and fsync(2), replacing a synced file",
                            False),
}


def write_rows(bench, images, runs, work):
    """The BMP writer against writing the very same bytes from one buffer, in the same
    directory: into new files, and over an existing file that is on disk; each also with
    an fsync(2) after the write, the least that a write which must be on disk costs."""
    rows = []
    for image in images:
        lines = output_of([os.path.join(bench, "write_bench"), str(runs), image.qgf, work])
        for line in lines.splitlines():
            _, case, baseline, writer, plain, ratio = line.split()
            ratio = float(ratio)
            comparison, targeted = WRITE_CASES[(case, baseline)]
            rows.append(Row(comparison, image.description,
                            "%.2f ms / %.2f ms" % (float(writer) * 1e3, float(plain) * 1e3),
                            "%.3f" % ratio, "<= %.1f" % WRITE_TARGET if targeted else "",
                            verdict(ratio <= WRITE_TARGET) if targeted else ""))
    return rows
