"""A console too small for the screens is refused (tmux): before anything is
drawn, one message on standard error names the size it has and the size the
program needs, and the exit status is 1.

    small_console_test.py <command starting the program>
"""

import sys

from tmux_screen import Terminal

START_TIMEOUT = 90.0
SIZES = [(60, 20), (79, 30), (80, 22)]


def run(program):
    ok = True
    for width, height in SIZES:
        terminal = Terminal(program, width, height)
        try:
            status = terminal.wait_for_exit(START_TIMEOUT)
            # tmux notes the program's end on a row of its own below, which may
            # scroll the message into the history. The console wrapped the
            # message at its own width, so it is compared without its blanks
            # (tests/dialogue has it to the character).
            lines = terminal._run("capture-pane", "-p", "-S", "-", "-t", "e2e").split("\n")
            text = "".join("".join(line.split()) for line in lines
                           if not line.startswith("Pane is dead"))
            expected = ("prunik: the console has %d columns and %d rows; Prunik needs at "
                        "least 80 columns and 23 rows" % (width, height))
            if status != 1 or text != "".join(expected.split()):
                print("%d x %d: status %s, screen %r; expected status 1 and %r"
                      % (width, height, status, text, expected))
                ok = False
        finally:
            terminal.close()
    return ok


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1]) else 1)
