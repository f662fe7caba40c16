"""prunik's command line and its batch mode as a user runs them: options,
exit statuses, files and pipes, a reader that goes away, a full disk, and the
progress line on a terminal.

    batch_test.py <program> <cases file>
"""

import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = None
CASES = None
HEADER = b"case,status,i,j,x,y,z,PF1,PF2,sum,angle,residual,latitude,longitude,message\n"
EXAMPLE = b"2 0 7 4 0 7 8 1 0 -1 60 6 5\n"
TERMINAL_HINT = b"prunik: reading cases from the terminal, one a line; end with Ctrl+D\n"
STOPPED = "prunik: stopped by %s after %d lines; their rows are written whole\n"
# A hang is a failure, not a wait.
TIMEOUT = 60
GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                     "user-guide.md")


def progress_lines(english=False):
    """The progress lines as the user's guide shows them, as patterns: N, M and P stand for
    numbers, MM and SS for two digits each; with english, those of --messages en."""
    with open(GUIDE, encoding="utf-8") as guide:
        text = guide.read()
    if english:
        shown = re.findall(r"`(prunik: N cases[^`]*)`", text)
    else:
        shown = re.findall(r"^\| `(prunik: N pripadu[^`]*)`", text, re.M)
    patterns = []
    for line in shown:
        pattern = re.escape(line)
        for name, digits in (("MM", r"\d\d"), ("SS", r"\d\d"), ("N", r"\d+"), ("M", r"\d+"),
                             ("P", r"\d+")):
            pattern = re.sub(r"\b%s\b" % name, digits.replace("\\", "\\\\"), pattern)
        patterns.append(re.compile(("\r" + pattern + "$").encode()))
    return patterns


def run(*args, **kwargs):
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run([PROGRAM, *args], capture_output=True, timeout=TIMEOUT, **kwargs)


def one_line(text):
    return text.count(b"\n") == 1 and text.endswith(b"\n")



def read_until_closed(descriptor, timeout):
    """Everything that comes from descriptor until it closes, or until nothing comes for timeout
    seconds; the descriptor is closed then."""
    data = b""
    while True:
        ready, _, _ = select.select([descriptor], [], [], timeout)
        if not ready:
            break
        try:
            chunk = os.read(descriptor, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    os.close(descriptor)
    return data

class CommandLine(unittest.TestCase):
    def test_help_and_version_go_to_standard_output(self):
        for option in ("--help", "-h"):
            result = run(option)
            self.assertEqual(result.returncode, 0, option)
            self.assertEqual(result.stderr, b"", option)
            self.assertIn(b"Usage: prunik", result.stdout, option)
            self.assertIn(b"--batch", result.stdout, option)
        result = run("--version")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        self.assertRegex(result.stdout, rb"\Aprunik \d+\.\d+\.\d+\n\Z")

    def test_usage_errors_in_the_programs_own_words_status_2_and_nothing_on_stdout(self):
        missing = os.path.join(tempfile.gettempdir(), "prunik-no-such-file")
        options = ("the options are --batch, --jobs, --no-header, --id, --format, --messages, "
                   "--help and --version")
        formats = "--format takes csv or geojson, not '%s'"
        languages = "--messages takes cs (the program's own) or en (English), not '%s'"
        jobs = "--jobs takes a whole number from 1 to 1024, not '%s'"
        for args, message in (
            (["--jobs", "1.5", "--batch"], jobs % "1.5"),
            (["--jobs", "abc", "--batch"], jobs % "abc"),
            (["--batch", "--jobs", "0"], jobs % "0"),
            (["--batch", "--jobs", "1025"], jobs % "1025"),
            (["--batch", "--jobs", "-3"], jobs % "-3"),
            (["--batch", "--jobs", "+8"], jobs % "+8"),
            (["--batch", "--jobs", " 8"], jobs % " 8"),
            (["--batch", "--jobs=99999999999999999999"], jobs % "99999999999999999999"),
            # Beyond 2^32 and 2^64 by a count that would be taken were the digits read modulo.
            (["--batch", "--jobs", "4294967304"], jobs % "4294967304"),
            (["--batch", "--jobs", "4294967297"], jobs % "4294967297"),
            (["--batch", "--jobs", "4294967296"], jobs % "4294967296"),
            (["--batch", "--jobs=4294968320"], jobs % "4294968320"),
            (["--batch", "--jobs", "18446744073709551624"], jobs % "18446744073709551624"),
            (["--batch", "--jobs", "00004294967304"], jobs % "00004294967304"),
            (["--batch", "--jobs", "1024" + "0" * 30], jobs % ("1024" + "0" * 30)),
            (["--batch", "--jobs="], jobs % ""),
            (["--batch", "--jobs"], "--jobs needs a whole number from 1 to 1024 after it"),
            (["--batch", "a", "--batch", "b"], "--batch is given twice; give it once"),
            (["--batch", "--batch"], "--batch is given twice; give it once"),
            (["--batch", "--jobs", "2", "--jobs=3"], "--jobs is given twice; give it once"),
            (["--bach", "earth.txt"], "there is no option --bach; did you mean --batch?"),
            (["--batch", "--job", "4"], "there is no option --job; did you mean --jobs?"),
            (["--batch", "--noheader"], "there is no option --noheader; did you mean --no-header?"),
            (["--batch", "--no_header"], "there is no option --no_header; did you mean --no-header?"),
            (["--batch", "--header"], "there is no option --header; did you mean --no-header?"),
            (["--Batch"], "there is no option --Batch; did you mean --batch?"),
            (["-batch"], "there is no option -batch; did you mean --batch?"),
            (["--verison"], "there is no option --verison; did you mean --version?"),
            (["--batch", "-j", "4"], "there is no option -j; did you mean --jobs?"),
            (["--batch", "--ids"], "there is no option --ids; did you mean --id?"),
            (["--bach=cases.txt"], "there is no option --bach=cases.txt; did you mean --batch?"),
            (["--bogus"], "there is no option --bogus; " + options),
            (["-x"], "there is no option -x; " + options),
            (["--batch", "--format", "json"], formats % "json"),
            (["--batch", "--format=GeoJSON"], formats % "GeoJSON"),
            (["--batch", "--format="], formats % ""),
            (["--batch", "--format"], "--format needs csv or geojson after it"),
            (["--batch", "--format=csv", "--format", "geojson"],
             "--format is given twice; give it once"),
            (["--batch", "--messages", "de"], languages % "de"),
            (["--batch", "--messages=EN"], languages % "EN"),
            (["--batch", "--messages"],
             "--messages needs cs (the program's own) or en (English) after it"),
            (["--batch", "--messages", "en", "--messages", "en"],
             "--messages is given twice; give it once"),
            (["--format", "geojson"],
             "--format needs --batch, as in prunik --batch --format geojson FILE"),
            (["--messages=en", CASES],
             "--messages needs --batch, as in prunik --batch --messages=en FILE"),
            (["--batch", "--no-header", "--format", "geojson"],
             "--no-header leaves out the CSV's header; --format geojson writes one whole "
             "collection"),
            (["--batch", "--formt", "csv"], "there is no option --formt; did you mean --format?"),
            (["--batch", "--message", "en"],
             "there is no option --message; did you mean --messages?"),
            (["--batch", "-f", "csv"], "there is no option -f; did you mean --format?"),
            (["--batch", "--id=yes"], "--id takes no value, not 'yes'"),
            (["--batch", "--no-header="], "--no-header takes no value, not ''"),
            (["cases.txt"], "'cases.txt' is no option; to compute the cases of a file, use "
                            "prunik --batch cases.txt"),
            (["--", "x"], "'x' is no option; to compute the cases of a file, use prunik --batch x"),
            ([""], "an empty argument is neither an option nor a FILE"),
            (["--"], "nothing to do without --batch"),
            (["--batch", CASES, CASES], "two FILEs, '%s' and '%s': --batch reads one" % (CASES, CASES)),
            (["--batch", "--id", CASES, "b"], "two FILEs, '%s' and 'b': --batch reads one" % CASES),
            (["--batch=a", "--", "b"], "two FILEs, 'a' and 'b': --batch reads one"),
            (["--id", CASES], "--id needs --batch, as in prunik --batch --id FILE"),
            (["--no-header"], "--no-header needs --batch, as in prunik --batch --no-header FILE"),
            (["--jobs", "4"], "--jobs needs --batch, as in prunik --batch --jobs 4 FILE"),
            (["--jobs=4", "--id"], "--jobs needs --batch, as in prunik --batch --jobs=4 FILE"),
            (["--batch", ""], "--batch: FILE is empty; use - for standard input"),
            (["--batch="], "--batch: FILE is empty; use - for standard input"),
            (["--help", "extra"], "--help takes no other arguments"),
            (["--batch", "-", "--help"], "--help takes no other arguments"),
            (["-h", "--batch"], "-h takes no other arguments"),
            (["--version", "extra"], "--version takes no other arguments"),
        ):
            result = run(*args)
            self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                             (2, b"", "prunik: %s (see prunik --help)\n" % message), args)

    def test_a_file_that_cannot_be_opened_is_status_2(self):
        missing = os.path.join(tempfile.gettempdir(), "prunik-no-such-file")
        for args, name in ((["--batch", missing], missing), (["--batch", "--", "-odd"], "-odd")):
            result = run(*args)
            self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                             (2, b"", "prunik: %s: No such file or directory\n" % name), args)

    def test_accepted_command_lines(self):
        # The worked example's two rows, after the header or without it.
        rows = run("--batch", input=EXAMPLE, stdin=None).stdout[len(HEADER):]
        self.assertEqual(rows.count(b"\n"), 2)
        for args, header in (
            (["--jobs", "08", "--batch"], True),
            (["--jobs=8", "--batch=-"], True),
            (["--batch", "-", "--jobs", "1024"], True),
            (["--batch", "--jobs", "0" * 40 + "8"], True),
            (["--no-header", "--batch", "--no-header"], False),
            (["--batch", "--", "-"], True),
        ):
            result = run(*args, input=EXAMPLE, stdin=None)
            self.assertEqual((result.returncode, result.stderr), (0, b""), args)
            self.assertEqual(result.stdout, (HEADER if header else b"") + rows, args)

    def test_help_and_version_that_cannot_be_written_are_status_3(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("SKIPPED: no /dev/full")
        for option in ("--help", "-h", "--version"):
            with open("/dev/full", "wb") as full:
                result = subprocess.run([PROGRAM, option], stdout=full, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, timeout=TIMEOUT)
            self.assertEqual((result.returncode, result.stderr),
                             (3, b"prunik: writing to standard output failed: "
                                 b"No space left on device\n"), option)

    def test_the_help_fits_80_columns_and_shows_an_example(self):
        text = run("--help").stdout.decode()
        for line in text.splitlines():
            self.assertLessEqual(len(line), 79, line)
        for option in ("--batch", "--jobs", "--no-header", "--id", "Example:", "Exit status"):
            self.assertIn(option, text)

    def test_the_interactive_program_points_to_batch_without_a_console(self):
        result = run()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"standard output is not a console", result.stderr)
        self.assertIn(b"prunik --batch", result.stderr)


class Batch(unittest.TestCase):
    def test_a_file_standard_input_and_dash_give_the_same_output(self):
        from_file = run("--batch", CASES)
        with open(CASES, "rb") as cases:
            from_stdin = run("--batch", stdin=cases)
        with open(CASES, "rb") as cases:
            from_dash = run("--batch", "-", stdin=cases)
        with open(CASES, "rb") as cases:
            from_equals = run("--batch=" + CASES, stdin=cases)
        for result in (from_file, from_stdin, from_dash, from_equals):
            self.assertEqual(result.stdout, from_file.stdout)
            self.assertEqual(result.stderr, b"")
            # The cases hold bad lines: every line is still written.
            self.assertEqual(result.returncode, 1)
        self.assertTrue(from_file.stdout.startswith(HEADER))
        self.assertNotIn(b"\r", from_file.stdout)
        statuses = re.findall(rb"^\d+,(\w+),", from_file.stdout, re.M)
        for status in (b"ok", b"none", b"refused", b"bad_input"):
            self.assertIn(status, statuses)

    def test_exit_status_0_when_no_line_is_bad_even_for_refused_and_none(self):
        lines = EXAMPLE + b"# comment\n\n2 0 7 4 0 7 8 1 0 -1 180 6 5\n2 0 7 4 0 7 8 1 0 -1 60 1000 1000\n"
        result = run("--batch", input=lines, stdin=None)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(re.findall(rb"^(\d+),(\w+),", result.stdout, re.M),
                         [(b"1", b"ok"), (b"1", b"ok"), (b"4", b"refused"), (b"5", b"none")])
        empty = run("--batch", input=b"", stdin=None)
        self.assertEqual((empty.returncode, empty.stdout, empty.stderr), (0, HEADER, b""))

    def test_needs_no_terminal_at_all(self):
        # A session of its own has no controlling terminal to fall back on.
        with open(CASES, "rb") as cases:
            result = subprocess.run([PROGRAM, "--batch"], stdin=cases, capture_output=True,
                                    start_new_session=True, timeout=TIMEOUT)
        self.assertEqual(result.stdout, run("--batch", CASES).stdout)
        self.assertEqual(result.stderr, b"")

    def test_input_that_cannot_be_read_is_status_2_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as directory:
            for jobs in ("1", "4"):
                result = run("--jobs", jobs, "--batch", directory)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                self.assertTrue(one_line(result.stderr), result.stderr)
                self.assertIn(directory.encode(), result.stderr)

    def test_an_unreadable_file_is_status_2_and_writes_nothing(self):
        if os.geteuid() == 0:
            self.skipTest("SKIPPED: run as root, which reads a file of mode 000")
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "locked.txt")
            with open(path, "wb") as locked:
                locked.write(EXAMPLE)
            os.chmod(path, 0)
            result = run("--batch", path)
        self.assertEqual((result.returncode, result.stdout), (2, b""))
        self.assertIn(path.encode(), result.stderr)

    def test_every_number_of_jobs_gives_the_same_bytes(self):
        with open(CASES, "rb") as cases:
            committed = cases.read()
        data = committed + EXAMPLE * 3000 + b"1 2 3\n" * 500 + committed
        expected = run("--jobs", "1", "--batch", input=data, stdin=None)
        self.assertEqual(expected.returncode, 1)
        for jobs in (["--jobs", "2"], ["--jobs", "3"], ["--jobs", "8"], []):
            result = run(*jobs, "--batch", input=data, stdin=None)
            self.assertEqual((result.returncode, result.stderr), (1, b""), jobs)
            self.assertTrue(result.stdout == expected.stdout, jobs)

    def test_names_and_no_header(self):
        lines = (b"north " + EXAMPLE + b"far,2,0,7,4,0,7,8,1,0,-1,60,1000,1000\n"
                 b"# not a case\nshort 1 2 3\n")
        result = run("--batch", "--id", input=lines, stdin=None)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith(HEADER))
        self.assertEqual(re.findall(rb"^(\w+),(\w+),", result.stdout, re.M)[1:],
                         [(b"north", b"ok"), (b"north", b"ok"), (b"far", b"none"),
                          (b"short", b"bad_input")])
        bare = run("--batch", "-", "--no-header", "--id", input=lines, stdin=None)
        self.assertEqual(bare.stdout, result.stdout[len(HEADER):])
        # FILE may follow the other options.
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "named.txt")
            with open(path, "wb") as named:
                named.write(lines)
            after = run("--batch", "--no-header", "--id", path)
        self.assertEqual((after.returncode, after.stdout), (1, bare.stdout))

    def test_names_of_any_length_are_whole_or_said_to_be_too_long(self):
        values = EXAMPLE.rstrip(b"\n")
        ok_rows = run("--batch", "--no-header", input=EXAMPLE, stdin=None).stdout.split(b"\n")
        too_long = b",bad_input,,,,,,,,,,,,,radek je delsi nez 65536 bajtu\n"
        name_too_long = b",bad_input,,,,,,,,,,,,,radek i nazev pripadu jsou delsi nez 65536 bajtu\n"
        padding = b"   # " + b"x" * 70000
        # (the line, the rows its case field and the rest make): a name within the line's
        # first 64 KiB is written whole, in every line; one that goes on past them is not cut
        # to a part another name may share.
        cases = []
        for length in (1, 1000, 60000):
            name = b"n" * length
            cases.append((name + b" " + values,
                          b"".join(name + row[1:] + b"\n" for row in ok_rows[:2])))
        for name in (b"n" * 65535, b"n" * 65536, b"q\"" * 32768):
            quoted = b'"' + name.replace(b'"', b'""') + b'"' if b'"' in name else name
            cases.append((name + b" " + values + padding, quoted + too_long))
        for length in (65537, 70000, 1 << 20):
            cases.append((b"n" * length + b" " + values, None))
        cases.append((b" " + b"n" * 65536 + b" " + values, None))
        data = b"".join(line + b"\n" for line, _ in cases)
        expected = HEADER + b"".join(rows if rows is not None else b"%d%s" % (k + 1, name_too_long)
                                     for k, (_, rows) in enumerate(cases))
        for jobs in ("1", "4"):
            result = run("--batch", "--id", "--jobs", jobs, input=data, stdin=None)
            self.assertEqual(result.returncode, 1, jobs)
            self.assertTrue(result.stdout == expected, jobs)

    def test_gnu_parallel_splits_the_work_anywhere(self):
        if shutil.which("parallel") is None:
            self.skipTest("SKIPPED: GNU parallel is not installed (tools/install-deps)")
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "named.txt")
            with open(path, "wb") as named:
                for n in range(20000):
                    named.write(b"c%d " % n + (EXAMPLE if n % 3 else b"1 2 3\n"))
            one = run("--batch", path, "--no-header", "--id")
            env = dict(os.environ, HOME=directory)
            os.makedirs(os.path.join(directory, ".parallel"))
            open(os.path.join(directory, ".parallel", "will-cite"), "w").close()
            split = subprocess.run(
                ["parallel", "--pipepart", "-a", path, "--block", "-1", "-k",
                 PROGRAM, "--batch", "--no-header", "--id"],
                capture_output=True, timeout=TIMEOUT, env=env)
        self.assertEqual(split.stderr, b"")
        self.assertTrue(split.stdout == one.stdout)
        bad = len(range(0, 20000, 3))
        self.assertEqual(split.stdout.count(b"\n"), 2 * (20000 - bad) + bad)

    def test_utf8_with_its_mark_and_utf16_read_as_plain_text(self):
        text = EXAMPLE.decode() + "1 2 3\r\n" + EXAMPLE.decode()
        expected = run("--batch", input=text.encode(), stdin=None)
        for encoding in ("utf-8-sig", "utf-16-le", "utf-16-be"):
            data = text.encode(encoding)
            if encoding.startswith("utf-16"):
                data = "\ufeff".encode(encoding) + data
            result = run("--batch", input=data, stdin=None)
            self.assertEqual((result.returncode, result.stdout), (1, expected.stdout), encoding)
        # Beyond ASCII is no number: bad_input, the field named.
        result = run("--batch", input="1 2 \u20ac\n".encode("utf-16"), stdin=None)
        self.assertIn(b"pole 3 (F1[3]) neni konecne realne cislo: '\\xE2\\x82\\xAC'",
                      result.stdout)

    def test_a_full_disk_is_a_message_and_a_nonzero_status(self):
        if not os.path.exists("/dev/full"):
            self.skipTest("no /dev/full")
        with open("/dev/full", "wb") as full:
            result = subprocess.run([PROGRAM, "--batch", CASES], stdout=full,
                                    stderr=subprocess.PIPE, timeout=TIMEOUT)
        self.assertEqual(result.returncode, 3)
        self.assertTrue(one_line(result.stderr), result.stderr)
        self.assertIn(b"writing to standard output failed", result.stderr)

    def test_rows_follow_their_lines_through_a_pipe(self):
        process = subprocess.Popen([PROGRAM, "--batch"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            received = b""
            for line, rows in ((EXAMPLE, 2), (b"1 2 3\n", 1), (EXAMPLE, 2)):
                process.stdin.write(line)
                process.stdin.flush()
                # The input stays open: the rows must come while the program waits for more.
                expected = received.count(b"\n") + rows + (1 if not received else 0)
                while received.count(b"\n") < expected:
                    ready, _, _ = select.select([process.stdout], [], [], TIMEOUT)
                    self.assertTrue(ready, "no rows while the input is open")
                    chunk = os.read(process.stdout.fileno(), 65536)
                    self.assertTrue(chunk)
                    received += chunk
            self.assertTrue(received.startswith(HEADER))
            self.assertEqual(re.findall(rb"^(\d+),(\w+),", received, re.M),
                             [(b"1", b"ok"), (b"1", b"ok"), (b"2", b"bad_input"),
                              (b"3", b"ok"), (b"3", b"ok")])
        finally:
            process.stdin.close()
            process.stdout.close()
            error = process.stderr.read()
            process.stderr.close()
            process.wait(timeout=TIMEOUT)
        self.assertEqual(error, b"")
        self.assertEqual(process.returncode, 1)

    def big_input(self, directory):
        path = os.path.join(directory, "big.txt")
        with open(path, "wb") as big:
            big.write(EXAMPLE * 200000)
        return path

    def test_a_reader_that_goes_away_ends_the_run_quietly(self):
        with tempfile.TemporaryDirectory() as directory:
            big = self.big_input(directory)
            # SIGPIPE as a shell leaves it, and ignored, when the write says EPIPE instead.
            for ignore in (False, True):
                def child():
                    if ignore:
                        signal.signal(signal.SIGPIPE, signal.SIG_IGN)
                process = subprocess.Popen([PROGRAM, "--batch", big], stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, preexec_fn=child)
                self.assertEqual(process.stdout.read(len(HEADER)), HEADER)
                process.stdout.close()
                _, error = process.communicate(timeout=TIMEOUT)
                self.assertEqual(error, b"", ignore)
                self.assertIn(process.returncode, (-signal.SIGPIPE, 3), ignore)
                self.assertEqual(process.returncode, 3 if ignore else -signal.SIGPIPE)

    def run_with_terminal_stderr(self, feed, terminal, options=()):
        """Runs the batch over bytes fed in parts with pauses; returns stdout and stderr."""
        master, slave = pty.openpty() if terminal else os.pipe()
        process = subprocess.Popen([PROGRAM, "--batch", *options], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=slave)
        os.close(slave)
        # Rows come while the input is still fed: they are taken as they come.
        collected = []
        reader = threading.Thread(target=lambda: collected.append(process.stdout.read()))
        reader.start()
        for part, pause in feed:
            process.stdin.write(part)
            process.stdin.flush()
            time.sleep(pause)
        process.stdin.close()
        reader.join(TIMEOUT)
        process.stdout.close()
        process.wait(timeout=TIMEOUT)
        return collected[0], read_until_closed(master, 1.0)

    def test_a_progress_line_only_on_a_terminal_and_cleared_at_the_end(self):
        # The run lasts beyond a second whatever the machine's speed: its input pauses.
        feed = [(EXAMPLE * 3000, 1.5), (EXAMPLE * 3000, 0)]
        output, error = self.run_with_terminal_stderr(feed, terminal=True)
        self.assertEqual(output.count(b"\n"), 1 + 2 * 6000)
        # The line as the guide shows it, without the share of a regular file.
        self.assertRegex(error, progress_lines()[0].pattern[:-1])
        # The last thing written blanks the line and returns to its start.
        last = error.rsplit(b"\r", 2)
        self.assertEqual(last[-1], b"")
        self.assertEqual(last[-2].strip(b" "), b"")
        output, error = self.run_with_terminal_stderr(feed, terminal=False)
        self.assertEqual(output.count(b"\n"), 1 + 2 * 6000)
        self.assertEqual(error, b"")

    def test_the_progress_line_in_english_on_request(self):
        feed = [(EXAMPLE * 3000, 1.5), (EXAMPLE * 3000, 0)]
        output, error = self.run_with_terminal_stderr(feed, True, ("--messages", "en"))
        self.assertEqual(output.count(b"\n"), 1 + 2 * 6000)
        shown = progress_lines(english=True)
        self.assertEqual(len(shown), 2)
        self.assertRegex(error, shown[0].pattern[:-1])
        self.assertNotIn(b"pripadu", error)

    def test_a_regular_file_shows_the_share_done_and_the_time_left(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "many.txt")
            with open(path, "wb") as many:
                many.write(EXAMPLE * 1000000)
            master, slave = pty.openpty()
            process = subprocess.Popen([PROGRAM, "--jobs", "1", "--batch", path],
                                       stdout=subprocess.DEVNULL, stderr=slave)
            os.close(slave)
            error = read_until_closed(master, TIMEOUT)
            process.wait(timeout=TIMEOUT)
        lines = re.findall(rb"\rprunik: [^\r]*\S", error)
        if not lines:
            self.skipTest("SKIPPED: the run ended within a second, before any progress line")
        # Each as the guide shows the line of a regular file.
        shown = progress_lines()
        self.assertEqual(len(shown), 2)
        for line in lines:
            self.assertRegex(line, shown[1])


class Terminal(unittest.TestCase):
    def test_the_batch_at_a_terminal_says_so_once_and_how_to_end(self):
        master, slave = pty.openpty()
        process = subprocess.Popen([PROGRAM, "--batch"], stdin=slave, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        os.close(slave)
        try:
            # The hint comes before the first case is typed.
            ready, _, _ = select.select([process.stderr], [], [], TIMEOUT)
            self.assertTrue(ready, "no hint before the first line")
            hint = os.read(process.stderr.fileno(), 4096)
            self.assertEqual(hint, TERMINAL_HINT)
            os.write(master, EXAMPLE)
            received = b""
            while received.count(b"\n") < 3:
                ready, _, _ = select.select([process.stdout], [], [], TIMEOUT)
                self.assertTrue(ready, "no rows for the typed line")
                received += os.read(process.stdout.fileno(), 65536)
            self.assertTrue(received.startswith(HEADER))
            # Ctrl+D at the start of a line ends the input, as the hint says.
            os.write(master, b"\x04")
            rest, error = process.communicate(timeout=TIMEOUT)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            os.close(master)
        self.assertEqual((process.returncode, rest, error), (0, b"", b""))


class Signals(unittest.TestCase):
    """A batch ended by SIGINT, SIGTERM or SIGHUP stops reading, writes the rows of every line it
    has read whole, says how many lines were done, and ends by the same signal."""

    def rows_are_whole(self, output, what):
        self.assertTrue(output.startswith(HEADER), what)
        self.assertTrue(output.endswith(b"\n"), (what, output[-200:]))
        records = output[len(HEADER):].split(b"\n")[:-1]
        # Every line is the worked example: two ok rows, P(2,1) and P(2,2), numbered in order.
        self.assertEqual(len(records) % 2, 0, what)
        expected = run("--batch", "--no-header", input=EXAMPLE, stdin=None).stdout.split(b"\n")
        for k, record in enumerate(records):
            case = b"%d" % (k // 2 + 1)
            self.assertEqual(record, case + expected[k % 2][1:], (what, k))
        return len(records) // 2

    def stop(self, args, feed, sig, what):
        process = subprocess.Popen([PROGRAM, *args], stdin=subprocess.PIPE if feed else None,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        def write():
            # The example's lines in parts that end anywhere in a line, as a pipe delivers
            # them, until the program has ended and its end of the pipe is closed.
            lines = EXAMPLE * 4096
            offset = 0
            try:
                while True:
                    part = (lines[offset:] + lines)[:4093]
                    offset = (offset + os.write(process.stdin.fileno(), part)) % len(lines)
            except OSError:
                pass
        writer = threading.Thread(target=write, daemon=True) if feed else None
        if writer:
            writer.start()
        output = b""
        signalled = False
        errors = []
        # The errors are read beside: a message the program writes must not wait for them.
        reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
        reader.start()
        deadline = time.monotonic() + TIMEOUT
        while True:
            # Well into the run, while rows are being written.
            if not signalled and len(output) >= 300000:
                process.send_signal(sig)
                signalled = True
            ready, _, _ = select.select([process.stdout], [], [], deadline - time.monotonic())
            self.assertTrue(ready, "%s: no end" % what)
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            output += chunk
        self.assertTrue(signalled, what)
        process.wait(timeout=TIMEOUT)
        reader.join(TIMEOUT)
        if writer:
            writer.join(TIMEOUT)
        process.stdin and process.stdin.close()
        process.stdout.close()
        process.stderr.close()
        return process.returncode, output, errors[0]

    def test_the_rows_of_every_line_read_are_whole_and_the_status_is_the_signals(self):
        with tempfile.TemporaryDirectory() as directory:
            big = os.path.join(directory, "big.txt")
            with open(big, "wb") as file:
                file.write(EXAMPLE * 400000)
            for jobs in ("1", "8"):
                for source in ("file", "pipe"):
                    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                        what = "%s jobs, %s, %s" % (jobs, source, sig.name)
                        args = ["--batch", "--jobs", jobs] + ([big] if source == "file" else [])
                        status, output, error = self.stop(args, source == "pipe", sig, what)
                        self.assertEqual(status, -sig, what)
                        lines = self.rows_are_whole(output, what)
                        self.assertEqual(error.decode(), STOPPED % (sig.name, lines), what)


if __name__ == "__main__":
    PROGRAM, CASES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
