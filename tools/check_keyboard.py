#!/usr/bin/env python3
"""Checks a keyboard layout file ("keyboard.kbd") against its format, and a
few keys of the layouts the program ships with.

    check_keyboard.py FILE

Format (little-endian): u16 record count n, 2 unused bytes, n records of
1816 bytes (name: 8 UTF-16 units; 128 key entries of 14 bytes; u32 number of
dead-key tables; u32 offset of the first table), then dead-key tables
(u32 size, u16 dead character, 2 unused, u32 pair count m, m pairs of u16
base and u16 composed character), each layout's tables back to back.
"""
import struct
import sys
import unittest

RECORD = 1816
ENTRY = 14

KEY_Q, KEY_Y, KEY_Z, KEY_KP1, KEY_LEFTALT, KEY_RIGHTALT, KEY_DELETE = 16, 21, 44, 79, 56, 100, 111
KEY_LEFTBRACE = 26


def parse(data):
    """The layouts of the file as dicts; raises ValueError for a bad file."""
    if len(data) < 4 + RECORD:
        raise ValueError("file of %d bytes is shorter than one layout" % len(data))
    (count,) = struct.unpack_from("<H", data, 0)
    if 4 + count * RECORD > len(data):
        raise ValueError("%d layouts do not fit in %d bytes" % (count, len(data)))
    layouts = []
    for i in range(count):
        at = 4 + i * RECORD
        units = struct.unpack_from("<8H", data, at)
        name = "".join(chr(u) for u in units if u)
        keys = []
        for k in range(128):
            e = at + 16 + k * ENTRY
            keysym, char, shifted, flags, _, altgr, altgr_shifted, altgr_flags, _ = struct.unpack_from(
                "<HHHBBHHBB", data, e)
            keys.append(dict(keysym=keysym, char=char, shifted=shifted, flags=flags, altgr=altgr,
                             altgr_shifted=altgr_shifted, altgr_flags=altgr_flags))
        tables_count, offset = struct.unpack_from("<II", data, at + 1808)
        if tables_count > 127:
            raise ValueError("layout %s has %d dead-key tables" % (name, tables_count))
        tables = {}
        for _ in range(tables_count):
            if offset + 12 > len(data):
                raise ValueError("dead-key table of %s outside the file" % name)
            size, dead, _, pairs = struct.unpack_from("<IHHI", data, offset)
            if size < 12 or offset + size > len(data) or 12 + 4 * pairs > size:
                raise ValueError("dead-key table of %s is malformed" % name)
            tables[dead] = dict(struct.unpack_from("<%dH" % (2 * pairs), data, offset + 12)[i:i + 2]
                                for i in range(0, 2 * pairs, 2))
            offset += size
        layouts.append(dict(name=name, keys=keys, tables=tables))
    return layouts


class KeyboardFile(unittest.TestCase):
    path = None

    @classmethod
    def setUpClass(cls):
        with open(cls.path, "rb") as f:
            cls.layouts = {l["name"]: l for l in parse(f.read())}

    def test_the_shipped_layouts_are_there(self):
        for name in ["us", "uk", "de", "fr", "es", "it", "ru", "pl"]:
            self.assertIn(name, self.layouts)

    def test_german_keys(self):
        de = self.layouts["de"]["keys"]
        self.assertEqual(de[KEY_Y]["char"], ord("z"))
        self.assertEqual(de[KEY_Y]["keysym"], ord("z"))
        self.assertEqual(de[KEY_Z]["char"], ord("y"))
        self.assertEqual(de[KEY_Q]["altgr"], ord("@"))
        self.assertEqual(de[KEY_Y]["shifted"], ord("Z"))
        self.assertTrue(de[KEY_Y]["flags"] & 1)  # caps lock makes it upper case

    def test_key_values_of_the_program(self):
        for name, layout in self.layouts.items():
            keys = layout["keys"]
            self.assertEqual(keys[KEY_RIGHTALT]["keysym"], 0xFFEA, name)
            self.assertEqual(keys[KEY_LEFTALT]["keysym"], 0xFFE9, name)
            self.assertEqual(keys[KEY_DELETE]["keysym"], 0xFF1C, name)
            kp1 = keys[KEY_KP1]
            self.assertTrue(kp1["flags"] & 4, name)
            self.assertEqual(kp1["keysym"], 0x7F9C, name)        # keypad End
            self.assertEqual(kp1["altgr_shifted"], 0x7FB1, name)  # keypad 1 with num lock
            self.assertEqual(kp1["altgr"], ord("1"), name)

    def test_non_latin_layout_keeps_us_symbols(self):
        ru = self.layouts["ru"]["keys"]
        self.assertEqual(ru[KEY_Q]["keysym"], ord("q"))
        self.assertEqual(ru[KEY_Q]["char"], 0x0439)

    def test_dead_keys_compose(self):
        fr = self.layouts["fr"]
        circumflex = fr["keys"][KEY_LEFTBRACE]
        self.assertEqual(circumflex["char"], ord("^"))
        self.assertEqual(fr["tables"][ord("^")][ord("e")], 0xEA)
        self.assertEqual(self.layouts["us"]["tables"], {})


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_keyboard.py FILE")
    KeyboardFile.path = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
