"""Ctrl+Z suspends the program as any terminal program (tmux, 80 x 25, an
interactive bash with job control): the shell's lines come below the
program's text, in the terminal's own mode; `fg` draws the screen again
exactly as it was, the cursor where it was, and the entry goes on.

    suspend_test.py <command starting the program>"""

import os
import shlex
import sys
import tempfile
import time

from tmux_screen import Terminal

START_TIMEOUT = 90.0
PROMPT = "$ "


def wait_for_prompt(terminal, after_row):
    """Waits for the shell's prompt on a row below after_row; its row."""
    def found():
        return any(line.startswith(PROMPT) and row > after_row
                   for row, line in enumerate(terminal.text(), start=1))
    terminal.wait_until(found, what="the shell's prompt below row %d" % after_row)
    return max(row for row, line in enumerate(terminal.text(), start=1)
               if line.startswith(PROMPT))


def run(program):
    folder = tempfile.mkdtemp(prefix="prunik-suspend-")
    before, after = os.path.join(folder, "before"), os.path.join(folder, "after")
    terminal = Terminal("env PS1='%s' bash --norc --noprofile -i" % PROMPT)
    try:
        ok = True
        wait_for_prompt(terminal, 0)
        terminal.type_line("stty -g > %s; clear; %s" % (shlex.quote(before), program))
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:", START_TIMEOUT)
        terminal.type_line("1")
        terminal.wait_for_cursor(65, 22, "S e z n a m")
        terminal.type_text("1 4")
        terminal.wait_for_cursor(68, 22, "Zvolena moznost:1 4")
        text, cursor = terminal.text(), terminal.cursor()

        terminal._run("send-keys", "-t", "e2e", "C-z")
        prompt_row = wait_for_prompt(terminal, 22)
        stopped = [row for row, line in enumerate(terminal.text(), start=1) if "Stopped" in line]
        if not stopped or stopped[0] <= 22:
            print("the shell's note of the stop is not below the program's text: rows %s"
                  % stopped)
            ok = False
        terminal.type_line("stty -g > %s" % shlex.quote(after))
        terminal.wait_until(lambda: os.path.exists(after) and os.path.getsize(after) > 0,
                            what="the shell's command at the prompt on row %d" % prompt_row)
        with open(before) as first, open(after) as second:
            modes = first.read().strip(), second.read().strip()
        if modes[0] != modes[1]:
            print("the terminal's mode while the program is stopped is %s, not %s"
                  % (modes[1], modes[0]))
            ok = False

        terminal.type_line("fg")
        terminal.wait_until(lambda: terminal.text() == text and terminal.cursor() == cursor,
                            what="the screen drawn again as it was")
        terminal.type_line(" 5")
        terminal.wait_for_cursor(65, 22, "Moznosti: 1.")
        terminal.type_line("2")
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        terminal.type_line("0")
        wait_for_prompt(terminal, 21)
        return ok
    finally:
        terminal.close()
        for path in (before, after):
            if os.path.exists(path):
                os.unlink(path)
        os.rmdir(folder)


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1]) else 1)
