#!/usr/bin/env python3
"""Draws the file browser's 13 shared icon pictures into a folder.

  mkfileicons.py FOLDER
  mkfileicons.py NAME OUTPUT

The first form draws the 13 shared pictures into FOLDER; the second draws
one picture of the file types the programs register themselves
(icon_file_algorithm_16.png: a wipe-algorithm file) into OUTPUT.

Each picture is 16 pixels wide and 48 high: three 16 x 16 states stacked,
normal, selected (tinted blue) and disabled (grey and faint). The motifs:
computer, network, workgroup, host, document, program, folder, open folder
(the large folder slot), share, removable drive, hard disk, network drive
and CD. RGBA on a transparent ground, edges smoothed by 4 x 4
supersampling; no pixel is opaque pure black, which the icon loader takes
as transparent. Drawn here from plain geometry; nothing is taken from
elsewhere.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402
from mkpictures import blend, inside_rounded_box, near_segment  # noqa: E402

EDGE = (60, 64, 72, 1.0)
PAPER = (250, 250, 246, 1.0)
BLUE = (70, 120, 200, 1.0)
YELLOW = (236, 196, 84, 1.0)
DARK_YELLOW = (190, 145, 40, 1.0)
GREY = (170, 174, 182, 1.0)
GREEN = (70, 160, 90, 1.0)


def box(u, v, left, top, right, bottom, fill, layers, radius=0.06, edge=0.06):
    if inside_rounded_box(u, v, left, top, right, bottom, radius):
        inner = inside_rounded_box(u, v, left + edge, top + edge, right - edge, bottom - edge, radius)
        layers.append(fill if inner else EDGE)


def screen(u, v, layers, left=0.08, top=0.08, right=0.92, bottom=0.66):
    box(u, v, left, top, right, bottom, (90, 150, 220, 1.0), layers)


def computer(u, v):
    layers = []
    screen(u, v, layers)
    box(u, v, 0.38, 0.66, 0.62, 0.80, GREY, layers, radius=0.0)
    box(u, v, 0.18, 0.80, 0.82, 0.94, GREY, layers, radius=0.03)
    return layers


def small_pc(u, v, du, dv, layers):
    box(u, v, du, dv, du + 0.36, dv + 0.28, (90, 150, 220, 1.0), layers, radius=0.03)
    box(u, v, du + 0.06, dv + 0.28, du + 0.30, dv + 0.36, GREY, layers, radius=0.0)


def network(u, v):
    layers = []
    if near_segment(u, v, 0.5, 0.30, 0.5, 0.62, 0.04) or near_segment(u, v, 0.22, 0.62, 0.78, 0.62, 0.04):
        layers.append(EDGE)
    d = math.hypot(u - 0.5, v - 0.25)
    if d <= 0.22:
        layers.append(GREEN if d <= 0.18 else EDGE)
    small_pc(u, v, 0.04, 0.62, layers)
    small_pc(u, v, 0.60, 0.62, layers)
    return layers


def workgroup(u, v):
    layers = []
    small_pc(u, v, 0.05, 0.08, layers)
    small_pc(u, v, 0.59, 0.08, layers)
    small_pc(u, v, 0.32, 0.56, layers)
    return layers


def host(u, v):
    layers = []
    box(u, v, 0.22, 0.06, 0.78, 0.94, GREY, layers, radius=0.05)
    for line_v in (0.25, 0.40, 0.55):
        if 0.32 <= u <= 0.68 and abs(v - line_v) <= 0.03:
            layers.append(EDGE)
    if math.hypot(u - 0.5, v - 0.78) <= 0.06:
        layers.append(GREEN)
    return layers


def sheet(u, v, layers):
    left, top, right, bottom, fold = 0.16, 0.04, 0.84, 0.96, 0.26
    on = left <= u <= right and top <= v <= bottom and (u - (right - fold)) <= (v - top)
    if on:
        edge = min(u - left, right - u, v - top, bottom - v, ((v - top) - (u - (right - fold))) / math.sqrt(2))
        layers.append(PAPER if edge > 0.06 else EDGE)
    return on


def document(u, v):
    layers = []
    on = sheet(u, v, layers)
    for line_v in (0.42, 0.56, 0.70):
        if on and abs(v - line_v) <= 0.03 and 0.28 <= u <= 0.70:
            layers.append((140, 146, 160, 1.0))
    return layers


def program(u, v):
    layers = []
    box(u, v, 0.06, 0.14, 0.94, 0.86, PAPER, layers, radius=0.04)
    if 0.12 <= u <= 0.88 and 0.20 <= v <= 0.32:
        layers.append(BLUE)
    if near_segment(u, v, 0.30, 0.48, 0.42, 0.58, 0.04) or near_segment(u, v, 0.42, 0.58, 0.30, 0.68, 0.04):
        layers.append(EDGE)
    if 0.48 <= u <= 0.68 and abs(v - 0.68) <= 0.03:
        layers.append(EDGE)
    return layers


def folder(u, v, open_front=False):
    layers = []
    if inside_rounded_box(u, v, 0.06, 0.16, 0.46, 0.34, 0.04):
        layers.append(DARK_YELLOW)
    box(u, v, 0.06, 0.26, 0.94, 0.88, YELLOW, layers, radius=0.05)
    if open_front and 0.14 <= v <= 0.88 and u >= 0.2 + (0.88 - v) * 0.3 and u <= 0.98 - (0.88 - v) * 0.0:
        if v >= 0.44:
            layers.append((250, 220, 120, 1.0) if v > 0.48 else EDGE)
    return layers


def folder_open(u, v):
    return folder(u, v, True)


def share(u, v):
    layers = folder(u, v)
    # A hand of blue under the folder: the shared mark.
    if 0.0 <= u <= 0.6 and 0.74 <= v <= 0.96 and inside_rounded_box(u, v, 0.02, 0.74, 0.60, 0.96, 0.08):
        layers.append(BLUE)
    return layers


def drive_body(u, v, layers, fill=GREY):
    box(u, v, 0.04, 0.30, 0.96, 0.78, fill, layers, radius=0.08)
    if 0.66 <= u <= 0.84 and abs(v - 0.62) <= 0.04:
        layers.append(GREEN)


def removable(u, v):
    layers = []
    drive_body(u, v, layers)
    if 0.14 <= u <= 0.60 and abs(v - 0.46) <= 0.04:
        layers.append(EDGE)
    return layers


def harddisk(u, v):
    layers = []
    drive_body(u, v, layers)
    for line_u in (0.18, 0.28, 0.38, 0.48):
        if abs(u - line_u) <= 0.025 and 0.40 <= v <= 0.68:
            layers.append((120, 124, 132, 1.0))
    return layers


def netdrive(u, v):
    layers = []
    drive_body(u, v, layers)
    if near_segment(u, v, 0.5, 0.78, 0.5, 0.94, 0.04) or near_segment(u, v, 0.2, 0.94, 0.8, 0.94, 0.04):
        layers.append(EDGE)
    return layers


def cdrom(u, v):
    layers = []
    d = math.hypot(u - 0.5, v - 0.5)
    if d <= 0.46:
        angle = math.atan2(v - 0.5, u - 0.5)
        shade = 200 + 40 * math.sin(angle * 2)
        layers.append((shade, shade, min(255, shade + 20), 1.0) if d <= 0.42 else EDGE)
    if d <= 0.14:
        layers.append(EDGE if d > 0.08 else (0, 0, 0, 0.0))
    return layers


def algorithm(u, v):
    """A sheet crossed by the bars of a wipe pattern, every other one blue."""
    layers = []
    on = sheet(u, v, layers)
    for index, line_v in enumerate((0.36, 0.50, 0.64, 0.78)):
        if on and abs(v - line_v) <= 0.045 and 0.26 <= u <= 0.74:
            layers.append(BLUE if index % 2 == 0 else (140, 146, 160, 1.0))
    return layers


# Pictures of single file types, drawn one at a time.
TYPE_MOTIFS = {
    'icon_file_algorithm_16.png': algorithm,
}

MOTIFS = [
    ('file_computer.png', computer),
    ('file_network.png', network),
    ('file_workgroup.png', workgroup),
    ('file_host.png', host),
    ('file_document.png', document),
    ('file_program.png', program),
    ('file_folder.png', folder),
    ('file_folder_big.png', folder_open),
    ('file_share.png', share),
    ('file_removable.png', removable),
    ('file_harddisk.png', harddisk),
    ('file_netdrive.png', netdrive),
    ('file_cdrom.png', cdrom),
]


def state(colour, which):
    r, g, b, a = colour
    if which == 1:  # selected: blended toward blue
        return (r * 0.6 + 40 * 0.4, g * 0.6 + 90 * 0.4, b * 0.6 + 200 * 0.4, a)
    if which == 2:  # disabled: grey and faint
        grey = 0.3 * r + 0.59 * g + 0.11 * b
        return (grey, grey, grey, a * 0.45)
    return colour


def draw(motif, samples=4):
    rows = []
    for which in range(3):
        for y in range(16):
            row = []
            for x in range(16):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(samples):
                    for sx in range(samples):
                        u = (x + (sx + 0.5) / samples) / 16
                        v = (y + (sy + 0.5) / samples) / 16
                        colour = (0, 0, 0, 0.0)
                        for layer in motif(u, v):
                            if layer[3] == 0.0:
                                colour = (0, 0, 0, 0.0)  # a hole
                            else:
                                colour = blend(colour, layer)
                        colour = state(colour, which)
                        acc[0] += colour[0] * colour[3]
                        acc[1] += colour[1] * colour[3]
                        acc[2] += colour[2] * colour[3]
                        acc[3] += colour[3]
                n = samples * samples
                alpha = acc[3] / n
                if alpha <= 0:
                    row.append((0, 0, 0, 0))
                    continue
                rgb = [max(1, min(255, round(c / acc[3]))) for c in acc[:3]]
                row.append((rgb[0], rgb[1], rgb[2], max(0, min(255, round(alpha * 255)))))
            rows.append(row)
    return rows


def write_picture(path, motif):
    with open(path + '.tmp', 'wb') as f:
        f.write(png_bytes(16, 48, draw(motif)))
    os.replace(path + '.tmp', path)


def main(argv):
    if len(argv) == 3 and argv[1] in TYPE_MOTIFS:
        write_picture(argv[2], TYPE_MOTIFS[argv[1]])
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    for name, motif in MOTIFS:
        write_picture(os.path.join(argv[1], name), motif)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
