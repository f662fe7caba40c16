"""The Windows build against the POSIX build: the same entries typed into
prunik.exe under wine and into the POSIX program, each in its own tmux terminal
of 80 x 25, and the two screens compared cell for cell, text and colours, at
every stage of the session.

    windows_compare_test.py <POSIX program> <command starting prunik.exe> <session>

The sessions are menu_dialog (the main menu, the input dialog and one entry),
results (the worked example through to its results screen), four_points (a
results screen of four points, which scrolls the screen by several rows),
no_lines (a geoid far larger than the section, so that no pair of lines is
found and the control data keep only their heading) and angles0 ... angles3
(the worked example at other cone angles, each group's sessions run side by
side and compared at their results screens: fi = 41.1496 and 33.3928, where
the platforms' own extended cosine and sine gave different last digits, more
of such angles near 90 degrees, and a few ordinary ones).

The two consoles draw the same screens in different ways, and the comparison
allows for exactly these differences:

- wine's console keeps a Windows screen buffer and draws every cell of it on
  the terminal, blanks included, as characters in the cell's attribute. The
  POSIX layer clears with the terminal's erase sequences, whose cells carry a
  background but no foreground, and tmux does not report cells that were only
  erased and never written (see tmux_screen), nor the rows that a scroll
  brings in, on either side. So blank cells are compared by their background,
  the foreground of a blank being nowhere to be seen; and a cell that tmux
  leaves out stands for a blank in the colours in force when it was erased,
  which are the program's green throughout a session (the POSIX layer's
  sequences are checked in tests/console/PosixTerminalTest.cpp). Every written
  character is compared with both its colours.
- When a write fills a row up to column 80, the Windows console moves its
  cursor to column 1 of the next row at once, while a VT terminal keeps the
  cursor on column 80 with the wrap pending (tmux shows column 81). Both put
  the next character in the same cell. The stages where this shows are named,
  and the test then types a character into both to show that it lands in the
  same cell: the program's output was the same, and the consoles only hold the
  position differently.
"""

import os
import sys

from tmux_screen import Screen, Terminal

WIDTH, HEIGHT = 80, 25
# The background of the program's screens, white on green: SGR 42.
PROGRAM_BACKGROUND = 42
# The first screen waits for wine to start, which on a busy machine is slow.
START_TIMEOUT = 90.0
# Differences printed per stage; a wrong colour tends to come in hundreds.
MAX_SHOWN = 30

EXAMPLE = ["2", "0", "7", "4", "0", "7", "8", "1", "0", "-1", "60", "6", "5"]
# Two pairs of lines: four points, whose control data scroll the screen.
FOUR_POINTS = ["0", "1", "-1", "-1", "1", "3", "5", "-1", "2", "-1", "120", "3", "6"]
# The worked example with a geoid of semi-axes 1000 around a section a few
# units across: the geoid's conic has no point on the section's circle.
NO_LINES = EXAMPLE[:11] + ["1000", "1000"]


# Cone angles (variable 11) for the worked example, each giving two points as at fi = 60. All but
# the last five are angles at which the extended cosine or sine of mingw-w64's library and the
# correctly rounded one differ after rounding to double.
ANGLES = ["41.1496", "33.3928", "47.1947", "69.9140", "84.7484", "88.2149", "89.1604",
          "89.7967", "89.9401", "89.9861", "89.9965", "89.9991", "90.0004", "90.0033",
          "90.0245", "90.0654", "90.1804", "90.4671", "90.7950", "91.4868", "96.0096",
          "99.2176", "30", "45", "52.5", "75.25", "100"]
ANGLE_GROUPS = 4


def background(blank):
    """The background a blank cell shows. A cell that tmux leaves out was
    erased and never written: by an erase sequence or by the terminal's scroll,
    both in the colours in force, which are the program's."""
    return PROGRAM_BACKGROUND if blank[1:] == (None, None) else blank[2]


def compare_consoles(vt, console):
    """The differences between the POSIX terminal's screen and wine console's,
    and the known console differences that were allowed for."""
    problems, allowed = [], []
    vt_cells, console_cells = vt.cells(), console.cells()
    for number, (vt_row, console_row) in enumerate(zip(vt_cells, console_cells), start=1):
        vt_text = "".join(cell[0] for cell in vt_row)
        console_text = "".join(cell[0] for cell in console_row)
        if vt_text != console_text:
            problems.append("row %d:\n  POSIX %r\n  wine  %r" % (number, vt_text, console_text))
            continue
        for column, (have, want) in enumerate(zip(vt_row, console_row), start=1):
            character = have[0]
            if character != " ":
                if have[1:] != want[1:]:
                    problems.append("cell %d,%d %r: POSIX %s on %s, wine %s on %s"
                                    % ((column, number, character) + have[1:] + want[1:]))
                continue
            if background(have) != background(want):
                problems.append("blank cell %d,%d: POSIX on %s, wine on %s"
                                % (column, number, background(have), background(want)))

    vt_cursor, console_cursor = vt.cursor(), console.cursor()
    column, row = vt_cursor
    if vt_cursor == console_cursor:
        pass
    elif column == WIDTH + 1 and row < HEIGHT and console_cursor == (1, row + 1):
        allowed.append("wrap pending after %d,%d" % (WIDTH, row))
    else:
        problems.append("cursor: POSIX %d,%d, wine %d,%d" % (vt_cursor + console_cursor))
    return problems, allowed


class Session:
    """The two programs, driven in step."""

    def __init__(self, posix_program, windows_command):
        self.vt = Terminal(posix_program)
        try:
            self.console = Terminal(windows_command)
        except Exception:
            self.vt.close()
            raise
        self.ok = True

    def close(self):
        self.vt.close()
        self.console.close()

    def type_line(self, text):
        self.vt.type_line(text)
        self.console.type_line(text)

    def wait(self, column, row, text=None, timeout=20.0):
        """Waits until both stand at the console's cursor (column, row). The
        POSIX terminal may hold it as a wrap pending at the end of the row
        above."""
        vt_positions = [(column, row)]
        if column == 1 and row > 1:
            vt_positions.append((WIDTH + 1, row - 1))
        self.vt.wait_for_any_cursor(vt_positions, text, timeout)
        self.console.wait_for_cursor(column, row, text, timeout)

    def check(self, stage, allowed=()):
        """Compares the two screens; allowed names the console differences
        that this stage is known to show."""
        problems, found = compare_consoles(self.vt, self.console)
        if list(found) != list(allowed):
            problems.append("console differences %s, expected %s" % (found, list(allowed)))
        if problems:
            shown = problems[:MAX_SHOWN]
            if len(problems) > MAX_SHOWN:
                shown.append("... and %d more" % (len(problems) - MAX_SHOWN))
            print("%s: the screens differ:\n%s" % (stage, "\n".join(shown)))
            self.ok = False

    def check_screen(self, stage, expected):
        """Both screens show the expected text."""
        for name, terminal in (("POSIX", self.vt), ("wine", self.console)):
            have = terminal.text()
            if have != expected.text():
                print("%s: the %s screen is not the expected one:\n%s" %
                      (stage, name, "\n".join(have)))
                self.ok = False

    def type_text(self, text):
        self.vt.type_text(text)
        self.console.type_text(text)

    def press_enter(self):
        self.vt.press_enter()
        self.console.press_enter()

    def finish(self, closing_entry):
        """Types the closing read's entry; both end with exit status 0."""
        self.type_line(closing_entry)
        self.wait_for_exits()

    def wait_for_exits(self):
        for name, terminal in (("POSIX", self.vt), ("wine", self.console)):
            status = terminal.wait_for_exit()
            if status != 0:
                print("the %s program ended with %s, expected 0" % (name, status))
                self.ok = False


def enter_values(session, values):
    """The input dialog: each value entered under its number, then back to
    the main menu; the screens are compared after every step."""
    session.type_line("1")
    session.wait(65, 22, "S e z n a m")
    session.check("input dialog")
    for number, value in enumerate(values, start=1):
        session.type_line("1")
        session.wait(29, 21, "Cislo promenne:")
        session.check("variable number asked for")
        session.type_line(str(number))
        session.wait(15 if number <= 7 else 52, number + 12 if number <= 7 else number + 5,
                     "Hodnota")
        session.check("value of variable %d asked for" % number)
        session.type_line(value)
        session.wait(65, 22, "Moznosti: 1.")
        session.check("input dialog after variable %d" % number)
    session.type_line("2")
    session.wait(60, 20, "Zvolena moznost:")
    session.check("main menu after the entries")


def menu_dialog(session):
    session.wait(60, 20, "Zvolena moznost:", START_TIMEOUT)
    session.check("main menu")
    session.type_line("1")
    session.wait(65, 22, "S e z n a m")
    session.check("input dialog")
    session.type_line("1")
    session.wait(29, 21, "Cislo promenne:")
    session.check("variable number asked for")
    session.type_line("7")
    session.wait(15, 19, "Hodnota promenne")
    session.check("value asked for")
    session.type_line("2.5")
    session.wait(65, 22, "Moznosti: 1.")
    session.check("input dialog after an entry")
    session.type_line("2")
    session.wait(60, 20, "Zvolena moznost:")
    session.check("main menu again")
    session.type_line("3")
    session.wait(1, 21)
    session.check("closing read")
    session.finish("0")


def results(session):
    session.wait(60, 20, "Zvolena moznost:", START_TIMEOUT)
    enter_values(session, EXAMPLE)
    session.type_line("2")
    # The closing read waits below the control data of the two points.
    session.wait(1, 20, "K o n t r o l n i")
    if not any("V Y S L E D K Y" in line for line in session.console.text()):
        print("results: no results heading on the screen")
        session.ok = False
    session.check("results screen")
    session.finish("5")


def four_points(session):
    session.wait(60, 20, "Zvolena moznost:", START_TIMEOUT)
    enter_values(session, FOUR_POINTS)
    session.type_line("2")
    # The closing read waits on the bottom row, the screen scrolled under it.
    session.wait(1, 25, "P22)Pruvodice")
    session.check("results screen, scrolled")
    session.type_text("5")
    session.wait(2, 25, "5")
    session.check("closing entry typed on the bottom row")
    session.press_enter()
    session.wait_for_exits()


def no_lines(session):
    session.wait(60, 20, "Zvolena moznost:", START_TIMEOUT)
    enter_values(session, NO_LINES)
    session.type_line("2")
    # The heading stands on the cleared screen, below a blank row and above
    # another; the closing read waits after that second blank row, which
    # filled row 3 to its last column.
    session.wait(1, 4, "K o n t r o l n i")
    session.check_screen("no pair of lines",
                         Screen().put(17, 2, "K o n t r o l n i    u d a j e:"))
    session.check("no pair of lines", allowed=["wrap pending after 80,3"])
    # The next character lands at the start of row 4 in both.
    session.type_text("5")
    session.wait(2, 4, "5")
    session.check("closing entry typed")
    session.press_enter()
    session.wait_for_exits()


def angles(sessions, fis):
    """The worked example at the cone angles fis, one pair of programs each, driven side by side:
    every step is typed into all of them before any is waited for. Only the results screens are
    compared; the screens before them are those of the results session."""
    for session in sessions:
        session.wait(60, 20, "Zvolena moznost:", START_TIMEOUT)

    def step(entry, column, row, text):
        for session in sessions:
            session.type_line(entry)
        for session in sessions:
            session.wait(column, row, text)

    step("1", 65, 22, "S e z n a m")
    for number in range(1, len(EXAMPLE) + 1):
        step("1", 29, 21, "Cislo promenne:")
        for session in sessions:
            session.type_line(str(number))
        for session in sessions:
            session.wait(15 if number <= 7 else 52, number + 12 if number <= 7 else number + 5,
                         "Hodnota")
        for session, fi in zip(sessions, fis):
            session.type_line(fi if number == 11 else EXAMPLE[number - 1])
        for session in sessions:
            session.wait(65, 22, "Moznosti: 1.")
    step("2", 60, 20, "Zvolena moznost:")
    step("2", 1, 20, "K o n t r o l n i")
    for session, fi in zip(sessions, fis):
        session.check("results screen at fi = %s" % fi)
    for session in sessions:
        session.type_line("5")
    for session in sessions:
        session.wait_for_exits()


SESSIONS = {"menu_dialog": menu_dialog, "results": results, "four_points": four_points,
            "no_lines": no_lines}


def run(posix_program, windows_command, name):
    if not os.access(posix_program, os.X_OK):
        print("the POSIX program %s is not there: build it first "
              "(cmake --preset dev && cmake --build build)" % posix_program)
        return False
    if name.startswith("angles"):
        fis = ANGLES[int(name[len("angles"):])::ANGLE_GROUPS]
        sessions = []
        try:
            for _ in fis:
                sessions.append(Session(posix_program, windows_command))
            angles(sessions, fis)
            return all(session.ok for session in sessions)
        finally:
            for session in sessions:
                session.close()
    session = Session(posix_program, windows_command)
    try:
        SESSIONS[name](session)
        return session.ok
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(0 if run(*sys.argv[1:4]) else 1)
