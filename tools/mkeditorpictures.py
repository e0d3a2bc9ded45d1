#!/usr/bin/env python3
"""Draws the disk editor's menu, tool-bar and about pictures as PNG files.

  mkeditorpictures.py NAME OUTPUT

Menu pictures are 16 pixels wide, tool-bar pictures ("24-..." and "..._24")
and "quorvel_link.png" 24; each holds its picture three times stacked from
the top, as the editor's three-state icons take them: normal, shaded (grey,
for a disabled command) and sunken (darker, while pressed). "about_de.png"
is one 48 x 48 picture. Each command has one
motif drawn at both sizes: a diskette (save), a bent arrow (undo), two bent
arrows (undo all), two sheets (copy), a clipboard (paste), a sheet with an
arrow leaving it (write to file) or entering it (read from file), a
magnifier (search), a magnifier with an arrow (search again), an arrow to a
marked line (go to), a left arrow (back), two chain links (link), and a
disk platter with hexadecimal rows (about). RGBA, drawn here from plain
geometry with 4 x 4 supersampling; nothing is taken from elsewhere.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402
from mkviewicons import draw  # noqa: E402

INK = (40, 50, 70, 1.0)
SHEET = (250, 250, 252, 1.0)
SHEET_EDGE = (95, 105, 120, 1.0)
BLUE = (35, 95, 200, 1.0)
GREEN = (30, 150, 60, 1.0)
AMBER = (215, 150, 40, 1.0)


def box(u, v, left, top, right, bottom):
    return left <= u <= right and top <= v <= bottom


def sheet(u, v, left, top, right, bottom, layers):
    if box(u, v, left, top, right, bottom):
        edge = min(u - left, right - u, v - top, bottom - v)
        layers.append(SHEET if edge > 0.05 else SHEET_EDGE)
        for line_v in (top + 0.25 * (bottom - top), top + 0.45 * (bottom - top), top + 0.65 * (bottom - top)):
            if abs(v - line_v) <= 0.025 and left + 0.1 <= u <= right - 0.12:
                layers.append((130, 140, 160, 1.0))


def segment_distance(u, v, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((u - x1) * dx + (v - y1) * dy) / (dx * dx + dy * dy)))
    return math.hypot(u - (x1 + t * dx), v - (y1 + t * dy))


def arrow(u, v, x1, y1, x2, y2, colour, layers, width=0.07, head=0.2):
    """A straight arrow from (x1, y1) to its point (x2, y2)."""
    length = math.hypot(x2 - x1, y2 - y1)
    ux, uy = (x2 - x1) / length, (y2 - y1) / length
    bx, by = x2 - ux * head, y2 - uy * head
    if segment_distance(u, v, x1, y1, bx, by) <= width:
        layers.append(colour)
    # The head: a triangle with its tip at (x2, y2).
    px, py = -uy, ux
    a = (x2, y2)
    b = (bx + px * head * 0.8, by + py * head * 0.8)
    c = (bx - px * head * 0.8, by - py * head * 0.8)

    def side(p, q):
        return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0])

    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
        layers.append(colour)


def bent_arrow(u, v, cx, cy, radius, colour, layers):
    """An arc over the top whose left end turns down into a point."""
    d = math.hypot(u - cx, v - cy)
    angle = math.atan2(v - cy, u - cx)
    if abs(d - radius) <= 0.07 and (angle <= 0.6 and angle >= -math.pi):
        layers.append(colour)
    arrow(u, v, cx - radius, cy - 0.02, cx - radius, cy + 0.2, colour, layers, 0.07, 0.2)


def save_motif(u, v):
    layers = []
    if box(u, v, 0.1, 0.1, 0.9, 0.9) and not (u > 0.78 and v < 0.22 and (u - 0.78) > (v - 0.1)):
        layers.append((45, 75, 140, 1.0))
    if box(u, v, 0.26, 0.12, 0.72, 0.4):
        layers.append((225, 230, 240, 1.0))
    if box(u, v, 0.56, 0.16, 0.66, 0.36):
        layers.append((45, 75, 140, 1.0))
    if box(u, v, 0.22, 0.55, 0.78, 0.88):
        layers.append(SHEET)
    return layers


def undo_motif(u, v):
    layers = []
    bent_arrow(u, v, 0.55, 0.55, 0.3, BLUE, layers)
    return layers


def undo_all_motif(u, v):
    layers = []
    bent_arrow(u, v, 0.6, 0.62, 0.26, (120, 150, 210, 1.0), layers)
    bent_arrow(u, v, 0.5, 0.48, 0.26, BLUE, layers)
    return layers


def copy_motif(u, v):
    layers = []
    sheet(u, v, 0.08, 0.06, 0.6, 0.7, layers)
    sheet(u, v, 0.38, 0.3, 0.92, 0.94, layers)
    return layers


def paste_motif(u, v):
    layers = []
    if box(u, v, 0.12, 0.12, 0.8, 0.94):
        layers.append((170, 120, 60, 1.0))
    if box(u, v, 0.3, 0.05, 0.62, 0.2):
        layers.append((150, 150, 160, 1.0))
    sheet(u, v, 0.42, 0.36, 0.92, 0.96, layers)
    return layers


def write_to_file_motif(u, v):
    layers = []
    sheet(u, v, 0.08, 0.08, 0.62, 0.92, layers)
    arrow(u, v, 0.36, 0.55, 0.96, 0.55, GREEN, layers)
    return layers


def read_from_file_motif(u, v):
    layers = []
    sheet(u, v, 0.38, 0.08, 0.92, 0.92, layers)
    arrow(u, v, 0.02, 0.55, 0.62, 0.55, AMBER, layers)
    return layers


def magnifier(u, v, cx, cy, r, layers):
    d = math.hypot(u - cx, v - cy)
    if d <= r - 0.07:
        layers.append((200, 225, 250, 1.0))
    elif d <= r:
        layers.append(INK)
    if segment_distance(u, v, cx + r * 0.7, cy + r * 0.7, cx + r * 1.9, cy + r * 1.9) <= 0.08:
        layers.append(INK)


def search_motif(u, v):
    layers = []
    magnifier(u, v, 0.4, 0.4, 0.28, layers)
    return layers


def search_again_motif(u, v):
    layers = []
    magnifier(u, v, 0.34, 0.34, 0.24, layers)
    arrow(u, v, 0.5, 0.86, 0.96, 0.86, GREEN, layers, 0.06, 0.18)
    return layers


def goto_motif(u, v):
    layers = []
    for line_v in (0.2, 0.4, 0.6, 0.8):
        if abs(v - line_v) <= 0.04 and 0.5 <= u <= 0.94:
            layers.append((200, 60, 50, 1.0) if line_v == 0.6 else (140, 150, 170, 1.0))
    arrow(u, v, 0.05, 0.25, 0.44, 0.6, BLUE, layers)
    return layers


def back_motif(u, v):
    layers = []
    arrow(u, v, 0.9, 0.5, 0.08, 0.5, BLUE, layers, 0.1, 0.35)
    return layers


def link_motif(u, v):
    layers = []
    for cx, cy in ((0.36, 0.62), (0.64, 0.38)):
        dx, dy = (u - cx) / 0.3, (v - cy) / 0.18
        # An oval ring turned by 45 degrees.
        rx, ry = (dx + dy) / math.sqrt(2) * 0.3 / 0.3, (dy - dx) / math.sqrt(2) * 0.3 / 0.18
        d = math.hypot(rx / 1.0, ry / 0.6)
        if 0.62 <= d <= 1.0:
            layers.append((90, 100, 120, 1.0))
    return layers


def about_motif(u, v):
    layers = []
    d = math.hypot(u - 0.5, v - 0.5)
    if d <= 0.47:
        shade = 150 + int(50 * math.cos(d * 18))
        layers.append((shade - 30, shade - 10, shade + 30, 1.0))
    if d <= 0.1:
        layers.append((60, 70, 90, 1.0))
    # Rows of digit marks across the lower half: the hexadecimal view.
    if box(u, v, 0.08, 0.58, 0.92, 0.94):
        layers.append((250, 250, 252, 0.92))
        for row, row_v in enumerate((0.66, 0.76, 0.86)):
            for column in range(6):
                left = 0.14 + column * 0.13
                if abs(v - row_v) <= 0.025 and left <= u <= left + 0.09:
                    layers.append((0, 150, 0, 1.0) if (row + column) % 4 == 1 else INK)
    return layers


MOTIFS = {
    'save': save_motif,
    'undo': undo_motif,
    'undo_all': undo_all_motif,
    'copy': copy_motif,
    'paste': paste_motif,
    'write_to_file': write_to_file_motif,
    'read_from_file': read_from_file_motif,
    'search': search_motif,
    'search_again': search_again_motif,
    'goto': goto_motif,
    'back': back_motif,
}

PICTURES = {
    'icon_undo_16.png': (16, undo_motif),
    'icon_undo_24.png': (24, undo_motif),
    'icon_undo_all_16.png': (16, undo_all_motif),
    'icon_undo_all_24.png': (24, undo_all_motif),
    'quorvel_link.png': (24, link_motif),
    'about_de.png': (48, about_motif),
}
for name, motif in MOTIFS.items():
    if name in ('undo', 'undo_all'):
        continue
    PICTURES[name + '.png'] = (16, motif)
    PICTURES['24-' + name + '.png'] = (24, motif)


def three_states(rows):
    """Normal, shaded and sunken copies of a picture, stacked."""
    shaded, sunken = [], []
    for row in rows:
        shaded.append([])
        sunken.append([])
        for r, g, b, a in row:
            grey = int(0.3 * r + 0.59 * g + 0.11 * b)
            light = 140 + grey * 100 // 255
            shaded[-1].append((light, light, light, a))
            sunken[-1].append((r * 3 // 4, g * 3 // 4, b * 3 // 4, a))
    return rows + shaded + sunken


def main(argv):
    if len(argv) != 3 or argv[1] not in PICTURES:
        print(__doc__, file=sys.stderr)
        return 2
    size, motif = PICTURES[argv[1]]
    rows = draw(size, motif)
    if argv[1] == 'about_de.png':
        data = png_bytes(size, size, rows)
    else:
        data = png_bytes(size, size * 3, three_states(rows))
    with open(argv[2] + '.tmp', 'wb') as f:
        f.write(data)
    os.replace(argv[2] + '.tmp', argv[2])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
