#!/usr/bin/env python3
"""Draws the application's cursor pictures as PNG files.

  mkcursors.py FOLDER

Every picture is drawn here from plain strokes or from character art:
black strokes with a white rim of one pixel, so each cursor shows on dark
and light ground alike. Characters: '#' black, '%' grey 127, '*' grey 192,
'+' white, anything else transparent. The cursors named "bits_*" are
two-level pictures that the toolkit turns into 1-bit source and mask
bitmaps. The hot spots live with the toolkit's table of cursors; each
picture is drawn around its own.
"""

import os
import struct
import sys
import zlib

GREY = {'#': 0, '%': 127, '*': 192, '+': 255}


def png_bytes(width, height, rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.cells = [[' '] * width for _ in range(height)]

    def put(self, x, y, c='#'):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.cells[y][x] = c

    def line(self, x0, y0, x1, y1, c='#'):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(steps + 1):
            t = i / steps if steps else 0
            self.put(round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t), c)

    def fill(self, test, c='#'):
        for y in range(self.height):
            for x in range(self.width):
                if test(x, y):
                    self.put(x, y, c)

    def stamp(self, x0, y0, art, white_only=False):
        for dy, row in enumerate(art):
            for dx, c in enumerate(row):
                if c in GREY:
                    self.put(x0 + dx, y0 + dy, '+' if white_only and c != '#' else c)

    def rim(self):
        """Every clear cell next to a black one turns white."""
        marks = []
        for y in range(self.height):
            for x in range(self.width):
                if self.cells[y][x] != ' ':
                    continue
                near = any(0 <= x + dx < self.width and 0 <= y + dy < self.height and
                           self.cells[y + dy][x + dx] == '#'
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                if near:
                    marks.append((x, y))
        for x, y in marks:
            self.cells[y][x] = '+'
        return self

    def png(self):
        rows = []
        for row in self.cells:
            rows.append([(GREY[c], GREY[c], GREY[c], 255) if c in GREY else (0, 0, 0, 0) for c in row])
        return png_bytes(self.width, self.height, rows)


def art(lines):
    width = max(len(line) for line in lines)
    canvas = Canvas(width, len(lines))
    canvas.stamp(0, 0, lines)
    return canvas


ARROW = [
    "#          ",
    "%#         ",
    "%*#        ",
    "%**#       ",
    "%+**#      ",
    "%+***#     ",
    "%++***#    ",
    "%++****#   ",
    "%+++****#  ",
    "%+++*****# ",
    "%++*#######",
    "%+*#+*#    ",
    "%*# %+*#   ",
    "%#  %+*#   ",
    "#    %+*#  ",
    "     %+*#  ",
    "      %+*# ",
    "      %**# ",
    "       ### ",
]

SMALL_HOURGLASS = [
    "#########",
    "#+++++++#",
    " #%%%%%# ",
    " #%%%%%# ",
    "  #%%%#  ",
    "   #+#   ",
    "   #+#   ",
    "  #+%+#  ",
    " #++%++# ",
    " #+%%%+# ",
    "#%%%%%%%#",
    "#########",
]

# Pointing hand; the fingertip at (6, 2).
HAND = [
    "                 ",
    "     ##          ",
    "    #++#         ",
    "    #++#         ",
    "    #++#         ",
    "    #++#         ",
    "    #++###       ",
    "    #++#++###    ",
    "    #++#++#++##  ",
    " ## #++#++#++#+# ",
    "#++##++++++++#+# ",
    "#+++#++++++++++# ",
    " #++++++++++++++#",
    "  #+++++++++++++#",
    "  #+++++++++++++#",
    "   #++++++++++++#",
    "   #+++++++++++# ",
    "    #++++++++++# ",
    "    #+++++++++#  ",
    "     #++++++++#  ",
    "     ##########  ",
]

# Closed hand, its middle at (10, 10).
CLOSED_HAND = [
    "                    ",
    "                    ",
    "                    ",
    "                    ",
    "      ## ## ##      ",
    "     #++#++#++##    ",
    "     #++#++#++#+#   ",
    "    ##++++++++++#   ",
    "   #+#++++++++++#   ",
    "   #++++++++++++#   ",
    "    #+++++++++++#   ",
    "    #+++++++++++#   ",
    "     #++++++++++#   ",
    "     #+++++++++#    ",
    "      #++++++++#    ",
    "      #++++++++#    ",
    "      ##########    ",
    "                    ",
    "                    ",
    "                    ",
]

# Open hand, fingers spread, the palm's middle at (10, 10).
OPEN_HAND = [
    "                       ",
    "        ##             ",
    "     ## #+# ##         ",
    "    #++##+##++#        ",
    "    #++##+##++# ##     ",
    "     #++#+#++# #++#    ",
    "     #++#+#++##++#     ",
    "  ##  #+++++++#++#     ",
    " #++# #+++++++++#      ",
    " #+++##+++++++++#      ",
    "  #+++#+++++++++#      ",
    "   #+++++++++++#       ",
    "    #++++++++++#       ",
    "    #+++++++++#        ",
    "     #++++++++#        ",
    "     #+++++++#         ",
    "      #######          ",
] + ["                       "] * 14

# I-beam, its middle at (3, 10).
IBEAM = ["+++ +++", "+##+##+", "+++#+++"] + ["  +#+  "] * 15 + ["+++#+++", "+##+##+", "+++ +++"]


def head_h(c, tip_x, y, direction, size=4):
    """A filled arrow head pointing left (-1) or right (+1) from tip_x."""
    for d in range(size + 1):
        x = tip_x - direction * d
        c.line(x, y - d, x, y + d)


def head_v(c, x, tip_y, direction, size=4):
    for d in range(size + 1):
        y = tip_y - direction * d
        c.line(x - d, y, x + d, y)


def double_h(width, height, hx, hy):
    c = Canvas(width, height)
    c.line(2, hy, width - 3, hy)
    head_h(c, 1, hy, -1)
    head_h(c, width - 2, hy, 1)
    return c.rim()


def double_v(width, height, hx, hy):
    c = Canvas(width, height)
    c.line(hx, 2, hx, height - 3)
    head_v(c, hx, 1, -1)
    head_v(c, hx, height - 2, 1)
    return c.rim()


def diagonal_falling():
    c = Canvas(19, 19)
    c.line(2, 2, 16, 16)
    c.line(3, 2, 16, 15)
    c.fill(lambda x, y: 1 <= x and 1 <= y and x + y <= 8)
    c.fill(lambda x, y: x <= 17 and y <= 17 and x + y >= 28)
    return c.rim()


def column_split():
    c = Canvas(27, 25)
    for x in (12, 14):
        c.line(x, 2, x, 22)
    c.line(2, 12, 10, 12)
    c.line(16, 12, 24, 12)
    head_h(c, 1, 12, -1)
    head_h(c, 25, 12, 1)
    return c.rim()


def row_split():
    c = Canvas(32, 32)
    for y in (10, 12):
        c.line(1, y, 21, y)
    c.line(11, 2, 11, 8)
    c.line(11, 14, 11, 20)
    head_v(c, 11, 1, -1)
    head_v(c, 11, 21, 1)
    return c.rim()


def ring(c, cx, cy, outer, inner):
    c.fill(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer)


def not_allowed():
    c = Canvas(17, 17)
    ring(c, 8, 8, 7.4, 5.2)
    c.fill(lambda x, y: abs(x - y) <= 1 and (x - 8) ** 2 + (y - 8) ** 2 <= 36)
    return c.rim()


def busy():
    c = Canvas(22, 24)
    c.stamp(0, 0, ARROW)
    c.stamp(12, 11, SMALL_HOURGLASS)
    return c


def crosshair(size, cx, cy, reach, gap=0):
    c = Canvas(size, size)
    c.line(cx, cy - reach, cx, cy - gap - 1 if gap else cy + reach)
    c.line(cx - reach, cy, cx - gap - 1 if gap else cx + reach, cy)
    if gap:
        c.line(cx, cy + gap + 1, cx, cy + reach)
        c.line(cx + gap + 1, cy, cx + reach, cy)
    return c


def colour_drop():
    c = crosshair(32, 5, 5, 4)
    c.fill(lambda x, y: (x in (10, 21) and 12 <= y <= 20) or (y in (12, 20) and 10 <= x <= 21))
    c.fill(lambda x, y: 11 <= x <= 20 and 13 <= y <= 19 and (x + y) % 2 == 0)
    return c.rim()


def picker():
    c = crosshair(32, 15, 15, 12, gap=3)
    c.fill(lambda x, y: (x in (13, 17) and 13 <= y <= 17) or (y in (13, 17) and 13 <= x <= 17))
    return c.rim()


def text_drag(mark):
    c = Canvas(32, 32)
    c.stamp(3, 2, ARROW, white_only=True)
    # the document: a page with lines of text
    c.fill(lambda x, y: (x in (12, 22) and 16 <= y <= 28) or (y in (16, 28) and 12 <= x <= 22))
    for y in (19, 22, 25):
        c.line(14, y, 20, y)
    if mark == 'copy':
        c.fill(lambda x, y: (x in (21, 29) and 22 <= y <= 30) or (y in (22, 30) and 21 <= x <= 29))
        c.line(25, 24, 25, 28)
        c.line(23, 26, 27, 26)
    elif mark == 'link':
        c.fill(lambda x, y: (x in (21, 29) and 22 <= y <= 30) or (y in (22, 30) and 21 <= x <= 29))
        c.line(23, 28, 27, 24)
        c.line(25, 24, 27, 24)
        c.line(27, 24, 27, 26)
    c.rim()
    for y in range(17, 28):  # the page itself is white
        for x in range(13, 22):
            if c.cells[y][x] == ' ':
                c.cells[y][x] = '+'
    return c


def corner(tip_x, tip_y):
    """16 x 16: an arrow from the middle towards the corner at the tip."""
    c = Canvas(16, 16)
    sx = 1 if tip_x > 8 else -1
    sy = 1 if tip_y > 8 else -1
    c.line(tip_x - sx * 9, tip_y - sy * 9, tip_x, tip_y)
    c.line(tip_x - sx * 9, tip_y - sy * 8, tip_x, tip_y + sy)
    c.fill(lambda x, y: 0 <= (tip_x - x) * sx <= 5 and 0 <= (tip_y - y) * sy <= 5 and
           (tip_x - x) * sx + (tip_y - y) * sy <= 5)
    return c.rim()


def magnifier():
    c = Canvas(32, 32)
    ring(c, 9, 9, 7.4, 5.3)
    for d in (0, 1):
        c.line(14 + d, 14, 22 + d, 22)
        c.line(14, 14 + d, 22, 22 + d)
    return c.rim()


PICTURES = {
    'cursor_hand.png': lambda: art(HAND),                    # 1, hot spot 6, 2
    'cursor_ibeam.png': lambda: art(IBEAM),                  # 2, 3, 10
    'cursor_column.png': column_split,                       # 3, 13, 12
    'cursor_closed_hand.png': lambda: art(CLOSED_HAND),      # 7, 10, 10
    'cursor_open_hand.png': lambda: art(OPEN_HAND),          # the follow box's, 10, 10
    'cursor_updown.png': lambda: double_v(13, 23, 6, 11),    # 8, 6, 11
    'cursor_leftright.png': lambda: double_h(25, 17, 12, 8),  # 9, 12, 8
    'cursor_diagonal.png': diagonal_falling,                 # 10, 9, 9
    'cursor_not_allowed.png': not_allowed,                   # 12, 8, 8
    'cursor_busy.png': busy,                                 # 22, 0, 0
    'cursor_bits_row.png': row_split,                        # 4, 11, 11
    'cursor_bits_cross.png': lambda: crosshair(32, 11, 11, 10).rim(),  # 5, 11, 11
    'cursor_bits_colour.png': colour_drop,                   # 6, 5, 5
    'cursor_bits_text_copy.png': lambda: text_drag('copy'),  # 13, 3, 2
    'cursor_bits_text_move.png': lambda: text_drag('move'),  # 14, 3, 2
    'cursor_bits_text_link.png': lambda: text_drag('link'),  # 15, 3, 2
    'cursor_bits_picker.png': picker,                        # 16, 15, 15
    'cursor_bits_up_right.png': lambda: corner(12, 3),       # 17, 12, 3
    'cursor_bits_up_left.png': lambda: corner(3, 3),         # 18, 3, 3
    'cursor_bits_down_right.png': lambda: corner(12, 12),    # 19, 12, 12
    'cursor_bits_down_left.png': lambda: corner(3, 12),      # 20, 3, 12
    'cursor_bits_magnifier.png': magnifier,                  # 21, 9, 9
}


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: mkcursors.py FOLDER')
    for name, draw in PICTURES.items():
        with open(os.path.join(sys.argv[1], name), 'wb') as out:
            out.write(draw().png())


if __name__ == '__main__':
    main()
