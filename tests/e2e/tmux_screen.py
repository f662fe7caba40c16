"""Drives a program in a detached tmux terminal and reads its screen back.

Each cell comes back as (character, foreground, background), with the SGR
colour numbers that tmux reports (None for the terminal's default). tmux does
not report cells that were only erased and never written, so blank cells
outside the written part of a row come back as (" ", None, None).
"""

import itertools
import os
import re
import shlex
import subprocess
import tempfile
import time

SGR = re.compile(r"\x1b\[([0-9;]*)m")
# Each terminal gets a tmux server of its own: a name is never used twice, so
# that no terminal can meet a server that an earlier one is still shutting down.
_SERVER_NUMBERS = itertools.count()


class Terminal:
    def __init__(self, command, width=80, height=25, env=None):
        self.width, self.height = width, height
        self.socket = "prunik-e2e-%d-%d" % (os.getpid(), next(_SERVER_NUMBERS))
        self.tmux = ["tmux", "-L", self.socket, "-f", "/dev/null"]
        environment = dict(os.environ)
        environment.update(env or {})
        self._run("new-session", "-d", "-x", str(width), "-y", str(height), "-s", "e2e",
                  "sleep 100000")
        self._run("set-option", "-g", "remain-on-exit", "on")
        # The program's environment goes through the shell tmux starts it in.
        # The shell also records the exit status: tmux may report the pane
        # dead before it has reaped the program and knows its status.
        handle, self.status_file = tempfile.mkstemp(prefix="prunik-e2e-status-")
        os.close(handle)
        os.unlink(self.status_file)
        prefix = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        script = "%s %s; echo $? > %s" % (prefix, command, shlex.quote(self.status_file))
        self._run("respawn-pane", "-k", "-t", "e2e", "sh -c %s" % shlex.quote(script.strip()))

    def _run(self, *args):
        return subprocess.run(self.tmux + list(args), check=True, capture_output=True,
                              text=True).stdout

    def type_line(self, text):
        """Types the text and presses Enter."""
        self.type_text(text)
        self.press_enter()

    def type_text(self, text):
        """Types the text without Enter: the program sees nothing yet, the
        terminal shows its echo."""
        if text:
            self._run("send-keys", "-t", "e2e", "-l", "--", text)

    def press_enter(self):
        self._run("send-keys", "-t", "e2e", "Enter")

    def cursor(self):
        """The cursor as a 1-based (column, row). A VT terminal that has just
        written the last column of a row keeps its cursor there with the wrap
        pending; tmux shows that state as column width + 1."""
        x, y = self._run("display-message", "-p", "-t", "e2e",
                         "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def exit_status(self):
        """The program's exit status, or None while it runs."""
        try:
            with open(self.status_file) as status:
                text = status.read().strip()
        except FileNotFoundError:
            return None
        return int(text) if text else None

    def cells(self):
        """The screen as rows of (character, foreground, background)."""
        text = self._run("capture-pane", "-p", "-e", "-N", "-t", "e2e")
        rows, fg, bg = [], None, None
        for line in text.split("\n")[: self.height]:
            row, position = [], 0
            while position < len(line):
                match = SGR.match(line, position)
                if match:
                    fg, bg = apply_sgr(match.group(1), fg, bg)
                    position = match.end()
                    continue
                row.append((line[position], fg, bg))
                position += 1
            rows.append((row + [(" ", None, None)] * self.width)[: self.width])
        while len(rows) < self.height:
            rows.append([(" ", None, None)] * self.width)
        return rows

    def text(self):
        return ["".join(cell[0] for cell in row) for row in self.cells()]

    def wait_until(self, condition, timeout=20.0, what="the screen"):
        """Polls until condition() holds; raises after the timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; screen:\n%s" %
                             (what, "\n".join(self.text())))

    def wait_for_cursor(self, column, row, text=None, timeout=20.0):
        """Waits until the cursor stands at (column, row), and text is on the screen."""
        self.wait_for_any_cursor([(column, row)], text, timeout)

    def wait_for_any_cursor(self, positions, text=None, timeout=20.0):
        """Waits until the cursor stands at one of the (column, row) positions,
        and text is on the screen."""
        def ready():
            return self.cursor() in positions and (
                text is None or any(text in line for line in self.text()))
        self.wait_until(ready, timeout, "the cursor at %s" % " or ".join(
            "%d,%d" % position for position in positions))
        # Output may still be arriving; wait until it stops changing.
        previous = None
        while True:
            now = (self.cells(), self.cursor())
            if now == previous:
                return
            previous = now
            time.sleep(0.1)

    def wait_for_exit(self, timeout=20.0):
        self.wait_until(lambda: self.exit_status() is not None, timeout, "the program's end")
        return self.exit_status()

    def finish(self, entry):
        """Types the entry that the closing read waits for; True when the program
        then ends with exit code 0."""
        self.type_line(entry)
        status = self.wait_for_exit()
        if status != 0:
            print("exit status %s, expected 0" % status)
        return status == 0

    def program_pid(self):
        """The program's process id: the process that the pane's shell started, None while there
        is none."""
        shell = int(self._run("display-message", "-p", "-t", "e2e", "#{pane_pid}").strip())
        try:
            with open("/proc/%d/task/%d/children" % (shell, shell)) as children:
                started = children.read().split()
        except OSError:
            return None
        return int(started[0]) if started else None

    def wait_until_read(self, pid, count, timeout=20.0):
        """Waits until the program has read count bytes in all and waits for more keys, what
        they lead to drawn, and then until the screen stands still: the screen of those keys,
        whatever the machine's speed."""
        self.wait_until(lambda: waits_after_reading(pid, count), timeout,
                        "the program reading %d bytes" % count)
        previous = None
        while True:
            now = (self.cells(), self.cursor())
            if now == previous:
                return
            previous = now
            time.sleep(0.1)

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True)
        if os.path.exists(self.status_file):
            os.unlink(self.status_file)


def bytes_read(pid):
    """The bytes the process has read so far (rchar of /proc/<pid>/io)."""
    with open("/proc/%d/io" % pid) as io:
        return next(int(line.split()[1]) for line in io if line.startswith("rchar:"))


def process_state(pid):
    """The process's state letter (S waiting, R running, T stopped, Z ended), or None once it is
    gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):
        return None


def waits_after_reading(pid, count):
    """True once the process has read count bytes in all and waits again: seen asleep a few times
    in a row, having drawn what those bytes lead to (it draws without sleeping)."""
    if bytes_read(pid) < count:
        return False
    for _ in range(5):
        if process_state(pid) != "S":
            return False
        time.sleep(0.01)
    return True


def apply_sgr(parameters, fg, bg):
    codes = [int(p) for p in parameters.split(";") if p != ""] or [0]
    index = 0
    while index < len(codes):
        code = codes[index]
        if code == 0:
            fg, bg = None, None
        elif 30 <= code <= 37 or 90 <= code <= 97:
            fg = code
        elif code == 39:
            fg = None
        elif 40 <= code <= 47 or 100 <= code <= 107:
            bg = code
        elif code == 49:
            bg = None
        elif code in (38, 48):
            # Extended colours: skip their arguments.
            index += 2 if codes[index + 1:index + 2] == [5] else 4
        index += 1
    return fg, bg


class Screen:
    """An expected screen: blank rows with texts put at 1-based positions."""

    def __init__(self, width=80, height=25):
        self.width, self.height = width, height
        self.rows = [[" "] * width for _ in range(height)]

    def put(self, column, row, text):
        x, y = column - 1, row - 1
        for character in text:
            if character == "\n":
                x, y = 0, y + 1
                continue
            self.rows[y][x] = character
            x += 1
            if x == self.width:
                x, y = 0, y + 1
        return self

    def text(self):
        return ["".join(row) for row in self.rows]


def compare(terminal, expected, white_on_green=True):
    """Returns the differences between the terminal's screen and the expected one.
    A terminal larger than the expected screen must show it in its top-left
    corner, with no text in its other cells."""
    problems = []
    cells = terminal.cells()
    want_rows = expected.text()
    for number, have in enumerate(cells, start=1):
        want = want_rows[number - 1] if number <= expected.height else " " * expected.width
        line = "".join(cell[0] for cell in have[:expected.width])
        if line != want:
            problems.append("row %d:\n  have %r\n  want %r" % (number, line, want))
        beyond = "".join(cell[0] for cell in have[expected.width:])
        if beyond.strip():
            problems.append("row %d: text beyond column %d: %r" % (number, expected.width,
                                                                    beyond))
        if not white_on_green:
            continue
        for column, (character, fg, bg) in enumerate(have, start=1):
            # Written cells carry both colours; erased ones only their background.
            if character != " " and (fg, bg) != (97, 42):
                problems.append("cell %d,%d %r in %s on %s" % (column, number, character, fg, bg))
            elif character == " " and bg not in (42, None):
                problems.append("blank cell %d,%d on %s" % (column, number, bg))
    return problems


# The background the program's screens are cleared in: green.
PROGRAM_BACKGROUND = 42


def as_seen(cells):
    """The cells as a user sees them: a written character with both its colours,
    a blank with its background alone, whether it was written or erased (a
    blank has no foreground to see), and a cell that tmux leaves out as a blank
    in the program's background (see the module's note)."""
    def seen(cell):
        character, fg, bg = cell
        if character != " ":
            return cell
        return (" ", None, PROGRAM_BACKGROUND if (fg, bg) == (None, None) else bg)
    return [[seen(cell) for cell in row] for row in cells]


def differences(have, want, have_name, want_name):
    """The cells and the cursor in which two screens, each (cells, cursor), differ, named by the
    two sessions they come from."""
    (have_cells, have_cursor), (want_cells, want_cursor) = have, want
    problems = []
    for row, (have_row, want_row) in enumerate(zip(have_cells, want_cells), start=1):
        for column, (have_cell, want_cell) in enumerate(zip(have_row, want_row), start=1):
            if have_cell != want_cell:
                problems.append("cell %d,%d: %s %r, %s %r" %
                                (column, row, have_name, have_cell, want_name, want_cell))
    if have_cursor != want_cursor:
        problems.append("cursor: %s %s, %s %s" % (have_name, have_cursor, want_name, want_cursor))
    return problems


def read_when_there(path, timeout=20.0):
    """The text of the file at path once it is there and not empty, written by another process;
    None when it isn't within the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as file:
                text = file.read().strip()
            if text:
                return text
        time.sleep(0.05)
    return None
