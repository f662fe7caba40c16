"""prunik.exe under wine with standard streams that are not a console.

- Standard output on a pipe, a file or the null device: the console query
  fails with ERROR_INVALID_HANDLE (6), and the program stops at its first write
  with that code on standard error, status 1 and nothing on standard output.
  Standard error is a text-mode stream on Windows, so its line end is CR LF.
- Standard input that ends at once while standard output is the console (in
  tmux): the main menu is drawn, the read finds the end, and the program ends
  with status 0 and nothing on standard error.
- The batch reading the console: standard error says so once, in the Windows
  form ("end with Ctrl+Z and Enter"); a typed case gets its rows; Ctrl+Z and
  Enter end the input with status 0, and Ctrl+C stops the run with its
  message and STATUS_CONTROL_C_EXIT.

Every run has a deadline after which it is killed and the case fails.

Usage: windows_streams_test.py <command starting prunik.exe>
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

from tmux_screen import Terminal

DEADLINE = 60.0
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = "2 0 7 4 0 7 8 1 0 -1 60 6 5"
HINT = "prunik: reading cases from the terminal, one a line; end with Ctrl+Z and Enter"
STOPPED = "prunik: stopped by Ctrl+C after 1 line; its rows are written whole"
# Windows ends a program by Ctrl+C with STATUS_CONTROL_C_EXIT, 0xC000013A, of which a POSIX
# parent sees the low byte.
WINDOWS_CTRL_C_STATUS = 0xC000013A & 0xFF
NOT_A_CONSOLE = re.compile(
    rb"\Aprunik: I/O error 6 \([^\r\n]+\): standard output is not a console; "
    rb"to compute without a console, use prunik --batch \[FILE\]\r\n\Z")


def output_cases():
    """(what, how standard output is given) for each kind of non-console output."""
    with tempfile.TemporaryDirectory() as directory:
        path = os.path.join(directory, "out")
        yield "a pipe", subprocess.PIPE, None
        with open(path, "wb") as file:
            yield "a file", file, path
        with open(os.devnull, "wb") as null:
            yield "the null device", null, None


def check_not_a_console(command):
    ok = True
    for what, stdout, path in output_cases():
        run = subprocess.run(shlex.split(command), stdin=subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.PIPE, timeout=DEADLINE)
        written = run.stdout if stdout is subprocess.PIPE else b""
        if path is not None:
            stdout.flush()
            with open(path, "rb") as file:
                written = file.read()
        problems = []
        if run.returncode != 1:
            problems.append("status %s, expected 1" % run.returncode)
        if written:
            problems.append("wrote %r to standard output" % written[:80])
        if not NOT_A_CONSOLE.match(run.stderr):
            problems.append("standard error %r" % run.stderr)
        if problems:
            print("standard output on %s: %s" % (what, "; ".join(problems)))
            ok = False
    return ok


def check_input_ends(command):
    with tempfile.NamedTemporaryFile(prefix="prunik-e2e-stderr-") as errors:
        terminal = Terminal("%s < /dev/null 2> %s" % (command, shlex.quote(errors.name)))
        try:
            status = terminal.wait_for_exit(DEADLINE)
            menu_shown = any("Zvolena moznost:" in line for line in terminal.text())
        finally:
            terminal.close()
        written = errors.read()
    problems = []
    if status != 0:
        problems.append("status %s, expected 0" % status)
    if not menu_shown:
        problems.append("no main menu on the screen")
    if written:
        problems.append("standard error %r" % written)
    if problems:
        print("standard input at its end: %s" % "; ".join(problems))
        return False
    return True


def said(path):
    """The program's lines of standard error; wine's own notes are not the program's."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as file:
        text = file.read().decode(errors="replace")
    return [line.rstrip("\r") for line in text.split("\n") if line.startswith("prunik")]


def check_batch_at_the_console(command):
    ok = True
    for end in ("Ctrl+Z and Enter", "Ctrl+C"):
        folder = tempfile.mkdtemp(prefix="prunik-e2e-batch-")
        errors, status_file = os.path.join(folder, "errors"), os.path.join(folder, "status")
        # Ctrl+Z is the terminal's suspend key, which wine's console would never see; Ctrl+C
        # goes to the whole foreground, so a wrapper that outlives it reports the status. The
        # terminal is set as wine's console sets it, so that a line typed before wine has done
        # so is read as any other.
        started = "stty susp undef -icanon -echo -icrnl -ixon -iexten; %s %s %s %s %s --batch 2> %s" % (
            shlex.quote(sys.executable), shlex.quote(os.path.join(HERE, "after_exit.py")),
            shlex.quote(status_file), shlex.quote(os.path.join(folder, "pid")), command,
            shlex.quote(errors))
        terminal = Terminal(started)
        problems = []
        try:
            terminal.wait_until(lambda: HINT in said(errors), DEADLINE, "the hint")
            terminal.type_line(EXAMPLE)
            terminal.wait_until(lambda: any(line.startswith("1,ok,2,2,")
                                            for line in terminal.text()), DEADLINE, "the rows")
            if end == "Ctrl+C":
                terminal._run("send-keys", "-t", "e2e", "C-c")
            else:
                terminal._run("send-keys", "-t", "e2e", "C-z")
                terminal.press_enter()
            terminal.wait_until(lambda: os.path.exists(status_file) and
                                open(status_file).read().strip() != "", DEADLINE, "the end")
            status = int(open(status_file).read())
        except AssertionError as error:
            problems.append(str(error).split("\n")[0])
            status = None
        finally:
            terminal.close()
        expected = ((0, [HINT]) if end != "Ctrl+C" else
                    (WINDOWS_CTRL_C_STATUS, [HINT, STOPPED]))
        if not problems and (status, said(errors)) != expected:
            problems.append("status %s, standard error %r; expected %s, %r" % (
                status, said(errors), expected[0], expected[1]))
        if problems:
            print("the batch at the console, ended by %s: %s" % (end, "; ".join(problems)))
            ok = False
    return ok


if __name__ == "__main__":
    command = sys.argv[1]
    ok = check_not_a_console(command)
    ok &= check_input_ends(command)
    ok &= check_batch_at_the_console(command)
    sys.exit(0 if ok else 1)
