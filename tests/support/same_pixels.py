"""Exits 0 when each BMP file shows the same pixels as its PNG file, read with Pillow.

Usage: same_pixels.py BMP PNG [BMP PNG ...]
"""
import sys

from PIL import Image


def main(paths):
    failed = False
    for bmp_path, png_path in zip(paths[0::2], paths[1::2]):
        with Image.open(bmp_path) as bmp, Image.open(png_path) as png:
            if bmp.format != "BMP" or bmp.size != png.size:
                print(f"{bmp_path}: {bmp.format} {bmp.size}, expected BMP {png.size}")
                failed = True
                continue
            if bmp.convert("RGB").tobytes() != png.convert("RGB").tobytes():
                print(f"{bmp_path}: pixels differ from {png_path}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
