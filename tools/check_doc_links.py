#!/usr/bin/env python3
"""Checks that every relative link of the README and of docs/ names a file
that exists.

usage: check_doc_links.py ROOT

Reads ROOT/README.md and ROOT/docs/*.md; a link is a Markdown link
"[text](target)" whose target has no scheme. Names each broken one and fails.
"""
import glob
import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def broken_links(root):
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    faults = []
    for page in pages:
        with open(page, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                for target in LINK.findall(line):
                    if re.match(r"^[a-z][a-z0-9+.-]*:", target) or target.startswith("#"):
                        continue
                    path = os.path.join(os.path.dirname(page), target.split("#", 1)[0])
                    if not os.path.exists(path):
                        faults.append(f"{page}:{number}: {target} does not exist")
    return faults


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    faults = broken_links(sys.argv[1])
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)
