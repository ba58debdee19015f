#!/usr/bin/python3
"""The desktop viewer against two peers (feh and nsxiv) on the same 4000 x 3000 photo:
aqview reads it as QGF, the peers the same picture as PNG. Each viewer in turn is started
in one X server (Xvfb with openbox), shows the photo in a 640 x 480 window, and is
measured from the outside by bench/viewer's probe, which presses the keys, resizes and
drags the window and reads screen pixels every millisecond:

  key to painted frame    from the key that asks for the photo until three pixels of the
                          window show it (Enter in the open dialog for aqview; the next
                          image key for the peers, whose first image is a black one)
  peak and steady memory  VmHWM right after, VmRSS after a second of rest
  resize step             the window grown from 640 x 480 to 720 x 540 (as xdotool
                          windowsize does) until three pixels show the picture at its
                          new scale
  black during a drag     the window's bottom-right corner dragged by 200 x 150 over one
                          second: the share of 1-ms samples of a pixel inside the picture
                          that were black (aqview in each scale mode)
  difference to Lanczos   a screenshot of the 640 x 480 client area against Pillow's
                          Lanczos shrink of the photo: mean absolute difference on 0-255

Usage: viewer_bench.py BUILD_DIR [--rounds N]

BUILD_DIR holds the built aqview and bench/make_images, and BUILD_DIR/viewer-probe the
probe (`make bench-viewer` builds both). The viewers take turns, one at a time, in
rotating order, every round, so that other work on the machine weighs on all alike; a
first round only warms the caches. Prints a Markdown table of medians and ranges.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

import picture_points
from probe import Probe
from viewers import Aqview, Feh, Nsxiv
from x_session import XSession

SIZE = (640, 480)  # the viewer's default client area, given to the peers as well
STEP = (720, 540)
DRAG = (200, 150)  # the picture's own aspect, so that a fitted picture fills the window
DRAG_MS = 1000


class Images:
    """The photo, made fresh as PNG and as the same picture in QGF, and the black picture
    that the peers show first."""

    def __init__(self, build, directory):
        self.directory = directory
        os.makedirs(directory)
        subprocess.run([os.path.join(build, "bench", "make_images"), directory, "0"],
                       check=True, stdout=subprocess.DEVNULL)
        self.photo_png = os.path.join(directory, "large.png")
        self.photo_qgf = os.path.join(directory, "large.QGF")
        self.black_png = os.path.join(directory, "black.png")
        Image.new("RGB", SIZE).save(self.black_png)


class Plan:
    """Where the probe looks and what it expects there, in client coordinates."""

    def __init__(self, photo_png):
        photo = Image.open(photo_png).convert("RGB")
        self.picture = picture_points.reference(photo, SIZE)
        stepped = picture_points.reference(photo, STEP)
        self.shown = picture_points.shown_points(self.picture)
        self.black = [(x, y, (0, 0, 0)) for x, y, _ in self.shown]
        self.rescaled = picture_points.rescaled_points(self.picture, stepped)
        self.unscaled = picture_points.rescaled_points(self.picture,
                                                       picture_points.unscaled(photo, SIZE))
        grown = (SIZE[0] + DRAG[0], SIZE[1] + DRAG[1])
        self.drag_sample = picture_points.drag_point(photo, SIZE, grown)


def on_screen(origin, points):
    return [(origin[0] + x, origin[1] + y, colour) for x, y, colour in points]


def memory(pid):
    """VmHWM and VmRSS of the process, in bytes."""
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmHWM", "VmRSS"):
                fields[name] = int(value.split()[0]) * 1024
    return fields["VmHWM"], fields["VmRSS"]


def one_turn(viewer, session, probe, images, plan, work):
    process = viewer.start(session, images)
    try:
        window = session.find_window(viewer.window_search())
        if window is None:
            raise RuntimeError(f"{viewer.name} shows no window")
        session.focus(window)
        x, y, width, height, *_ = probe.where(window)
        menu = height - SIZE[1] if viewer.menu_bar else 0
        if (width, height - menu) != SIZE:
            raise RuntimeError(f"{viewer.name}'s window measures {width}x{height}")
        origin = (x, y + menu)  # the client area's top-left corner on the screen
        viewer.prepare(session, probe, images, on_screen(origin, plan.black))

        result = {"key": probe.key(viewer.key, on_screen(origin, plan.shown))}
        shot = os.path.join(work, "shot.ppm")
        probe.shot(origin[0], origin[1], SIZE[0], SIZE[1], shot)
        with Image.open(shot) as picture:
            result["difference"] = picture_points.mean_difference(picture, plan.picture)
        result["peak"], _ = memory(process.pid)
        time.sleep(1)
        _, result["steady"] = memory(process.pid)

        session.focus(window)
        result["resize"] = probe.resize(window, STEP[0], STEP[1] + menu,
                                        on_screen(origin, plan.rescaled))
        probe.resize(window, SIZE[0], SIZE[1] + menu, on_screen(origin, plan.shown))

        sample = (origin[0] + plan.drag_sample[0], origin[1] + plan.drag_sample[1])
        for mode, key in viewer.modes:
            if key is not None:
                viewer.choose_mode(session, window, key)
                probe.wait(on_screen(origin, plan.unscaled if mode == "NoScale" else plan.shown))
            time.sleep(0.3)
            x, y, width, height, _, right, _, bottom = probe.where(window)
            corner = (x + width + right - 1, y + height + bottom - 1)  # of the frame
            result[mode] = probe.drag(corner[0], corner[1], DRAG[0], DRAG[1], DRAG_MS, sample)
            time.sleep(0.2)
            grown = probe.where(window)[2]
            if abs(grown - (SIZE[0] + DRAG[0])) > 2:
                raise RuntimeError(f"the drag made {viewer.name}'s window {grown} wide, "
                                   f"not {SIZE[0] + DRAG[0]}")
            probe.resize(window, SIZE[0], SIZE[1] + menu,
                         on_screen(origin, plan.unscaled if mode == "NoScale" else plan.shown))
        return result
    except Exception:
        failure = os.path.join(work, "failure.ppm")
        try:
            probe.shot(0, 0, 1280, 1024, failure)
            kept = os.path.join(os.path.dirname(os.path.abspath(work)),
                                "bench-viewer-failure.png")
            Image.open(failure).save(kept)
            print(f"screenshot of the failure: {kept}", file=sys.stderr)
        except RuntimeError:
            pass
        raise
    finally:
        process.terminate()
        process.wait()


def spread(values, unit, scale=1.0, digits=1):
    """The median with its unit, then the range: "208.0 ms (201.5-230.1)"."""
    low, high, middle = (f"{v * scale:.{digits}f}" for v in
                         (min(values), max(values), statistics.median(values)))
    return f"{middle}{' ' + unit if unit else ''} ({low}-{high})"


def table(viewers, results, rounds):
    names = [v.name for v in viewers]
    rows = []

    def row(label, cells):
        rows.append(f"| {label} | " + " | ".join(cells) + " |")

    def each(field, unit, scale=1.0, digits=1):
        return [spread([r[field] for r in results[n]], unit, scale, digits) for n in names]

    def black(viewer, mode):
        if mode not in dict(viewer.modes):
            return "-"
        shares = [100.0 * b / s for s, b in (r[mode] for r in results[viewer.name])]
        return spread(shares, "%")

    print(f"| measure (median of {rounds}, range) | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    row("key to painted frame, 4000 x 3000 photo", each("key", "ms"))
    row("peak RSS (VmHWM), photo shown in 640 x 480", each("peak", "MiB", 1 / 2**20))
    row("resident (VmRSS) a second later", each("steady", "MiB", 1 / 2**20))
    row("one resize step 640 x 480 to 720 x 540, until repainted", each("resize", "ms"))
    row("black samples during a 1 s corner drag: ShrinkIfLarger, peers' zoom to fit",
        [black(v, "ShrinkIfLarger") if v.menu_bar else black(v, "zoom to fit")
         for v in viewers])
    row("the same in AlwaysScale", [black(v, "AlwaysScale") for v in viewers])
    row("the same in NoScale", [black(v, "NoScale") for v in viewers])
    row("mean difference to Lanczos, 0-255", each("difference", "", digits=2))
    for line in rows:
        print(line)
    counts = [r[m][0] for v in viewers for r in results[v.name] for m, _ in v.modes]
    print(f"\nSamples per drag: median {statistics.median(counts):.0f} "
          f"({min(counts)}-{max(counts)}) of the {DRAG_MS} that one a millisecond would give.")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    started = time.monotonic()
    load_before = os.getloadavg()
    args.build = os.path.abspath(args.build)  # the viewers run in the images folder
    aqview = os.path.join(args.build, "aqview")
    viewers = [Aqview(aqview), Feh(), Nsxiv()]
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xmessage", "feh", "nsxiv"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing: scripts/install-bench-viewer-deps.sh installs it",
                  file=sys.stderr)
            return 1
    with tempfile.TemporaryDirectory(prefix="aqvb-") as work:
        print("making the photo ...", file=sys.stderr)
        images = Images(args.build, os.path.join(work, "images"))
        plan = Plan(images.photo_png)
        session = XSession(work)
        try:
            probe = Probe(os.path.join(args.build, "viewer-probe", "viewer_probe"), session.env)
            results = {v.name: [] for v in viewers}
            for round_number in range(args.rounds + 1):
                shift = round_number % len(viewers)
                print(f"round {round_number}/{args.rounds}"
                      + (" (warm-up)" if round_number == 0 else ""), file=sys.stderr)
                for viewer in viewers[shift:] + viewers[:shift]:
                    result = one_turn(viewer, session, probe, images, plan, work)
                    if round_number > 0:
                        results[viewer.name].append(result)
        finally:
            session.close()
    load_after = os.getloadavg()
    table(viewers, results, args.rounds)
    print(f"Load average (1, 5, 15 min) before: {' '.join(f'{v:.2f}' for v in load_before)}, "
          f"after: {' '.join(f'{v:.2f}' for v in load_after)}; nproc = {os.cpu_count()}; "
          f"run time {time.monotonic() - started:.0f} s.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
