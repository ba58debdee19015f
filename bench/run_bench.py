#!/usr/bin/python3
"""Runs every benchmark of qgf and its core, side by side in one run, and prints the
figures as Markdown tables (medians of the rounds; ratios are medians of the rounds' own
ratios), then the machine and its load as each part began.

Usage: run_bench.py BUILD_DIR [--runs N] [--batch-runs N] [--images DIR] [--parts LIST]
                    [--zlib-build DIR]

BUILD_DIR holds the built qgf and the bench programs (`make bench` builds them).
--zlib-build names a build of the same code configured with -DAQ_PNG_ISAL=OFF, whose qgf
(zlib's inflate under the same libpng) then runs beside this one in the same rounds. The
images are made once, by bench/make_images, into DIR (default BUILD_DIR/bench-images).
Every program writes into BUILD_DIR/bench-work, which is removed at the end.
"""
import argparse
import os
import shutil
import sys
import time

import batch
import collection_runs
import converters
import in_process
import machine
import memory
from rounds import run_quietly
from table import Image, markdown

IMAGES = [  # name, description; bench/make_images writes them
    ("photo", "photo-like RGB 1920x1080"),
    ("large", "photo-like RGB 4000x3000"),
    ("paeth", "photo-like RGB 1920x1080, Paeth rows"),
    ("palette", "palette 1024x768"),
    ("interlaced", "interlaced RGB 1366x768"),
]
WRITE_IMAGES = ("photo", "large")
REPLACING_IMAGES = ("photo", "large")  # the way of replacing depends on the size alone
BATCH_FILES = 200
PARTS = ("decode", "write", "convert", "batch", "memory", "collections")


def make_images(bench, directory, images):
    wanted = [image.png for image in images] + [image.qgf for image in images]
    for batch_folder in ("batch", "mixed"):
        wanted.append(os.path.join(directory, batch_folder, "%03d.QGF" % (BATCH_FILES - 1)))
    if all(os.path.exists(path) for path in wanted):
        return
    print("making the images in %s ..." % directory, file=sys.stderr)
    os.makedirs(os.path.join(directory, "batch"), exist_ok=True)
    os.makedirs(os.path.join(directory, "mixed"), exist_ok=True)
    run_quietly([os.path.join(bench, "make_images"), directory, str(BATCH_FILES)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=15, help="rounds of each comparison")
    parser.add_argument("--batch-runs", type=int, default=5, help="rounds of the batches")
    parser.add_argument("--collection-runs", type=int, default=5,
                        help="rounds of the runs over a collection")
    parser.add_argument("--images", help="where the images are (made when missing)")
    parser.add_argument("--parts", default=",".join(PARTS),
                        help="which parts to run, of " + ",".join(PARTS))
    parser.add_argument("--zlib-build", help="a build with -DAQ_PNG_ISAL=OFF, whose qgf "
                        "runs beside this one")
    options = parser.parse_args()
    parts = options.parts.split(",")
    unknown = [part for part in parts if part not in PARTS]
    if unknown:
        parser.error("no part named " + ", ".join(unknown))
    started = time.perf_counter()
    build = os.path.abspath(options.build)
    qgf = os.path.join(build, "tools", "qgf")
    qgf_zlib = (os.path.join(os.path.abspath(options.zlib_build), "tools", "qgf")
                if options.zlib_build else None)
    bench = os.path.join(build, "bench")
    directory = os.path.abspath(options.images or os.path.join(build, "bench-images"))
    images = [Image(directory, name, description) for name, description in IMAGES]
    by_name = {image.name: image for image in images}
    processors = machine.processors()
    load = machine.LoadLog()

    make_images(bench, directory, images)
    work = os.path.join(build, "bench-work")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    measured_on = machine.description(work)
    rows = []
    peer_rows = None
    try:
        if "decode" in parts:
            load.note("decode")
            print("LoadGraphic against a plain libpng decode ...", file=sys.stderr)
            rows += in_process.decode_rows(bench, images, options.runs)
        if "write" in parts:
            load.note("write")
            print("the BMP writer against plain writes of the same bytes ...", file=sys.stderr)
            rows += in_process.write_rows(bench, [by_name[n] for n in WRITE_IMAGES],
                                          options.runs * 2, work)
        if "convert" in parts:
            load.note("convert")
            results = []
            for image in images:
                print("qgf bmp against the floor and the other programs, new files: %s ..." %
                      image.name, file=sys.stderr)
                results.append(converters.compare(qgf, bench, image, work, options.runs, False,
                                                  qgf_zlib))
            for name in REPLACING_IMAGES:
                print("... replacing their outputs: %s ..." % name, file=sys.stderr)
                results.append(converters.compare(qgf, bench, by_name[name], work, options.runs,
                                                  True))
            rows += converters.floor_rows(results)
            rows += converters.fair_floor_rows(results)
            rows += converters.zlib_rows(results)
            rows += converters.target_rows(results)
            peer_rows = converters.peer_table(results)
        if "batch" in parts:
            load.note("batch")
            print("%d files with -j 1 to -j %d, and the machine's own scaling ..." % (
                BATCH_FILES, processors), file=sys.stderr)
            rows += batch.batch_rows(qgf, bench, directory, processors, options.batch_runs, work)
            print("%d files of mixed kinds with -j 1 and -j %d ..." % (BATCH_FILES, processors),
                  file=sys.stderr)
            rows += batch.mixed_rows(qgf, directory, processors, options.batch_runs, work)
        if "memory" in parts:
            load.note("memory")
            print("peak memory ...", file=sys.stderr)
            rows += memory.memory_rows(qgf, bench, by_name["large"], work)
        if "collections" in parts:
            load.note("collections")
            print("%d small files in a tree, fed by find, against the other programs ..." %
                  collection_runs.FILES, file=sys.stderr)
            rows += collection_runs.collection_rows(qgf, bench, directory, processors,
                                               options.collection_runs, work)
        load.note("end")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(markdown(["comparison", "image", "medians", "ratio", "target", "met"], rows))
    if peer_rows is not None:
        print()
        print("qgf bmp and the other programs, each from its start to its end; in brackets "
              "the median of the rounds' ratios of qgf to the program:")
        print()
        print(markdown(*peer_rows))
    print()
    print("Machine: %s." % measured_on)
    print("Load average (1, 5, 15 min) as each part began: %s." % load.summary())
    print("Rounds: %d (%d for the batches, %d for the collection), after one that only warms "
          "the caches; this run took %.0f s." % (options.runs, options.batch_runs,
                                                 options.collection_runs,
                                                 time.perf_counter() - started))


if __name__ == "__main__":
    main()
