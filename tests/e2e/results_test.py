"""The real program in a real terminal (tmux, 80 x 25): the worked example typed
through the input dialog, choice 2, the results screen checked against the
reference text, and exit code 0 after the closing read.

    results_test.py <command starting the program> [width height]

A larger terminal must show the same screen in its first 80 columns and 25
rows, and no text anywhere else."""

import os
import sys

from tmux_screen import Screen, Terminal, compare

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "dialogue", "fixtures", "results_end_to_end.txt")

VALUES = ["2", "0", "7", "4", "0", "7", "8", "1", "0", "-1", "60", "6", "5"]


def enter_values(terminal, values):
    terminal.type_line("1")
    terminal.wait_for_cursor(65, 22, "S e z n a m")
    for number, value in enumerate(values, start=1):
        terminal.type_line("1")
        terminal.wait_for_cursor(29, 21, "Cislo promenne:")
        terminal.type_line(str(number))
        terminal.wait_for_cursor(15 if number <= 7 else 52,
                                 number + 12 if number <= 7 else number + 5, "Hodnota")
        terminal.type_line(value)
        terminal.wait_for_cursor(65, 22, "Moznosti: 1.")
    terminal.type_line("2")
    terminal.wait_for_cursor(60, 20, "Zvolena moznost:")


def run(program, width=80, height=25):
    with open(FIXTURE) as fixture:
        results = fixture.read()
    # The stage starts with 80 blanks on row 1; the heading is placed at (30, 3).
    expected = Screen().put(1, 1, results[:80]).put(30, 3, results[80:])
    terminal = Terminal(program, width, height)
    try:
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        enter_values(terminal, VALUES)
        terminal.type_line("2")
        # The closing read waits below the control data.
        terminal.wait_for_cursor(1, 20, "K o n t r o l n i")
        ok = True
        problems = compare(terminal, expected)
        if problems:
            print("results screen differs:\n" + "\n".join(problems))
            ok = False
        ok &= terminal.finish("5")
        return ok
    finally:
        terminal.close()


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1], *map(int, sys.argv[2:4])) else 1)
