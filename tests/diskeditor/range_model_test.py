"""The editor's range operations through the driver (build/dedrv, named by
DEDRV) on image files and a loop device, judged by the model in
range_model.py: the whole disk and the whole file are compared after each
run. Cases are drawn from a fixed seed around the places where sector and
search-window borders lie."""

import os
import random
import shutil
import subprocess
import tempfile
import unittest

import range_model as model

SECTOR = model.SECTOR
SECTORS = 400  # search windows: 0-127, 127-254, 254-381, 381-399
DEDRV = os.environ.get("DEDRV", "")


def seeded(n, seed):
    return random.Random(seed).randbytes(n)


def place_text(place):
    return "%d:%d" % place


class RangeModel(unittest.TestCase):
    def setUp(self):
        if not DEDRV or not os.access(DEDRV, os.X_OK):
            self.skipTest("DEDRV names no driver")
        self.dir = tempfile.mkdtemp(prefix="range_model.")
        self.image_path = os.path.join(self.dir, "disk.img")
        self.rng = random.Random(81)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write_image(self, data):
        with open(self.image_path, "wb") as f:
            f.write(data)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def dedrv(self, disk, *args):
        env = dict(os.environ, WIPER_DISKS=disk, WIPER_SETTINGS=os.path.join(self.dir, "dedrv.ini"))
        run = subprocess.run([DEDRV, *args], cwd=self.dir, env=env, capture_output=True, text=True, timeout=120)
        return run.stdout + run.stderr

    def assert_same_disk(self, got, want, what):
        if got == want:
            return
        diff = [i for i in range(min(len(got), len(want))) if got[i] != want[i]]
        if diff:
            self.fail("%s: %d bytes differ, first at sector %d offset %d" %
                      (what, len(diff), diff[0] // SECTOR, diff[0] % SECTOR))
        self.fail("%s: %d bytes, expected %d" % (what, len(got), len(want)))

    def place(self, near=None):
        """A place near a border more often than not."""
        borders = [0, 1, 127, 128, 254, 255, SECTORS - 1]
        sector = self.rng.choice(borders) if near is None and self.rng.random() < 0.5 else \
            self.rng.randrange(SECTORS) if near is None else near
        offset = self.rng.choice([0, 1, 255, 510, 511, self.rng.randrange(SECTOR)])
        return sector, offset

    def test_fill(self):
        image = seeded(SECTORS * SECTOR, 1)
        self.write_image(image)
        cases = [((3, 511), (4, 0)), ((10, 7), (10, 300)), ((0, 0), (SECTORS - 1, 511)),
                 ((126, 100), (129, 99)), ((SECTORS - 2, 1), (SECTORS - 1, 511))]
        for _ in range(6):
            a, b = sorted([self.place(), self.place()])
            cases.append((a, b))
        for n, (first, last) in enumerate(cases):
            byte = (n * 37 + 5) % 256
            out = self.dedrv(self.image_path, "--edit", "fill", "1", place_text(first), place_text(last), str(byte))
            self.assertIn("fill done", out, (first, last))
            image = model.fill(image, first, last, byte)
            self.assert_same_disk(self.read(self.image_path), image, "fill %s %s" % (first, last))

    def test_from_file(self):
        image = seeded(SECTORS * SECTOR, 2)
        self.write_image(image)
        source = seeded(3000, 3)
        with open(os.path.join(self.dir, "src.bin"), "wb") as f:
            f.write(source)
        cases = [((4, 200), 3000, 100),   # short file: stops inside sector 7
                 ((4, 0), 1024, 0),       # two whole sectors
                 ((9, 10), 20, 5),        # inside one sector: cache only
                 ((11, 500), 20, 0),      # across a border, last part partial
                 ((20, 0), 2048, 2000),   # short from the start of a sector
                 ((30, 0), 10, 4000),     # offset past the file's end
                 ((SECTORS - 1, 500), 100, 0)]  # beyond the disk's end
        for _ in range(5):
            start = self.place()
            cases.append((start, self.rng.randrange(1, 2500), self.rng.randrange(0, 600)))
        for start, count, offset in cases:
            out = self.dedrv(self.image_path, "--edit", "from-file", "1", place_text(start), str(count), "src.bin",
                             "--file-offset", str(offset))
            image, done = model.from_file(image, start, count, source, offset)
            self.assertIn("from-file %s" % ("done" if done else "not-done"), out, (start, count, offset))
            self.assert_same_disk(self.read(self.image_path), image, "from-file %s %d %d" % (start, count, offset))

    def test_to_file(self):
        image = seeded(SECTORS * SECTOR, 4)
        self.write_image(image)
        target = os.path.join(self.dir, "out.bin")
        cases = [((2, 300), 1000, 100, 4000),  # inside a longer file
                 ((5, 0), 512, 0, 0),          # a new file
                 ((6, 511), 2, 50, 10),        # past the end of a short file: a gap
                 ((SECTORS - 1, 500), 100, 0, 0)]  # beyond the disk's end
        for _ in range(4):
            cases.append((self.place(), self.rng.randrange(1, 3000), self.rng.randrange(0, 700),
                          self.rng.choice([0, 500, 5000])))
        for start, count, offset, old_size in cases:
            old = seeded(old_size, old_size + 7)
            if old_size:
                with open(target, "wb") as f:
                    f.write(old)
            elif os.path.exists(target):
                os.remove(target)
            out = self.dedrv(self.image_path, "to-file", "1", place_text(start), str(count), "out.bin",
                             "--file-offset", str(offset))
            want, done = model.to_file(image, start, count, old, offset)
            self.assertIn("to-file %s" % ("done" if done else "not-done"), out, (start, count, offset))
            self.assert_same_disk(self.read(target), want, "to-file %s %d %d over %d bytes" %
                                  (start, count, offset, old_size))
        self.assertEqual(self.read(self.image_path), image)

    def test_search(self):
        image = bytearray(seeded(SECTORS * SECTOR, 5))
        planted = []
        for border in (128, 255, 382):  # across the windows' carried sectors
            planted.append(((border - 1) * SECTOR + 509, b"Border%dNeedle" % border))
        planted.append((SECTORS * SECTOR - 9, b"LastByte!"))
        planted.append((77 * SECTOR + 40, b"FixedPlace"))
        planted.append((201 * SECTOR + 99, b"Folded-Text"))
        planted.append((260 * SECTOR + 33, "Wide-16".encode("utf-16-le")))
        # A wide pattern of odd length: "a" and half a unit.
        planted.append((3 * SECTOR + 7, b"A\0c"))
        planted.append((50 * SECTOR + 8, b"A\0b"))
        for _ in range(4):
            at = self.rng.randrange(SECTORS * SECTOR - 16)
            planted.append((at, b"rand%04d" % self.rng.randrange(10000)))
        for at, needle in planted:
            image[at:at + len(needle)] = needle
        image = bytes(image)
        self.write_image(image)

        cp = ["--codepage", "windows-1252"]
        cases = []
        for at, needle in planted:
            if b"\0" in needle:
                continue
            text = needle.decode("latin-1")
            cases.append((["--text", text, "--case"] + cp, needle, False, False, None, (0, 0)))
            cases.append((["--text", text.swapcase()] + cp, needle, True, False, None, (0, 0)))
            cases.append((["--text", text, "--case", "--from", "%d:%d" % (at // SECTOR, at % SECTOR + 1)] + cp,
                          needle, False, False, None, (at // SECTOR, at % SECTOR + 1)))
        cases += [
            (["--text", "FixedPlace", "--case", "--at", "40"] + cp, b"FixedPlace", False, False, 40, (0, 0)),
            (["--text", "FixedPlace", "--case", "--at", "41"] + cp, b"FixedPlace", False, False, 41, (0, 0)),
            (["--text", "FixedPlace", "--at", "40", "--from", "77:41"] + cp, b"FixedPlace", True, False, 40, (77, 41)),
            (["--text", "folded-TEXT", "--case"] + cp, b"folded-TEXT", False, False, None, (0, 0)),
            (["--text", "WIDE-16", "--codepage", "UTF-16LE"], "WIDE-16".encode("utf-16-le"), True, True, None, (0, 0)),
            (["--text", "WIDE-16", "--case", "--codepage", "UTF-16LE"], "WIDE-16".encode("utf-16-le"), False, False,
             None, (0, 0)),
            (["--hex", "610062", "--codepage", "UTF-16LE"], b"a\0b", True, True, None, (0, 0)),
            (["--hex", "41", "--codepage", "UTF-16LE", "--from", "3:0"], b"A", True, True, None, (3, 0)),
            (["--hex", "%02X" % image[-1], "--case", "--from", "%d:511" % (SECTORS - 1)], image[-1:], False, False,
             None, (SECTORS - 1, 511)),
        ]
        for args, needle, fold, wide, at, start in cases:
            if "--from" not in args:
                args = args + ["--from", place_text(start)]
            out = self.dedrv(self.image_path, "search", "1", *args)
            found, sector, offset = model.search(image, start, SECTORS - 1, needle, fold, wide, at)
            self.assertIn("%s %d %d\n" % ("found" if found else "not-found", sector, offset), out, args)

    def test_on_a_loop_device(self):
        if os.geteuid() != 0 or not shutil.which("losetup"):
            self.skipTest("loop devices need root and losetup")
        backing = os.path.join(self.dir, "loop.img")
        image = seeded(SECTORS * SECTOR, 6)
        with open(backing, "wb") as f:
            f.write(image)
        attach = subprocess.run(["losetup", "--find", "--show", backing], capture_output=True, text=True)
        if attach.returncode != 0:
            self.skipTest("no loop device: " + attach.stderr.strip())
        device = attach.stdout.strip()
        try:
            source = seeded(5000, 7)
            with open(os.path.join(self.dir, "src.bin"), "wb") as f:
                f.write(source)
            out = self.dedrv(device, "--edit", "fill", "1", "126:100", "130:7", "171")
            self.assertIn("fill done", out)
            image = model.fill(image, (126, 100), (130, 7), 171)
            out = self.dedrv(device, "--edit", "from-file", "1", "200:300", "4000", "src.bin", "--file-offset", "3")
            self.assertIn("from-file done", out)
            image, _ = model.from_file(image, (200, 300), 4000, source, 3)
            seen = subprocess.run(["dd", "if=" + device, "bs=512", "iflag=direct", "status=none"],
                                  capture_output=True).stdout
            self.assert_same_disk(seen, image, "loop device")
        finally:
            subprocess.run(["losetup", "-d", device])


if __name__ == "__main__":
    unittest.main()
