#!/usr/bin/env python3
"""Draws the program's two start-up pictures as PNG files.

  mkpictures.py NAME OUTPUT

main16.png (16 x 16): the application's window icon, a disk whose platter
is crossed out by a wiping stroke. quorvel_logo.png (96 x 96): the desktop
logo, the same motif at a larger size on a transparent ground. Both are
RGBA, drawn here from plain geometry with edge smoothing by 4 x 4
supersampling; nothing is taken from elsewhere.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402


def blend(under, over):
    """Source-over of straight-alpha colours with alpha 0..1."""
    (r1, g1, b1, a1), (r2, g2, b2, a2) = under, over
    a = a2 + a1 * (1 - a2)
    if a == 0:
        return (0, 0, 0, 0)
    mix = lambda c1, c2: (c2 * a2 + c1 * a1 * (1 - a2)) / a
    return (mix(r1, r2), mix(g1, g2), mix(b1, b2), a)


def inside_rounded_box(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 and left <= x <= right and top <= y <= bottom


def near_segment(x, y, x1, y1, x2, y2, half_width):
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= half_width


def disk_motif(u, v):
    """The colour at (u, v) in the unit square, as a list of layers."""
    layers = []
    # The drive's case: a rounded box, lighter at the top.
    if inside_rounded_box(u, v, 0.06, 0.10, 0.94, 0.90, 0.12):
        shade = 0.82 - 0.25 * v
        layers.append((70 + 120 * shade, 80 + 120 * shade, 95 + 120 * shade, 1.0))
        if not inside_rounded_box(u, v, 0.11, 0.15, 0.89, 0.85, 0.09):
            layers.append((45, 50, 60, 1.0))  # its rim
    # The platter with its hub.
    d = math.hypot(u - 0.5, v - 0.47)
    if d <= 0.30:
        ring = 0.5 + 0.5 * math.cos(d * 60)
        layers.append((170 + 40 * ring, 180 + 40 * ring, 195 + 40 * ring, 1.0))
    if d <= 0.07:
        layers.append((60, 65, 80, 1.0))
    # The activity light.
    if math.hypot(u - 0.80, v - 0.78) <= 0.05:
        layers.append((60, 200, 80, 1.0))
    # The wiping stroke across the platter.
    if near_segment(u, v, 0.18, 0.80, 0.82, 0.14, 0.075):
        layers.append((205, 35, 40, 0.92))
    return layers


def draw(size, samples=4):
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
                    for layer in disk_motif(u, v):
                        colour = blend(colour, layer)
                    # Premultiplied sums, so edges do not darken.
                    total[0] += colour[0] * colour[3]
                    total[1] += colour[1] * colour[3]
                    total[2] += colour[2] * colour[3]
                    total[3] += colour[3]
            n = samples * samples
            alpha = total[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(int(round(min(255, c / total[3]))) for c in total[:3]) +
                           (int(round(alpha * 255)),))
        rows.append(row)
    return rows


SIZES = {'main16.png': 16, 'quorvel_logo.png': 96}


def main(argv):
    if len(argv) != 3 or argv[1] not in SIZES:
        print(__doc__, file=sys.stderr)
        return 2
    size = SIZES[argv[1]]
    data = png_bytes(size, size, draw(size))
    with open(argv[2] + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(argv[2] + '.tmp', argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
