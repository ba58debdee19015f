"""A second picture for the shrinking quality: the photo-like image is smooth at the
scale of the window (its finest shapes still span several window pixels), where every
good filter agrees; thin lines, one to three image pixels wide, become a fraction of a
window pixel and show how a filter treats detail finer than the screen (faint and even,
or broken and jagged). The lines cover half of the picture, in alternate cells, so that
the other half keeps smooth places for the probe to recognise the picture by."""
import math
import random

from PIL import ImageDraw

COLUMNS, ROWS = 4, 3
LINES_PER_CELL = 120


def make(photo, png):
    """Writes the picture as PNG and returns it. Its base is the photo turned half round,
    so that the window shows other colours than the photo's almost everywhere once it is
    drawn."""
    picture = photo.rotate(180)
    width, height = picture.size
    cell_width, cell_height = width // COLUMNS, height // ROWS
    chance = random.Random(12)
    for row in range(ROWS):
        for column in range(COLUMNS):
            if (row + column) % 2 != 0:
                continue
            box = (column * cell_width, row * cell_height,
                   (column + 1) * cell_width, (row + 1) * cell_height)
            cell = picture.crop(box)  # drawn apart, so that no line runs past its cell
            draw = ImageDraw.Draw(cell)
            for _ in range(LINES_PER_CELL):
                x, y = chance.uniform(0, cell_width), chance.uniform(0, cell_height)
                angle = chance.uniform(0, math.pi)
                length = chance.uniform(100, 600)
                end = (x + length * math.cos(angle), y + length * math.sin(angle))
                shade = chance.choice((chance.randrange(0, 60), chance.randrange(200, 256)))
                tint = (shade, shade, min(255, shade + 20))
                draw.line([(x, y), end], fill=tint, width=chance.choice((1, 2, 3)))
            picture.paste(cell, box)
    picture.save(png)
    return picture
