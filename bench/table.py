"""The rows of the printed tables, and the images they are about."""
import collections
import os
import struct

Row = collections.namedtuple("Row", "comparison image medians ratio target met")


def verdict(ok):
    return "yes" if ok else "**no**"


def markdown(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines)


class Image:
    """One benchmark image, as PNG and as QGF, with its size read from the PNG header."""

    def __init__(self, directory, name, description):
        self.name = name
        self.description = description
        self.png = os.path.join(directory, name + ".png")
        self.qgf = os.path.join(directory, name + ".QGF")

    def size(self):
        with open(self.png, "rb") as png:
            header = png.read(24)
        return struct.unpack(">II", header[16:24])

    def pixel_bytes(self):
        """The size of the pixel rows of its 24-bit BMP: rows padded to 4 bytes."""
        width, height = self.size()
        return (width * 3 + 3) // 4 * 4 * height
