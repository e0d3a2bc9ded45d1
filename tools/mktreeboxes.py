#!/usr/bin/env python3
"""Draws the tree's expand-box strip as a PNG file.

  mktreeboxes.py OUTPUT

The strip is 9 x 27 RGBA: three 9 x 9 pictures stacked from the top, a
bordered box with a plus (collapsed), the same box with a minus (expanded)
and an hourglass (busy). Pixel art drawn here; the box's inside is white,
its border grey, the signs and the hourglass black, the rest transparent.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402

SIZE = 9
CLEAR = (0, 0, 0, 0)
BORDER = (128, 128, 128, 255)
INSIDE = (255, 255, 255, 255)
INK = (0, 0, 0, 255)
SAND = (200, 160, 60, 255)


def box(sign):
    cells = [[CLEAR] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            edge = x in (0, SIZE - 1) or y in (0, SIZE - 1)
            cells[y][x] = BORDER if edge else INSIDE
    for x in range(2, SIZE - 2):
        cells[4][x] = INK
    if sign == '+':
        for y in range(2, SIZE - 2):
            cells[y][4] = INK
    return cells


def hourglass():
    shape = [
        '#########',
        '.#.....#.',
        '.#sssss#.',
        '..#sss#..',
        '...#s#...',
        '..#.s.#..',
        '.#..s..#.',
        '.#.sss.#.',
        '#########',
    ]
    colours = {'#': INK, 's': SAND, '.': CLEAR}
    return [[colours[c] for c in row] for row in shape]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rows = box('+') + box('-') + hourglass()
    with open(sys.argv[1], 'wb') as out:
        out.write(png_bytes(SIZE, 3 * SIZE, rows))


if __name__ == '__main__':
    main()
