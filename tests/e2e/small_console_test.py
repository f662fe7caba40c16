"""A console too small for the screens is refused (tmux): before anything is
drawn, one message on standard error names the size it has and the size the
program needs, and the exit status is 1.

    small_console_test.py <command starting the program>
"""

import sys

from tmux_screen import Terminal

START_TIMEOUT = 90.0
SIZES = [(60, 20), (79, 30), (80, 22)]


def message(terminal):
    """The text the terminal has shown, history included, without its blanks: tmux notes the
    program's end on a row of its own below, which may scroll the message into the history,
    and the console wrapped the message at its own width (tests/dialogue has it to the
    character)."""
    lines = terminal._run("capture-pane", "-p", "-S", "-", "-t", "e2e").split("\n")
    return "".join("".join(line.split()) for line in lines
                   if not line.startswith("Pane is dead"))


def run(program):
    ok = True
    for width, height in SIZES:
        terminal = Terminal(program, width, height)
        try:
            status = terminal.wait_for_exit(START_TIMEOUT)
            expected = ("prunik: the console has %d columns and %d rows; Prunik needs at "
                        "least 80 columns and 23 rows" % (width, height))
            # The status file can be there before tmux has read the message from the
            # terminal: the message is waited for, and compared once it is complete.
            compact = "".join(expected.split())
            try:
                terminal.wait_until(lambda: message(terminal) == compact, what="the message")
            except AssertionError:
                pass  # reported below with what the terminal shows
            text = message(terminal)
            if status != 1 or text != compact:
                print("%d x %d: status %s, screen %r; expected status 1 and %r"
                      % (width, height, status, text, expected))
                ok = False
        finally:
            terminal.close()
    return ok


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1]) else 1)
