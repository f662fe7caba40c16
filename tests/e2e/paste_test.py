"""Keys typed ahead are echoed when the program reads them, at that read's
cursor, as the Windows console echoes them (tmux, 80 x 25): the worked session
pasted at once gives exactly the screens of the same session typed line by
line, waiting for each prompt. Two forms of the session: the README's, a few
entries a line, and one entry a line, whose values the dialog's fields show.

    paste_test.py <command starting the program>

The screens are compared cell for cell, characters and colours, where the
pasted session stops to wait: the input dialog after the thirteen entries, and
the results screen at the closing read."""

import sys
import time

from tmux_screen import Terminal, differences

START_TIMEOUT = 90.0
SETTLE_TIMEOUT = 20.0

VALUES = ["2", "0", "7", "4", "0", "7", "8", "1", "0", "-1", "60", "6", "5"]


# Where the cursor waits after each line: the dialog's menu, the number's
# prompt, the variable's field.
DIALOG_MENU = (65, 22)
NUMBER_PROMPT = (29, 21)


def field(number):
    return (15, number + 12) if number <= 7 else (52, number + 5)


def readme_lines():
    """(line, where the cursor then waits)"""
    return [("1 %d %s" % (number, value), DIALOG_MENU)
            for number, value in enumerate(VALUES, start=1)]


def one_entry_a_line():
    lines = []
    for number, value in enumerate(VALUES, start=1):
        lines += [("1", NUMBER_PROMPT), (str(number), field(number)), (value, DIALOG_MENU)]
    return lines


def typed(program, lines):
    """The screens of the session typed line by line: (dialog, results)."""
    terminal = Terminal(program)
    try:
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:", START_TIMEOUT)
        terminal.type_line("1")
        terminal.wait_for_cursor(65, 22, "S e z n a m")
        for line, (column, row) in lines:
            terminal.type_line(line)
            terminal.wait_for_cursor(column, row)
        dialog = (terminal.cells(), terminal.cursor())
        terminal.type_line("2")
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        terminal.type_line("2")
        terminal.wait_for_cursor(1, 20, "K o n t r o l n i")
        results = (terminal.cells(), terminal.cursor())
        if not terminal.finish("5"):
            raise AssertionError("the typed session did not end with status 0")
        return dialog, results
    finally:
        terminal.close()


def paste(terminal, lines):
    """Pastes the lines, each ended by Enter, in one go."""
    terminal._run("set-buffer", "-b", "prunik", "\n".join(lines) + "\n")
    terminal._run("paste-buffer", "-b", "prunik", "-d", "-t", "e2e")


def settle_on(terminal, want, what):
    """Waits until the pasted session's screen is the typed one; the
    differences that remain after the timeout."""
    deadline = time.monotonic() + SETTLE_TIMEOUT
    while True:
        problems = differences((terminal.cells(), terminal.cursor()), want, "pasted", "typed")
        if not problems or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if problems:
        print("%s differs:\n%s\npasted screen:\n%s" % (what, "\n".join(problems[:20]),
                                                      "\n".join(terminal.text())))
    return not problems


def pasted(program, lines, dialog, results, name):
    terminal = Terminal(program)
    try:
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:", START_TIMEOUT)
        paste(terminal, ["1"] + [line for line, _ in lines])
        ok = settle_on(terminal, dialog, "%s: the input dialog after the entries" % name)
        paste(terminal, ["2", "2"])
        ok &= settle_on(terminal, results, "%s: the results screen" % name)
        ok &= terminal.finish("5")
        return ok
    finally:
        terminal.close()


def run(program):
    ok = True
    for name, lines in (("a few entries a line", readme_lines()),
                        ("one entry a line", one_entry_a_line())):
        dialog, results = typed(program, lines)
        ok &= pasted(program, lines, dialog, results, name)
    return ok


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1]) else 1)
