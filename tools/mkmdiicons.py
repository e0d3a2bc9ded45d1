#!/usr/bin/env python3
"""Draws the window menu's four icons as PNG files.

  mkmdiicons.py FOLDER

Each picture is 15 x 14, two colours: a black glyph on white.

  mdi_close.png      a diagonal cross
  mdi_maximize.png   a window outline with a thick top edge
  mdi_minimize.png   a horizontal bar near the bottom
  mdi_restore.png    two overlapping window outlines
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402

WIDTH, HEIGHT = 15, 14


def outline(cells, x, y, w, h, top=1):
    for i in range(x, x + w):
        for j in range(top):
            cells.add((i, y + j))
        cells.add((i, y + h - 1))
    for j in range(y, y + h):
        cells.add((x, j))
        cells.add((x + w - 1, j))


def close_glyph():
    cells = set()
    for i in range(8):
        for d in (0, 1):
            cells.add((3 + i + d, 3 + i))
            cells.add((11 - i - d, 3 + i))
    return cells


def maximize_glyph():
    cells = set()
    outline(cells, 2, 2, 11, 10, top=2)
    return cells


def minimize_glyph():
    return {(x, y) for x in range(3, 10) for y in (10, 11)}


def restore_glyph():
    cells = set()
    outline(cells, 5, 2, 8, 7, top=2)
    front = set()
    outline(front, 2, 5, 8, 7, top=2)
    # The front window hides what the back one has behind it.
    inside = {(x, y) for x in range(3, 9) for y in range(7, 11)}
    return (cells - inside) | front


def picture(cells):
    rows = []
    for y in range(HEIGHT):
        rows.append([(0, 0, 0, 255) if (x, y) in cells else (255, 255, 255, 255) for x in range(WIDTH)])
    return png_bytes(WIDTH, HEIGHT, rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    for name, glyph in (("mdi_close.png", close_glyph), ("mdi_maximize.png", maximize_glyph),
                        ("mdi_minimize.png", minimize_glyph), ("mdi_restore.png", restore_glyph)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(picture(glyph()))


if __name__ == "__main__":
    main()
