"""Peak memory of one conversion of the large image, against the file and the image it
must hold, measured by bench/peak_rss.cpp so that nothing of this script is counted."""
import os
import statistics

from rounds import output_of
from table import Row, verdict

MEMORY_TARGET = 1.05


def peak_rss_bytes(bench, command):
    """The largest resident set of the command and its children, in bytes."""
    return int(output_of([os.path.join(bench, "peak_rss")] + command))


def memory_rows(qgf, bench, image, work):
    image_bytes = image.pixel_bytes()
    file_bytes = os.path.getsize(image.qgf)
    limit = file_bytes + image_bytes
    peak = statistics.median(peak_rss_bytes(bench, [qgf, "bmp", "-j", "1", "-o", work, image.qgf])
                             for _ in range(3))
    idle = statistics.median(peak_rss_bytes(bench, [qgf, "--version"]) for _ in range(3))
    return [
        Row("peak RSS of qgf bmp / (file + image)", image.description,
            "%.1f MB / (%.1f + %.1f) MB" % (peak / 1e6, file_bytes / 1e6, image_bytes / 1e6),
            "%.3f" % (peak / limit), "<= %.2f" % MEMORY_TARGET,
            verdict(peak <= MEMORY_TARGET * limit)),
        Row("the same, less the RSS of qgf --version (%.1f MB)" % (idle / 1e6), image.description,
            "%.1f MB" % ((peak - idle) / 1e6), "%.3f" % ((peak - idle) / limit),
            "<= %.2f" % MEMORY_TARGET, verdict(peak - idle <= MEMORY_TARGET * limit)),
    ]
