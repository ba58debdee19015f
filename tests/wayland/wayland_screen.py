#!/usr/bin/python3
"""Checks on a screenshot of a Wayland desktop, where a window draws its own frame.

black-area SHOT X Y W H   prints "X Y WIDTH HEIGHT" of the black rectangle around the middle
                          of the rectangle (X, Y, W, H) of the screenshot, the black region
                          there, which must be a whole rectangle; exit 1 when it is not
differ SHOT1 SHOT2 X Y W H exit 0 when the rectangle (X, Y, W, H) is not the same in both
"""
import sys

from PIL import Image


def black_area(shot, x, y, w, h):
    image = Image.open(shot).convert("RGB").crop((x, y, x + w, y + h))
    pixels = image.load()
    start = (w // 2, h // 2)
    if pixels[start] != (0, 0, 0):
        print("the middle of the window is not black", file=sys.stderr)
        return 1
    # The black region around the middle, four ways connected.
    seen = {start}
    todo = [start]
    while todo:
        c, r = todo.pop()
        for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
            if 0 <= n[0] < w and 0 <= n[1] < h and n not in seen and pixels[n] == (0, 0, 0):
                seen.add(n)
                todo.append(n)
    left = min(c for c, _ in seen)
    right = max(c for c, _ in seen)
    top = min(r for _, r in seen)
    bottom = max(r for _, r in seen)
    width, height = right - left + 1, bottom - top + 1
    if len(seen) != width * height:
        print(f"the black region fills {len(seen)} of its {width} x {height} box", file=sys.stderr)
        return 1
    print(x + left, y + top, width, height)
    return 0


def differ(first, second, x, y, w, h):
    one = Image.open(first).convert("RGB").crop((x, y, x + w, y + h))
    two = Image.open(second).convert("RGB").crop((x, y, x + w, y + h))
    return 0 if list(one.getdata()) != list(two.getdata()) else 1


def main(argv):
    if len(argv) == 7 and argv[1] == "black-area":
        return black_area(argv[2], *map(int, argv[3:7]))
    if len(argv) == 8 and argv[1] == "differ":
        return differ(argv[2], argv[3], *map(int, argv[4:8]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
