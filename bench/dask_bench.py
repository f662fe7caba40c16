"""The user's guide's Dask recipes against one compute_many on the same cores: measured, never
asserted. On --cases Earth-scale cases (2e6), the process and every worker it starts pinned to the
same --cores cores (8), a LocalCluster of as many worker processes of one thread each, it times in
interleaved rounds:

    compute_many   one prunik.compute_many(values, jobs=cores) of the cases in memory
    files          the guide's dask_files.py, as written (its main on this cluster): each worker
                   reads its named batch files with read_cases, computes them, writes each one's
                   CSV part; the client gathers counts and joins the parts into points.csv
    arrays         the guide's dask_arrays.py, as written: the client reads the whole file, sends
                   chunks to the workers, gathers the results and writes points.csv
    batch          prunik --batch --id --jobs cores over the whole file, into a file

and prints the best and the median of --repeat rounds, in seconds, and each one's ratio to
compute_many (the median of the rounds' own ratios, and the best over the best). The file
recipe is meant to take at most 1.5 times as long as compute_many.

    PYTHONPATH=build/python /usr/bin/python3 bench/dask_bench.py build/prunik [--cases N]

The cases are Earth-scale ones as the tests make them (tests/python/batch_cases.py: two
satellites 400 to 2000 km up, a ground point on WGS84's ellipsoid at their measured sum of
distances and angle), made here with numpy at once. On a shared machine, run it when the machine
is quiet, and more than once.
"""

import argparse
import contextlib
import importlib.util
import io
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import distributed
import numpy

import prunik

HERE = os.path.dirname(os.path.abspath(__file__))
GUIDE = os.path.join(HERE, "..", "docs", "user-guide.md")


def earth_cases(count, seed):
    """count Earth-scale cases in metres, each with a ground point on all three surfaces: the
    construction of tests/python/batch_cases.earth_case, over whole arrays."""
    rng = numpy.random.default_rng(seed)
    ag, bg = prunik.WGS84
    lat = numpy.radians(rng.uniform(-85, 85, count))
    lon = numpy.radians(rng.uniform(-180, 180, count))
    e2 = 1 - (bg / ag) ** 2
    n = ag / numpy.sqrt(1 - e2 * numpy.sin(lat) ** 2)
    ground = numpy.stack([n * numpy.cos(lat) * numpy.cos(lon), n * numpy.cos(lat) * numpy.sin(lon),
                          n * (1 - e2) * numpy.sin(lat)], axis=1)

    def unit(v):
        return v / numpy.linalg.norm(v, axis=1)[:, None]

    up = unit(ground + rng.normal(0, 1e6, (count, 3)))
    f1 = up * (ag + rng.uniform(4e5, 2e6, count))[:, None]
    f2 = f1 + rng.normal(0, 6e5, (count, 3))
    a = (numpy.linalg.norm(ground - f1, axis=1) + numpy.linalg.norm(ground - f2, axis=1)) / 2
    u = unit(-f1 + rng.normal(0, 2e6, (count, 3)))
    cosine = numpy.clip(numpy.sum(unit(ground - f1) * u, axis=1), -1, 1)
    fi = numpy.degrees(numpy.arccos(cosine))
    return numpy.column_stack([f1, f2, a, u, fi, numpy.full(count, ag), numpy.full(count, bg)])


def guide_module(name, folder):
    """The guide's script NAME, as written, imported as a module from folder."""
    with open(GUIDE, encoding="utf-8") as file:
        text = file.read()
    block = re.search(r"<!-- example input: %s -->\n```python\n(.*?)\n```" % re.escape(name), text,
                      re.DOTALL).group(1)
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        file.write(block + "\n")
    found = importlib.util.spec_from_file_location(name[:-3], path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def write_files(cases, folder, parts):
    """cases.txt (numbered), named.txt and its parts/part.NN.txt (named, split at line ends)."""
    lines = [" ".join(repr(float(v)) for v in row) for row in cases.tolist()]
    with open(os.path.join(folder, "cases.txt"), "w", encoding="ascii") as file:
        file.write("\n".join(lines) + "\n")
    named = ["c%d %s" % (k, line) for k, line in enumerate(lines)]
    with open(os.path.join(folder, "named.txt"), "w", encoding="ascii") as file:
        file.write("\n".join(named) + "\n")
    os.makedirs(os.path.join(folder, "parts"))
    size = math.ceil(len(named) / parts)
    for k in range(parts):
        with open(os.path.join(folder, "parts", "part.%02d.txt" % k), "w", encoding="ascii") as f:
            f.write("\n".join(named[k * size:(k + 1) * size]) + "\n")


def seconds(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program", help="the prunik program, build/prunik")
    parser.add_argument("--cases", type=int, default=2000000)
    parser.add_argument("--cores", type=int, default=8)
    parser.add_argument("--parts", type=int, default=64, help="the file recipe's files")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--seed", type=int, default=2027)
    arguments = parser.parse_args()
    cores = sorted(os.sched_getaffinity(0))[:arguments.cores]
    # The workers, started after this, inherit the same cores.
    os.sched_setaffinity(0, cores)
    cases = earth_cases(arguments.cases, arguments.seed)
    with tempfile.TemporaryDirectory() as folder, \
            distributed.LocalCluster(n_workers=len(cores), threads_per_worker=1, processes=True,
                                     dashboard_address=None, local_directory=folder) as cluster:
        os.chdir(folder)
        write_files(cases, folder, arguments.parts)
        files = guide_module("dask_files.py", folder)
        arrays = guide_module("dask_arrays.py", folder)
        address = cluster.scheduler_address
        whole = prunik.compute_many(cases, jobs=len(cores))
        print("%d cases, %d points, %d cores, %d workers, %d files, prunik %s" % (
            len(cases), len(whole["case"]), len(cores), len(cluster.workers), arguments.parts,
            prunik.__version__))

        def quietly(run):
            with contextlib.redirect_stdout(io.StringIO()):
                run()

        def batch():
            with open("batch.csv", "wb") as out:
                subprocess.run([arguments.program, "--batch", "--id", "--jobs", str(len(cores)),
                                "named.txt"], stdout=out, check=True)

        runs = {
            "compute_many": lambda: prunik.compute_many(cases, jobs=len(cores)),
            "files": lambda: quietly(lambda: files.main(address)),
            "arrays": lambda: quietly(lambda: arrays.main(address)),
            "batch": batch,
        }
        # Once each before the rounds: the workers import the module, the files are cached.
        for run in runs.values():
            run()
        quietly(lambda: files.main(address))
        with open("points.csv", "rb") as joined, open("batch.csv", "rb") as one:
            same = joined.read() == one.read()
        print("the file recipe's points.csv is prunik --batch --id's: %s" % same)
        times = {name: [] for name in runs}
        for _ in range(arguments.repeat):
            for name, run in runs.items():
                times[name].append(seconds(run))
        base = times["compute_many"]
        print("%-13s %9s %9s %13s %13s" % ("", "best s", "median s", "ratio median",
                                          "ratio best"))
        for name, values in times.items():
            ratios = [value / b for value, b in zip(values, base)]
            print("%-13s %9.3f %9.3f %13.2f %13.2f" % (name, min(values), statistics.median(values),
                                                       statistics.median(ratios),
                                                       min(values) / min(base)))
        print("spread (max/min of the rounds): " + ", ".join(
            "%s %.2f" % (name, max(values) / min(values)) for name, values in times.items()))


if __name__ == "__main__":
    sys.exit(main())
