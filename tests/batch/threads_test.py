"""The batch's threads as the system sees them: `--jobs 1024` starts no more threads than the
machine has hardware threads, nor than the input has blocks of lines to compute, and the rows of
every line come out while the input stays open. The test waits on what it observes (the rows it
reads back), never on time; Linux alone, where /proc shows a process's threads.

    threads_test.py <program>
"""

import fcntl
import os
import select
import subprocess
import sys
import time
import unittest

PROGRAM = None
EXAMPLE = b"2 0 7 4 0 7 8 1 0 -1 60 6 5\n"
# A hang is a failure, not a wait.
TIMEOUT = 60


def status_of(pid):
    """The threads and the address space (kB) of a process, from /proc."""
    fields = {}
    with open("/proc/%d/status" % pid, encoding="ascii") as status:
        for line in status:
            name, _, value = line.partition(":")
            fields[name] = value.split()
    return int(fields["Threads"][0]), int(fields["VmSize"][0])


def read_records(stream, count):
    """The output records that come from stream until there are count of them."""
    got = b""
    deadline = time.monotonic() + TIMEOUT
    while got.count(b"\n") < count:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError("%d of %d records came" % (got.count(b"\n"), count))
        chunk = os.read(stream.fileno(), 1 << 16)
        if not chunk:
            raise AssertionError("the output ended after %d of %d records" % (
                got.count(b"\n"), count))
        got += chunk
    return got


class Threads(unittest.TestCase):
    def run_with_open_input(self, lines, jobs):
        """prunik --batch - --jobs jobs given lines on a pipe that stays open: its threads and
        address space once every line's rows are out, and its exit status once it closes."""
        child = subprocess.Popen([PROGRAM, "--batch", "-", "--jobs", str(jobs)],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            child.stdin.write(EXAMPLE * lines)
            child.stdin.flush()
            # The header, and the example's two points a line.
            read_records(child.stdout, 1 + 2 * lines)
            threads, address_space = status_of(child.pid)
            child.stdin.close()
            self.assertEqual(child.stdout.read(), b"")
            self.assertEqual(child.wait(timeout=TIMEOUT), 0)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        return threads, address_space

    def test_jobs_1024_start_no_more_threads_than_the_hardware_has(self):
        hardware = os.cpu_count() or 1
        threads, address_space = self.run_with_open_input(5000, 1024)
        # The program's own thread, which reads, and the threads that compute, which leave it a
        # hardware thread of its own where there are more than two.
        self.assertLessEqual(threads, hardware if hardware > 2 else 1 + (hardware - 1) * 2)
        print("--jobs 1024, 5000 lines: %d threads, %d MB of address space" % (
            threads, address_space // 1024))

    def test_a_pipe_lets_its_writer_run_a_mebibyte_ahead(self):
        # Linux's F_SETPIPE_SZ and F_GETPIPE_SZ, which Python's fcntl names only from 3.10 on.
        set_size, get_size = 1031, 1032
        ahead = 1 << 20
        # Whether the system grants a pipe of that size here at all (pipe-max-size, the user's
        # pages of pipes), asked of a pipe of the test's own.
        reading, writing = os.pipe()
        try:
            fcntl.fcntl(writing, set_size, ahead)
        except PermissionError:
            print("\nSKIPPED: batch_threads: no pipe of %d bytes is granted here" % ahead)
            return
        finally:
            os.close(reading)
            os.close(writing)
        child = subprocess.Popen([PROGRAM, "--batch", "-", "--jobs", "4"], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE)
        try:
            # A pipe's buffer as the writer finds it (64 KiB), and the same pipe once the
            # program has read from it.
            before = fcntl.fcntl(child.stdin.fileno(), get_size)
            child.stdin.write(EXAMPLE)
            child.stdin.flush()
            read_records(child.stdout, 3)
            self.assertLess(before, ahead)
            self.assertGreaterEqual(fcntl.fcntl(child.stdin.fileno(), get_size), ahead)
            child.stdin.close()
            self.assertEqual(child.wait(timeout=TIMEOUT), 0)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()

    def test_a_few_lines_start_no_more_threads_than_they_have_blocks(self):
        # Three lines are one block.
        threads, _ = self.run_with_open_input(3, 1024)
        self.assertLessEqual(threads, 2)


def main():
    global PROGRAM
    PROGRAM = sys.argv[1]
    if not os.path.isdir("/proc/self/task"):
        print("SKIPPED: batch_threads: no /proc to count a process's threads in")
        return 0
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
