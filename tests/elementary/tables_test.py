"""The committed tables of the elementary functions against their generator:

    tables_test.py <tools/extended_math_tables.py> <elementary/Tables.h> <present Tables.h>

Runs the generator for each header (the second with --present) and compares its output with the
committed header byte for byte; says which line differs first. Without mpmath, which the
generator needs, the test says SKIPPED.
"""

import subprocess
import sys


def main():
    generator, header, present = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        import mpmath  # noqa: F401  (the generator's; only its presence is checked)
    except ImportError:
        print("SKIPPED: elementary_tables: mpmath (python3-mpmath) is not installed")
        return 0
    failed = compare(generator, [], header) + compare(generator, ["--present"], present)
    return 1 if failed else 0


def compare(generator, arguments, header):
    """0 when the generator's output with these arguments is the header, 1 otherwise."""
    made = subprocess.run([sys.executable, generator] + arguments, check=True,
                          capture_output=True, text=True).stdout
    with open(header, encoding="utf-8") as f:
        committed = f.read()
    if made == committed:
        print("elementary_tables: %s is the generator's output (%d lines)"
              % (header, committed.count("\n")))
        return 0
    made_lines, committed_lines = made.split("\n"), committed.split("\n")
    for number, (a, b) in enumerate(zip(made_lines, committed_lines), start=1):
        if a != b:
            print("line %d differs:\n  generated: %s\n  committed: %s" % (number, a, b))
            break
    else:
        print("the generator gives %d lines, the header has %d"
              % (len(made_lines), len(committed_lines)))
    print("regenerate: python3 %s %s> %s" % (generator, "".join(a + " " for a in arguments),
                                             header))
    return 1


if __name__ == "__main__":
    sys.exit(main())
