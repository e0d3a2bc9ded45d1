#!/usr/bin/env python3
"""mkarchive.py ARCHIVE FILE...: zips the files (by their base names,
deflated, with a fixed time stamp so that rebuilds give the same bytes)."""

import os
import sys
import zipfile


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    archive = argv[1]
    tmp = archive + '.tmp'
    with zipfile.ZipFile(tmp, 'w', compression=zipfile.ZIP_DEFLATED) as z:
        for path in argv[2:]:
            info = zipfile.ZipInfo(os.path.basename(path), date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, 'rb') as f:
                z.writestr(info, f.read())
    os.replace(tmp, archive)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
