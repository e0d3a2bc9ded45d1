#!/usr/bin/env python3
"""Draws the built-in skin of status bars as a PNG file.

  mkstatusbar.py FOLDER

statusbar_skin.png is 68 x 15, RGBA, drawn here from plain geometry: a
dark rim along the top, a light line under it and a soft vertical
gradient, the two outer columns shaded a little. Its corners stay when it
is stretched over a bar, its middle rows and columns repeat.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes, mix  # noqa: E402

WIDTH, HEIGHT = 68, 15


RIM = (150, 150, 146)
LIGHT = (255, 255, 255)
TOP = (244, 243, 238)
BOTTOM = (222, 220, 210)


def skin():
    rows = []
    for y in range(HEIGHT):
        if y == 0:
            colour = RIM
        elif y == 1:
            colour = LIGHT
        else:
            colour = mix(TOP, BOTTOM, (y - 2) / (HEIGHT - 3))
        row = []
        for x in range(WIDTH):
            c = colour
            if y > 1 and x in (0, WIDTH - 1):
                c = mix(colour, RIM, 0.25)
            row.append(c + (255,))
        rows.append(row)
    return rows


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(os.path.join(argv[1], 'statusbar_skin.png'), 'wb') as out:
        out.write(png_bytes(WIDTH, HEIGHT, skin()))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
