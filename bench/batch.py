"""qgf bmp -j N on a batch of small files, new files each run, against -j 1; and, in the
same rounds, what running many processes at once costs on this machine by itself, so
that qgf's own share of the scaling can be told apart from the machine's:

- inflate_only over the same files, split among N processes at once, against one
  process: the decoder's main work, without qgf (no surface, no output file);
- busy_loop, N copies at once against one copy alone: arithmetic only, one dependency
  chain and eight independent ones (see bench/busy_loop.cpp).
"""
import os
import shutil
import statistics
import subprocess

from rounds import all_at_once, in_turns, paired_ratio, run_quietly
from table import Row, verdict

SCALING_TARGET = 0.8  # of a worker each, at as many workers as processors
MIXED_SCALING_TARGET = 0.75  # the same on the mixed batch, at a load below 2
BUSY_ITERATIONS = {"chain": 150_000_000, "wide": 100_000_000}


def worker_counts(processors):
    return sorted({1, processors} | {n for n in (2, 4, 8) if n < processors})


def batch_rows(qgf, bench, images, processors, runs, work):
    files = sorted(os.path.join(images, "batch", name) for name in os.listdir(
        os.path.join(images, "batch")) if name.endswith(".QGF"))
    pngs = [path[:-len(".QGF")] + ".png" for path in files]
    out = os.path.join(work, "batch")
    counts = worker_counts(processors)
    busy_seconds = {}  # (mode, copies) -> the per-copy processor seconds of each round

    sides = []
    for workers in counts:
        sides.append((("qgf", workers), lambda workers=workers: run_quietly(
            [qgf, "bmp", "-j", str(workers), "-o", out] + files)))
    inflate = os.path.join(bench, "inflate_only")
    for copies in (1, processors):
        sides.append((("inflate", copies), lambda copies=copies: all_at_once(
            [[inflate] + pngs[k::copies] for k in range(copies)])))
    for mode in BUSY_ITERATIONS:
        for copies in (1, processors):
            busy_seconds[(mode, copies)] = []

            def busy(mode=mode, copies=copies):
                outputs = all_at_once([[os.path.join(bench, "busy_loop"), mode,
                                        str(BUSY_ITERATIONS[mode])]] * copies,
                                      stdout=subprocess.PIPE)
                busy_seconds[(mode, copies)].append(
                    statistics.median(float(text) for text in outputs))

            sides.append(((mode, copies), busy))

    def prepare(name):
        if name[0] == "qgf":  # new files each time
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
        os.sync()  # nothing of the run before is left to write back

    measures = in_turns(sides, runs, prepare)
    for values in busy_seconds.values():
        del values[0]  # the warm-up round's
    shutil.rmtree(out, ignore_errors=True)

    rows = []
    one = measures[("qgf", 1)]
    single = statistics.median(m.seconds for m in one)
    for workers in counts[1:]:
        many = measures[("qgf", workers)]
        speedup = paired_ratio(one, many)
        target = workers == processors
        rows.append(Row("-j %d speed-up over -j 1, %d files" % (workers, len(files)),
                        "photo-like RGB 800x600",
                        "%.2f s / %.2f s" % (single, statistics.median(m.seconds for m in many)),
                        "%.2f = %.2f x %d" % (speedup, speedup / workers, workers),
                        ">= %.1f x %d = %.1f" % (SCALING_TARGET, workers,
                                                 SCALING_TARGET * workers) if target else "",
                        verdict(speedup >= SCALING_TARGET * workers) if target else ""))
    wide = measures[("qgf", processors)]

    def median_of(measures_, value):
        return statistics.median(value(m) for m in measures_)

    rows.append(Row("CPU time (user + system) of -j %d / -j 1" % processors,
                    "photo-like RGB 800x600",
                    "%.2f s / %.2f s (user %.2f / %.2f, system %.2f / %.2f)" % (
                        median_of(wide, lambda m: m.cpu), median_of(one, lambda m: m.cpu),
                        median_of(wide, lambda m: m.user), median_of(one, lambda m: m.user),
                        median_of(wide, lambda m: m.system), median_of(one, lambda m: m.system)),
                    "%.3f" % paired_ratio(wide, one, lambda m: m.cpu), "", ""))
    rows.append(Row("minor page faults a file, -j %d / -j 1" % processors,
                    "photo-like RGB 800x600", "%.0f / %.0f" % (
                        median_of(wide, lambda m: m.faults) / len(files),
                        median_of(one, lambda m: m.faults) / len(files)),
                    "%.1f" % paired_ratio(wide, one, lambda m: m.faults), "", ""))

    inflate_one = measures[("inflate", 1)]
    inflate_many = measures[("inflate", processors)]
    rows.append(Row("inflate alone of the same files, %d processes / 1: speed-up; CPU time" %
                    processors, "photo-like RGB 800x600",
                    "%.2f s / %.2f s; %.2f s / %.2f s" % (
                        median_of(inflate_one, lambda m: m.seconds),
                        median_of(inflate_many, lambda m: m.seconds),
                        median_of(inflate_many, lambda m: m.cpu),
                        median_of(inflate_one, lambda m: m.cpu)),
                    "%.2f; %.3f" % (paired_ratio(inflate_one, inflate_many),
                                    paired_ratio(inflate_many, inflate_one, lambda m: m.cpu)),
                    "", ""))
    for mode, what in (("chain", "one dependency chain"), ("wide", "eight independent chains")):
        alone = busy_seconds[(mode, 1)]
        together = busy_seconds[(mode, processors)]
        rows.append(Row("busy loop (%s), CPU time a copy: %d copies at once / 1 alone" % (
            what, processors), "arithmetic only", "%.3f s / %.3f s" % (
                statistics.median(together), statistics.median(alone)),
                        "%.3f" % statistics.median(a / b for a, b in zip(together, alone)),
                        "", ""))
    return rows


def mixed_rows(qgf, images, processors, runs, work):
    """qgf bmp -j N against -j 1 on the batch of mixed kinds (palettes, tRNS, 16-bit and
    2-bit samples, alpha on a background, interlacing), new files each run."""
    folder = os.path.join(images, "mixed")
    files = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                   if name.endswith(".QGF"))
    out = os.path.join(work, "mixed")
    sides = [(workers, lambda workers=workers: run_quietly(
        [qgf, "bmp", "-j", str(workers), "-o", out] + files)) for workers in (1, processors)]

    def prepare(_):
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        os.sync()

    measures = in_turns(sides, runs, prepare)
    shutil.rmtree(out, ignore_errors=True)
    one, many = measures[1], measures[processors]
    speedup = paired_ratio(one, many)
    limit = MIXED_SCALING_TARGET * processors
    return [Row("-j %d speed-up over -j 1, %d files of mixed kinds" % (processors, len(files)),
                "mixed 800x600 (10 kinds)",
                "%.2f s / %.2f s" % (statistics.median(m.seconds for m in one),
                                     statistics.median(m.seconds for m in many)),
                "%.2f = %.2f x %d" % (speedup, speedup / processors, processors),
                ">= %.2f x %d = %.1f" % (MIXED_SCALING_TARGET, processors, limit),
                verdict(speedup >= limit))]
