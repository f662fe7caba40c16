"""Times the benchmarks of two builds against each other, their runs interleaved:

    python3 bench/compare_builds.py <new prunik_bench> <old prunik_bench> [--filter REGEX]
                                    [--rounds N] [--cpu N]

Each round runs the filtered benchmarks of the new build, then those of the old one, pinned to
one CPU when --cpu is given (taskset), so that a change in the machine's load falls on both
alike. For each benchmark it prints the time of a case (the per_case counter where the
benchmark has one, its time an iteration otherwise) as the best and the median of the rounds for
each build, and the ratios new/old of both. Nothing is asserted: it measures.
"""

import argparse
import json
import statistics
import subprocess
import sys


def run(binary, pattern, cpu):
    """{benchmark name: nanoseconds} of one run of the binary."""
    command = [binary, "--benchmark_filter=" + pattern, "--benchmark_format=json"]
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    report = json.loads(subprocess.run(command, check=True, capture_output=True,
                                       text=True).stdout)
    times = {}
    for b in report["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        unit = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        # Google Benchmark gives an inverted rate counter (per_case) in seconds.
        times[b["name"]] = b["per_case"] * 1e9 if "per_case" in b else b["real_time"] * unit
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("new")
    parser.add_argument("old")
    parser.add_argument("--filter", default="^SectionAndPencil$|^SectionAndGslQuartic$|"
                                            "^BatchComputingAlone$")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpu", type=int)
    args = parser.parse_args()
    samples = {"new": {}, "old": {}}
    for _ in range(args.rounds):
        for build, binary in (("new", args.new), ("old", args.old)):
            for name, value in run(binary, args.filter, args.cpu).items():
                samples[build].setdefault(name, []).append(value)
    print("%-28s %12s %12s %12s %12s %9s %9s" % ("benchmark (ns a case)", "new best", "new median",
                                                 "old best", "old median", "best", "median"))
    for name in sorted(samples["new"]):
        new, old = samples["new"][name], samples["old"].get(name)
        if not old:
            continue
        print("%-28s %12.1f %12.1f %12.1f %12.1f %9.3f %9.3f"
              % (name, min(new), statistics.median(new), min(old), statistics.median(old),
                 min(new) / min(old), statistics.median(new) / statistics.median(old)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
