#!/usr/bin/env python3
"""Draws the colour selector's six icons as PNG files.

  mkcoloricons.py FOLDER

  color_eyedrop.png   31 x 22  an eyedropper lying from lower left to upper right
  color_tab_dial.png  29 x 20  a disc of all hues, paler toward the centre
  color_tab_rgb.png   38 x 17  three bars running from dark to red, green, blue
  color_tab_hsv.png   38 x 17  a bar of all hues, one of saturation, one of value
  color_tab_cmy.png   38 x 17  three bars running from white to cyan, magenta, yellow
  color_tab_list.png  33 x 17  a list of rows, each a swatch and a line of text

RGBA with a transparent ground; outlines are dark grey, never pure black,
which the icons' loader treats as its transparent colour. Drawn here from
plain geometry; nothing is taken from elsewhere.
"""

import colorsys
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes  # noqa: E402

CLEAR = (0, 0, 0, 0)
OUTLINE = (40, 40, 48, 255)
WHITE = (255, 255, 255, 255)


def canvas(w, h):
    return [[CLEAR] * w for _ in range(h)]


def rgba(r, g, b):
    return (round(r * 255), round(g * 255), round(b * 255), 255)


def bars(w, h, colour_at):
    """Three framed bars, each 3 pixels high; colour_at(bar, t) for t in 0..1."""
    px = canvas(w, h)
    for bar in range(3):
        top = 1 + bar * 5
        for y in range(top, top + 5):
            for x in range(1, w - 1):
                edge = y in (top, top + 4) or x in (1, w - 2)
                px[y][x] = OUTLINE if edge else colour_at(bar, (x - 2) / (w - 5))
    return px


def rgb_bars(bar, t):
    channels = [0.1, 0.1, 0.1]
    channels[bar] = 0.1 + 0.9 * t
    return rgba(*channels)


def hsv_bars(bar, t):
    if bar == 0:
        return rgba(*colorsys.hsv_to_rgb(t, 1.0, 1.0))
    if bar == 1:
        return rgba(*colorsys.hsv_to_rgb(0.0, t, 1.0))
    return rgba(*colorsys.hsv_to_rgb(0.0, 0.0, 0.1 + 0.9 * t))


def cmy_bars(bar, t):
    channels = [1.0, 1.0, 1.0]
    channels[bar] = 1.0 - t
    return rgba(*channels)


def dial(w, h):
    px = canvas(w, h)
    cx, cy, r = (w - 1) / 2, (h - 1) / 2, min(w, h) / 2 - 1
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1:
                hue = (math.atan2(y - cy, x - cx) / (2 * math.pi)) % 1.0
                px[y][x] = rgba(*colorsys.hsv_to_rgb(hue, min(1.0, d / r), 1.0))
            elif d <= r:
                px[y][x] = OUTLINE
    return px


def listing(w, h):
    px = canvas(w, h)
    for y in range(h):
        for x in range(w):
            edge = y in (0, h - 1) or x in (0, w - 1)
            px[y][x] = OUTLINE if edge else WHITE
    swatches = [(220, 40, 40, 255), (40, 160, 60, 255), (50, 80, 210, 255)]
    for row, swatch in enumerate(swatches):
        top = 2 + row * 5
        for y in range(top, top + 3):
            for x in range(3, 8):
                px[y][x] = swatch
            for x in range(10, w - 3 - (row * 5) % 9):
                if y == top + 1:
                    px[y][x] = (90, 90, 100, 255)
    return px


def eyedrop(w, h):
    px = canvas(w, h)

    def near(x, y, x1, y1, x2, y2, half):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= half

    for y in range(h):
        for x in range(w):
            if math.hypot(x - 24.5, y - 5.5) <= 4.2:
                px[y][x] = (70, 70, 80, 255)  # the bulb
            elif near(x, y, 19, 9, 21, 7, 2.6):
                px[y][x] = (120, 120, 130, 255)  # the collar
            elif near(x, y, 5, 18, 18, 10, 2.2):
                inner = near(x, y, 5, 18, 18, 10, 1.1)
                px[y][x] = (150, 200, 235, 255) if inner else OUTLINE  # the glass tube
            elif near(x, y, 2, 20, 5, 18, 1.0):
                px[y][x] = OUTLINE  # the tip
    return px


PICTURES = {
    'color_eyedrop.png': (31, 22, eyedrop),
    'color_tab_dial.png': (29, 20, dial),
    'color_tab_rgb.png': (38, 17, lambda w, h: bars(w, h, rgb_bars)),
    'color_tab_hsv.png': (38, 17, lambda w, h: bars(w, h, hsv_bars)),
    'color_tab_cmy.png': (38, 17, lambda w, h: bars(w, h, cmy_bars)),
    'color_tab_list.png': (33, 17, listing),
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, (w, h, draw) in PICTURES.items():
        with open(os.path.join(sys.argv[1], name), 'wb') as f:
            f.write(png_bytes(w, h, draw(w, h)))


if __name__ == '__main__':
    main()
