"""prunik.exe under wine with standard streams that are not a console.

- Standard output on a pipe, a file or the null device: the console query
  fails with ERROR_INVALID_HANDLE (6), and the program stops at its first write
  with that code on standard error, status 1 and nothing on standard output.
  Standard error is a text-mode stream on Windows, so its line end is CR LF.
- Standard input that ends at once while standard output is the console (in
  tmux): the main menu is drawn, the read finds the end, and the program ends
  with status 0 and nothing on standard error.

Every run has a deadline after which it is killed and the case fails.

Usage: windows_streams_test.py <command starting prunik.exe>
"""

import os
import re
import shlex
import subprocess
import sys
import tempfile

from tmux_screen import Terminal

DEADLINE = 60.0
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


if __name__ == "__main__":
    command = sys.argv[1]
    ok = check_not_a_console(command)
    ok &= check_input_ends(command)
    sys.exit(0 if ok else 1)
