#!/usr/bin/python3
"""The desktop viewer against two peers (feh and nsxiv) on the same 4000 x 3000 photo:
aqview reads it as QGF, the peers the same picture as PNG. Each viewer in turn is started
in one X server (Xvfb with openbox) with a black picture, the photo and a picture with fine
lines, in a 640 x 480 window, and is measured from the outside by the probe
(viewer_probe), which presses the keys, drops files, resizes and drags the window and
reads screen pixels every millisecond:

  key to painted frame    from the key that shows the photo next (Space for aqview, whose
                          files were dropped on it; the next-image key for the peers)
                          until three pixels of the window show it; for aqview also Enter
                          in File > Load File with the photo's path typed
  peak and steady memory  VmHWM right after, VmRSS after a second of rest
  resize step             the window grown from 640 x 480 to 720 x 540 (as xdotool
                          windowsize does) until three pixels show the picture at its
                          new scale
  black during a drag     the window's bottom-right corner dragged by 200 x 150 over one
                          second: the share of 1-ms samples of a pixel inside the picture
                          that were black (aqview in each of its scale modes)
  difference to Lanczos   a screenshot of the 640 x 480 client area against Pillow's
                          Lanczos shrink of the picture: mean absolute difference on 0-255,
                          for the photo and for the picture with fine lines

Usage: viewer_bench.py BUILD_DIR [--rounds N] [--baseline OTHER_BUILD [--baseline-name NAME]]

BUILD_DIR holds the built aqview, qgf and bench/make_images, and BUILD_DIR/viewer-probe
the probe (`make bench-viewer` builds them). The viewers take turns, one at a time, in
rotating order, every round, so that other work on the machine weighs on all alike; a
first round only warms the caches. Prints a Markdown table of medians and ranges.

--baseline adds the aqview of another build (another version of the code, or the same
code configured otherwise, such as -DAQ_PNG_ISAL=OFF for zlib's inflate) as a fourth
viewer in the same rounds, on the same files, and prints the medians of the rounds' own
ratios of aqview to it; --baseline-name names it in the table.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Set before the imports of the modules beside this one: no __pycache__ in the sources.
sys.dont_write_bytecode = True

from PIL import Image

import detailed_picture
import picture_points
from probe import Probe
from viewers import Aqview, Feh, Nsxiv
from x_session import XSession

SIZE = (640, 480)  # the viewer's default client area, given to the peers as well
STEP = (720, 540)
DRAG = (200, 150)  # the picture's own aspect, so that a fitted picture fills the window
DRAG_MS = 1000
FAILURE_SHOT = "bench-viewer-failure.png"  # in the build folder
BASELINE = "aqview baseline"  # the name of --baseline's aqview in the table, unless named
PEER_TARGET = 0.6  # aqview's key to painted frame against each peer's


class Images:
    """The photo, made fresh as PNG and as the same picture in QGF; the picture with fine
    lines and the black picture that the viewers show first, in both forms too."""

    def __init__(self, build, directory):
        self.directory = directory
        os.makedirs(directory)
        subprocess.run([os.path.join(build, "bench", "make_images"), directory, "0"],
                       check=True, stdout=subprocess.DEVNULL)
        qgf = os.path.join(build, "tools", "qgf")
        self.photo = Image.open(os.path.join(directory, "large.png")).convert("RGB")
        self.detail = detailed_picture.make(self.photo, os.path.join(directory, "detail.png"))
        Image.new("RGB", SIZE).save(os.path.join(directory, "black.png"))
        subprocess.run([qgf, "make", os.path.join(directory, "detail.png"),
                        os.path.join(directory, "black.png")], check=True)

    def path(self, name, extension):
        return os.path.join(self.directory, name + extension)

    def files_in_order(self, extension):
        """The files in the order shown: black, the photo one key later, the picture with
        fine lines one more key later (.png for the peers, .QGF for aqview)."""
        return [self.path(name, extension) for name in ("black", "large", "detail")]


class Plan:
    """Where the probe looks and what it expects there, in client coordinates."""

    def __init__(self, images):
        photo = images.photo
        self.picture = picture_points.reference(photo, SIZE)
        self.shown = picture_points.shown_points(self.picture)
        self.black = [(x, y, (0, 0, 0)) for x, y, _ in self.shown]
        stepped = picture_points.reference(photo, STEP)
        self.rescaled = picture_points.rescaled_points(self.picture, stepped)
        self.unscaled = picture_points.rescaled_points(self.picture,
                                                       picture_points.unscaled(photo, SIZE))
        grown = (SIZE[0] + DRAG[0], SIZE[1] + DRAG[1])
        self.drag_sample = picture_points.drag_point(photo, SIZE, grown)
        self.detail = picture_points.reference(images.detail, SIZE)
        self.detail_shown = picture_points.rescaled_points(self.picture, self.detail)
        self.photo_after_detail = picture_points.rescaled_points(self.detail, self.picture)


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


def shown(plan, mode):
    """The points by which the photo is recognised in that mode at 640 x 480."""
    return plan.unscaled if mode == "NoScale" else plan.shown


def difference_to_lanczos(probe, origin, reference, work):
    shot = os.path.join(work, "shot.ppm")
    probe.shot(origin[0], origin[1], SIZE[0], SIZE[1], shot)
    with Image.open(shot) as picture:
        return picture_points.mean_difference(picture, reference)


def drags(viewer, session, probe, window, origin, menu, plan):
    """The share of black samples in each of the viewer's modes: {mode: (samples, black)}."""
    sample = (origin[0] + plan.drag_sample[0], origin[1] + plan.drag_sample[1])
    result = {}
    for number, (mode, key) in enumerate(viewer.modes):
        if number > 0:  # the first is the mode the viewer starts in
            viewer.choose_mode(session, window, key)
            probe.wait(on_screen(origin, shown(plan, mode)))
        time.sleep(0.3)
        x, y, width, height, _, right, _, bottom = probe.where(window)
        corner = (x + width + right - 1, y + height + bottom - 1)  # the frame's own
        result[mode] = probe.drag(corner[0], corner[1], DRAG[0], DRAG[1], DRAG_MS, sample)
        time.sleep(0.2)
        grown = probe.where(window)[2]
        if abs(grown - (SIZE[0] + DRAG[0])) > 2:
            raise RuntimeError(f"the drag made {viewer.name}'s window {grown} wide, "
                               f"not {SIZE[0] + DRAG[0]}")
        probe.resize(window, SIZE[0], SIZE[1] + menu, on_screen(origin, shown(plan, mode)))
    if len(viewer.modes) > 1:  # back to the mode it started in, for the next picture
        viewer.choose_mode(session, window, viewer.modes[0][1])
        time.sleep(0.3)
    return result


def one_turn(viewer, session, probe, images, plan, work, failure_shot):
    """Everything measured of one viewer in one start of it. On a failure the screen is
    kept in `failure_shot`."""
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

        viewer.queue(session, probe, window, origin, images)
        viewer.ready(probe, on_screen(origin, plan.black))
        result = {"key": probe.key(viewer.key, on_screen(origin, plan.shown))}
        result["difference"] = difference_to_lanczos(probe, origin, plan.picture, work)
        result["peak"], _ = memory(process.pid)
        time.sleep(1)
        _, result["steady"] = memory(process.pid)

        session.focus(window)
        result["resize"] = probe.resize(window, STEP[0], STEP[1] + menu,
                                        on_screen(origin, plan.rescaled))
        probe.resize(window, SIZE[0], SIZE[1] + menu, on_screen(origin, plan.shown))
        result.update(drags(viewer, session, probe, window, origin, menu, plan))

        session.focus(window)
        viewer.ready(probe, on_screen(origin, plan.shown))
        probe.key(viewer.key, on_screen(origin, plan.detail_shown))
        result["detail"] = difference_to_lanczos(probe, origin, plan.detail, work)

        if isinstance(viewer, Aqview):  # its other way to a file: the open dialog
            viewer.open_with_dialog(session, window, images.path("large", ".QGF"))
            result["dialog"] = probe.key("Return", on_screen(origin, plan.photo_after_detail))
        return result
    except Exception:
        try:
            failure = os.path.join(work, "failure.ppm")
            probe.shot(0, 0, 1280, 1024, failure)
            Image.open(failure).save(failure_shot)
            print(f"the screen at the failure: {failure_shot}", file=sys.stderr)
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
        if mode is None:  # the mode it starts in
            mode = viewer.modes[0][0]
        if mode not in dict(viewer.modes):
            return "-"
        shares = [100.0 * b / s for s, b in (r[mode] for r in results[viewer.name])]
        return spread(shares, "%")

    def only(field, unit):
        return [spread([r[field] for r in results[n]], unit) if field in results[n][0]
                else "-" for n in names]

    print(f"| measure (median of {rounds}, range) | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    row("key to painted frame, 4000 x 3000 photo", each("key", "ms"))
    row("the same by Enter in File > Load File, the path typed", only("dialog", "ms"))
    row("peak RSS (VmHWM), photo shown in 640 x 480", each("peak", "MiB", 1 / 2**20))
    row("resident (VmRSS) a second later", each("steady", "MiB", 1 / 2**20))
    row("one resize step 640 x 480 to 720 x 540, until repainted", each("resize", "ms"))
    row("black samples during a 1 s corner drag: ShrinkIfLarger, peers' zoom to fit",
        [black(v, None) for v in viewers])
    row("the same in AlwaysScale", [black(v, "AlwaysScale") for v in viewers])
    row("the same in NoScale", [black(v, "NoScale") for v in viewers])
    row("mean difference to Lanczos, 0-255", each("difference", "", digits=2))
    row("the same for the picture with fine lines", each("detail", "", digits=2))
    for line in rows:
        print(line)
    counts = [r[m][0] for v in viewers for r in results[v.name] for m, _ in v.modes]
    print(f"\nSamples per drag: median {statistics.median(counts):.0f} "
          f"({min(counts)}-{max(counts)}) of the {DRAG_MS} that one a millisecond would give.")
    print()
    for peer in ("feh", "nsxiv"):
        ratios = [own["key"] / other["key"]
                  for own, other in zip(results["aqview"], results[peer])]
        ratio = statistics.median(ratios)
        print(f"aqview / {peer}, key to painted frame: median of the rounds' ratios "
              f"{ratio:.3f} ({min(ratios):.3f}-{max(ratios):.3f}); target <= {PEER_TARGET:.2f}: "
              f"{'yes' if ratio <= PEER_TARGET else 'no'}")
    if BASELINE in results:
        print()
        for field, label in (("key", "key to painted frame"), ("peak", "peak RSS"),
                             ("dialog", "the same by Enter in File > Load File")):
            ratios = [new[field] / old[field]
                      for new, old in zip(results["aqview"], results[BASELINE])]
            print(f"aqview / {BASELINE}, {label}: median of the rounds' ratios "
                  f"{statistics.median(ratios):.3f} ({min(ratios):.3f}-{max(ratios):.3f})")


def main():
    global BASELINE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--baseline", help="a build whose aqview runs in the same rounds")
    parser.add_argument("--baseline-name", help="its name in the table (default: "
                        f"{BASELINE!r})")
    args = parser.parse_args()
    started = time.monotonic()
    load_before = os.getloadavg()
    if args.rounds < 1:
        parser.error("--rounds must be 1 or more")
    args.build = os.path.abspath(args.build)  # the viewers run in the images folder
    viewers = [Aqview(os.path.join(args.build, "aqview")), Feh(), Nsxiv()]
    built = [os.path.join(args.build, p) for p in ("aqview", "tools/qgf", "bench/make_images",
                                                   "viewer-probe/viewer_probe")]
    if args.baseline:
        BASELINE = args.baseline_name or BASELINE
        baseline = os.path.join(os.path.abspath(args.baseline), "aqview")
        viewers.append(Aqview(baseline, BASELINE))
        built.append(baseline)
    for program in built:
        if not os.access(program, os.X_OK):
            print(f"{program} is missing: `make bench-viewer` builds it", file=sys.stderr)
            return 1
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xmessage", "feh", "nsxiv"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing: scripts/install-bench-viewer-deps.sh installs it",
                  file=sys.stderr)
            return 1
    with tempfile.TemporaryDirectory(prefix="aqvb-") as work:
        print("making the photo ...", file=sys.stderr)
        images = Images(args.build, os.path.join(work, "images"))
        plan = Plan(images)
        session = XSession(work)
        try:
            probe = Probe(os.path.join(args.build, "viewer-probe", "viewer_probe"), session.env)
            results = {v.name: [] for v in viewers}
            for round_number in range(args.rounds + 1):
                shift = round_number % len(viewers)
                print(f"round {round_number}/{args.rounds}"
                      + (" (warm-up)" if round_number == 0 else ""), file=sys.stderr)
                for viewer in viewers[shift:] + viewers[:shift]:
                    result = one_turn(viewer, session, probe, images, plan, work,
                                      os.path.join(args.build, FAILURE_SHOT))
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
