#!/usr/bin/env python3
"""Draws the disk browser's item icons as PNG files.

  mkdiskbrowsericons.py OUTPUT_FOLDER

Eleven pictures, each in three sizes: disk_item_NAME_16.png (16 x 48),
disk_item_NAME_32.png (32 x 96) and disk_item_NAME_48.png (48 x 144). Each
file holds one square picture in three shades (normal, bright, dim) stacked
from the top. In order (the browser's icon index is 3 x position + size):

  computer, disk, primary, primary_active, primary_hidden, logical,
  logical_hidden, free, extended, reserved_bc, mark

Partitions are boxes with a coloured band; hidden ones are hatched; the
reserved type 0xBC carries a shield; the mark is an overlay (a red dot in
the lower right corner, transparent elsewhere). Everything is drawn here
from plain geometry, in unit coordinates, sampled four times per pixel.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402

PRIMARY = (230, 180, 20)
LOGICAL = (110, 110, 210)
FREE = (90, 190, 90)
FRAME = (70, 70, 80)
BODY = (235, 235, 230)


def in_box(u, v, x0, y0, x1, y1):
    return x0 <= u <= x1 and y0 <= v <= y1


def partition(band, hatched=False, extra=None):
    def shape(u, v):
        if extra:
            hit = extra(u, v)
            if hit:
                return hit
        if not in_box(u, v, 0.08, 0.18, 0.92, 0.86):
            return None
        if not in_box(u, v, 0.14, 0.24, 0.86, 0.80):
            return FRAME
        if v < 0.42:
            if hatched and int((u + v) * 10) % 2 == 0:
                return (150, 150, 150)
            return band
        if hatched and int((u - v) * 10) % 2 == 0:
            return (200, 200, 200)
        return BODY
    return shape


def computer(u, v):
    if in_box(u, v, 0.06, 0.08, 0.94, 0.70):
        if in_box(u, v, 0.14, 0.16, 0.86, 0.62):
            return (60, 110, 190) if v > 0.3 else (110, 160, 230)
        return FRAME
    if in_box(u, v, 0.42, 0.70, 0.58, 0.82):
        return FRAME
    if in_box(u, v, 0.22, 0.82, 0.78, 0.92):
        return (110, 110, 120)
    return None


def disk(u, v):
    if not in_box(u, v, 0.06, 0.26, 0.94, 0.78):
        return None
    if in_box(u, v, 0.74, 0.60, 0.84, 0.70):
        return (40, 200, 60)
    if not in_box(u, v, 0.10, 0.30, 0.90, 0.74):
        return FRAME
    return (175, 178, 188) if v < 0.52 else (150, 152, 162)


def active_flag(u, v):
    # a green dot on the band's left
    if (u - 0.30) ** 2 + (v - 0.33) ** 2 <= 0.012:
        return (30, 150, 40)
    return None


def free(u, v):
    if not in_box(u, v, 0.08, 0.18, 0.92, 0.86):
        return None
    if not in_box(u, v, 0.14, 0.24, 0.86, 0.80):
        # dashed rim
        return FREE if int((u + v) * 8) % 2 == 0 else None
    return (220, 240, 220)


def extended(u, v):
    if not in_box(u, v, 0.04, 0.14, 0.96, 0.90):
        return None
    if not in_box(u, v, 0.08, 0.18, 0.92, 0.86):
        return LOGICAL
    for x0 in (0.14, 0.54):
        if in_box(u, v, x0, 0.30, x0 + 0.32, 0.74):
            return LOGICAL if v < 0.44 else BODY
    return (245, 245, 250)


def shield(u, v):
    if in_box(u, v, 0.56, 0.46, 0.96, 0.96):
        dx = abs(u - 0.76)
        if v <= 0.70 or dx <= (0.96 - v) * 0.8:
            if dx <= 0.14 and v <= 0.88:
                return (240, 150, 30) if dx > 0.05 or v > 0.62 else (255, 230, 160)
            return (150, 80, 10)
    return None


def mark(u, v):
    d = (u - 0.78) ** 2 + (v - 0.78) ** 2
    if d <= 0.035:
        return (200, 30, 30) if d <= 0.022 else (255, 255, 255)
    return None


GROUPS = [
    ('computer', computer),
    ('disk', disk),
    ('primary', partition(PRIMARY)),
    ('primary_active', partition(PRIMARY, extra=active_flag)),
    ('primary_hidden', partition(PRIMARY, hatched=True)),
    ('logical', partition(LOGICAL)),
    ('logical_hidden', partition(LOGICAL, hatched=True)),
    ('free', free),
    ('extended', extended),
    ('reserved_bc', partition((150, 150, 150), extra=shield)),
    ('mark', mark),
]

SHADES = [(1.0, 0), (1.2, 0), (0.5, 120)]


def draw(shape, size):
    rows = [[(0, 0, 0, 0)] * size for _ in range(size * 3)]
    for band, (gain, grey) in enumerate(SHADES):
        for y in range(size):
            for x in range(size):
                hits = []
                for sy in (0.25, 0.75):
                    for sx in (0.25, 0.75):
                        colour = shape((x + sx) / size, (y + sy) / size)
                        if colour:
                            hits.append(colour)
                if not hits:
                    continue
                colour = tuple(sum(c[i] for c in hits) // len(hits) for i in range(3))
                if grey:
                    colour = tuple(int(grey + 0.3 * c) for c in colour)
                else:
                    colour = tuple(min(255, int(c * gain)) for c in colour)
                rows[band * size + y][x] = colour + (255 * len(hits) // 4,)
    return rows


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: mkdiskbrowsericons.py OUTPUT_FOLDER')
    for name, shape in GROUPS:
        for size in (16, 32, 48):
            path = os.path.join(sys.argv[1], 'disk_item_%s_%d.png' % (name, size))
            with open(path, 'wb') as out:
                out.write(png_bytes(size, size * 3, draw(shape, size)))


if __name__ == '__main__':
    main()
