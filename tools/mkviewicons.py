#!/usr/bin/env python3
"""Draws the browsers' menu icons as PNG files.

  mkviewicons.py NAME OUTPUT

icon_operation_show_properties_16.png (16 x 16): the properties command of
a browser's action menu, a sheet with a folded corner and lines of text,
and a blue round badge with a white dot and stem at its lower right. RGBA,
drawn here from plain geometry with edge smoothing by 4 x 4 supersampling;
nothing is taken from elsewhere.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402
from mkpictures import blend  # noqa: E402


def properties_motif(u, v):
    """The layers at (u, v) in the unit square, bottom first."""
    layers = []
    # The sheet, its top right corner folded over.
    left, top, right, bottom, fold = 0.12, 0.04, 0.78, 0.94, 0.22
    on_sheet = left <= u <= right and top <= v <= bottom and (u - (right - fold)) <= (v - top)
    if on_sheet:
        edge = min(u - left, right - u, v - top, bottom - v, ((v - top) - (u - (right - fold))) / math.sqrt(2))
        layers.append((250, 250, 252, 1.0) if edge > 0.05 else (95, 105, 120, 1.0))
    if right - fold <= u <= right and top <= v <= top + fold and (u - (right - fold)) >= (v - top):
        layers.append((200, 205, 215, 1.0))
    # Lines of text on the sheet.
    for line_v in (0.36, 0.50, 0.64):
        if on_sheet and abs(v - line_v) <= 0.03 and 0.22 <= u <= 0.62:
            layers.append((120, 130, 150, 1.0))
    # The badge.
    d = math.hypot(u - 0.70, v - 0.70)
    if d <= 0.29:
        layers.append((35, 95, 200, 1.0) if d <= 0.24 else (20, 55, 130, 1.0))
        if math.hypot(u - 0.70, v - 0.57) <= 0.045:
            layers.append((255, 255, 255, 1.0))
        if abs(u - 0.70) <= 0.04 and 0.65 <= v <= 0.84:
            layers.append((255, 255, 255, 1.0))
    return layers


def draw(size, motif, samples=4):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) / size
                    v = (y + (sy + 0.5) / samples) / size
                    colour = (0, 0, 0, 0)
                    for layer in motif(u, v):
                        colour = blend(colour, layer)
                    total[0] += colour[0] * colour[3]
                    total[1] += colour[1] * colour[3]
                    total[2] += colour[2] * colour[3]
                    total[3] += colour[3]
            alpha = total[3] / (samples * samples)
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(min(255, c / total[3]))) for c in total[:3]) +
                           (int(round(alpha * 255)),))
        rows.append(row)
    return rows


ICONS = {'icon_operation_show_properties_16.png': (16, properties_motif)}


def main(argv):
    if len(argv) != 3 or argv[1] not in ICONS:
        print(__doc__, file=sys.stderr)
        return 2
    size, motif = ICONS[argv[1]]
    data = png_bytes(size, size, draw(size, motif))
    with open(argv[2] + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(argv[2] + '.tmp', argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
