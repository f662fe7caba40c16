"""prunik.exe --batch under wine against the POSIX build's prunik --batch: the
same input gives byte for byte the same output and the same exit status, from
a file and from standard input, with one job and with four. The input is the
committed cases and a few thousand generated ones over scales from millimetres
to the Earth's. A FILE that begins with "/" is a path, and a reader that
closes the pipe ends the run with no message.

    windows_compare_test.py <POSIX program> <command starting prunik.exe> <cases file>
"""

import os
import random
import shlex
import subprocess
import sys
import tempfile

TIMEOUT = 150


def generated_cases(count, seed=11):
    """Cases around a section that meets the geoid, at many scales and shapes, with CRLF on some
    lines."""
    rng = random.Random(seed)
    lines = []
    for _ in range(count):
        scale = 10.0 ** rng.randint(-3, 6)
        f1 = [rng.uniform(-5, 5) * scale for _ in range(3)]
        f2 = [c + rng.uniform(-3, 3) * scale for c in f1]
        half = 0.5 * sum((p - q) ** 2 for p, q in zip(f1, f2)) ** 0.5
        a = half * rng.uniform(1.01, 4)
        u = [rng.uniform(-1, 1) for _ in range(3)]
        fi = rng.uniform(5, 175)
        ag, bg = rng.uniform(2, 12) * scale, rng.uniform(2, 12) * scale
        # A third of the geoids flat or long, and some coincident foci: the fallback's cases.
        if rng.random() < 1 / 3:
            bg = ag * 10.0 ** rng.uniform(-12, 12)
        if rng.random() < 0.1:
            f2 = list(f1)
            a = rng.uniform(0.5, 4) * scale
        values = f1 + f2 + [a] + u + [fi, ag, bg]
        end = "\r\n" if rng.random() < 0.2 else "\n"
        lines.append(" ".join(repr(v) for v in values) + end)
    return "".join(lines).encode()


# The files people write: a header, CR line ends, comments after the values, the likely causes
# of bad lines; and the same in UTF-16 without a byte-order mark.
PEOPLE = ("F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg\r"
          "2 0 7 4 0 7 8 1 0 -1 60 6 5   # the worked example\r"
          "2 0 7 4 0 7 8 1 0 -1 60 6 5,5\r2;0;7;4;0;7;8;1;0;-1;60;6;5\r"
          "2 0 7 4 0 7 8m 1 0 -1 60 6 5\r\n0, 1, -1, -1, 1, 3, 5, -1, 2, -1, 120, 3, 6\n")


def run(command, arguments, stdin_bytes=None, cwd=None):
    result = subprocess.run(command + arguments, input=stdin_bytes, capture_output=True,
                            timeout=TIMEOUT, cwd=cwd)
    return result.returncode, result.stdout


def main():
    posix, windows, cases = [sys.argv[1]], shlex.split(sys.argv[2]), sys.argv[3]
    with open(cases, "rb") as f:
        committed = f.read()
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        generated = os.path.join(directory, "generated.txt")
        with open(generated, "wb") as f:
            f.write(generated_cases(3000))
        people, people16 = (os.path.join(directory, name) for name in ("people.txt",
                                                                       "people16.txt"))
        with open(people, "wb") as f:
            f.write(PEOPLE.encode())
        with open(people16, "wb") as f:
            f.write(PEOPLE.encode("utf-16-le"))
        for name, path, data in (("committed", cases, committed),
                                 ("generated", generated, None),
                                 ("people", people, None), ("people16", people16, None)):
            if data is None:
                with open(path, "rb") as f:
                    data = f.read()
            expected = run(posix, ["--batch", path])
            # A POSIX path means nothing to a Windows program; a name in its working directory does.
            directory_of, name_of = os.path.split(path)
            for how, got in (("file", run(windows, ["--batch", name_of], cwd=directory_of)),
                             ("stdin", run(windows, ["--batch", "-"], data)),
                             ("4 jobs", run(windows, ["--jobs", "4", "--batch", "-"], data)),
                             # Under wine's drive Z:, which is /, the POSIX path names the file.
                             ("a path from /", run(windows, ["--batch", path], cwd=directory_of))):
                if got != expected:
                    failures += 1
                    print(f"{name} cases from {how}: status {got[0]} vs {expected[0]}, "
                          f"{len(got[1])} vs {len(expected[1])} bytes")
                    got_lines, expected_lines = got[1].split(b"\n"), expected[1].split(b"\n")
                    for number, (g, e) in enumerate(zip(got_lines, expected_lines), 1):
                        if g != e:
                            print(f"  first difference on output line {number}:\n"
                                  f"    windows {g!r}\n    posix   {e!r}")
                            break
            rows = expected[1].count(b"\n")
            print(f"{name}: {rows} lines of output, status {expected[0]}")
            if rows < 10:
                print(f"{name}: the POSIX program wrote too little to compare")
                failures += 1
        failures += closed_pipe(windows, generated)
    return 1 if failures else 0


def closed_pipe(windows, path):
    """The reader takes the header and closes the pipe: the run ends with no message."""
    process = subprocess.Popen(windows + ["--batch", path], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    header = process.stdout.read(5)
    process.stdout.close()
    _, error = process.communicate(timeout=TIMEOUT)
    # wine's own notes on its standard error are not the program's.
    said = [line for line in error.decode(errors="replace").splitlines()
            if line.startswith("prunik")]
    print(f"closed pipe: header {header!r}, status {process.returncode}, said {said}")
    if header != b"case," or said:
        print("closed pipe: the run should end quietly")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
