#!/usr/bin/env python3
"""Draws the menu entries' mark pictures as PNG files.

  mkmenumarks.py FOLDER

Each picture is 16 x 48 RGBA: three 16 x 16 cells stacked from the top,
normal, active and disabled. The shapes are black, their edges smoothed by
sampling every pixel 8 x 8 times; the normal and active cells are the same
and the disabled cell is fainter. Drawn here from plain geometry:

  menu_check.png   a check mark
  menu_radio.png   a round dot
  menu_arrow.png   a right-pointing triangle (cascades)
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402

CELL = 16
SAMPLES = 8
DISABLED_ALPHA = 0.35


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def check_mark(x, y):
    stroke = [(3.5, 8.0), (6.5, 11.0), (12.5, 4.5)]
    return any(segment_distance(x, y, *stroke[i], *stroke[i + 1]) <= 1.1 for i in range(len(stroke) - 1))


def radio_dot(x, y):
    return math.hypot(x - 8.0, y - 8.0) <= 3.2


def right_triangle(x, y):
    # Apex at (10.5, 8), base from (6.5, 4) to (6.5, 12).
    if x < 6.5 or x > 10.5:
        return False
    half = (10.5 - x)
    return abs(y - 8.0) <= half


def cell_alpha(shape):
    cell = []
    for row in range(CELL):
        line = []
        for column in range(CELL):
            inside = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    inside += shape(column + (sx + 0.5) / SAMPLES, row + (sy + 0.5) / SAMPLES)
            line.append(inside / (SAMPLES * SAMPLES))
        cell.append(line)
    return cell


def picture(shape):
    alpha = cell_alpha(shape)
    rows = []
    for factor in (1.0, 1.0, DISABLED_ALPHA):
        for line in alpha:
            rows.append([(0, 0, 0, round(255 * a * factor)) for a in line])
    return png_bytes(CELL, 3 * CELL, rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    for name, shape in (('menu_check.png', check_mark), ('menu_radio.png', radio_dot),
                        ('menu_arrow.png', right_triangle)):
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(picture(shape))


if __name__ == '__main__':
    main()
