#!/usr/bin/env python3
"""Draws the icon list's two picture strips as PNG files.

  mkiconlistpictures.py CHECKS_OUTPUT EXPANDERS_OUTPUT

Check boxes: 16 x 192 RGBA, twelve 16 x 16 frames stacked from the top;
frame = variant + 4 x state, state 0 unchecked, 1 checked, 2 partly
checked; variant 0 normal, 1 highlighted, 2 pressed, 3 disabled.
Expanders: 9 x 27 RGBA, three 9 x 9 frames: a circle with a chevron down
(collapsed: press to open), one with a chevron up (expanded), and the
same circle highlighted. Pixel art drawn here.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402

CLEAR = (0, 0, 0, 0)


def check_frame(state, variant):
    size = 16
    border = {0: (28, 81, 128, 255), 1: (51, 153, 255, 255),
              2: (28, 81, 128, 255), 3: (170, 170, 170, 255)}[variant]
    inside = {0: (255, 255, 255, 255), 1: (232, 244, 255, 255),
              2: (200, 225, 250, 255), 3: (240, 240, 240, 255)}[variant]
    ink = (160, 160, 160, 255) if variant == 3 else (33, 33, 33, 255)
    cells = [[CLEAR] * size for _ in range(size)]
    for y in range(1, 14):
        for x in range(1, 14):
            edge = x in (1, 13) or y in (1, 13)
            cells[y][x] = border if edge else inside
    if state == 1:
        tick = [(4, 7), (5, 8), (6, 9), (7, 8), (8, 7), (9, 6), (10, 5)]
        for x, y in tick:
            cells[y][x] = ink
            cells[y + 1][x] = ink
    elif state == 2:
        for y in range(5, 10):
            for x in range(5, 10):
                cells[y][x] = ink
    return cells


def expander_frame(kind):
    size = 9
    ring = (110, 110, 110, 255) if kind != 2 else (51, 153, 255, 255)
    fill = (250, 250, 250, 255)
    ink = (40, 40, 40, 255)
    cells = [[CLEAR] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            d = (x - 4) ** 2 + (y - 4) ** 2
            if d <= 16:
                cells[y][x] = ring if d >= 10 else fill
    chevron = [(2, 0), (3, 1), (4, 2), (5, 1), (6, 0)]
    for x, dy in chevron:
        y = 3 + dy if kind != 1 else 5 - dy
        cells[y][x] = ink
    return cells


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows = []
    for state in range(3):
        for variant in range(4):
            rows += check_frame(state, variant)
    with open(sys.argv[1], 'wb') as out:
        out.write(png_bytes(16, 192, rows))
    rows = expander_frame(0) + expander_frame(1) + expander_frame(2)
    with open(sys.argv[2], 'wb') as out:
        out.write(png_bytes(9, 27, rows))


if __name__ == '__main__':
    main()
