"""What the disk editor's range operations must leave behind, worked out
byte by byte on a copy of the disk: the judge of the driver's runs.

Places are (sector, offset) pairs on the disk; ranges include both ends.
"""

SECTOR = 512


def _at(place):
    return place[0] * SECTOR + place[1]


def fill(image, first, last, byte):
    """The disk after filling first..last with byte.

    A range inside one sector is an edit in the editor's cache and leaves
    the disk as it was."""
    out = bytearray(image)
    if first[0] == last[0]:
        return bytes(out)
    for i in range(_at(first), _at(last) + 1):
        out[i] = byte
    return bytes(out)


def from_file(image, start, count, data, file_offset):
    """(disk, done) after copying count bytes of the file from file_offset.

    Inside one sector the bytes go to the cache only. Otherwise each sector
    is written once its part came whole from the file: a short file stops
    at the first part it cannot fill, and the disk's end stops the copy."""
    out = bytearray(image)
    source = data[file_offset:] if file_offset <= len(data) else b""
    first = _at(start)
    if (first + count - 1) // SECTOR == start[0]:
        return bytes(out), len(source) >= count
    sectors = len(image) // SECTOR
    sector, offset, taken, remaining = start[0], start[1], 0, count
    while remaining:
        part = min(SECTOR - offset, remaining)
        chunk = source[taken:taken + part]
        if len(chunk) < part or sector >= sectors:
            return bytes(out), False
        at = sector * SECTOR + offset
        out[at:at + part] = chunk
        taken += part
        remaining -= part
        sector, offset = sector + 1, 0
    return bytes(out), True


def to_file(image, start, count, old, file_offset):
    """(file, done) after copying count bytes of the disk into a file that
    held old, from file_offset on. The file never shrinks; a gap before the
    offset reads as zeros; the disk's end stops the copy."""
    begin = _at(start)
    copied = image[begin:begin + count]
    out = bytearray(old)
    if len(out) < file_offset:
        out.extend(bytes(file_offset - len(out)))
    end = file_offset + len(copied)
    if len(out) < end:
        out.extend(bytes(end - len(out)))
    out[file_offset:end] = copied
    return bytes(out), len(copied) == count


def _fold(unit):
    if 0x41 <= unit <= 0x5A:
        return unit + 0x20
    return unit


def _units(data, wide):
    if wide:
        return [data[i] | data[i + 1] << 8 for i in range(0, len(data) - 1, 2)]
    return list(data)


def search(image, start, last_sector, pattern, fold=False, wide=False, at=None):
    """(found, sector, offset): the first match at or after start that ends
    inside the range. Folding makes ASCII letters of either case equal;
    wide patterns compare 16-bit little-endian units, at any byte offset;
    the last byte of a wide pattern of odd length is half a unit and is
    compared exactly.
    With at, a match must begin at that offset inside its sector. A miss
    ends on the range's last byte."""
    end = (last_sector + 1) * SECTOR
    m = len(pattern)
    half = wide and m % 2 == 1
    want = _units(pattern, wide)
    if fold:
        want = [_fold(u) for u in want]
    for p in range(_at(start), end - m + 1):
        if at is not None and p % SECTOR != at:
            continue
        got = _units(image[p:p + m], wide)
        if fold:
            got = [_fold(u) for u in got]
        if got == want and (not half or image[p + m - 1] == pattern[-1]):
            return True, p // SECTOR, p % SECTOR
    return False, last_sector, SECTOR - 1
