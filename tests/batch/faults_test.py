"""The batch in the faults of its environment, as real machines have them: its input at a
descriptor far above 1024, a stop before the first line, the memory limit (ulimit -v), the file
size limit (ulimit -f) and a full disk. Each ends with its status and its message, and what the
program wrote is CSV from the first byte, in whole rows.

    faults_test.py <program> <cases file> [<test>...]

The expected bytes come from a run of the same program without the fault: the output under a
fault is a prefix of it, cut at a row's end.
"""

import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

from batch_test import EXAMPLE, HEADER, STOPPED

PROGRAM = None
CASES = None
# A hang is a failure, not a wait.
TIMEOUT = 60
OUT_OF_MEMORY = b"prunik: out of memory; the rows written are whole (fewer --jobs need less)\n"
WRITE_FAILED = b"prunik: writing to standard output failed: %s\n"


def skip(name, reason):
    """Skips the test named name (as CTest names it), saying why on a line of its own."""
    # On a line of its own, after what unittest has written of the test's own line.
    print("\nSKIPPED: %s: %s" % (name, reason), flush=True)
    raise unittest.SkipTest("SKIPPED: %s: %s" % (name, reason))


def whole_prefix(output, full, what):
    """Checks that output is full cut at the end of a row, and returns the number of rows."""
    assert full.startswith(output), "%s: not a prefix of the run without the fault" % what
    assert output == b"" or output.endswith(b"\n"), "%s: a cut row: %r" % (what, output[-120:])
    return output.count(b"\n")


EXAMPLE_ROWS = []


def lines_of(count):
    """The rows of count lines of the worked example, numbered from 1, two rows a line."""
    if not EXAMPLE_ROWS:
        EXAMPLE_ROWS.extend(subprocess.run([PROGRAM, "--batch", "--no-header"], input=EXAMPLE,
                                           capture_output=True,
                                           timeout=TIMEOUT).stdout.split(b"\n")[:2])
    first, second = (row[len(b"1"):] for row in EXAMPLE_ROWS)
    return b"".join(b"%d%s\n%d%s\n" % (n, first, n, second) for n in range(1, count + 1))


def occupy_descriptors_below(descriptor):
    """For the child before its exec: every descriptor below descriptor taken, it free, so that
    the next file opened gets it."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft <= descriptor:
        resource.setrlimit(resource.RLIMIT_NOFILE, (descriptor + 1, hard))
    null = os.open(os.devnull, os.O_RDONLY)
    os.set_inheritable(null, True)
    for number in range(3, descriptor):
        if number != null:
            os.dup2(null, number)
    try:
        os.close(descriptor)
    except OSError:
        pass


class Feeder:
    """The example's lines written to a path (a FIFO) in parts that end anywhere in a line, as a
    pipe delivers them, until the reader goes away; or nothing, holding the FIFO open."""

    def __init__(self, path, lines):
        self.path, self.lines = path, lines
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            with open(self.path, "wb", buffering=0) as fifo:
                if not self.lines:
                    self.done.wait(TIMEOUT)
                    return
                data, offset = EXAMPLE * 4096, 0
                while not self.done.is_set():
                    part = (data[offset:] + data)[:4093]
                    offset = (offset + fifo.write(part)) % len(data)
        except OSError:
            pass

    def stop(self):
        self.done.set()
        self.thread.join(TIMEOUT)


def read_output(process, until):
    """Standard output read until until(bytes so far) holds (then returned at once) or it ends;
    a program that writes nothing more for TIMEOUT seconds without ending has hung."""
    output = b""
    while not until(output):
        ready, _, _ = select.select([process.stdout], [], [], TIMEOUT)
        if not ready:
            raise AssertionError("the program neither writes nor ends; its output ends %r" %
                                 output[-200:])
        chunk = os.read(process.stdout.fileno(), 65536)
        if not chunk:
            break
        output += chunk
    return output


def finish(process, output):
    """The rest of the output, the errors and the status once the process has ended."""
    errors = []
    reader = threading.Thread(target=lambda: errors.append(process.stderr.read()))
    reader.start()
    output += read_output(process, lambda _: False)
    process.wait(timeout=TIMEOUT)
    reader.join(TIMEOUT)
    process.stdout.close()
    process.stderr.close()
    return process.returncode, output, errors[0]


class Descriptors(unittest.TestCase):
    """Started with every descriptor below N open (a server that spawns it, a shell with many
    files open), the batch gets its input at N: it waits for it there and a stop still ends it,
    with the rows of every line read whole and the signal's status (128 + 15 = 143 at a
    shell)."""

    def stop_at(self, descriptor, source, jobs, directory, before_first_line=False):
        what = "descriptor %d, %s, %s jobs%s" % (descriptor, source, jobs,
                                                 ", before the first line" * before_first_line)
        path = os.path.join(directory, "cases")
        feeder = None
        if source == "file":
            with open(path, "wb") as file:
                file.write(EXAMPLE * 400000)
        else:
            os.mkfifo(path)
            feeder = Feeder(path, lines=not before_first_line)
        process = subprocess.Popen([PROGRAM, "--batch", "--jobs", jobs, path],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL, close_fds=False,
                                   preexec_fn=lambda: occupy_descriptors_below(descriptor))
        try:
            # Before the first line the header is all there is; later, well into the run.
            enough = len(HEADER) if before_first_line else 300000
            output = read_output(process, lambda out: len(out) >= enough)
            self.assertGreaterEqual(len(output), enough, what)
            # The input is where the test puts it.
            self.assertEqual(os.readlink("/proc/%d/fd/%d" % (process.pid, descriptor)), path,
                             what)
            process.send_signal(signal.SIGTERM)
            status, output, errors = finish(process, output)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            if feeder:
                feeder.stop()
            os.unlink(path)
        self.assertEqual(status, -signal.SIGTERM, (what, errors))
        self.assertTrue(output.startswith(HEADER), what)
        lines = (output.count(b"\n") - 1) // 2
        # The rows of every line read, in order and whole.
        self.assertTrue(output == HEADER + lines_of(lines), (what, output[-300:]))
        self.assertEqual(errors.decode(), STOPPED % ("SIGTERM", lines), what)
        if before_first_line:
            self.assertEqual(lines, 0, what)

    def test_input_at_descriptors_2000_and_16000_stopped_by_sigterm(self):
        needed = 16001
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < needed:
            skip("batch_faults_descriptors", "the hard limit of open files is %d, below %d" % (
                hard, needed))
        if not os.path.isdir("/proc/self/fd"):
            skip("batch_faults_descriptors", "no /proc to see the descriptors by")
        with tempfile.TemporaryDirectory() as directory:
            for descriptor in (2000, 16000):
                for source in ("file", "fifo"):
                    for jobs in ("1", "4"):
                        self.stop_at(descriptor, source, jobs, directory)
                for jobs in ("1", "4"):
                    self.stop_at(descriptor, "fifo", jobs, directory, before_first_line=True)


class HeaderFirst(unittest.TestCase):
    """The output is CSV from its first byte: the header goes out before the first line is read,
    however the run then ends."""

    def test_a_stop_before_the_first_line_leaves_the_header(self):
        # Nothing is written to the input, or a line without its end: no line has been read.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for jobs in ("1", "4"):
                for typed in (b"", b"2 0 7 4 0 7 8 1 0 -1 60 6"):
                    what = "%s, %s jobs, %r" % (sig.name, jobs, typed)
                    process = subprocess.Popen([PROGRAM, "--batch", "--jobs", jobs],
                                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE)
                    try:
                        process.stdin.write(typed)
                        process.stdin.flush()
                        # Seen while the input is open and holds no line.
                        output = read_output(process, lambda out: len(out) >= len(HEADER))
                        self.assertEqual(output, HEADER, what)
                        process.send_signal(sig)
                        status, output, errors = finish(process, output)
                    finally:
                        process.stdin.close()
                        if process.poll() is None:
                            process.kill()
                            process.wait()
                    self.assertEqual((status, output, errors.decode()),
                                     (-sig, HEADER, STOPPED % (sig.name, 0)), what)

    def test_input_that_fails_at_its_first_read_leaves_the_header(self):
        # A directory as standard input opens, and then its read fails.
        with tempfile.TemporaryDirectory() as directory:
            for args, header in (([], HEADER), (["--no-header"], b"")):
                for jobs in ("1", "4"):
                    descriptor = os.open(directory, os.O_RDONLY)
                    try:
                        result = subprocess.run([PROGRAM, "--batch", "--jobs", jobs, *args],
                                                stdin=descriptor, capture_output=True,
                                                timeout=TIMEOUT)
                    finally:
                        os.close(descriptor)
                    self.assertEqual((result.returncode, result.stdout, result.stderr),
                                     (2, header, b"prunik: standard input can't be read: "
                                                 b"Is a directory\n"), (args, jobs))


class Limits(unittest.TestCase):
    """ulimit -v and ulimit -f: the run ends with status 3 and the message that names the cause,
    and what it wrote is whole rows."""

    @classmethod
    def setUpClass(cls):
        with open(CASES, "rb") as cases:
            committed = cases.read()
        # Rows of every status and of many lengths.
        cls.input = committed + EXAMPLE * 3000 + b"1 2 3\n" * 300 + committed * 20
        outputs = set()
        for jobs in ("1", "4"):
            result = subprocess.run([PROGRAM, "--batch", "--jobs", jobs], input=cls.input,
                                    capture_output=True, timeout=TIMEOUT)
            assert (result.returncode, result.stderr) == (1, b""), result
            outputs.add(result.stdout)
        assert len(outputs) == 1
        cls.full = outputs.pop()

    def run_limited(self, args, limits, stdout=subprocess.PIPE):
        def child():
            for kind, value in limits:
                resource.setrlimit(kind, (value, value))
        return subprocess.run([PROGRAM, *args], input=self.input, stdout=stdout,
                              stderr=subprocess.PIPE, preexec_fn=child, timeout=TIMEOUT)

    def check_ended_whole(self, result, what):
        """A run under a memory limit: whole (status 1, for the input's bad lines) or ended with
        the message, its header and whole rows; never a crash. Returns its status."""
        if result.returncode == 1:
            self.assertEqual((result.stdout, result.stderr), (self.full, b""), what)
        else:
            self.assertEqual((result.returncode, result.stderr), (3, OUT_OF_MEMORY), what)
            self.assertTrue(result.stdout.startswith(HEADER), what)
            whole_prefix(result.stdout, self.full, what)
        return result.returncode

    def test_out_of_memory_is_status_3_with_its_message(self):
        def starts(limit):
            return self.run_limited(["--version"], [(resource.RLIMIT_AS, limit)]).returncode == 0
        if not starts(400 << 20):
            last = self.run_limited(["--version"], [(resource.RLIMIT_AS, 400 << 20)]).stderr
            last = (last.decode(errors="replace").strip().split("\n") or [""])[-1]
            skip("batch_faults_out_of_memory", "the program can't start under ulimit -v of "
                 "400 MiB (a sanitizer's shadow memory is larger): %s" % last.strip())
        # The least address space in which the C library and the C++ runtime start the program
        # at all, to 64 KiB: below it nothing of the program runs.
        low, high = 1 << 20, 400 << 20
        while high - low > 64 << 10:
            middle = (low + high) // 2
            low, high = (low, middle) if starts(middle) else (middle, high)
        # From there, where the batch's buffers can't be had, up to where its jobs all fit.
        limits = [high + k * (256 << 10) for k in range(16)] + [
            megabytes << 20 for megabytes in (12, 16, 24, 32, 48, 64, 100, 200)]
        seen = set()
        for limit in limits:
            for jobs in ("1", "2", "8", "64", "256"):
                what = "ulimit -v %d KiB, %s jobs" % (limit >> 10, jobs)
                seen.add(self.check_ended_whole(
                    self.run_limited(["--batch", "--jobs", jobs], [(resource.RLIMIT_AS, limit)]),
                    what))
        # Both ends were met: runs that had the memory, and runs that did not.
        self.assertEqual(seen, {1, 3})
        # As a user runs it: ulimit -v counts KiB.
        for kibibytes, jobs in ((30000, "64"), (100000, "256")):
            script = 'ulimit -v %d && exec "$0" --batch --jobs %s' % (kibibytes, jobs)
            result = subprocess.run(["sh", "-c", script, PROGRAM], input=self.input,
                                    capture_output=True, timeout=TIMEOUT)
            self.check_ended_whole(result, "ulimit -v %d, --jobs %s" % (kibibytes, jobs))

    def test_the_file_size_limit_is_a_write_error_and_the_file_ends_with_a_whole_row(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "points.csv")
            for before in (b"", b"earlier,rows\n" * 3, b"no line end"):
                for limit in (0, 1, len(HEADER) - 1, len(HEADER), len(HEADER) + 1, 10240,
                              65536 + 7, 1 << 20, len(self.full) - 1, len(self.full)):
                    limit += len(before)
                    for jobs in ("1", "4"):
                        what = "ulimit -f %d bytes, %d before, %s jobs" % (limit, len(before),
                                                                          jobs)
                        with open(path, "wb") as file:
                            file.write(before)
                        # Appended to, as >> does, so that the file's end is not the writes'.
                        with open(path, "ab") as file:
                            result = self.run_limited(
                                ["--batch", "--jobs", jobs],
                                [(resource.RLIMIT_FSIZE, limit)], stdout=file)
                        with open(path, "rb") as file:
                            written = file.read()
                        self.assertTrue(written.startswith(before), what)
                        written = written[len(before):]
                        if limit - len(before) >= len(self.full):
                            self.assertEqual((result.returncode, written), (1, self.full), what)
                            continue
                        self.assertEqual((result.returncode, result.stderr),
                                         (3, WRITE_FAILED % b"File too large"), what)
                        # The longest run of whole rows that the limit leaves room for.
                        room = limit - len(before)
                        self.assertEqual(written, self.full[:self.full.rfind(b"\n", 0, room) + 1],
                                         what)

    def test_help_and_version_past_the_file_size_limit_are_a_write_error(self):
        with tempfile.TemporaryDirectory() as directory:
            for option in ("--help", "--version"):
                with open(os.path.join(directory, "out.txt"), "wb") as file:
                    result = self.run_limited([option], [(resource.RLIMIT_FSIZE, 10)], stdout=file)
                self.assertEqual(result.returncode, 3, option)
                self.assertIn(b"File too large", result.stderr, option)

    def test_a_full_disk_leaves_whole_rows(self):
        name = "batch_faults_full_disk"
        if shutil.which("unshare") is None:
            skip(name, "no unshare to mount a small tmpfs with")
        size = 64 * 1024
        with tempfile.TemporaryDirectory() as directory:
            mount = os.path.join(directory, "disk")
            os.mkdir(mount)
            cases = os.path.join(directory, "cases.txt")
            with open(cases, "wb") as file:
                file.write(self.input)
            for jobs in ("1", "4"):
                copy = os.path.join(directory, "points-%s.csv" % jobs)
                # A tmpfs of 64 KiB of a mount namespace of its own; the output copied out of it.
                script = ('mount -t tmpfs -o size=%d tmpfs "$1" || exit 99\n'
                          '"$2" --batch --jobs "$3" "$4" > "$1/points.csv"\n'
                          'status=$?\ncp "$1/points.csv" "$5"\nexit $status\n' % size)
                result = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", mount,
                                         PROGRAM, jobs, cases, copy],
                                        capture_output=True, timeout=TIMEOUT)
                if result.returncode == 99 or (result.returncode != 3 and
                                                not os.path.exists(copy)):
                    skip(name, "no tmpfs can be mounted here: %s" % result.stderr.decode().strip())
                with open(copy, "rb") as file:
                    written = file.read()
                what = "a tmpfs of %d bytes, %s jobs" % (size, jobs)
                self.assertEqual((result.returncode, result.stderr),
                                 (3, WRITE_FAILED % b"No space left on device"), what)
                whole_prefix(written, self.full, what)
                # The disk held all but the row it cut: the next row would not have fitted.
                self.assertLessEqual(len(written), size, what)
                self.assertGreater(len(written) + len(self.full[len(written):].split(b"\n")[0]),
                                   size - 4096, what)


if __name__ == "__main__":
    PROGRAM, CASES = os.path.abspath(sys.argv[1]), sys.argv[2]
    import batch_test
    batch_test.PROGRAM, batch_test.CASES = PROGRAM, CASES
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
