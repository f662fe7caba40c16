"""The Python module's speed beside the batch's, on the same Earth-scale cases in one run: measured,
never asserted. For each it prints the best and the median of --repeat rounds, in seconds, and the
ratios that the library is meant to reach, each the median of the rounds' own ratios and the
best over the best:

    compute_many(jobs=1) / prunik --batch --jobs 1        at most 0.6 (no text read or written)
    compute_many(jobs=1) / compute_many(jobs=8)           at least 0.8 x 8 = 6.4
    4 calls one after another / 4 Python threads at once  at least 2 (the GIL let go)

    PYTHONPATH=build/python /usr/bin/python3 bench/library_bench.py build/prunik [--cases N]

The cases are the tests' Earth-scale ones (tests/python/batch_cases.py): two satellites 400 to
2000 km up, a ground point on WGS84's ellipsoid at their measured sum of distances and angle. The
batch reads them from a file and writes its CSV to /dev/null. On a shared machine, run it when the
machine is quiet, and more than once.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "python"))

import batch_cases  # noqa: E402
import prunik  # noqa: E402


def seconds(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program", help="the prunik program, build/prunik")
    parser.add_argument("--cases", type=int, default=200000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=4051)
    arguments = parser.parse_args()
    cases = batch_cases.earth_cases(arguments.cases, arguments.seed)
    repeat = arguments.repeat
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "earth.txt")
        with open(path, "w", encoding="ascii") as file:
            file.write(batch_cases.batch_text(cases))

        def batch():
            with open(os.devnull, "wb") as sink:
                subprocess.run([arguments.program, "--batch", path, "--jobs", "1"], stdout=sink,
                               check=True)

        result = prunik.compute_many(cases, jobs=1)
        print("%d cases, %d points, prunik %s" % (len(cases), len(result["x"]),
                                                  prunik.__version__))

        def four_in_turn():
            for _ in range(4):
                prunik.compute_many(cases, jobs=1)

        def four_at_once():
            threads = [threading.Thread(target=prunik.compute_many, args=(cases,),
                                        kwargs={"jobs": 1}) for _ in range(4)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()

        runs = {"batch --jobs 1": batch,
                "compute_many(jobs=1)": lambda: prunik.compute_many(cases, jobs=1),
                "compute_many(jobs=8)": lambda: prunik.compute_many(cases, jobs=8),
                "4 calls in turn": four_in_turn,
                "4 threads at once": four_at_once}
        # Round by round, each run once, so that a ratio compares runs made close together on a
        # machine whose load drifts.
        times = {name: [] for name in runs}
        for _ in range(repeat):
            for name, run in runs.items():
                times[name].append(seconds(run))
    for name, values in times.items():
        print("%-22s best %.3f s, median %.3f s" % (name, min(values),
                                                     statistics.median(values)))
    for text, (a, b), target in (
            ("compute_many(jobs=1) / batch --jobs 1", ("compute_many(jobs=1)", "batch --jobs 1"),
             "at most 0.6"),
            ("jobs=1 / jobs=8", ("compute_many(jobs=1)", "compute_many(jobs=8)"),
             "at least 6.4"),
            ("4 in turn / 4 threads at once", ("4 calls in turn", "4 threads at once"),
             "at least 2")):
        ratios = [x / y for x, y in zip(times[a], times[b])]
        print("%-38s %.2f (median of the rounds), %.2f (best over best); %s" % (
            text, statistics.median(ratios), min(times[a]) / min(times[b]), target))


if __name__ == "__main__":
    main()
