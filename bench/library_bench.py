"""The Python module's speed beside the batch's, and both on many threads, on the same Earth-scale
cases in one run: measured, never asserted. For each it prints the best and the median of
--repeat rounds, in seconds, and the ratios that they are meant to reach, each the median of the
rounds' own ratios and the best over the best:

    compute_many(jobs=1) / prunik --batch --jobs 1         at most 0.55 (no text read or written)
    prunik --batch --jobs 1 / --jobs N, from a file        at least 0.85 x N, N up to the cores
    prunik --batch --jobs 1 / --jobs N, from a pipe        the same
    compute_many(jobs=1) / compute_many(jobs=N)            the same
    4 calls one after another / 4 Python threads at once   at least 2 (the GIL let go)

and, beside each N, the machine's own: prunik --batch --jobs 1 over all the cases against N such
processes at once, each over its N-th of them, work that shares nothing but the machine (its
memory, caches and clock, and whatever else runs on it). Their ratio is as far as the batch on N
threads can go here; the time of the N processes over that of --jobs N is what the engine itself
costs (1 where it costs nothing, above 1 where it beats separate processes).

and the batch's peak memory at each N (the RSS, from the kernel's own count for the child), and
the minor page faults of a second compute_many call of the same size (under 1,000: it writes into
memory that the first has left).

    PYTHONPATH=build/python /usr/bin/python3 bench/library_bench.py build/prunik \\
        [--cases N] [--jobs 1,2,4,8,15] [--repeat 5]

The cases are the tests' Earth-scale ones (tests/python/batch_cases.py): two satellites 400 to
2000 km up, a ground point on WGS84's ellipsoid at their measured sum of distances and angle. The
batch reads them from a file (or, through cat, a pipe) and writes its CSV to /dev/null. Rounds
interleave every run, so that a ratio compares runs made close together on a machine whose load
drifts; on a shared machine, pin it (taskset -c 0-14 ...) and run it more than once.
"""

import argparse
import os
import resource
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


# GNU time, which reports a child's peak RSS as the kernel counts it from its own start; Python's
# wait4 would count the memory of the interpreter that the child was forked from too.
GNU_TIME = "/usr/bin/time" if os.path.exists("/usr/bin/time") else None


def batch_run(program, path, jobs, pipe, peaks, folder):
    """prunik --batch at jobs, from the file or through a pipe, its CSV to /dev/null; its peak
    RSS in kB goes to peaks, where GNU time is there to say it."""
    command = [program, "--batch", "-" if pipe else path, "--jobs", str(jobs)]
    report = os.path.join(folder, "rss.txt")
    if GNU_TIME:
        command = [GNU_TIME, "-f", "%M", "-o", report] + command
    with open(os.devnull, "wb") as sink:
        if pipe:
            cat = subprocess.Popen(["cat", path], stdout=subprocess.PIPE)
            child = subprocess.Popen(command, stdin=cat.stdout, stdout=sink)
            cat.stdout.close()
            child.wait()
            cat.wait()
        else:
            child = subprocess.run(command, stdout=sink)
    if child.returncode != 0:
        raise SystemExit("prunik --batch --jobs %d ended with %d" % (jobs, child.returncode))
    if GNU_TIME:
        with open(report, encoding="ascii") as file:
            peaks.append(int(file.read().split()[-1]))


def separate_processes(program, paths):
    """prunik --batch --jobs 1 over each file at once, one process a file, the CSVs to
    /dev/null."""
    with open(os.devnull, "wb") as sink:
        children = [subprocess.Popen([program, "--batch", path, "--jobs", "1"], stdout=sink)
                    for path in paths]
        for child in children:
            if child.wait() != 0:
                raise SystemExit("prunik --batch --jobs 1 ended with %d" % child.returncode)


def minor_faults(run):
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    run()
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program", help="the prunik program, build/prunik")
    parser.add_argument("--cases", type=int, default=200000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=4051)
    parser.add_argument("--jobs", default="1,2,4,8,%d" % min(15, os.cpu_count() or 1),
                        help="the numbers of jobs to compare with one, comma-separated")
    arguments = parser.parse_args()
    many_jobs = sorted({int(j) for j in arguments.jobs.split(",")} | {1})
    cases = batch_cases.earth_cases(arguments.cases, arguments.seed)
    repeat = arguments.repeat
    peaks = {}
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "earth.txt")
        with open(path, "w", encoding="ascii") as file:
            file.write(batch_cases.batch_text(cases))

        shares = {}
        for jobs in many_jobs[1:]:
            shares[jobs] = []
            for k in range(jobs):
                share = os.path.join(folder, "earth-%d-%d.txt" % (jobs, k))
                with open(share, "w", encoding="ascii") as file:
                    file.write(batch_cases.batch_text(cases[k::jobs]))
                shares[jobs].append(share)

        result = prunik.compute_many(cases, jobs=1)
        print("%d cases, %d points, prunik %s, %d hardware threads" % (
            len(cases), len(result["x"]), prunik.__version__, os.cpu_count()))
        del result
        # A second call of the same size at each number of jobs: after one at that number.
        faults = minor_faults(lambda: prunik.compute_many(cases, jobs=1))
        prunik.compute_many(cases, jobs=many_jobs[-1])
        faults_many = minor_faults(lambda: prunik.compute_many(cases, jobs=many_jobs[-1]))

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

        runs = {}
        for jobs in many_jobs:
            for pipe in (False, True):
                name = "batch --jobs %d%s" % (jobs, " (pipe)" if pipe else "")
                peaks[name] = []
                runs[name] = (lambda jobs=jobs, pipe=pipe, name=name:
                              batch_run(arguments.program, path, jobs, pipe, peaks[name],
                                        folder))
            runs["compute_many(jobs=%d)" % jobs] = (
                lambda jobs=jobs: prunik.compute_many(cases, jobs=jobs))
            if jobs in shares:
                runs["%d processes at once" % jobs] = (
                    lambda jobs=jobs: separate_processes(arguments.program, shares[jobs]))
        runs["4 calls in turn"] = four_in_turn
        runs["4 threads at once"] = four_at_once
        times = {name: [] for name in runs}
        for _ in range(repeat):
            for name, run in runs.items():
                times[name].append(seconds(run))
    for name, values in times.items():
        peak = " %6d kB peak" % max(peaks[name]) if peaks.get(name) else ""
        print("%-26s best %.4f s, median %.4f s%s" % (name, min(values),
                                                       statistics.median(values), peak))

    def ratio(text, a, b, target):
        ratios = [x / y for x, y in zip(times[a], times[b])]
        print("%-44s %6.2f (median), %6.2f (best over best), %5.2f to %5.2f; %s" % (
            text, statistics.median(ratios), min(times[a]) / min(times[b]), min(ratios),
            max(ratios), target))

    ratio("compute_many(jobs=1) / batch --jobs 1", "compute_many(jobs=1)", "batch --jobs 1",
          "at most 0.55")
    for jobs in many_jobs[1:]:
        target = "at least %.2f" % (0.85 * jobs)
        ratio("batch --jobs 1 / --jobs %d" % jobs, "batch --jobs 1", "batch --jobs %d" % jobs,
              target)
        ratio("batch --jobs 1 / --jobs %d (pipe)" % jobs, "batch --jobs 1 (pipe)",
              "batch --jobs %d (pipe)" % jobs, target)
        ratio("compute_many jobs=1 / jobs=%d" % jobs, "compute_many(jobs=1)",
              "compute_many(jobs=%d)" % jobs, target)
        ratio("the machine's: batch --jobs 1 / %d processes" % jobs, "batch --jobs 1",
              "%d processes at once" % jobs, "the most any engine gets here")
        ratio("  the machine's over batch --jobs %d" % jobs, "%d processes at once" % jobs,
              "batch --jobs %d" % jobs, "the engine's own cost")
    ratio("4 in turn / 4 threads at once", "4 calls in turn", "4 threads at once", "at least 2")
    print("minor page faults of a second compute_many call: %d at jobs=1, %d at jobs=%d; under "
          "1,000" % (faults, faults_many, many_jobs[-1]))


if __name__ == "__main__":
    main()
