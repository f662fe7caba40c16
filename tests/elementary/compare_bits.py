"""The Windows build's extended elementary functions against the POSIX build's: both bits
programs print every argument of one table with its result, and the lines must be the same.

    compare_bits.py <POSIX extended_math_bits> <command starting the Windows one>
"""

import shlex
import subprocess
import sys

DEADLINE = 150.0
SHOWN = 20


def lines(command):
    out = subprocess.run(command, stdout=subprocess.PIPE, check=True, timeout=DEADLINE).stdout
    return out.decode("ascii").replace("\r\n", "\n").splitlines()


def main(posix_program, windows_command):
    posix = lines([posix_program])
    windows = lines(shlex.split(windows_command))
    if not posix:
        print("the POSIX program %s printed nothing" % posix_program)
        return 1
    differences = [(p, w) for p, w in zip(posix, windows) if p != w]
    for p, w in differences[:SHOWN]:
        print("POSIX   %s\nWindows %s" % (p, w))
    if len(posix) != len(windows):
        print("%d lines from the POSIX build, %d from the Windows build" % (len(posix), len(windows)))
        return 1
    print("%d results compared, %d differ" % (len(posix), len(differences)))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
