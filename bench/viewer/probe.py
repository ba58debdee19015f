"""The probe program (viewer_probe) as Python calls: points in, milliseconds out."""
import subprocess

from picture_points import TOLERANCE

KEY_TIMEOUT_MS = 10000
RESIZE_TIMEOUT_MS = 5000


def _points(points):
    return [f"{x},{y},{c[0]},{c[1]},{c[2]}" for x, y, c in points]


class Probe:
    def __init__(self, program, env):
        self.program = program
        self.env = env

    def _run(self, arguments, what):
        result = subprocess.run([self.program] + arguments, env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"{what}: {result.stderr.strip()}")
        return result.stdout.split()

    def where(self, window):
        """x, y, width, height of the window (its client, not its frame) and the frame's
        left, right, top and bottom extents."""
        return [int(v) for v in self._run(["where", window], "where is the window")]

    def key(self, keysym, points):
        return float(self._run(["key", keysym, str(KEY_TIMEOUT_MS), str(TOLERANCE)]
                               + _points(points), f"after the key {keysym}")[0])

    def resize(self, window, width, height, points):
        return float(self._run(["resize", window, str(width), str(height),
                                str(RESIZE_TIMEOUT_MS), str(TOLERANCE)] + _points(points),
                               f"after resizing to {width}x{height}")[0])

    def wait(self, points, timeout_ms=KEY_TIMEOUT_MS):
        return float(self._run(["wait", str(timeout_ms), str(TOLERANCE)] + _points(points),
                               "waiting for the screen")[0])

    def drag(self, x, y, dx, dy, milliseconds, sample):
        samples, black = self._run(["drag", str(x), str(y), str(dx), str(dy), str(milliseconds),
                                    str(sample[0]), str(sample[1])], "the corner drag")
        return int(samples), int(black)

    def drop(self, window, x, y, paths):
        self._run(["drop", window, str(x), str(y)] + list(paths), "dropping the files")

    def shot(self, x, y, width, height, path):
        self._run(["shot", str(x), str(y), str(width), str(height), path], "the screenshot")
