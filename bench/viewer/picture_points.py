"""What the probe looks for: pixels of the shown picture whose colour every good shrinking
filter agrees on (smooth and bright places of a Lanczos reference), so that one tolerance
tells the picture from black, from a dialog and from the picture at another scale; and
the difference of a screenshot to that reference."""
from PIL import Image, ImageChops, ImageFilter, ImageStat

# Filters differ by a few levels in smooth places; a picture at another scale or a
# cleared window differs by far more at the points chosen below.
TOLERANCE = 20
SMOOTH = 6        # the largest channel difference within two pixels of a point
BRIGHT = 60       # the smallest channel of a point: far from black
DISTINCT = 3 * TOLERANCE  # how far a resize point's colour moves between the two scales


def reference(photo, size):
    """Pillow's Lanczos shrink of the photo: the picture as it should look at that size."""
    return photo.resize(size, Image.LANCZOS)


def _roughness(pixels, x, y):
    centre = pixels[x, y]
    worst = 0
    for dy in range(-2, 3):
        for dx in range(-2, 3):
            around = pixels[x + dx, y + dy]
            worst = max(worst, max(abs(a - b) for a, b in zip(around, centre)))
    return worst


def _far(colour, other, distance):
    return max(abs(a - b) for a, b in zip(colour, other)) >= distance


def _spread_over_bands(candidates, height, bands=3):
    """The smoothest candidate in each horizontal band of the picture."""
    chosen = []
    for band in range(bands):
        low, high = height * band // bands, height * (band + 1) // bands
        in_band = [c for c in candidates if low <= c[1] < high]
        if not in_band:
            raise RuntimeError("no pixel of the picture is smooth and bright enough to probe")
        chosen.append(min(in_band, key=lambda c: c[3])[:3])
    return chosen


def shown_points(picture):
    """Three (x, y, colour) of the picture, one in each third of its height."""
    pixels = picture.load()
    width, height = picture.size
    candidates = []
    for y in range(8, height - 8, 8):
        for x in range(8, width - 8, 8):
            colour = pixels[x, y]
            if min(colour) < BRIGHT:
                continue
            roughness = _roughness(pixels, x, y)
            if roughness <= SMOOTH:
                candidates.append((x, y, colour, roughness))
    return _spread_over_bands(candidates, height)


def rescaled_points(before, after):
    """Three points inside both pictures (both start at the window's top-left corner)
    whose colour in `after` is smooth and bright, and far from what `before` shows there:
    the probe sees them only once the picture is drawn at its new scale."""
    old = before.load()
    new = after.load()
    width = min(before.size[0], after.size[0])
    height = min(before.size[1], after.size[1])
    candidates = []
    for y in range(8, height - 8, 4):
        for x in range(8, width - 8, 4):
            colour = new[x, y]
            if min(colour) < BRIGHT or not _far(colour, old[x, y], DISTINCT):
                continue
            roughness = _roughness(new, x, y)
            if roughness <= SMOOTH:
                candidates.append((x, y, colour, roughness))
    return _spread_over_bands(candidates, height)


def drag_point(photo, size, grown):
    """A pixel of the window at `size` that stays inside the picture and bright while the
    window grows to `grown` with the picture scaled to fit, and where the unscaled photo
    is bright too: a black sample there is never the picture's own."""
    width, height = size
    small_factor = 4
    small = photo.reduce(small_factor)
    pixels = small.load()
    full = photo.load()
    steps = 20
    best = None
    for y in range(32, height - 32, 16):
        for x in range(32, width - 32, 16):
            darkest = 255
            for step in range(steps + 1):
                scale = (width + (grown[0] - width) * step / steps) / photo.size[0]
                sx = int(x / scale / small_factor)
                sy = int(y / scale / small_factor)
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        darkest = min(darkest, min(pixels[sx + dx, sy + dy]))
            for dy in range(-2, 3):
                for dx in range(-2, 3):
                    darkest = min(darkest, min(full[x + dx, y + dy]))
            if best is None or darkest > best[2]:
                best = (x, y, darkest)
    if best[2] < BRIGHT:
        raise RuntimeError("no pixel stays bright through the whole drag")
    return best[0], best[1]


def unscaled(photo, size):
    """The photo's top-left corner as an unscaled drawing shows it, its grain blurred away
    (the probe compares with a tolerance, and grain is not a feature to look for)."""
    return photo.crop((0, 0) + tuple(size)).filter(ImageFilter.BoxBlur(2))


def mean_difference(shot, picture):
    """Mean absolute difference on 0-255, over every channel of every pixel."""
    difference = ImageChops.difference(shot.convert("RGB"), picture.convert("RGB"))
    means = ImageStat.Stat(difference).mean
    return sum(means) / len(means)
