"""The terminal comes back as it was when the program ends (tmux, 80 x 25 or
the size given): by its own closing read, by the end of the input, by Ctrl+C,
and on POSIX by Ctrl+C in a value's field, by SIGTERM and SIGHUP, and by the
end of the input, the closing read, the results' closing entry, SIGTERM and
Ctrl+C with the output stopped by Ctrl+S (the program ends without Ctrl+Q). In each
case the last screen stays, text written after the program is in the
terminal's own colours and starts at column 1 of a row below every row that
holds the program's text, and the exit status is the conventional one.

    terminal_restore_test.py posix|windows <command starting the program> [width height]

On POSIX the mark after the program is written by after_exit.py, as a shell's
prompt would be. A Windows program's console is wine's, which shows a colour
on the terminal only when it writes in it: after the closing read the mark is
written through the same console, by cmd's echo, as the next command of a
Command Prompt would be. Ctrl+C ends cmd too, so there after_exit.py writes
it, after the line end that the program's end writes in the console.
"""

import os
import re
import shlex
import signal
import sys
import tempfile
import time

from tmux_screen import Terminal, bytes_read, read_when_there, waits_after_reading

HERE = os.path.dirname(os.path.abspath(__file__))
MARK = "AFTER"
START_TIMEOUT = 90.0
WORKED = ["2", "0", "7", "4", "0", "7", "8", "1", "0", "-1", "60", "6", "5"]
# Windows ends a program by Ctrl+C with STATUS_CONTROL_C_EXIT, 0xC000013A, of
# which a POSIX parent sees the low byte.
WINDOWS_CTRL_C_STATUS = 0xC000013A & 0xFF


def at_menu(terminal):
    terminal.wait_for_cursor(60, 20, "Zvolena moznost:", START_TIMEOUT)


def closing_read(terminal, pid):
    at_menu(terminal)
    terminal.type_line("3")
    terminal.wait_for_cursor(1, 21)
    terminal.type_line("0")


def end_of_input(terminal, pid):
    at_menu(terminal)
    terminal._run("send-keys", "-t", "e2e", "C-d")


def ctrl_c(terminal, pid):
    at_menu(terminal)
    terminal.type_line("1")
    terminal.wait_for_cursor(65, 22, "S e z n a m")
    terminal._run("send-keys", "-t", "e2e", "C-c")


def ctrl_c_in_a_field(terminal, pid):
    """Ctrl+C while the value of variable 1 is asked for, in its field on row
    13, with the rows below it full of the dialog's text."""
    at_menu(terminal)
    terminal.type_line("1")
    terminal.wait_for_cursor(65, 22, "S e z n a m")
    terminal.type_line("1")
    terminal.wait_for_cursor(29, 21, "Cislo promenne:")
    terminal.type_line("1")
    terminal.wait_for_cursor(15, 13, "Hodnota promenne")
    terminal.type_text("2.5")
    terminal.wait_for_cursor(18, 13, "2.5")
    terminal._run("send-keys", "-t", "e2e", "C-c")


def sent(signal_number):
    def send(terminal, pid):
        at_menu(terminal)
        os.kill(pid(), signal_number)
    return send


def output_stopped(reach, end, typed=""):
    """Ctrl+S once reach has brought the program to its screen, the keys typed (their echo and
    the screens they lead to held), and then the end: the program must end without Ctrl+Q,
    the terminal left in its own colours with a fresh line below the screen."""
    def run(terminal, pid):
        reach(terminal)
        terminal._run("send-keys", "-t", "e2e", "C-s")
        if typed:
            before = bytes_read(pid())
            terminal._run("send-keys", "-t", "e2e", "-l", "--", typed)
            # The keys are taken and what they lead to drawn, held: the end comes after.
            terminal.wait_until(lambda: waits_after_reading(pid(), before + len(typed)),
                                what="the program reading the keys typed")
        end(terminal, pid)
    return run


def key(name):
    def press(terminal, pid):
        terminal._run("send-keys", "-t", "e2e", name)
    return press


def lines(*entries):
    def type_them(terminal, pid):
        for entry in entries:
            terminal.type_line(entry)
    return type_them


def signal_to(signal_number):
    def send(terminal, pid):
        os.kill(pid(), signal_number)
    return send


def results(terminal):
    """The worked example entered and computed, its results on the screen."""
    at_menu(terminal)
    terminal.type_line("1")
    terminal.wait_for_cursor(65, 22, "S e z n a m")
    for number, value in enumerate(WORKED, start=1):
        terminal.type_line("1 %d %s" % (number, value))
        terminal.wait_for_cursor(65, 22, "Moznosti: 1.")
    terminal.type_line("2")
    terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
    terminal.type_line("2")
    terminal.wait_for_cursor(1, 20, "K o n t r o l n i")


def cases(platform):
    if platform == "posix":
        return [("the closing read", closing_read, 0, "Zvolena moznost:", "wrapper"),
                ("the end of the input", end_of_input, 0, "Zvolena moznost:", "wrapper"),
                ("Ctrl+C", ctrl_c, 128 + signal.SIGINT, "S e z n a m", "wrapper"),
                ("Ctrl+C in a field", ctrl_c_in_a_field, 128 + signal.SIGINT, "S e z n a m",
                 "wrapper"),
                ("SIGTERM", sent(signal.SIGTERM), 128 + signal.SIGTERM, "Zvolena moznost:",
                 "wrapper"),
                ("SIGHUP", sent(signal.SIGHUP), 128 + signal.SIGHUP, "Zvolena moznost:",
                 "wrapper"),
                ("the end of the input, the output stopped",
                 output_stopped(at_menu, key("C-d")), 0, "Zvolena moznost:", "wrapper"),
                ("the closing read, the output stopped",
                 output_stopped(at_menu, lines("3", "0")), 0, "Zvolena moznost:", "wrapper"),
                ("the results' closing entry, the output stopped",
                 output_stopped(results, lines("5")), 0, "K o n t r o l n i", "wrapper"),
                ("SIGTERM, the output stopped",
                 output_stopped(at_menu, signal_to(signal.SIGTERM), "1\n"),
                 128 + signal.SIGTERM, "S e z n a m", "wrapper"),
                ("Ctrl+C, the output stopped", output_stopped(at_menu, key("C-c"), "1\n"),
                 128 + signal.SIGINT, "S e z n a m", "wrapper")]
    return [("the closing read", closing_read, 0, "Zvolena moznost:", "cmd"),
            ("Ctrl+C", ctrl_c, WINDOWS_CTRL_C_STATUS, "S e z n a m", "wrapper")]


def cmd_command(command):
    """The Windows program started by cmd, which then echoes the mark and the
    program's exit status: "wine Z:\\...\\prunik.exe" for "wine /.../prunik.exe"."""
    *wine, program = shlex.split(command)
    windows_path = "Z:" + os.path.abspath(program).replace("/", "\\")
    script = "%s & echo %s !errorlevel!" % (windows_path, MARK)
    return " ".join(shlex.quote(part) for part in wine + ["cmd", "/v:on", "/c", script])


def number_when_there(path):
    """The number (a process id, an exit status) that the program's shell writes to path."""
    text = read_when_there(path, timeout=30.0)
    if text is None:
        raise AssertionError("%s was not written" % path)
    return int(text)

def run_case(command, name, end, expected_status, last_screen, launcher, width, height):
    folder = tempfile.mkdtemp(prefix="prunik-restore-")
    status_file = os.path.join(folder, "status")
    pid_file = os.path.join(folder, "pid")
    if launcher == "wrapper":
        started = "%s %s %s %s %s" % (shlex.quote(sys.executable),
                                      shlex.quote(os.path.join(HERE, "after_exit.py")),
                                      status_file, pid_file, command)
    else:
        started = cmd_command(command)
    terminal = Terminal(started, width, height)
    try:
        end(terminal, lambda: number_when_there(pid_file))
        terminal.wait_until(lambda: any(MARK in line for line in terminal.text()),
                            what="the mark after the program")
        if launcher == "wrapper":
            status = number_when_there(status_file)
        else:
            terminal.wait_until(lambda: any(re.search(MARK + r" \d+", line)
                                            for line in terminal.text()),
                                what="the exit status after the mark")
            status = int(next(re.search(MARK + r" (\d+)", line).group(1)
                              for line in terminal.text() if re.search(MARK + r" \d+", line)))
        # tmux may report the newest cells before their colours settle: the
        # screen is read once it no longer changes.
        previous = None
        while previous != terminal.cells():
            previous = terminal.cells()
            time.sleep(0.2)
        problems = []
        if status != expected_status:
            problems.append("exit status %d, expected %d" % (status, expected_status))
        rows = terminal.cells()
        texts = terminal.text()
        row = next(number for number, line in enumerate(texts) if MARK in line)
        column = texts[row].index(MARK)
        if column != 0:
            problems.append("the mark starts in column %d, not on a fresh row" % (column + 1))
        colours = set(cell[1:] for cell in rows[row][column:column + len(MARK)])
        if colours != {(None, None)}:
            problems.append("the mark is written in %s, not the terminal's own colours"
                            % sorted(colours, key=str))
        # The mark's row holds the mark alone, and the rows below it nothing.
        after = texts[row][column + len(MARK):]
        if launcher == "cmd":
            after = re.sub(r"^ \d+", "", after)  # cmd echoes the status after the mark
        # tmux notes the program's end on a row of its own.
        below = [line for line in texts[row + 1:] if not line.startswith("Pane is dead")]
        if after.strip() or any(line.strip() for line in below):
            problems.append("the program's text stands on or below the mark's row %d"
                            % (row + 1))
        if not any(last_screen in line for line in texts):
            problems.append("the last screen is gone")
        if problems:
            print("%s: %s\n%s" % (name, "; ".join(problems), "\n".join(texts)))
            return False
        return True
    finally:
        terminal.close()


def main(platform, command, width=80, height=25):
    ok = True
    for name, end, status, last_screen, launcher in cases(platform):
        passed = run_case(command, name, end, status, last_screen, launcher, width, height)
        # Under wine a Ctrl+C reaches the wrapping cmd as well as the program, and on a loaded
        # machine cmd has been seen to write its mark before wine's console took the program's
        # last attribute: a case that fails so is run once more, and must pass then.
        if not passed and platform == "windows":
            print("%s: once more, as wine's console may have raced the program's end" % name)
            passed = run_case(command, name, end, status, last_screen, launcher, width, height)
        ok &= passed
    return ok


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1], sys.argv[2], *map(int, sys.argv[3:5])) else 1)
