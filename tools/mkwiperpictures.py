#!/usr/bin/env python3
"""Draws the wiper's own pictures as PNG files.

  mkwiperpictures.py NAME OUTPUT

smallico.png (48 x 48): the wizard header's icon, a disk with the wiping
stroke. welcome.png (320 x 80): the welcome page's heading picture, a band
fading from the wiper's blue with three disks, the last one wiped clean.
attention.png (32 x 32): a yellow warning triangle with an exclamation mark.
stop.png (48 x 48): a red octagon with a white bar. aboutico.png (64 x 64):
the about box's icon, the disk of smallico.png on a rounded blue tile.
The wizard's side column and logo (banner.png, quorvel.png) come from
mkdialogpictures.py. Everything is drawn here from plain geometry.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402
from mkdialogpictures import disk  # noqa: E402

# The wiper's banner and header colours.
BLUE = (51, 102, 204)
DARK_BLUE = (40, 80, 160)


def clear(width, height):
    return [[(0, 0, 0, 0)] * width for _ in range(height)]


def put(rows, x, y, colour, cover):
    """Blends an opaque colour over what is there by the coverage."""
    if cover <= 0 or not (0 <= y < len(rows) and 0 <= x < len(rows[0])):
        return
    cover = min(1.0, cover)
    r, g, b, a = rows[y][x]
    a0 = a / 255.0
    out_a = cover + a0 * (1 - cover)
    if out_a <= 0:
        return
    mixed = tuple(int((colour[i] * cover + (r, g, b)[i] * a0 * (1 - cover)) / out_a) for i in range(3))
    rows[y][x] = mixed + (int(255 * out_a),)


def polygon_cover(px, py, points):
    """1 inside the convex polygon, fading over one pixel at its edges."""
    inside = float('inf')
    n = len(points)
    for i in range(n):
        x0, y0 = points[i]
        x1, y1 = points[(i + 1) % n]
        ex, ey = x1 - x0, y1 - y0
        length = math.hypot(ex, ey)
        # Signed distance to the edge, positive inside for clockwise points.
        d = ((px - x0) * ey - (py - y0) * ex) / length
        inside = min(inside, -d)
    return max(0.0, min(1.0, inside + 0.5))


def rounded_box_cover(px, py, left, top, right, bottom, radius):
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    d = math.hypot(px - cx, py - cy)
    return max(0.0, min(1.0, radius - d + 0.5))


def small_icon():
    rows = clear(48, 48)
    disk(rows, 24, 24, 20, True)
    return 48, 48, rows


def welcome():
    width, height = 320, 80
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            t = x / (width - 1)
            c = tuple(int(BLUE[i] + (255 - BLUE[i]) * t) for i in range(3))
            row.append(c + (255,))
        rows.append(row)
    for index, cx in enumerate((50, 150, 250)):
        wiped = index == 2
        for y in range(height):
            for x in range(cx - 34, cx + 34):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - 40)
                cover = max(0.0, min(1.0, 30.5 - d))
                if cover <= 0:
                    continue
                if d < 6:
                    colour = (50, 55, 70)
                elif wiped:
                    colour = (235, 240, 245)
                else:
                    ring = 0.5 + 0.5 * math.cos(d * 0.9 + index)
                    colour = (int(140 + 60 * ring), int(150 + 60 * ring), int(170 + 60 * ring))
                put(rows, x, y, colour, cover)
        if index == 1:
            # The stroke passing over the middle disk.
            for y in range(height):
                for x in range(cx - 40, cx + 40):
                    u, v = x + 0.5 - cx, y + 0.5 - 40
                    cover = max(0.0, min(1.0, 4.5 - abs(u + v) / 1.41)) if abs(u - v) < 70 else 0.0
                    put(rows, x, y, (220, 70, 60), cover)
    return width, height, rows


def attention():
    size = 32
    rows = clear(size, size)
    triangle = [(16, 2), (30, 28), (2, 28)]
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            outer = polygon_cover(px, py, triangle)
            put(rows, x, y, (120, 80, 0), outer)
            inner = polygon_cover(px, py, [(16, 5), (27.5, 26.5), (4.5, 26.5)])
            put(rows, x, y, (250, 200, 40), inner)
            bar = rounded_box_cover(px, py, 14.5, 10, 17.5, 20, 1.5)
            dot = max(0.0, min(1.0, 2.2 - math.hypot(px - 16, py - 23.5)))
            put(rows, x, y, (30, 30, 30), max(bar, dot))
    return size, size, rows


def stop():
    size = 48
    rows = clear(size, size)

    def octagon(radius):
        return [(24 + radius * math.cos(math.radians(22.5 + 45 * k)),
                 24 + radius * math.sin(math.radians(22.5 + 45 * k))) for k in range(8)]

    outer, inner = octagon(23), octagon(20.5)
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            put(rows, x, y, (250, 250, 250), polygon_cover(px, py, outer))
            put(rows, x, y, (200, 30, 30), polygon_cover(px, py, inner))
            put(rows, x, y, (255, 255, 255), rounded_box_cover(px, py, 10, 20.5, 38, 27.5, 2))
    return size, size, rows


def about_icon():
    size = 64
    rows = clear(size, size)
    for y in range(size):
        for x in range(size):
            cover = rounded_box_cover(x + 0.5, y + 0.5, 2, 2, 62, 62, 10)
            t = y / (size - 1)
            colour = tuple(int(BLUE[i] + (DARK_BLUE[i] - BLUE[i]) * t) for i in range(3))
            put(rows, x, y, colour, cover)
    disk(rows, 32, 32, 22, True)
    return size, size, rows


PICTURES = {
    'smallico.png': small_icon,
    'welcome.png': welcome,
    'attention.png': attention,
    'stop.png': stop,
    'aboutico.png': about_icon,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in PICTURES:
        sys.exit(__doc__)
    width, height, rows = PICTURES[sys.argv[1]]()
    with open(sys.argv[2], 'wb') as out:
        out.write(png_bytes(width, height, rows))


if __name__ == '__main__':
    main()
