#!/usr/bin/env python3
"""Draws the disk graph view's nine shared pictures as PNG files.

  mkgraphviewpictures.py OUTPUT_FOLDER

graph_box.png (60 x 116): a partition box's face, enabled above and
disabled below (58 rows each). graph_used_bar.png (9 x 30): the used-space
bar, enabled and disabled (15 rows each). graph_band_mask.png (9 x 9): the
shape of a box's colour band, in its alpha only (the view tints it).
graph_band_gloss.png (9 x 18): the light over the colour band, enabled and
disabled. graph_disk_box.png (60 x 174): a disk box's face in three bands
of 58 rows: enabled, a lighter one, disabled. graph_mark.png (12 x 12): a
red disc, the partition's mark. graph_check_cross.png (14 x 12) and
graph_check_disc.png (13 x 13): the check marks, a red cross and a green
disc. graph_select_bar.png (60 x 4): the selection bar, red darkening
downwards. Everything is drawn here from plain geometry.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def face(width, height, top, bottom, rim):
    """A face lit from above with a one-pixel rim and rounded corners."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            edge = x in (0, width - 1) or y in (0, height - 1)
            corner = (x in (0, width - 1)) and (y in (0, height - 1))
            if corner:
                row.append(rim + (96,))
            elif edge:
                row.append(rim + (255,))
            else:
                row.append(mix(top, bottom, y / max(1, height - 1)) + (255,))
        rows.append(row)
    return rows


def graph_box():
    enabled = face(60, 58, (255, 255, 255), (236, 240, 244), (108, 124, 140))
    disabled = face(60, 58, (244, 244, 244), (216, 216, 216), (150, 150, 150))
    return 60, 116, enabled + disabled


def used_bar():
    def band(top, bottom, rim):
        return face(9, 15, top, bottom, rim)
    return 9, 30, band((150, 190, 232), (76, 130, 196), (52, 92, 150)) + band((208, 208, 208), (168, 168, 168),
                                                                             (140, 140, 140))


def band_mask():
    rows = []
    for y in range(9):
        row = []
        for x in range(9):
            # Rounded at the top, square at the bottom.
            a = 0 if y == 0 and x in (0, 8) else 255
            row.append((255, 255, 255, a))
        rows.append(row)
    return 9, 9, rows


def band_gloss():
    def band(light):
        rows = []
        for y in range(9):
            a = max(0, 170 - 50 * y) if y < 4 else 0
            rows.append([light + (a,)] * 9)
        return rows
    return 9, 18, band((255, 255, 255)) + band((232, 232, 232))


def disk_box():
    enabled = face(60, 58, (252, 250, 248), (212, 220, 228), (108, 124, 140))
    lit = face(60, 58, (255, 255, 255), (226, 234, 242), (108, 124, 140))
    disabled = face(60, 58, (244, 244, 244), (216, 216, 216), (150, 150, 150))
    return 60, 174, enabled + lit + disabled


def disc(size, colour, rim):
    rows = []
    c = size / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            cover = max(0.0, min(1.0, c - d))
            shade = colour if d < c - 1.5 else rim
            row.append(shade + (round(255 * cover),))
        rows.append(row)
    return size, size, rows


def cross():
    width, height = 14, 12
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            # Distance to the two diagonals of the 14 x 12 box.
            u, v = (x + 0.5) / width, (y + 0.5) / height
            d = min(abs(u - v), abs(u + v - 1)) * 12
            cover = max(0.0, min(1.0, 2.2 - d))
            if cover > 0:
                rows[y][x] = (208, 24, 24, round(255 * cover))
    return width, height, rows


def select_bar():
    rows = []
    for y in range(4):
        rows.append([mix((232, 56, 48), (128, 16, 16), y / 3) + (255,)] * 60)
    return 60, 4, rows


PICTURES = {
    'graph_box.png': graph_box,
    'graph_used_bar.png': used_bar,
    'graph_band_mask.png': band_mask,
    'graph_band_gloss.png': band_gloss,
    'graph_disk_box.png': disk_box,
    'graph_mark.png': lambda: disc(12, (224, 32, 32), (150, 16, 16)),
    'graph_check_cross.png': cross,
    'graph_check_disc.png': lambda: disc(13, (32, 176, 32), (16, 112, 16)),
    'graph_select_bar.png': select_bar,
}


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: mkgraphviewpictures.py OUTPUT_FOLDER')
    for name, draw in PICTURES.items():
        width, height, rows = draw()
        assert len(rows) == height and all(len(row) == width for row in rows), name
        with open(os.path.join(sys.argv[1], name), 'wb') as out:
            out.write(png_bytes(width, height, rows))


if __name__ == '__main__':
    main()
