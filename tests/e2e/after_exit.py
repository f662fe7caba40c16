"""Starts a program as a terminal's shell would, and writes a mark on the
terminal once the program has ended, as the shell's prompt would come there:

    after_exit.py <status file> <pid file> <program> [arguments...]

The program's exit status goes to the status file as a shell reports it (128 +
the signal's number for a program that a signal ended), its process id to the
pid file. This script ignores Ctrl+C itself, which the terminal sends to it and
to the program alike, so that it outlives the program to write the mark."""

import signal
import subprocess
import sys

MARK = "AFTER"


def main(status_file, pid_file, *command):
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    child = subprocess.Popen(
        command, preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    with open(pid_file, "w") as pid:
        pid.write(str(child.pid))
    code = child.wait()
    sys.stdout.write(MARK)
    sys.stdout.flush()
    with open(status_file, "w") as status:
        status.write(str(code if code >= 0 else 128 - code))


if __name__ == "__main__":
    main(*sys.argv[1:])
