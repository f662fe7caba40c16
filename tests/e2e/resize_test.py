"""The terminal resized while the program runs (tmux, from 80 x 25): made
smaller than 80 x 23 it shows a one-line notice and waits; made large enough
again it shows the screen exactly as it was, with the cursor where it was, and
the program goes on as though nothing had happened.

    resize_test.py <command starting the program>

The screen is taken in the middle of an entry, a value typed but not yet sent,
and checked after each resize: its text cell for cell, every written character
white on green and every blank green or never written (see tmux_screen)."""

import sys

from tmux_screen import Terminal

START_TIMEOUT = 90.0
NOTICE = "Prunik needs at least 80 x 23; the terminal is %d x %d."


def resize(terminal, width, height):
    terminal._run("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))
    terminal.width, terminal.height = width, height


def same_screen(terminal, text, cursor, what):
    """The terminal shows the screen text in its top-left corner, in the
    program's colours, nothing else, and the cursor at cursor."""
    terminal.wait_for_cursor(*cursor)
    problems = []
    have = terminal.text()
    for row in range(terminal.height):
        want = text[row] if row < len(text) else ""
        line = have[row]
        if line[:len(want)] != want or line[len(want):].strip():
            problems.append("row %d:\n  have %r\n  want %r" % (row + 1, line.rstrip(),
                                                             want.rstrip()))
    for row, cells in enumerate(terminal.cells(), start=1):
        for column, (character, fg, bg) in enumerate(cells, start=1):
            if character != " " and (fg, bg) != (97, 42):
                problems.append("cell %d,%d %r in %s on %s" % (column, row, character, fg, bg))
            elif character == " " and bg not in (42, None):
                problems.append("blank cell %d,%d on %s" % (column, row, bg))
    if problems:
        print("%s:\n%s" % (what, "\n".join(problems[:20])))
    return not problems


def notice_shown(terminal, width, height):
    expected = NOTICE % (width, height)
    expected = expected[:width - 1] if len(expected) > width else expected
    terminal.wait_until(lambda: terminal.text()[0].rstrip() == expected,
                        what="the notice at %d x %d" % (width, height))
    others = [line for line in terminal.text()[1:] if line.strip()]
    if others:
        print("at %d x %d the notice is not alone:\n%s" % (width, height, "\n".join(others)))
        return False
    return True


def run(program):
    terminal = Terminal(program)
    try:
        ok = True
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:", START_TIMEOUT)
        terminal.type_line("1")
        terminal.wait_for_cursor(65, 22, "S e z n a m")
        terminal.type_line("1 1 2")
        terminal.wait_for_cursor(65, 22, "Moznosti: 1.")
        terminal.type_line("1")
        terminal.wait_for_cursor(29, 21, "Cislo promenne:")
        terminal.type_line("12")
        terminal.wait_for_cursor(52, 17, "Hodnota promenne")
        terminal.type_text("6378")
        terminal.wait_for_cursor(56, 17, "6378")
        text, cursor = terminal.text(), terminal.cursor()

        for width, height in [(60, 20), (79, 30), (100, 22)]:
            resize(terminal, width, height)
            ok &= notice_shown(terminal, width, height)
            resize(terminal, 80, 25)
            ok &= same_screen(terminal, text, cursor, "80 x 25 again after %d x %d"
                              % (width, height))
        resize(terminal, 120, 40)
        ok &= same_screen(terminal, text, cursor, "made larger, 120 x 40")
        resize(terminal, 80, 23)
        ok &= same_screen(terminal, text[:23], cursor, "made 80 x 23")

        # The entry goes on where it was: its value is taken in its field.
        resize(terminal, 80, 25)
        terminal.type_line("137")
        terminal.wait_for_cursor(65, 22, "Moznosti: 1.")
        row = terminal.text()[16]
        if row[51:58] != "6378137":
            print("the value's field shows %r, not 6378137" % row[51:58])
            ok = False
        terminal.type_line("2")
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        ok &= terminal.finish("0")
        return ok
    finally:
        terminal.close()


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1]) else 1)
