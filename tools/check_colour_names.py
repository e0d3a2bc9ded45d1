#!/usr/bin/env python3
"""Colour-name check.

  check_colour_names.py MESSAGES TABLE_SOURCE STAMP

The toolkit's colour table takes its names from runs of catalogue messages
listed in TABLE_SOURCE as {message_number(FIRST), message_number(LAST)}
pairs, and finds a name by halving, so the names must ascend under the
case-insensitive comparison (lower-cased, then UTF-16 unit order), and a
name can hold no white space (the look-up removes it before comparing).
Fails when a name is missing, holds white space or breaks the order;
touches STAMP when all is well.
"""

import re
import sys

import msgcat

TABLE_SIZE = 658
RUN = re.compile(r'\{\s*Processor::message_number\((\d+)\)\s*,\s*Processor::message_number\((\d+)\)\s*\}')


def runs_of(source):
    return [(int(a), int(b)) for a, b in RUN.findall(source)]


def sort_key(name):
    # Unit order of the UTF-16 form, as the program compares.
    return name.lower().encode('utf-16-be')


def problems_of(messages, runs):
    numbers = [n for first, last in runs for n in range(first, last + 1)]
    if len(numbers) != TABLE_SIZE:
        return [f"the runs name {len(numbers)} messages, the table has {TABLE_SIZE} entries"]
    problems = []
    previous = None
    for entry, number in enumerate(numbers):
        name = messages.get(number)
        if not name:
            problems.append(f"entry {entry}: message {number} has no text")
            previous = None
            continue
        if any(c.isspace() for c in name):
            problems.append(f"entry {entry}: message {number} ({name!r}) holds white space")
        if previous is not None and sort_key(previous[1]) >= sort_key(name):
            problems.append(f"entry {entry}: message {number} ({name!r}) does not sort after "
                            f"message {previous[0]} ({previous[1]!r})")
        previous = (number, name)
    return problems


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    messages = msgcat.read_source(argv[1])
    with open(argv[2], encoding='utf-8') as f:
        runs = runs_of(f.read())
    problems = problems_of(messages, runs)
    if problems:
        for p in problems:
            print(f"colour names: {p}", file=sys.stderr)
        return 1
    with open(argv[3], 'w') as f:
        f.write('ok\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
