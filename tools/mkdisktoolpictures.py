#!/usr/bin/env python3
"""Draws the disk-tool application's compiled-in pictures as PNG files.

  mkdisktoolpictures.py OUTPUT_FOLDER

disk_progress_strip.png (448 x 32): fourteen 32 x 32 frames of a disk
platter whose bright sector turns once, the animation of the engine's
progress outside the pending dialog. lock_retry.png, lock_dismount.png,
lock_continue.png and lock_cancel.png (24 x 72): the volume-lock question's
button icons, one 24 x 24 picture in three shades (normal, bright, dim)
stacked from the top. Everything is drawn here from plain geometry.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402


def blend(rows, x, y, colour, cover):
    if cover <= 0 or not (0 <= y < len(rows) and 0 <= x < len(rows[0])):
        return
    a = int(255 * min(1.0, cover))
    if a > rows[y][x][3]:
        rows[y][x] = tuple(colour) + (a,)


def progress_strip():
    size, frames = 32, 14
    rows = [[(0, 0, 0, 0)] * (size * frames) for _ in range(size)]
    for frame in range(frames):
        lit = 2 * math.pi * frame / frames
        for y in range(size):
            for x in range(size):
                dx, dy = x + 0.5 - 16, y + 0.5 - 16
                d = math.hypot(dx, dy)
                cover = max(0.0, min(1.0, 14.5 - d))
                if cover <= 0:
                    continue
                if d < 3.5:
                    blend(rows, frame * size + x, y, (60, 70, 90), cover)
                    continue
                angle = math.atan2(dy, dx) % (2 * math.pi)
                gap = min(abs(angle - lit), 2 * math.pi - abs(angle - lit))
                glow = max(0.0, 1.0 - gap / 0.9)
                base = 150 + int(40 * math.cos(d * 0.8))
                colour = (min(255, base - 40 + int(60 * glow)), min(255, base - 20 + int(80 * glow)), min(255, base + int(70 * glow)))
                blend(rows, frame * size + x, y, colour, cover)
    return size * frames, size, rows


def icon(shape):
    size = 24
    rows = [[(0, 0, 0, 0)] * size for _ in range(size * 3)]
    shades = [(1.0, 0), (1.25, 0), (0.55, 110)]
    for index, (gain, grey) in enumerate(shades):
        top = index * size
        for y in range(size):
            for x in range(size):
                cover, colour = shape(x + 0.5, y + 0.5)
                if cover <= 0:
                    continue
                c = tuple(min(255, int(v * gain)) if not grey else int(grey + 0.3 * v) for v in colour)
                blend(rows, x, top + y, c, cover)
    return size, size * 3, rows


def ring_arrow(x, y):
    d = math.hypot(x - 12, y - 12)
    angle = math.degrees(math.atan2(y - 12, x - 12)) % 360
    if 7 <= d <= 10 and not (300 < angle < 360):
        return min(1.0, min(d - 6.5, 10.5 - d)), (40, 140, 60)
    # the arrow head at the ring's open end
    if 14 <= x <= 22 and 2 <= y <= 12 and (y - 2) >= (x - 14) * 0.6 and (x - 14) + (12 - y) <= 11:
        return 1.0, (40, 140, 60)
    return 0.0, (0, 0, 0)


def eject(x, y):
    if 4 <= y <= 13 and abs(x - 12) <= (y - 4) * 0.9:
        return 1.0, (200, 120, 30)
    if 16 <= y <= 19 and 3 <= x <= 21:
        return 1.0, (200, 120, 30)
    return 0.0, (0, 0, 0)


def arrow(x, y):
    if 9 <= y <= 15 and 3 <= x <= 13:
        return 1.0, (40, 90, 170)
    if 13 <= x <= 21 and abs(y - 12) <= (21 - x):
        return 1.0, (40, 90, 170)
    return 0.0, (0, 0, 0)


def cross(x, y):
    d1 = abs((x - 12) - (y - 12)) / math.sqrt(2)
    d2 = abs((x - 12) + (y - 12)) / math.sqrt(2)
    if max(abs(x - 12), abs(y - 12)) <= 8.5:
        cover = max(0.0, min(1.0, 2.6 - min(d1, d2)))
        return cover, (190, 40, 40)
    return 0.0, (0, 0, 0)


PICTURES = {
    'disk_progress_strip.png': progress_strip,
    'lock_retry.png': lambda: icon(ring_arrow),
    'lock_dismount.png': lambda: icon(eject),
    'lock_continue.png': lambda: icon(arrow),
    'lock_cancel.png': lambda: icon(cross),
}


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: mkdisktoolpictures.py OUTPUT_FOLDER')
    for name, draw in PICTURES.items():
        width, height, rows = draw()
        with open(os.path.join(sys.argv[1], name), 'wb') as out:
            out.write(png_bytes(width, height, rows))


if __name__ == '__main__':
    main()
