#!/usr/bin/env python3
"""Checks the includes between the folders of the tree.

usage: check_folders.py ROOT [STAMP]

ROOT/README.md holds a table "| folder | may include |": every library or
program folder and the folders below it whose headers it may include. A
folder's public headers are those of its include/<name>/ folders, included
as "<name>/<file>.h"; every other header of a folder is its own (a source
folder, the rooms of a library) and only the folder itself includes it. No
include reaches into another folder's src/ or climbs out with "../".
Writes STAMP when every include fits; otherwise names each wrong one and
fails. Tests, benchmarks and tools are not in the table: the tests reach a
library's private headers on purpose.
"""
import os
import re
import sys

import check_stamp

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCES = (".h", ".cpp")


def read_table(readme):
    """folder -> folders it may include, from the README's folder table."""
    folders = {}
    in_table = False
    with open(readme, encoding="utf-8") as f:
        for line in f:
            if not line.lstrip().startswith("|"):
                in_table = False
                continue
            cells = [c.strip().strip("`").rstrip("/") for c in line.strip().strip("|").split("|")]
            if cells[:2] == ["folder", "may include"]:
                in_table = True
            elif in_table and not set(cells[0]) <= set("-"):
                allowed = cells[1].replace("`", "").replace(",", " ").split() if len(cells) > 1 else []
                folders[cells[0]] = {a.rstrip("/") for a in allowed}
    return folders


def files_of(root, folder, folders):
    """The sources of a folder, leaving out folders of their own inside it."""
    top = os.path.join(root, folder)
    for base, dirs, names in os.walk(top):
        rel = os.path.relpath(base, root)
        dirs[:] = sorted(d for d in dirs if os.path.join(rel, d) not in folders)
        for name in sorted(names):
            if name.endswith(SOURCES):
                yield os.path.join(base, name)


def check(root):
    """The list of faults found; empty when every include fits."""
    readme = os.path.join(root, "README.md")
    folders = read_table(readme)
    if not folders:
        return [f"{readme}: no table \"| folder | may include |\""]
    faults = []
    for folder, allowed in folders.items():
        if not os.path.isdir(os.path.join(root, folder)):
            faults.append(f"{readme}: folder {folder} does not exist")
        for other in sorted(allowed - folders.keys()):
            faults.append(f"{readme}: folder {folder} may include unknown folder {other}")

    # Public include names and private header folders, by owner.
    public, private = {}, {}
    for folder in folders:
        for path in files_of(root, folder, folders):
            rel = os.path.relpath(path, os.path.join(root, folder))
            parts = rel.split(os.sep)
            if "include" in parts[:-2]:
                at = parts.index("include")
                public.setdefault(parts[at + 1], folder)
            else:
                for i in range(len(parts) - 1):
                    private.setdefault(parts[i], set()).add(folder)

    for folder in folders:
        for path in files_of(root, folder, folders):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            shown = os.path.relpath(path, root)
            for include in INCLUDE.findall(text):
                parts = include.split("/")
                if ".." in parts or "src" in parts[:-1]:
                    faults.append(f"{shown}: \"{include}\" reaches into a source folder")
                    continue
                if len(parts) == 1:
                    continue  # a header beside the file, or on the folder's own path
                owner = public.get(parts[0])
                if owner is not None:
                    if owner != folder and owner not in folders[folder]:
                        faults.append(f"{shown}: folder {folder} may not include \"{include}\" (folder {owner})")
                    continue
                owners = private.get(parts[0], set())
                if owners and folder not in owners:
                    faults.append(f"{shown}: \"{include}\" is a private header of {' '.join(sorted(owners))}")
    return faults


def main(argv):
    return check_stamp.run(check, __doc__, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
