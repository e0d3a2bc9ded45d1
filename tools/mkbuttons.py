#!/usr/bin/env python3
"""Draws the built-in skins of buttons and arrow buttons as PNG files.

  mkbuttons.py FOLDER

Every picture is RGBA, its states stacked vertically in bands of equal
height, drawn here from plain geometry: rounded boxes with a vertical
gradient and a rim, and filled triangles for the arrow glyphs. Nothing is
taken from elsewhere.

  button_skin.png              20 x 115  5 bands: normal, under the pointer,
                                         down, disabled, focused or default
  toolbar_button_skin.png      20 x 138  6 bands; 1 under the pointer, 2 down
  arrow_face_{down,up,left,right}.png    15 x 64   4 bands of 16
  arrow_glyph_{down,up}.png              7 x 24    4 bands of 6
  arrow_glyph_{left,right}.png           6 x 28    4 bands of 7
  arrow_toolbar_face_{left,right}.png    14 x 104  4 bands of 26
  arrow_toolbar_glyphs.png               10 x 160  16 bands of 10: 0-3 up and
                                         down, 8-11 left, 12-15 right

Arrow bands: normal, under the pointer, down, disabled.
"""

import os
import struct
import sys
import zlib


def png_bytes(width, height, pixels):
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# One look per band: (top of the gradient, bottom, rim).
NORMAL = ((252, 252, 250), (222, 222, 214), (112, 112, 112))
HOVER = ((255, 250, 236), (246, 226, 180), (222, 150, 36))
DOWN = ((208, 208, 200), (236, 236, 230), (96, 96, 96))
DISABLED = ((242, 242, 238), (242, 242, 238), (190, 190, 184))
FOCUSED = ((248, 250, 255), (212, 224, 246), (52, 96, 200))
FLAT = ((236, 236, 230), (236, 236, 230), (236, 236, 230))
DIMMED = ((242, 242, 238), (242, 242, 238), (242, 242, 238))
CLEAR = None


def box_band(width, height, look, radius=3):
    """A rounded box filling the band; transparent corners outside it."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            if look is CLEAR:
                row.append((0, 0, 0, 0))
                continue
            top, bottom, rim = look
            # Distance into the rounded corner, if in one.
            cx = radius - x if x < radius else x - (width - 1 - radius) if x > width - 1 - radius else 0
            cy = radius - y if y < radius else y - (height - 1 - radius) if y > height - 1 - radius else 0
            d2 = cx * cx + cy * cy
            if d2 > radius * radius:
                row.append((0, 0, 0, 0))
            elif d2 > (radius - 1) * (radius - 1) or x in (0, width - 1) or y in (0, height - 1):
                row.append(rim + (255,))
            else:
                t = y / max(1, height - 1)
                row.append(mix(top, bottom, t) + (255,))
        rows.append(row)
    return rows


def stack(bands):
    rows = []
    for band in bands:
        rows.extend(band)
    return rows


def triangle_band(width, height, direction, colour):
    """A filled triangle pointing in the direction, centred in the band."""
    rows = [[(0, 0, 0, 0)] * width for _ in range(height)]
    if direction in ('up', 'down'):
        w = width if width % 2 else width - 1
        h = (w + 1) // 2
        y0 = (height - h) // 2
        x0 = (width - w) // 2
        for i in range(h):
            half = i if direction == 'up' else h - 1 - i
            for x in range(w // 2 - half, w // 2 + half + 1):
                rows[y0 + i][x0 + x] = colour + (255,)
    else:
        h = height if height % 2 else height - 1
        w = (h + 1) // 2
        x0 = (width - w) // 2
        y0 = (height - h) // 2
        for i in range(w):
            half = i if direction == 'left' else w - 1 - i
            for y in range(h // 2 - half, h // 2 + half + 1):
                rows[y0 + y][x0 + i] = colour + (255,)
    return rows


GLYPH_COLOURS = [(40, 40, 40), (160, 90, 0), (20, 20, 20), (170, 170, 164)]


def pictures():
    out = {}
    out['button_skin.png'] = (20, stack(box_band(20, 23, look) for look in (NORMAL, HOVER, DOWN, DISABLED, FOCUSED)))
    out['toolbar_button_skin.png'] = (20, stack(box_band(20, 23, look, 2)
                                               for look in (CLEAR, HOVER, DOWN, CLEAR, CLEAR, CLEAR)))
    for direction in ('down', 'up', 'left', 'right'):
        out['arrow_face_%s.png' % direction] = (15, stack(box_band(15, 16, look, 2)
                                                         for look in (NORMAL, HOVER, DOWN, DISABLED)))
    for direction in ('down', 'up'):
        out['arrow_glyph_%s.png' % direction] = (7, stack(triangle_band(7, 6, direction, c) for c in GLYPH_COLOURS))
    for direction in ('left', 'right'):
        out['arrow_glyph_%s.png' % direction] = (6, stack(triangle_band(6, 7, direction, c) for c in GLYPH_COLOURS))
    for direction in ('left', 'right'):
        # Drawn without blending: the resting and disabled bands are opaque.
        out['arrow_toolbar_face_%s.png' % direction] = (14, stack(box_band(14, 26, look, 0 if look in (FLAT, DIMMED) else 2)
                                                                 for look in (FLAT, HOVER, DOWN, DIMMED)))
    glyphs = []
    for direction in ('up', 'down', 'up', 'left', 'right'):
        glyphs.extend(triangle_band(10, 10, direction, c) for c in GLYPH_COLOURS)
    # Bands 0-3 and 4-7 for the other directions, 8-11 left, 12-15 right.
    out['arrow_toolbar_glyphs.png'] = (10, stack(glyphs[:4] + glyphs[4:8] + glyphs[12:16] + glyphs[16:20]))
    return out


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    for name, (width, rows) in sorted(pictures().items()):
        with open(os.path.join(sys.argv[1], name), 'wb') as f:
            f.write(png_bytes(width, len(rows), rows))
    return 0


if __name__ == '__main__':
    sys.exit(main())
