#!/usr/bin/python3
"""Runs every benchmark of qgf, side by side in one run, and prints the ratios as a
Markdown table (medians of several runs).

Usage: run_bench.py BUILD_DIR [--runs N] [--batch-runs N] [--images DIR]

BUILD_DIR holds the built qgf and the bench programs (`make bench` builds them). The
images are made once, by bench/make_images, into DIR (default BUILD_DIR/bench-images).
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

IMAGES = [  # name, description
    ("photo", "photo-like RGB 1920x1080"),
    ("large", "photo-like RGB 4000x3000"),
    ("palette", "palette 1024x768"),
    ("interlaced", "interlaced RGB 1366x768"),
]
BATCH_FILES = 200


def run_quietly(command, stdin=None, stdout=None):
    return subprocess.run(command, stdin=stdin, stdout=stdout or subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=True)


def timed(start_process):
    """Seconds from starting the processes until the last one has ended."""
    begin = time.perf_counter()
    start_process()
    return time.perf_counter() - begin


def qgf_bmp(qgf, image, out_dir):
    run_quietly([qgf, "bmp", "-o", out_dir, image])


def imagemagick(png, out):
    run_quietly(["convert", png, "BMP3:" + out])


def netpbm(png, out):
    with open(out, "wb") as target:
        decode = subprocess.Popen(["pngtopnm", png], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        encode = subprocess.Popen(["ppmtobmp"], stdin=decode.stdout, stdout=target,
                                  stderr=subprocess.DEVNULL)
        decode.stdout.close()
        if encode.wait() != 0 or decode.wait() != 0:
            raise RuntimeError("netpbm failed on " + png)


def side_by_side(runs, contenders):
    """The median seconds of each contender, run in turns with the order rotated."""
    times = {name: [] for name, _ in contenders}
    for run in range(runs + 1):
        order = contenders[run % len(contenders):] + contenders[:run % len(contenders)]
        for name, start in order:
            seconds = timed(start)
            if run > 0:  # the first round only warms the caches
                times[name].append(seconds)
    return {name: statistics.median(sample) for name, sample in times.items()}


def in_process(program, arguments):
    """Lines of a bench program's output, split into fields."""
    result = run_quietly([program] + arguments, stdout=subprocess.PIPE)
    return [line.split() for line in result.stdout.decode().splitlines()]


def peak_rss_bytes(bench, command):
    """The largest resident set of the command and its children, in bytes."""
    result = run_quietly([os.path.join(bench, "peak_rss")] + command, stdout=subprocess.PIPE)
    return int(result.stdout)


def verdict(ok):
    return "yes" if ok else "**no**"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--batch-runs", type=int, default=5)
    parser.add_argument("--images")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    qgf = os.path.join(build, "tools", "qgf")
    bench = os.path.join(build, "bench")
    images = options.images or os.path.join(build, "bench-images")
    processors = os.cpu_count() if not hasattr(os, "sched_getaffinity") \
        else len(os.sched_getaffinity(0))

    load = os.getloadavg()
    stamp = os.path.join(images, "batch", "%03d.QGF" % (BATCH_FILES - 1))
    if not os.path.exists(stamp):
        print("making the images in %s ..." % images, file=sys.stderr)
        os.makedirs(os.path.join(images, "batch"), exist_ok=True)
        run_quietly([os.path.join(bench, "make_images"), images, str(BATCH_FILES)])

    def path(name, extension):
        return os.path.join(images, name + extension)

    rows = []
    work = tempfile.mkdtemp(prefix="qgf-bench-")
    try:
        print("LoadGraphic against a plain libpng decode ...", file=sys.stderr)
        arguments = [str(options.runs)]
        for name, _ in IMAGES:
            arguments += [path(name, ".QGF"), path(name, ".png")]
        for (name, description), fields in zip(IMAGES, in_process(
                os.path.join(bench, "decode_bench"), arguments)):
            ratio = float(fields[3])
            rows.append(("LoadGraphic / plain libpng decode to BGR", description,
                         "%.1f ms / %.1f ms" % (float(fields[1]) * 1e3, float(fields[2]) * 1e3),
                         "%.3f" % ratio, "<= 1.03", verdict(ratio <= 1.03)))

        print("the BMP writer against one write(2) ...", file=sys.stderr)
        for name, description in IMAGES[:2]:
            for fields in in_process(os.path.join(bench, "write_bench"),
                                     [str(options.runs * 2), path(name, ".QGF"), work]):
                ratio = float(fields[4])
                case = "new file" if fields[1] == "new" else "replacing a file"
                rows.append(("SaveBmp / one write(2), " + case, description,
                             "%.2f ms / %.2f ms" % (float(fields[2]) * 1e3,
                                                    float(fields[3]) * 1e3),
                             "%.3f" % ratio, "<= 1.2", verdict(ratio <= 1.2)))

        print("qgf bmp against convert and pngtopnm | ppmtobmp ...", file=sys.stderr)
        for name, description in IMAGES:
            qgf_out = os.path.join(work, "qgf")
            os.makedirs(qgf_out, exist_ok=True)
            magick_out = os.path.join(work, "magick.bmp")
            netpbm_out = os.path.join(work, "netpbm.bmp")
            medians = side_by_side(options.runs, [
                ("qgf", lambda: qgf_bmp(qgf, path(name, ".QGF"), qgf_out)),
                ("convert", lambda: imagemagick(path(name, ".png"), magick_out)),
                ("netpbm", lambda: netpbm(path(name, ".png"), netpbm_out)),
            ])
            faster = min(medians["convert"], medians["netpbm"])
            ratio = medians["qgf"] / faster
            rows.append(("qgf bmp / faster of `convert`, `pngtopnm \\| ppmtobmp`", description,
                         "%.1f ms / %.1f ms, %.1f ms" % (medians["qgf"] * 1e3,
                                                         medians["convert"] * 1e3,
                                                         medians["netpbm"] * 1e3),
                         "%.3f" % ratio, "<= 0.75", verdict(ratio <= 0.75)))

        print("%d files with -j %d against -j 1 ..." % (BATCH_FILES, processors), file=sys.stderr)
        batch = [os.path.join(images, "batch", "%03d.QGF" % i) for i in range(BATCH_FILES)]
        batch_out = os.path.join(work, "batch")
        worker_counts = sorted({1, processors} | {n for n in (2, 4, 8) if n < processors})
        seconds = {n: [] for n in worker_counts}
        cpu = {n: [] for n in worker_counts}
        for run in range(options.batch_runs + 1):
            order = worker_counts if run % 2 == 0 else worker_counts[::-1]
            for workers in order:
                shutil.rmtree(batch_out, ignore_errors=True)  # new files each time
                os.makedirs(batch_out)
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                elapsed = timed(lambda: run_quietly(
                    [qgf, "bmp", "-j", str(workers), "-o", batch_out] + batch))
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                if run > 0:  # the first round only warms the caches
                    seconds[workers].append(elapsed)
                    cpu[workers].append(after.ru_utime + after.ru_stime - before.ru_utime -
                                        before.ru_stime)
        one = statistics.median(seconds[1])
        for workers in worker_counts[1:]:
            many = statistics.median(seconds[workers])
            speedup = one / many
            target = workers == processors
            rows.append(("-j %d speed-up over -j 1, %d files" % (workers, BATCH_FILES),
                         "photo-like RGB 800x600", "%.2f s / %.2f s" % (one, many),
                         "%.2f = %.2f x %d" % (speedup, speedup / workers, workers),
                         ">= 0.8 x %d = %.1f" % (workers, 0.8 * workers) if target else "",
                         verdict(speedup >= 0.8 * workers) if target else ""))
        cpu_ratio = statistics.median(cpu[processors]) / statistics.median(cpu[1])
        rows.append(("CPU time (user + system) of -j %d / -j 1" % processors,
                     "photo-like RGB 800x600", "%.2f s / %.2f s" % (
                         statistics.median(cpu[processors]), statistics.median(cpu[1])),
                     "%.2f" % cpu_ratio, "", ""))

        print("peak memory ...", file=sys.stderr)
        large = path("large", ".QGF")
        image_bytes = ((4000 * 3 + 3) // 4 * 4) * 3000
        file_bytes = os.path.getsize(large)
        limit = file_bytes + image_bytes
        peak = statistics.median(
            peak_rss_bytes(bench, [qgf, "bmp", "-j", "1", "-o", work, large]) for _ in range(3))
        idle = statistics.median(peak_rss_bytes(bench, [qgf, "--version"]) for _ in range(3))
        rows.append(("peak RSS of qgf bmp / (file + image)", IMAGES[1][1],
                     "%.1f MB / (%.1f + %.1f) MB" % (peak / 1e6, file_bytes / 1e6,
                                                     image_bytes / 1e6),
                     "%.3f" % (peak / limit), "<= 1.05", verdict(peak <= 1.05 * limit)))
        rows.append(("the same, less the RSS of qgf --version (%.1f MB)" % (idle / 1e6),
                     IMAGES[1][1], "%.1f MB" % ((peak - idle) / 1e6),
                     "%.3f" % ((peak - idle) / limit), "<= 1.05",
                     verdict(peak - idle <= 1.05 * limit)))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("| comparison | image | medians | ratio | target | met |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print("nproc: %d; load average before: %s, after: %s; runs: at least %d (batch: %d)" % (
        processors, " ".join("%.2f" % x for x in load),
        " ".join("%.2f" % x for x in os.getloadavg()), options.runs, options.batch_runs))


if __name__ == "__main__":
    main()
