#!/usr/bin/env python3
"""Draws the message boxes' type pictures and the password banner.

  mkboxpictures.py FOLDER

  box_error.png         60 x 60  a red disc crossed by a white X
  box_information.png   60 x 60  a blue disc with a white "i"
  box_confirmation.png  60 x 60  a green disc with a white question mark
  box_warning.png       60 x 60  an amber triangle with a dark "!"
  password_banner.png  320 x 60  a blue band with a padlock at its left

RGBA on a transparent ground, edges smoothed by 4 x 4 supersampling. No
pixel is opaque pure black, which the icon loader treats as transparent.
Drawn here from plain geometry; nothing is taken from elsewhere.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402
from mkpictures import blend, inside_rounded_box, near_segment  # noqa: E402

WHITE = (255, 255, 255, 1.0)
DARK = (40, 36, 30, 1.0)


def disc(u, v, colour, layers):
    d = math.hypot(u - 0.5, v - 0.5)
    if d <= 0.46:
        shade = 1.0 - 0.35 * v
        layers.append(tuple(c * shade for c in colour[:3]) + (1.0,))
    if 0.43 < d <= 0.46:
        layers.append((colour[0] * 0.55, colour[1] * 0.55, colour[2] * 0.55, 1.0))


def error_motif(u, v):
    layers = []
    disc(u, v, (225, 50, 45), layers)
    if near_segment(u, v, 0.32, 0.32, 0.68, 0.68, 0.06) or near_segment(u, v, 0.68, 0.32, 0.32, 0.68, 0.06):
        layers.append(WHITE)
    return layers


def information_motif(u, v):
    layers = []
    disc(u, v, (50, 110, 215), layers)
    if math.hypot(u - 0.5, v - 0.28) <= 0.065 or inside_rounded_box(u, v, 0.44, 0.40, 0.56, 0.76, 0.03):
        layers.append(WHITE)
    return layers


def confirmation_motif(u, v):
    layers = []
    disc(u, v, (55, 160, 80), layers)
    # The hook: most of a ring, then a stem down to above the dot.
    d = math.hypot(u - 0.5, v - 0.38)
    angle = math.degrees(math.atan2(v - 0.38, u - 0.5))
    if 0.09 <= d <= 0.19 and not (45 < angle < 160):
        layers.append(WHITE)
    if near_segment(u, v, 0.55, 0.52, 0.5, 0.60, 0.05):
        layers.append(WHITE)
    if math.hypot(u - 0.5, v - 0.75) <= 0.06:
        layers.append(WHITE)
    return layers


def warning_motif(u, v):
    layers = []
    # A triangle with rounded corners: inside all three edges.
    top, left, right, bottom = (0.5, 0.07), (0.05, 0.9), (0.95, 0.9), 0.9

    def side(a, b):
        return (b[0] - a[0]) * (v - a[1]) - (b[1] - a[1]) * (u - a[0])

    inside = side(top, right) >= 0 and side(right, left) >= 0 and side(left, top) >= 0 and v <= bottom
    if inside:
        layers.append((245, 190 - 60 * v, 40, 1.0))
        edge = min(abs(side(top, right)) / math.hypot(0.45, 0.83), abs(side(left, top)) / math.hypot(0.45, 0.83),
                   bottom - v)
        if edge < 0.035:
            layers.append((150, 100, 20, 1.0))
    if inside_rounded_box(u, v, 0.45, 0.30, 0.55, 0.64, 0.04) or math.hypot(u - 0.5, v - 0.76) <= 0.06:
        layers.append(DARK)
    return layers


def banner_motif(u, v):
    # u runs over 320 pixels, v over 60: work in pixels.
    x, y = u * 320, v * 60
    layers = [(40 + 40 * (1 - u), 80 + 50 * (1 - u), 150 + 60 * (1 - u), 1.0)]
    if y > 56:
        layers.append((25, 50, 110, 1.0))
    # The padlock: a shackle ring over a body.
    d = math.hypot(x - 40, y - 24)
    if 9 <= d <= 14 and y <= 26:
        layers.append((210, 215, 225, 1.0))
    if inside_rounded_box(x, y, 24, 26, 56, 52, 4):
        layers.append((235, 185, 60, 1.0))
        if math.hypot(x - 40, y - 35) <= 4 or inside_rounded_box(x, y, 38, 35, 42, 45, 1):
            layers.append((90, 60, 20, 1.0))
    # Dots for a hidden password to the right.
    for k in range(6):
        if math.hypot(x - (80 + 22 * k), y - 30) <= 6:
            layers.append((235, 240, 250, 1.0))
    return layers


def draw(width, height, motif, samples=4):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) / width
                    v = (y + (sy + 0.5) / samples) / height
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
                rgb = [int(round(min(255, c / total[3]))) for c in total[:3]]
                if alpha >= 1 and rgb == [0, 0, 0]:
                    rgb = [1, 1, 1]
                row.append(tuple(rgb) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


PICTURES = {
    'box_error.png': (60, 60, error_motif),
    'box_information.png': (60, 60, information_motif),
    'box_confirmation.png': (60, 60, confirmation_motif),
    'box_warning.png': (60, 60, warning_motif),
    'password_banner.png': (320, 60, banner_motif),
}


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for name, (width, height, motif) in PICTURES.items():
        path = os.path.join(argv[1], name)
        with open(path + '.tmp', 'wb') as f:
            f.write(png_bytes(width, height, draw(width, height, motif)))
        os.replace(path + '.tmp', path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
