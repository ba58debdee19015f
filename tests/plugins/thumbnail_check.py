"""Exits 0 when a thumbnail of the blocks image (write_blocks_qgf) shows the viewer's
picture: it is SIZE pixels on its longer side, in the image's proportions, and in the
middle of each of the 4 x 3 blocks it has the colour the viewer's BMP has there (within
one step, for the scaler's rounding).

Usage: thumbnail_check.py THUMBNAIL.png VIEWER.bmp SIZE
"""
import sys

from PIL import Image


def main(thumbnail_path, bmp_path, size):
    with Image.open(thumbnail_path) as thumbnail, Image.open(bmp_path) as bmp:
        thumbnail = thumbnail.convert("RGB")
        bmp = bmp.convert("RGB")
        width, height = bmp.size
        longer = max(width, height)
        expected = (round(width * size / longer), round(height * size / longer))
        if thumbnail.size != expected:
            print(f"{thumbnail_path}: {thumbnail.size}, expected {expected}")
            return 1
        failed = False
        for row in range(3):
            for column in range(4):
                fx, fy = (column + 0.5) / 4, (row + 0.5) / 3
                want = bmp.getpixel((int(fx * width), int(fy * height)))
                got = thumbnail.getpixel((int(fx * expected[0]), int(fy * expected[1])))
                if any(abs(a - b) > 1 for a, b in zip(want, got)):
                    print(f"block {column},{row}: {got} in the thumbnail, {want} in the viewer")
                    failed = True
        return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
