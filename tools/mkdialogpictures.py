#!/usr/bin/env python3
"""Draws the pictures of the long-work dialogs as PNG files.

  mkdialogpictures.py NAME OUTPUT

progress_frames.png (384 x 32): twelve 32 x 32 frames of a ring of dots
whose bright dot walks round once, compiled in as the busy animation.
splash.png (400 x 240): the start-up picture, a dark gradient with a disk
crossed by a wiping stroke; the text and bar lie over its bottom strip.
banner.png (120 x 280) and quorvel.png (96 x 96): the pending dialog's
and the wizard's column. congratulation.png (120 x 300): the finish
dialog's column.
Everything is drawn here from plain geometry; nothing is taken elsewhere.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402


def progress_frames():
    size, frames = 32, 12
    rows = [[(0, 0, 0, 0)] * (size * frames) for _ in range(size)]
    for frame in range(frames):
        for dot in range(12):
            angle = 2 * math.pi * dot / 12 - math.pi / 2
            cx = frame * size + 16 + 11 * math.cos(angle)
            cy = 16 + 11 * math.sin(angle)
            age = (frame - dot) % 12
            level = max(0.25, 1.0 - age / 8.0)
            colour = (int(40 + 30 * level), int(90 + 60 * level), int(150 + 100 * level))
            for y in range(size):
                for x in range(frame * size, frame * size + size):
                    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                    cover = max(0.0, min(1.0, 3.0 - d))
                    if cover > 0:
                        a = int(255 * cover * level)
                        if a > rows[y][x][3]:
                            rows[y][x] = colour + (a,)
    return size * frames, size, rows


def gradient(width, height, top, bottom):
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        rows.append([c + (255,)] * width)
    return rows


def disk(rows, cx, cy, radius, stroke):
    for y in range(len(rows)):
        for x in range(len(rows[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= radius:
                ring = 0.5 + 0.5 * math.cos(d * 0.9)
                rows[y][x] = (int(150 + 50 * ring), int(160 + 50 * ring), int(180 + 50 * ring), 255)
                if d <= radius * 0.22:
                    rows[y][x] = (50, 55, 70, 255)
            if stroke:
                # The wiping stroke from lower left to upper right.
                u = (x - cx) + (y - cy)
                v = (x - cx) - (y - cy)
                if abs(v) <= radius * 0.12 * 1.41 and abs(u) <= radius * 1.3:
                    rows[y][x] = (220, 70, 60, 255)


def splash():
    width, height = 400, 240
    rows = gradient(width, height, (30, 50, 90), (10, 20, 40))
    disk(rows, 200, 95, 60, True)
    return width, height, rows


def banner():
    # Short enough to stand whole above the logo in the wizard's side
    # column (389 rows inside, the logo's label 100 of them).
    width, height = 120, 280
    rows = gradient(width, height, (60, 110, 190), (20, 40, 90))
    disk(rows, 60, 70, 36, True)
    return width, height, rows


def quorvel():
    width = height = 96
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    disk(rows, 48, 48, 40, True)
    return width, height, rows


def congratulation():
    width, height = 120, 300
    rows = gradient(width, height, (60, 150, 90), (20, 70, 40))
    for y in range(height):
        for x in range(width):
            # A tick in a circle.
            d = math.hypot(x + 0.5 - 60, y + 0.5 - 80)
            if 34 <= d <= 40:
                rows[y][x] = (240, 250, 240, 255)
            u, v = x + 0.5 - 60, y + 0.5 - 80
            on_short = -18 <= u <= -4 and abs(v - (u + 4) - 10) <= 4
            on_long = -4 <= u <= 20 and abs(v - (-(u + 4) * 1.1 + 10)) <= 4
            if on_short or on_long:
                rows[y][x] = (240, 250, 240, 255)
    return width, height, rows


PICTURES = {
    'progress_frames.png': progress_frames,
    'splash.png': splash,
    'banner.png': banner,
    'quorvel.png': quorvel,
    'congratulation.png': congratulation,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in PICTURES:
        sys.exit(__doc__)
    width, height, rows = PICTURES[sys.argv[1]]()
    with open(sys.argv[2], 'wb') as out:
        out.write(png_bytes(width, height, rows))


if __name__ == '__main__':
    main()
