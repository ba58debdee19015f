#!/usr/bin/python3
"""Checks on a screenshot of the viewer, as a person would look at it.

client-size SHOT X Y W H   prints "WIDTH HEIGHT" of the black client area at the bottom of
                           the window rectangle: the rows entirely black, below the menu bar
shows SHOT X Y BMP         exit 0 when the screenshot at (X, Y) shows the BMP's pixels exactly
same SHOT X1 Y1 X2 Y2 W H  exit 0 when the W x H rectangles at (X1, Y1) and (X2, Y2) of the
                           screenshot are the same pixels
"""
import sys

from PIL import Image


def client_size(shot, x, y, w, h):
    image = Image.open(shot).convert("RGB").crop((x, y, x + w, y + h))
    pixels = image.load()
    rows = 0
    for row in range(h - 1, -1, -1):
        if any(pixels[col, row] != (0, 0, 0) for col in range(w)):
            break
        rows += 1
    print(w if rows else 0, rows)
    return 0


def shows(shot, x, y, bmp):
    expected = Image.open(bmp).convert("RGB")
    w, h = expected.size
    shown = Image.open(shot).convert("RGB").crop((x, y, x + w, y + h))
    if list(shown.getdata()) == list(expected.getdata()):
        return 0
    differing = sum(1 for a, b in zip(shown.getdata(), expected.getdata()) if a != b)
    print(f"{differing} of {w * h} pixels differ", file=sys.stderr)
    return 1


def same(shot, x1, y1, x2, y2, w, h):
    image = Image.open(shot).convert("RGB")
    first = list(image.crop((x1, y1, x1 + w, y1 + h)).getdata())
    second = list(image.crop((x2, y2, x2 + w, y2 + h)).getdata())
    if first == second:
        return 0
    differing = sum(1 for a, b in zip(first, second) if a != b)
    print(f"{differing} of {w * h} pixels differ", file=sys.stderr)
    return 1


def main(argv):
    if len(argv) == 7 and argv[1] == "client-size":
        return client_size(argv[2], *map(int, argv[3:7]))
    if len(argv) == 6 and argv[1] == "shows":
        return shows(argv[2], int(argv[3]), int(argv[4]), argv[5])
    if len(argv) == 9 and argv[1] == "same":
        return same(argv[2], *map(int, argv[3:9]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
