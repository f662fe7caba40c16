"""The real program with failing standard streams, on real pseudo-terminals.

- Standard output that is not a console (a file, a pipe, /dev/null): the
  program stops at its first write with a message on standard error that names
  the error code and says why, a non-zero status, and nothing on standard
  output.
- The terminal goes away while the program waits for a keystroke (the
  pseudo-terminal's master side is closed): the program ends within a few
  seconds and without spinning, whether the hang-up signal kills it or is
  ignored.
- Standard input ends while standard output is a terminal (/dev/null, a
  closed pipe, Ctrl+D typed at the terminal): the program ends with status 0,
  at once, wherever it was waiting.
- A standard stream closed at the start: the program stops, naming the stream
  and the error code.

Every run has a wall-clock deadline after which the program is killed and the
case fails; CPU time is read from the child's resource usage.

Usage: stream_faults_test.py <path of the prunik program>
"""

import errno
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

PROGRAM = None

# A run that has not ended by then has hung.
DEADLINE_SECONDS = 10.0
# The program waits for the user and does nothing else; a run that spins would
# use up its whole deadline.
CPU_SECONDS_LIMIT = 1.0
# Output has settled when nothing more arrives for this long.
QUIET_SECONDS = 0.3

MAIN_PROMPT = b"Zvolena moznost:"
DIALOG_MENU = b"2. Konec zadavani"
NUMBER_PROMPT = b"Cislo promenne:"
VALUE_PROMPT = b"Hodnota promenne"
CONTROL_HEADING = b"K o n t r o l n i"

# Thirteen values the computation accepts, taken from the results test.
VALUES = ["2", "0", "7", "4", "0", "7", "8", "1", "0", "-1", "60", "6", "5"]


def all_values_then_compute():
    keys = "1\n"
    for number, value in enumerate(VALUES, start=1):
        keys += "1\n%d\n%s\n" % (number, value)
    return keys + "2\n2\n"


def open_terminal(columns=80, rows=25):
    """A pseudo-terminal sized like the console; returns (master, slave)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    return master, slave


def wait_for_child(pid, master=None, deadline_seconds=DEADLINE_SECONDS):
    """Waits for the child, draining the terminal meanwhile so that the program
    never blocks on a full terminal. Returns (status, rusage, output), or kills
    the child and returns None for the status after the deadline."""
    output = b""
    deadline = time.monotonic() + deadline_seconds
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done == pid:
            return status, usage, output + drain(master)
        if time.monotonic() > deadline:
            os.kill(pid, signal.SIGKILL)
            _, _, usage = os.wait4(pid, 0)
            return None, usage, output
        if master is None:
            time.sleep(0.02)
            continue
        ready, _, _ = select.select([master], [], [], 0.02)
        if ready:
            try:
                output += os.read(master, 4096)
            except OSError:
                # EIO: every slave side is closed; only the wait remains.
                master = None


def drain(master):
    """What the terminal still holds once the program has ended."""
    output = b""
    while master is not None and select.select([master], [], [], 0)[0]:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break  # EIO: nothing more, and no program on the other side
        if not chunk:
            break
        output += chunk
    return output


def cpu_seconds(usage):
    return usage.ru_utime + usage.ru_stime


def describe(status):
    if status is None:
        return "still running after %.0f s (killed)" % DEADLINE_SECONDS
    if os.WIFSIGNALED(status):
        return "killed by signal %d" % os.WTERMSIG(status)
    return "exit status %d" % os.WEXITSTATUS(status)


# How the program holds the terminal that goes away.
CONTROLLING = "its controlling terminal"            # the hang-up signal ends it
CONTROLLING_HANGUP_IGNORED = "its controlling terminal, hang-up ignored"  # as under nohup
NOT_CONTROLLING = "not its controlling terminal"    # no signal; reads fail with EIO


class Conversation:
    """The program on a pseudo-terminal, as in a terminal window: keystrokes
    go in and the screen's bytes come out."""

    def __init__(self, mode):
        if mode == NOT_CONTROLLING:
            master, slave = open_terminal()
            # A session of its own without a controlling terminal: the
            # terminal's end reaches the program only through its reads and
            # writes.
            child = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=slave,
                                     start_new_session=True)
            child.returncode = 0  # reaped by wait_for_child
            os.close(slave)
            pid = child.pid
        else:
            pid, master = pty.fork()
            if pid == 0:
                try:
                    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                    if mode == CONTROLLING_HANGUP_IGNORED:
                        # The disposition survives the exec.
                        signal.signal(signal.SIGHUP, signal.SIG_IGN)
                    os.execv(PROGRAM, [PROGRAM])
                finally:
                    os._exit(127)
        self.pid, self.master, self.output = pid, master, b""

    def wait_for(self, text, count=1):
        """Reads until text has arrived count times and the output has settled."""
        deadline = time.monotonic() + DEADLINE_SECONDS
        settled_at = None
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                self.output += os.read(self.master, 4096)
                settled_at = None
                continue
            if self.output.count(text) >= count:
                settled_at = settled_at or time.monotonic()
                if time.monotonic() - settled_at >= QUIET_SECONDS:
                    return
        raise AssertionError("no %r on the terminal; output ends %r" % (text, self.output[-300:]))

    def type(self, keys):
        os.write(self.master, keys.encode())

    def hang_up(self):
        """The terminal goes away: its master side is closed."""
        os.close(self.master)
        return wait_for_child(self.pid)

    def kill(self):
        """Ends a program not yet waited for (its process id is still ours)."""
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.master)


# Where the program waits when the terminal goes away: the keys that lead
# there, and the text that shows it has arrived (with how often it must have
# appeared).
WAITING_PLACES = [
    ("the main menu", "", MAIN_PROMPT, 1),
    ("the input dialog's menu", "1\n", DIALOG_MENU, 1),
    ("the variable number", "1\n1\n", NUMBER_PROMPT, 1),
    ("the value field", "1\n1\n7\n", VALUE_PROMPT, 1),
    ("the menu after a rejected value", "1\n1\n7\n3,5\n", DIALOG_MENU, 2),
    ("the closing read after choice 3", "3\n", MAIN_PROMPT, 1),
    ("the closing read after the results", all_values_then_compute(), CONTROL_HEADING, 1),
]


class OutputIsNotAConsole(unittest.TestCase):
    """Standard output redirected: the first write stops the program."""

    def check_stopped(self, status, errors, written):
        self.assertIsNotNone(status, "the program did not stop")
        self.assertTrue(os.WIFEXITED(status), describe(status))
        self.assertNotEqual(os.WEXITSTATUS(status), 0)
        message = errors.decode(errors="replace")
        self.assertIn("standard output is not a console", message)
        code = re.search(r"I/O error (\d+)", message)
        self.assertIsNotNone(code, "no error code in %r" % message)
        # The terminal query of a file, pipe or device that is no terminal.
        self.assertEqual(int(code.group(1)), errno.ENOTTY, message)
        self.assertEqual(written, b"", "something reached standard output")

    def run_with_output(self, stdout, read_back):
        """stdout: a descriptor, which is closed here once the program has it,
        or subprocess.DEVNULL."""
        # Standard input is a terminal nobody types on: a program that went on
        # to read instead of stopping would wait until the deadline.
        master, slave = open_terminal()
        try:
            with tempfile.TemporaryFile() as errors_file:
                child = subprocess.Popen([PROGRAM], stdin=slave, stdout=stdout,
                                         stderr=errors_file)
                if stdout != subprocess.DEVNULL:
                    os.close(stdout)
                status, _, _ = wait_for_child(child.pid)
                child.returncode = 0  # reaped above
                errors_file.seek(0)
                errors = errors_file.read()
            self.check_stopped(status, errors, read_back())
        finally:
            os.close(slave)
            os.close(master)

    def test_to_a_file(self):
        with tempfile.NamedTemporaryFile(delete=False) as target:
            path = target.name
        try:
            def written():
                with open(path, "rb") as target:
                    return target.read()
            self.run_with_output(os.open(path, os.O_WRONLY | os.O_TRUNC), written)
        finally:
            os.unlink(path)

    def test_to_a_pipe(self):
        reader, writer = os.pipe()
        try:
            def drained():
                return os.read(reader, 65536) if select.select([reader], [], [], 0)[0] else b""
            self.run_with_output(writer, drained)
        finally:
            os.close(reader)

    def test_to_dev_null(self):
        # Nothing can be read back from /dev/null; the status and the message
        # still tell.
        self.run_with_output(subprocess.DEVNULL, lambda: b"")


class AStandardStreamIsClosed(unittest.TestCase):
    """A standard stream closed at the start: the program stops before it
    writes anything, naming the stream and the error code (EBADF)."""

    CASES = [
        (0, "standard input can't be opened"),
        (1, "standard output can't be opened"),
        (2, None),  # the message has nowhere to go; the status still tells
    ]

    def test_each_stream(self):
        for descriptor, message in self.CASES:
            with self.subTest(descriptor=descriptor):
                master, slave = open_terminal()
                reader, writer = os.pipe()
                try:
                    # Standard error goes to a pipe, unless it is the one closed.
                    child = subprocess.Popen(
                        [PROGRAM], stdin=slave, stdout=slave,
                        stderr=writer if descriptor != 2 else slave,
                        preexec_fn=lambda: os.close(descriptor))
                    os.close(writer)
                    writer = None
                    os.close(slave)
                    slave = None
                    status, _, output = wait_for_child(child.pid, master)
                    child.returncode = 0  # reaped above
                    errors = os.read(reader, 65536)
                finally:
                    for fd in (master, slave, reader, writer):
                        if fd is not None:
                            os.close(fd)
                self.assertIsNotNone(status, "the program did not stop")
                self.assertTrue(os.WIFEXITED(status), describe(status))
                self.assertNotEqual(os.WEXITSTATUS(status), 0)
                self.assertEqual(output, b"", "the program wrote to the terminal")
                if message is not None:
                    self.assertEqual(errors.decode(), "prunik: I/O error %d (%s): %s\n" % (
                        errno.EBADF, os.strerror(errno.EBADF), message))


class TheTerminalGoesAway(unittest.TestCase):
    """The pseudo-terminal is closed while the program waits for input."""

    def check_places(self, mode):
        for place, keys, text, count in WAITING_PLACES:
            with self.subTest(place=place, terminal=mode):
                session = Conversation(mode)
                try:
                    session.wait_for(MAIN_PROMPT)
                    session.type(keys)
                    session.wait_for(text, count)
                except BaseException:
                    session.kill()
                    raise
                status, usage, _ = session.hang_up()
                what = "%s, %s: %s" % (place, mode, describe(status))
                self.assertIsNotNone(status, what)
                if mode == CONTROLLING:
                    self.assertTrue(os.WIFEXITED(status) or
                                    os.WTERMSIG(status) == signal.SIGHUP, what)
                else:
                    # No signal ends it: the program must see the terminal's
                    # end in its reads or writes and stop by itself.
                    self.assertTrue(os.WIFEXITED(status), what)
                self.assertLess(cpu_seconds(usage), CPU_SECONDS_LIMIT, "%s: it spun" % what)

    def test_on_its_controlling_terminal(self):
        self.check_places(CONTROLLING)

    def test_on_its_controlling_terminal_with_hang_up_ignored(self):
        self.check_places(CONTROLLING_HANGUP_IGNORED)

    def test_on_a_terminal_that_is_not_its_controlling_one(self):
        self.check_places(NOT_CONTROLLING)


class InputEnds(unittest.TestCase):
    """Standard input ends while standard output is a terminal."""

    # What was typed before the end, and where the program then waits.
    CASES = [
        ("nothing: the main menu", ""),
        ("in the input dialog's menu", "1\n"),
        ("at the variable number", "1\n1\n"),
        ("in the value field", "1\n1\n7\n"),
        ("in the middle of a line", "1\n1\n7 2."),
        ("after a rejected value", "1\n1\n7\nnan\n"),
        ("after an unlisted variable number", "1\n1\n14\n"),
        ("in the closing read after choice 3", "3\n"),
        ("after a computation refused for missing values", "2\n"),
        ("in the closing read after the results", all_values_then_compute()),
    ]

    def run_with_input(self, stdin, feed=None):
        master, slave = open_terminal()
        try:
            with tempfile.TemporaryFile() as errors_file:
                child = subprocess.Popen([PROGRAM], stdin=stdin, stdout=slave,
                                         stderr=errors_file)
                os.close(slave)
                slave = None
                if feed is not None:
                    feed()
                status, usage, output = wait_for_child(child.pid, master)
                child.returncode = 0  # reaped above
                errors_file.seek(0)
                return status, usage, output, errors_file.read()
        finally:
            if slave is not None:
                os.close(slave)
            os.close(master)

    def check_ended(self, what, status, usage, output, errors):
        self.assertIsNotNone(status, "%s: %s" % (what, describe(status)))
        self.assertTrue(os.WIFEXITED(status), "%s: %s" % (what, describe(status)))
        self.assertEqual(os.WEXITSTATUS(status), 0, "%s; standard error %r" % (what, errors))
        self.assertEqual(errors, b"", what)
        self.assertIn(MAIN_PROMPT, output, "%s: the main menu was never drawn" % what)
        self.assertLess(cpu_seconds(usage), CPU_SECONDS_LIMIT, "%s: the program spun" % what)

    def test_from_dev_null(self):
        self.check_ended("/dev/null", *self.run_with_input(subprocess.DEVNULL))

    def test_from_a_closed_pipe(self):
        for what, keys in self.CASES:
            with self.subTest(typed=what):
                reader, writer = os.pipe()
                os.write(writer, keys.encode())
                os.close(writer)
                try:
                    self.check_ended(what, *self.run_with_input(reader))
                finally:
                    os.close(reader)

    def test_by_the_end_of_file_key_at_the_terminal(self):
        # Ctrl+D on a line of its own ends the terminal's input for one read
        # only; the program must take that end for good and not wait again.
        for place, keys, text, count in WAITING_PLACES:
            with self.subTest(place=place):
                session = Conversation(CONTROLLING)
                try:
                    session.wait_for(MAIN_PROMPT)
                    session.type(keys)
                    session.wait_for(text, count)
                    session.type("\x04")
                except BaseException:
                    session.kill()
                    raise
                status, usage, output = wait_for_child(session.pid, session.master)
                os.close(session.master)
                self.check_ended(place, status, usage, session.output + output, b"")

    def test_when_the_writer_closes_later(self):
        # The program first waits on the open pipe, then the writer goes.
        reader, writer = os.pipe()

        def feed():
            time.sleep(QUIET_SECONDS)
            os.write(writer, b"1\n1\n")
            time.sleep(QUIET_SECONDS)
            os.close(writer)
        try:
            self.check_ended("a pipe closed later", *self.run_with_input(reader, feed))
        finally:
            os.close(reader)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
