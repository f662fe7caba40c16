"""An edit of a typed line ends on the screen of the text it leaves (tmux, 80 x 25
or the size given): each session is typed twice, plainly and with edits
(Backspace, Ctrl+U, Ctrl+W, a tab, each across a scroll that the echo itself
caused or across column 80 and its pending wrap), and the two screens are
compared cell for cell, characters, colours and cursor, before the line is sent
and after the keys that follow it.

    edit_differential_test.py <command starting the program> [width height]

A session is a list of steps. ("keys", plain, edited) types plain into the
plain session and edited into the edited one: a list of literal texts and tmux
key names ("BSpace", "C-u", "C-w", "Tab", "Enter"). ("check", what) compares
the two screens there. The plain session's screen is taken once the program has
read every key typed and waits for more; the edited one's must become the same."""

import sys
import time

from tmux_screen import Terminal, as_seen, bytes_read, differences

START_TIMEOUT = 90.0
SETTLE_TIMEOUT = 20.0

# Where the dialog's menu waits for a choice: the echo of a long entry starts
# at column 65 of row 22 and reaches the bottom row after the 16 cells of
# row 22 and 80 for each row below it.
DIALOG_MENU = (65, 22)
MAIN_MENU = (60, 20)
LONGEST_LINE = 4095


def literal(text):
    return ("text", text)


def key(name, count=1):
    return ("key", name, count)


def to_bottom_right(height):
    """The digits that fill the dialog menu's row and every row below it, the
    last in column 80 of the bottom row with its wrap pending."""
    return 16 + 80 * (height - 22)


def sessions(height):
    fill = to_bottom_right(height)
    scroll = fill + 1  # one digit more: its echo scrolls the screen by a row
    return [
        ("Backspace over an echo that scrolled the screen", [
            ("keys", [literal("1"), key("Enter")], [literal("1"), key("Enter")]),
            ("keys", [], [literal("7" * scroll), key("BSpace", scroll)]),
            ("check", "the dialog's menu after the erase"),
            ("keys", [literal("1"), key("Enter"), literal("1"), key("Enter"), literal("5"),
                      key("Enter")],
             [literal("1"), key("Enter"), literal("1"), key("Enter"), literal("5"),
              key("Enter")]),
            ("check", "the dialog after variable 1 is given 5"),
        ]),
        ("Ctrl+U over the longest line, which scrolled the screen by many rows", [
            ("keys", [literal("1"), key("Enter"), literal("1"), key("Enter"), literal("1"),
                      key("Enter")],
             [literal("1"), key("Enter"), literal("1"), key("Enter"), literal("1"),
              key("Enter")]),
            ("keys", [], [literal("7" * (LONGEST_LINE + 405)), key("C-u")]),
            ("check", "variable 1's field after the kill"),
            ("keys", [literal("2.5"), key("Enter")], [literal("2.5"), key("Enter")]),
            ("check", "the dialog after variable 1 is given 2.5"),
        ]),
        ("Ctrl+W over a word whose echo scrolled the screen", [
            ("keys", [literal("1"), key("Enter")], [literal("1"), key("Enter")]),
            ("keys", [literal("1 ")], [literal("1 " + "7" * scroll), key("C-w")]),
            ("check", "the dialog's menu after the word erase"),
            ("keys", [literal("4"), key("Enter"), literal("5"), key("Enter")],
             [literal("4"), key("Enter"), literal("5"), key("Enter")]),
            ("check", "the dialog after variable 4 is given 5"),
        ]),
        ("a tab that scrolled the screen from the bottom row's pending wrap, erased", [
            ("keys", [literal("1"), key("Enter")], [literal("1"), key("Enter")]),
            ("keys", [literal("7" * fill)], [literal("7" * fill), key("Tab"), key("BSpace")]),
            ("check", "the wrap pending at the bottom row's last column again"),
            ("keys", [key("BSpace", fill), literal("1"), key("Enter"), literal("2"),
                      key("Enter")],
             [key("BSpace", fill), literal("1"), key("Enter"), literal("2"), key("Enter")]),
            ("check", "variable 2's field"),
            ("keys", [literal("3"), key("Enter")], [literal("3"), key("Enter")]),
            ("check", "the dialog after variable 2 is given 3"),
        ]),
        ("a character typed past column 80 and erased", [
            ("keys", [literal(" " * 20 + "2")], [literal(" " * 20 + "2x"), key("BSpace")]),
            ("check", "the main menu's entry, its wrap pending at column 80"),
            ("keys", [key("Enter")], [key("Enter")]),
            ("check", "the refusal below the entry"),
        ]),
        ("a tab typed past column 80 and erased", [
            ("keys", [literal(" " * 20 + "2")], [literal(" " * 20 + "2"), key("Tab"),
                                                 key("BSpace")]),
            ("check", "the main menu's entry, its wrap pending at column 80"),
            ("keys", [key("Enter")], [key("Enter")]),
            ("check", "the refusal below the entry"),
        ]),
        ("a word typed past column 80 and erased by Ctrl+W", [
            ("keys", [literal(" " * 20 + "2")], [literal(" " * 20 + "2 xy"), key("C-w"),
                                                 key("BSpace")]),
            ("check", "the main menu's entry, its wrap pending at column 80"),
            ("keys", [key("Enter")], [key("Enter")]),
            ("check", "the refusal below the entry"),
        ]),
    ]


def send(terminal, keys):
    """Types the keys; the bytes they are (each key a byte)."""
    sent = 0
    for item in keys:
        if item[0] == "text":
            terminal.type_text(item[1])
            sent += len(item[1].encode())
        else:
            _, name, count = item
            terminal._run("send-keys", "-t", "e2e", "-N", str(count), name)
            sent += count
    return sent


def screen(terminal):
    return as_seen(terminal.cells()), terminal.cursor()




def started(program, width, height):
    terminal = Terminal(program, width, height)
    terminal.wait_for_cursor(*MAIN_MENU, "Zvolena moznost:", timeout=START_TIMEOUT)
    return terminal


def plain_screens(program, steps, width, height):
    terminal = started(program, width, height)
    try:
        # The screen of each check once the program has read every key typed before it.
        pid = terminal.program_pid()
        typed = bytes_read(pid)
        screens = []
        for step in steps:
            if step[0] == "keys":
                typed += send(terminal, step[1])
            else:
                terminal.wait_until_read(pid, typed, SETTLE_TIMEOUT)
                screens.append(screen(terminal))
        return screens
    finally:
        terminal.close()


def edited_matches(program, name, steps, screens, width, height):
    terminal = started(program, width, height)
    try:
        ok, wanted = True, iter(screens)
        for step in steps:
            if step[0] == "keys":
                send(terminal, step[2])
                continue
            want = next(wanted)
            deadline = time.monotonic() + SETTLE_TIMEOUT
            while True:
                problems = differences(screen(terminal), want, "edited", "plain")
                if not problems or time.monotonic() > deadline:
                    break
                time.sleep(0.15)
            if problems:
                print("%s, at %d x %d: %s differs:\n%s\nedited screen:\n%s" %
                      (name, width, height, step[1], "\n".join(problems[:20]),
                       "\n".join(terminal.text())))
                return False
        return ok
    finally:
        terminal.close()


def run(program, width=80, height=25):
    ok = True
    for name, steps in sessions(height):
        screens = plain_screens(program, steps, width, height)
        ok &= edited_matches(program, name, steps, screens, width, height)
    return ok


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1], *map(int, sys.argv[2:4])) else 1)
