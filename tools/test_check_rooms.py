"""Tests of the include check between the rooms of a library."""

import os
import tempfile
import unittest

import check_rooms

README = """# lib

| room | may include |
|---|---|
| base | |
| model | base |
| top | base model |

| public header | room |
|---|---|
| api.h | top |
| types.h | base |
"""


class RoomCheck(unittest.TestCase):
    def setUp(self):
        self.files = {
            "README.md": README,
            "include/lib/api.h": '#include "lib/types.h"\n',
            "include/lib/types.h": "#include <cstdint>\n",
            "base/disk.h": '#include "lib/types.h"\n',
            "base/disk.cpp": '#include "base/disk.h"\n#include "runtime/mutex.h"\n',
            "model/table.cpp": '#include "base/disk.h"\n#include "model/table.h"\n',
            "model/table.h": "",
            "top/front.cpp": '#include "lib/api.h"\n#include "model/table.h"\n',
        }

    def check(self, **changes):
        files = dict(self.files)
        files.update({k.replace("__", "/").replace("_dot_", "."): v for k, v in changes.items()})
        with tempfile.TemporaryDirectory() as tmp:
            lib = os.path.join(tmp, "lib")
            for name, text in files.items():
                path = os.path.join(lib, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            return check_rooms.check(lib)

    def test_the_right_way_passes(self):
        self.assertEqual(self.check(), [])

    def test_wrong_includes_are_named(self):
        cases = [
            ("base__disk_dot_cpp", '#include "model/table.h"\n', "room base may not include"),
            ("base__disk_dot_cpp", '#include "lib/api.h"\n', "room base may not include"),
            ("model__table_dot_cpp", '#include "disk.h"\n', "without its room"),
            ("model__table_dot_cpp", '#include "lib/none.h"\n', "is not a public header"),
            ("model__table_dot_cpp", '#include "base/none.h"\n', "does not exist"),
            ("include__lib__api_dot_h", '#include "model/table.h"\n', "public header includes private"),
            ("include__lib__extra_dot_h", "", "public header without a room"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name, text=text):
                faults = self.check(**{name: text})
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(fault, faults[0])


if __name__ == "__main__":
    unittest.main()
