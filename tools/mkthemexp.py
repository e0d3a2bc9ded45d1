#!/usr/bin/env python3
"""Draws the skinned theme's built-in pictures as PNG files.

  mkthemexp.py FOLDER

Every picture is RGBA, its states stacked vertically in bands of equal
height, drawn here from plain geometry (rounded boxes with a gradient and a
rim, filled triangles, lines and dots); nothing is taken from elsewhere.
The files are named theme_NN_<use>.png after their index in the theme's
table; index 17, the desktop logo, comes from the program's resources.

  00 frame          11 x 62   2 bands: active, inactive (sides, bottom)
  01 title          66 x 58   2 bands of 29 (normal state, rounded top)
  02 title_square   66 x 58   2 bands (minimised or maximised)
  03-06 close, maximize, minimize, restore  21 x 168  8 states of 21:
                    normal, hover, pressed, disabled; the same inactive
  07 radio          16 x 128  8 states: 0-3 clear, 4-7 set
  08 check          16 x 192  12 bands: 0-3 clear, 4-7 set, 8-11 mixed
  09 arrows         10 x 160  16 bands: up 0-3, down 4-7, left 8-11, right 12-15
  10 scroll_button  17 x 272  16 bands, states 0-3 used
  11, 12 troughs    17 x 68   4 states (vertical, horizontal)
  13 vthumb         15 x 88   4 states of 15 x 22
  14 hthumb         22 x 60   4 states of 22 x 15
  15, 16 grips      8 x 32    4 states of 8 x 8 (vertical, horizontal thumb)
  18 chunk          10 x 12   a progress chunk
  19 trough         9 x 19    the progress trough
  20 header         18 x 90   5 states: normal, hover, pressed, -, disabled
  21 header_rest    4 x 17    right of the last header item
  22 small_title    66 x 38   2 bands of 19
  23-25 small close, maximize, minimize  13 x 104  8 states of 13
  small_restore     13 x 104  the small title's restore button (outside the
                    table: its index would name the drag corner)
  26 corner         32 x 17   the drag corner in the left 16 x 17
  27 menu_button    15 x 64   4 states of 15 x 16
  28 spare          22 x 20   kept, not drawn
  29 groove         7 x 7     the slider's groove
  30, 31 spare      21 x 55   kept, not drawn
  32 head_up        11 x 105  5 states of 11 x 21 (pointing up)
  33 head           11 x 105  5 states (pointing down)

Button, scroll and head states: normal, under the pointer, pressed (the
head: focused), disabled.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mkbuttons import png_bytes, mix, box_band, stack, triangle_band, GLYPH_COLOURS  # noqa: E402

CLEAR = (0, 0, 0, 0)

# Title bar blues, active and inactive: (top, bottom, rim).
ACTIVE = ((84, 140, 236), (20, 72, 196), (8, 40, 140))
INACTIVE = ((170, 190, 232), (128, 152, 214), (96, 116, 176))

# Button looks: (top, bottom, rim), normal, hover, pressed, disabled.
BLUE_BUTTONS = [((96, 152, 246), (36, 88, 214), (255, 255, 255)),
                ((130, 182, 255), (66, 120, 236), (255, 255, 255)),
                ((28, 70, 176), (60, 106, 210), (230, 230, 255)),
                ((150, 170, 220), (150, 170, 220), (200, 210, 236))]
GREY_BUTTONS = [((252, 252, 250), (222, 222, 214), (150, 160, 176)),
                ((255, 250, 236), (246, 226, 180), (222, 150, 36)),
                ((208, 212, 222), (236, 238, 242), (96, 110, 140)),
                ((242, 242, 238), (242, 242, 238), (200, 200, 196))]
CLOSE_BUTTONS = [((232, 120, 96), (200, 64, 40), (255, 255, 255)),
                 ((250, 150, 124), (226, 90, 60), (255, 255, 255)),
                 ((176, 52, 30), (206, 82, 56), (255, 230, 230)),
                 ((220, 176, 166), (220, 176, 166), (236, 210, 204))]


def solid(width, height, colour):
    return [[colour] * width for _ in range(height)]


def gradient_rows(width, height, top, bottom, alpha=255):
    return [[mix(top, bottom, y / max(1, height - 1)) + (alpha,)] * width for y in range(height)]


def put(rows, x, y, colour):
    if 0 <= y < len(rows) and 0 <= x < len(rows[0]):
        rows[y][x] = colour


def line(rows, x1, y1, x2, y2, colour, thick=1):
    steps = max(abs(x2 - x1), abs(y2 - y1), 1)
    for i in range(steps + 1):
        x = round(x1 + (x2 - x1) * i / steps)
        y = round(y1 + (y2 - y1) * i / steps)
        for dx in range(thick):
            for dy in range(thick):
                put(rows, x + dx, y + dy, colour)


def frame_picture():
    bands = []
    for top, bottom, rim in (ACTIVE, INACTIVE):
        band = []
        for y in range(31):
            row = []
            for x in range(11):
                if x in (0, 10):
                    row.append(rim + (255,))
                else:
                    row.append(mix(top, bottom, 0.6) + (255,))
            band.append(row)
        band[30] = [rim + (255,)] * 11
        bands.append(band)
    return 11, stack(bands)


def title_picture(height, rounded):
    bands = []
    for top, bottom, rim in (ACTIVE, INACTIVE):
        band = gradient_rows(66, height, mix(top, (255, 255, 255), 0.25), bottom)
        band[0] = [mix(top, (255, 255, 255), 0.5) + (255,)] * 66
        for y in range(height):
            band[y][0] = rim + (255,)
            band[y][65] = rim + (255,)
        if rounded:
            # The window's shape cuts these corners; keep them clear.
            for y, cut in enumerate((5, 3, 2, 1, 1)):
                for x in range(cut):
                    band[y][x] = CLEAR
                    band[y][65 - x] = CLEAR
        bands.append(band)
    return 66, stack(bands)


def glyph(size, kind, colour):
    """A title-button glyph in a size x size cell."""
    rows = [[CLEAR] * size for _ in range(size)]
    c = colour + (255,)
    lo, hi = size // 4 + 1, size - size // 4 - 2
    thick = 2 if size > 15 else 1
    if kind == 'close':
        line(rows, lo, lo, hi, hi, c, thick)
        line(rows, lo, hi, hi, lo, c, thick)
    elif kind == 'maximize':
        for x in range(lo, hi + 1):
            put(rows, x, lo, c)
            put(rows, x, lo + 1, c)
            put(rows, x, hi, c)
        for y in range(lo, hi + 1):
            put(rows, lo, y, c)
            put(rows, hi, y, c)
    elif kind == 'minimize':
        for x in range(lo, hi - 1):
            for y in range(hi - thick + 1, hi + 1):
                put(rows, x, y, c)
    else:  # restore: two overlapping windows
        off = max(2, size // 7)
        for (x0, y0) in ((lo + off, lo), (lo, lo + off)):
            x1, y1 = x0 + (hi - lo) - off, y0 + (hi - lo) - off
            for x in range(x0, x1 + 1):
                put(rows, x, y0, c)
                put(rows, x, y1, c)
            for y in range(y0, y1 + 1):
                put(rows, x0, y, c)
                put(rows, x1, y, c)
    return rows


def overlay(under, over):
    return [[o if o[3] else u for u, o in zip(ur, orow)] for ur, orow in zip(under, over)]


def title_button(size, kind):
    looks = CLOSE_BUTTONS if kind == 'close' else BLUE_BUTTONS
    bands = []
    for inactive in (False, True):
        for state, (top, bottom, rim) in enumerate(looks):
            if inactive:
                top, bottom = mix(top, (200, 200, 210), 0.5), mix(bottom, (200, 200, 210), 0.5)
            face = box_band(size, size, (top, bottom, rim), 3 if size > 15 else 2)
            mark = (255, 255, 255) if state != 3 else (226, 230, 240)
            bands.append(overlay(face, glyph(size, kind, mark)))
    return size, stack(bands)


def mark_picture(kind):
    """Radio (8 bands) or check (12 bands) marks, 16 x 16."""
    bands = []
    count = 8 if kind == 'radio' else 12
    for band in range(count):
        state = band % 4
        top, bottom, rim = GREY_BUTTONS[state]
        if kind == 'check':
            face = box_band(16, 16, ((255, 255, 255), bottom if state else (236, 236, 230), (28, 81, 128)), 1)
            face = [[(p if p[3] else (28, 81, 128, 255)) for p in row] for row in face]
        else:
            face = [[CLEAR] * 16 for _ in range(16)]
            for y in range(16):
                for x in range(16):
                    d = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
                    if d <= 7.5:
                        face[y][x] = (28, 81, 128, 255) if d > 6.5 else mix((255, 255, 255), bottom, d / 7) + (255,)
        if state == 1:
            face = [[(mix(p[:3], (250, 200, 90), 0.35) + (255,)) if p[3] else p for p in row] for row in face]
        ink = (33, 161, 33) if state != 3 else (170, 190, 170)
        if band >= 4 and kind == 'radio':
            for y in range(16):
                for x in range(16):
                    if ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5 <= 3.2:
                        face[y][x] = ink + (255,)
        elif 4 <= band < 8:
            for a, b in (((4, 7), (6, 10)), ((6, 10), (11, 4))):
                line(face, a[0], a[1], b[0], b[1], ink + (255,), 2)
        elif band >= 8:
            for y in range(5, 11):
                for x in range(5, 11):
                    face[y][x] = ink + (255,)
        bands.append(face)
    return 16, stack(bands)


def arrows_picture():
    glyphs = []
    for direction in ('up', 'down', 'left', 'right'):
        glyphs.extend(triangle_band(10, 10, direction, c) for c in GLYPH_COLOURS)
    return 10, stack(glyphs)


SCROLL_LOOKS = [((238, 244, 254), (200, 216, 248), (176, 196, 236)),
                ((246, 250, 255), (214, 228, 255), (120, 150, 220)),
                ((190, 206, 238), (220, 230, 250), (100, 126, 190)),
                ((244, 244, 240), (244, 244, 240), (214, 214, 210))]


def scroll_button():
    bands = [box_band(17, 17, SCROLL_LOOKS[i % 4], 2) for i in range(16)]
    return 17, stack(bands)


def trough(vertical):
    bands = []
    for state in range(4):
        base = [(243, 241, 236), (238, 238, 232), (214, 214, 206), (246, 246, 244)][state]
        band = []
        for y in range(17):
            row = []
            for x in range(17):
                along = y if not vertical else x
                row.append(mix(base, (226, 224, 216), abs(along - 8) / 8 * 0.6) + (255,))
            band.append(row)
        bands.append(band)
    return 17, stack(bands)


def thumb(width, height):
    return width, stack(box_band(width, height, SCROLL_LOOKS[i], 2) for i in range(4))


def grip(horizontal_lines):
    bands = []
    for state in range(4):
        dark = (140, 160, 210) if state != 3 else (210, 210, 206)
        band = [[CLEAR] * 8 for _ in range(8)]
        for i in (1, 3, 5):
            for j in range(1, 7):
                if horizontal_lines:
                    band[i][j] = dark + (255,)
                    band[i + 1][j] = (255, 255, 255, 255)
                else:
                    band[j][i] = dark + (255,)
                    band[j][i + 1] = (255, 255, 255, 255)
        bands.append(band)
    return 8, stack(bands)


def chunk():
    rows = []
    for y in range(12):
        t = abs(y - 5.5) / 5.5
        colour = mix((120, 230, 110), (36, 170, 40), t)
        rows.append([CLEAR] + [colour + (255,)] * 8 + [CLEAR])
    return 10, rows


def progress_trough():
    return 9, box_band(9, 19, ((255, 255, 255), (240, 240, 236), (104, 104, 104)), 3)


def header():
    bands = []
    looks = [((252, 252, 250), (234, 232, 222)), ((255, 255, 255), (240, 238, 230)),
             ((222, 222, 214), (232, 232, 226)), ((252, 252, 250), (234, 232, 222)),
             ((244, 244, 240), (244, 244, 240))]
    for state, (top, bottom) in enumerate(looks):
        band = gradient_rows(18, 18, top, bottom)
        edge = (250, 180, 40) if state == 1 else (214, 210, 196)
        band[15] = [mix(bottom, edge, 0.5) + (255,)] * 18
        band[16] = [edge + (255,)] * 18
        band[17] = [mix(edge, (160, 156, 144), 0.5) + (255,)] * 18
        for y in range(3, 14):
            band[y][16] = (200, 196, 182, 255)
            band[y][17] = (255, 255, 255, 255)
        bands.append(band)
    return 18, stack(bands)


def header_rest():
    band = gradient_rows(4, 17, (252, 252, 250), (234, 232, 222))
    band[15] = [(214, 210, 196, 255)] * 4
    band[16] = [(160, 156, 144, 255)] * 4
    return 4, band


def drag_corner():
    rows = [[CLEAR] * 32 for _ in range(17)]
    for i in range(3):
        for j in range(3 - i):
            x, y = 12 - 4 * i, 13 - 4 * j
            for dx, dy, colour in ((1, 1, (255, 255, 255)), (0, 0, (160, 156, 144))):
                put(rows, x + dx, y + dy, colour + (255,))
                put(rows, x + dx + 1, y + dy, colour + (255,))
                put(rows, x + dx, y + dy + 1, colour + (255,))
                put(rows, x + dx + 1, y + dy + 1, colour + (255,))
    return 32, rows


def menu_button():
    return 15, stack(box_band(15, 16, SCROLL_LOOKS[i], 2) for i in range(4))


def groove():
    rows = []
    for y in range(7):
        row = []
        for x in range(7):
            if y == 0 or x == 0:
                row.append((150, 146, 134, 255))
            elif y == 6 or x == 6:
                row.append((255, 255, 255, 255))
            else:
                row.append((226, 224, 216, 255))
        rows.append(row)
    return 7, rows


def head(up):
    bands = []
    looks = [((252, 252, 250), (222, 226, 214), (60, 120, 40)),
             ((255, 250, 236), (246, 226, 180), (222, 150, 36)),
             ((248, 250, 255), (212, 224, 246), (52, 96, 200)),
             ((242, 242, 238), (242, 242, 238), (190, 190, 184)),
             ((252, 252, 250), (222, 226, 214), (60, 120, 40))]
    for top, bottom, rim in looks:
        band = [[CLEAR] * 11 for _ in range(21)]
        for y in range(21):
            # The point takes 5 rows at one end.
            k = y if up else 20 - y
            half = min(5, k)
            for x in range(5 - half, 6 + half):
                edge = x in (5 - half, 5 + half) or y in (0, 20) and half == 5
                band[y][x] = (rim if edge else mix(top, bottom, y / 20)) + (255,)
        bands.append(band)
    return 11, stack(bands)


def spare(width, height):
    return width, box_band(width, height, GREY_BUTTONS[0], 2)


def pictures():
    out = {
        'theme_00_frame.png': frame_picture(),
        'theme_01_title.png': title_picture(29, True),
        'theme_02_title_square.png': title_picture(29, False),
        'theme_03_close.png': title_button(21, 'close'),
        'theme_04_maximize.png': title_button(21, 'maximize'),
        'theme_05_minimize.png': title_button(21, 'minimize'),
        'theme_06_restore.png': title_button(21, 'restore'),
        'theme_07_radio.png': mark_picture('radio'),
        'theme_08_check.png': mark_picture('check'),
        'theme_09_arrows.png': arrows_picture(),
        'theme_10_scroll_button.png': scroll_button(),
        'theme_11_vtrough.png': trough(True),
        'theme_12_htrough.png': trough(False),
        'theme_13_vthumb.png': thumb(15, 22),
        'theme_14_hthumb.png': thumb(22, 15),
        'theme_15_vgrip.png': grip(True),
        'theme_16_hgrip.png': grip(False),
        'theme_18_chunk.png': chunk(),
        'theme_19_trough.png': progress_trough(),
        'theme_20_header.png': header(),
        'theme_21_header_rest.png': header_rest(),
        'theme_22_small_title.png': title_picture(19, False),
        'theme_23_small_close.png': title_button(13, 'close'),
        'theme_24_small_maximize.png': title_button(13, 'maximize'),
        'theme_25_small_minimize.png': title_button(13, 'minimize'),
        'theme_small_restore.png': title_button(13, 'restore'),
        'theme_26_corner.png': drag_corner(),
        'theme_27_menu_button.png': menu_button(),
        'theme_28_spare.png': spare(22, 20),
        'theme_29_groove.png': groove(),
        'theme_30_spare.png': spare(21, 55),
        'theme_31_spare.png': spare(21, 55),
        'theme_32_head_up.png': head(True),
        'theme_33_head.png': head(False),
    }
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
