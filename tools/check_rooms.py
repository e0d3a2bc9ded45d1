#!/usr/bin/env python3
"""Checks the includes between the rooms of a library.

usage: check_rooms.py LIBRARY_DIR [STAMP]

LIBRARY_DIR/README.md holds two tables: "| room | may include |" (every
room and the rooms below it that it may include) and "| public header |
room |" (the room of each header in LIBRARY_DIR/include/<library>/). A file
of a room may include its own room's headers and those of the rooms it may
include, as "<room>/<file>.h" or, for a public header, as
"<library>/<file>.h". A public header includes only public headers. Writes
STAMP when every include fits; otherwise names each wrong one and fails.
"""
import os
import re
import sys

import check_stamp

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_tables(readme):
    """(room -> allowed rooms, public header -> room) from the README."""
    rooms, public = {}, {}
    table = None
    with open(readme, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if not line.lstrip().startswith("|"):
                table = None
                continue
            if cells[:2] == ["room", "may include"]:
                table = rooms
            elif cells[:2] == ["public header", "room"]:
                table = public
            elif table is None or set(cells[0]) <= set("-"):
                continue
            elif table is rooms:
                rooms[cells[0]] = set(cells[1].split()) if len(cells) > 1 else set()
            else:
                public[cells[0]] = cells[1]
    return rooms, public


def check(library_dir):
    """The list of faults found; empty when every include fits."""
    library = os.path.basename(os.path.normpath(library_dir))
    readme = os.path.join(library_dir, "README.md")
    rooms, public = read_tables(readme)
    faults = []
    if not rooms:
        return [f"{readme}: no table of rooms"]
    for room, allowed in rooms.items():
        for other in allowed - rooms.keys():
            faults.append(f"{readme}: room {room} may include unknown room {other}")
    public_dir = os.path.join(library_dir, "include", library)
    on_disk = sorted(n for n in os.listdir(public_dir) if n.endswith(".h")) if os.path.isdir(public_dir) else []
    for name in on_disk:
        if name not in public:
            faults.append(f"{public_dir}/{name}: public header without a room in {readme}")
    for name, room in public.items():
        if name not in on_disk:
            faults.append(f"{readme}: public header {name} does not exist")
        if room not in rooms:
            faults.append(f"{readme}: public header {name} in unknown room {room}")

    def room_of(include):
        """The room an include names, or None for another library's header."""
        head, _, rest = include.partition("/")
        if head == library:
            return public.get(rest, "?")
        if head in rooms:
            return head
        return None

    def examine(path, own_room, public_only):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for include in INCLUDE.findall(text):
            if "/" not in include:
                faults.append(f"{path}: include \"{include}\" without its room")
                continue
            target = room_of(include)
            if target is None:
                continue
            if target == "?":
                faults.append(f"{path}: \"{include}\" is not a public header")
            elif public_only and not include.startswith(library + "/"):
                faults.append(f"{path}: public header includes private \"{include}\"")
            elif target != own_room and target not in rooms[own_room]:
                faults.append(f"{path}: room {own_room} may not include \"{include}\" (room {target})")
            elif not public_only and include.startswith(target + "/") and \
                    not os.path.exists(os.path.join(library_dir, include)):
                faults.append(f"{path}: \"{include}\" does not exist")

    for name in on_disk:
        if name in public and public[name] in rooms:
            examine(os.path.join(public_dir, name), public[name], True)
    for room in rooms:
        folder = os.path.join(library_dir, room)
        if not os.path.isdir(folder):
            faults.append(f"{readme}: room {room} has no folder")
            continue
        for name in sorted(os.listdir(folder)):
            if name.endswith((".h", ".cpp")):
                examine(os.path.join(folder, name), room, False)
    return faults


def main(argv):
    return check_stamp.run(check, __doc__, argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
