"""Tests of the include check between the folders of the tree."""

import os
import tempfile
import unittest

import check_folders

README = """# tree

## Layout

| folder | may include |
|---|---|
| base | |
| lib | base |
| apps/tool | base lib |
"""


class FolderCheck(unittest.TestCase):
    def setUp(self):
        self.files = {
            "README.md": README,
            "base/include/base/types.h": "#include <cstdint>\n",
            "base/src/types.cpp": '#include "base/types.h"\n',
            "lib/include/lib/api.h": '#include "base/types.h"\n',
            "lib/room/inner.h": '#include "lib/api.h"\n',
            "lib/room/inner.cpp": '#include "room/inner.h"\n#include "helper.h"\n',
            "lib/room/helper.h": "",
            "apps/tool/src/main.cpp": '#include "lib/api.h"\n#include "base/types.h"\n',
            "apps/tool/src/main.h": "",
        }

    def check(self, changes):
        files = dict(self.files)
        files.update(changes)
        with tempfile.TemporaryDirectory() as tmp:
            for name, text in files.items():
                path = os.path.join(tmp, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            return check_folders.check(tmp)

    def test_the_right_way_passes(self):
        self.assertEqual(self.check({}), [])

    def test_wrong_includes_are_named(self):
        cases = [
            ("base/src/types.cpp", '#include "lib/api.h"\n', "folder base may not include"),
            ("apps/tool/src/main.cpp", '#include "room/inner.h"\n', "private header of lib"),
            ("apps/tool/src/main.cpp", '#include "../../../lib/room/inner.h"\n', "source folder"),
            ("apps/tool/src/main.cpp", '#include "base/src/types.h"\n', "source folder"),
            ("README.md", README + "| views | base |\n", "views does not exist"),
            ("README.md", README + "| lib2 | none |\n", "unknown folder none"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name, text=text):
                faults = self.check({name: text})
                self.assertGreaterEqual(len(faults), 1, faults)
                self.assertIn(fault, faults[-1])


if __name__ == "__main__":
    unittest.main()
