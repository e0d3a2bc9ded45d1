"""The command line shared by the build's include checks: check a tree,
name each fault on standard error, and write the stamp when all is well."""
import sys


def run(check, doc, argv):
    """usage: SCRIPT DIR [STAMP]; 0 clean, 1 faults, 2 a wrong command line."""
    if len(argv) not in (2, 3):
        print(doc.strip().splitlines()[2], file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    if len(argv) == 3:
        with open(argv[2], "w", encoding="utf-8") as f:
            f.write("ok\n")
    return 0
