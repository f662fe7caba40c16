"""Makes the expected results screens again with the reference and compares them with the fixtures.

    python3 reference_screens_test.py REFERENCE FIXTURES OUTPUT

REFERENCE is tools/reference/prunik_reference.py, FIXTURES the folder of the committed screens
with its reference_inputs.txt, OUTPUT a folder of the build tree for the screens made now. Each
screen must equal its fixture byte for byte. The reference needs mpmath: without it, the test
says SKIPPED and exits with the code CTest takes for a skipped test.
"""

import difflib
import os
import subprocess
import sys

TEST_NAME = "reference_screens"
SKIP_CODE = 77  # SKIP_RETURN_CODE of the test


def fixture_inputs(fixtures):
    """The (file name, thirteen inputs) pairs of reference_inputs.txt."""
    rows = []
    with open(os.path.join(fixtures, "reference_inputs.txt"), encoding="ascii") as manifest:
        for line in manifest:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if len(words) != 14:
                raise SystemExit("reference_inputs.txt: %r does not give 13 inputs" % line)
            rows.append((words[0], words[1:]))
    return rows


def main(reference, fixtures, output):
    try:
        import mpmath  # noqa: F401  (only whether it is there)
    except ImportError:
        print("SKIPPED: %s: mpmath is not installed" % TEST_NAME)
        return SKIP_CODE
    os.makedirs(output, exist_ok=True)
    rows = fixture_inputs(fixtures)
    if not rows:
        print("%s: reference_inputs.txt names no screen" % TEST_NAME)
        return 1
    failed = 0
    for name, inputs in rows:
        made = subprocess.run([sys.executable, reference] + inputs, check=True,
                              stdout=subprocess.PIPE).stdout
        with open(os.path.join(output, name), "wb") as screen:
            screen.write(made)
        with open(os.path.join(fixtures, name), "rb") as fixture:
            committed = fixture.read()
        if made == committed:
            print("%s: the reference makes %s again" % (TEST_NAME, name))
            continue
        failed += 1
        print("%s: %s differs from what the reference makes now (%s):"
              % (TEST_NAME, name, os.path.join(output, name)))
        diff = difflib.unified_diff(committed.decode("ascii").splitlines(True),
                                    made.decode("ascii").splitlines(True),
                                    "committed " + name, "made now")
        sys.stdout.writelines(diff)
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    sys.exit(main(*sys.argv[1:]))
