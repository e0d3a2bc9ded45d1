#!/usr/bin/env python3
"""Writes a disk image as a fuzz input of the disk targets: the sector count
(32-bit little-endian), then each sector that is not all zeros as its 32-bit
sector number and its 512 bytes (see sparse_disk.h).

  sparse_image.py IMAGE OUTPUT [--skip-ff]

--skip-ff also leaves out sectors of nothing but 0xFF bytes (log areas),
which keeps a seed small; the target then reads them as zeros."""
import struct
import sys


def main():
    image, output = sys.argv[1], sys.argv[2]
    skip_ff = '--skip-ff' in sys.argv[3:]
    with open(image, 'rb') as f:
        data = f.read()
    count = (len(data) + 511) // 512
    out = [struct.pack('<I', count)]
    for n in range(count):
        sector = data[n * 512:(n + 1) * 512].ljust(512, b'\0')
        if sector.count(0) == 512 or (skip_ff and sector.count(0xFF) == 512):
            continue
        out.append(struct.pack('<I', n) + sector)
    with open(output, 'wb') as f:
        f.write(b''.join(out))


if __name__ == '__main__':
    main()
