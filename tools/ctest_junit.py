"""Sums up one build's test run from the JUnit file that CTest writes with --output-junit.

    python3 tools/ctest_junit.py <junit.xml> <preset> [<log of the run>]

The first line is "<passed> <failed> <skipped>"; each further line names a test that was
skipped, with the reason its output gives ("SKIPPED: <name>: <reason>"), or one that failed.
A test that CTest did not run for any other reason than a skip (a fixture that failed, a
missing program) counts as failed. A file that can't be read is one failure.
"""

import sys
import xml.etree.ElementTree as ElementTree


# What CTest's report says of a test that skipped itself: by SKIP_RETURN_CODE or by
# SKIP_REGULAR_EXPRESSION. Its other reasons for not running a test are failures.
def is_skip(why):
    return why == "SKIP_REGULAR_EXPRESSION_MATCHED" or why.startswith("SKIP_RETURN_CODE=")


def main():
    path, preset = sys.argv[1], sys.argv[2]
    log = sys.argv[3] if len(sys.argv) > 3 else "CTest's output"
    try:
        suite = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print("0 1 0")
        print(f"FAILED: tests of build {preset}: no JUnit report ({error})")
        return
    passed = failed = skipped = 0
    notes = []
    for case in suite.iter("testcase"):
        name = case.get("name")
        status = case.get("status")
        output = case.findtext("system-out") or ""
        if status == "run":
            passed += 1
            continue
        skip = case.find("skipped")
        why = skip.get("message", "") if skip is not None else ""
        if status == "disabled" or (status == "notrun" and is_skip(why)):
            skipped += 1
            prefix = f"SKIPPED: {name}: "
            reasons = [line[len(prefix):].strip() for line in output.splitlines()
                       if line.startswith(prefix)]
            reason = reasons[0] if reasons else (
                "disabled" if status == "disabled" else "no reason in its output")
            notes.append(f"SKIPPED: {name} (build {preset}): {reason}")
        else:
            failed += 1
            failure = case.find("failure")
            if failure is not None:
                why = failure.get("message", "") or why
            notes.append(f"FAILED: {name} (build {preset}): {why or 'failed'} (see {log})")
    print(passed, failed, skipped)
    for note in notes:
        print(note)


if __name__ == "__main__":
    main()
