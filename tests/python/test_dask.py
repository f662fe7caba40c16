"""The user's guide's two Dask recipes, each run as the script it shows, as written, on a
LocalCluster of two worker processes: by arrays, whose joined result is what one process gives,
and by files, split as the guide splits them, whose CSV parts join into the very bytes of
`prunik --batch --id` over the whole file, also with the cluster the script starts itself; and
both workers did work."""

import os
import re
import subprocess
import sys

import distributed
import pytest

import batch_cases
import prunik

GUIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                     "user-guide.md")


def guide_blocks():
    """The guide's marked blocks: (marker, lines), in order."""
    with open(GUIDE, encoding="utf-8") as file:
        lines = file.read().split("\n")
    blocks = []
    for number, line in enumerate(lines):
        match = re.match(r"^<!--\s*example\s+(.*?)\s*-->$", line)
        if match and lines[number + 1].startswith("```"):
            end = lines.index("```", number + 2)
            blocks.append((match.group(1), lines[number + 2:end]))
    return blocks


def guide_script(name):
    scripts = [block for marker, block in guide_blocks() if marker == "input: " + name]
    assert len(scripts) == 1, name
    return "\n".join(scripts[0]) + "\n"


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None,
                                  local_directory=str(tmp_path_factory.mktemp("dask"))) as cluster, \
            distributed.Client(cluster) as client:
        workers = client.run(os.getpid)
        assert len(set(workers.values()) - {os.getpid()}) == 2, workers
        yield cluster, client


def run_recipe(name, folder, cluster):
    """The guide's script, as written, on the cluster; its output, once each worker is seen to
    have done some of the work."""
    cluster, client = cluster
    script = folder / name
    script.write_text(guide_script(name), encoding="utf-8")
    before = client.run(lambda dask_worker: dask_worker.transition_counter)
    done = subprocess.run([sys.executable, str(script), cluster.scheduler_address], cwd=folder,
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    after = client.run(lambda dask_worker: dask_worker.transition_counter)
    assert all(after[worker] > before[worker] for worker in before), (before, after)
    return done.stdout


def test_the_array_recipe_gives_what_one_process_gives(cluster, tmp_path):
    cases = batch_cases.mixed_cases(20000, 11)
    (tmp_path / "cases.txt").write_text(batch_cases.batch_text(cases), encoding="ascii")
    out = run_recipe("dask_arrays.py", tmp_path, cluster)
    whole = prunik.compute_many(prunik.read_cases(tmp_path / "cases.txt").values)
    assert out == "20000 cases, %d points\n" % len(whole["case"])
    assert (tmp_path / "points.csv").read_text(encoding="utf-8") == whole.to_csv()


def test_the_file_recipe_joins_into_the_batchs_csv_of_the_whole(cluster, tmp_path):
    lines = batch_cases.batch_text(batch_cases.mixed_cases(20000, 13)).splitlines()
    named = ["name F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg"]
    named += ["c%d %s" % (k, line) for k, line in enumerate(lines)]
    named[100:100] = ["# a comment", "bad 1 2 3", "", "semi 2;0;7;4;0;7;8;1;0;-1;60;6;5"]
    (tmp_path / "named.txt").write_text("\n".join(named) + "\n", encoding="ascii")
    # The guide's split into parts, as it is written.
    split = [block for marker, block in guide_blocks()
             if marker == "command" and any("parts/part." in line for line in block)]
    assert len(split) == 1
    # (Without a sanitizer's runtime, which the interpreter may be given: split is not ours.)
    plain = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    subprocess.run(["sh", "-e", "-c", "\n".join(split[0])], cwd=tmp_path, env=plain, check=True,
                   capture_output=True)
    parts = sorted(os.listdir(tmp_path / "parts"))
    assert len(parts) == 16 and parts[0] == "part.00.txt", parts
    out = run_recipe("dask_files.py", tmp_path, cluster)
    batch = subprocess.run([os.environ["PRUNIK_PROGRAM"], "--batch", "--id", "named.txt"],
                           cwd=tmp_path, capture_output=True, check=False)
    assert batch.returncode == 1
    assert (tmp_path / "points.csv").read_bytes() == batch.stdout
    # And as it is run on one machine, with no scheduler named: the script starts a cluster of
    # its own, whose worker processes import it again (the guard keeps them from starting one
    # each), here on two of the machine's cores, which Dask counts as all there are.
    (tmp_path / "points.csv").unlink()
    cores = sorted(os.sched_getaffinity(0))[:2]
    alone = subprocess.run([sys.executable, "dask_files.py"], cwd=tmp_path, capture_output=True,
                           text=True, timeout=120,
                           preexec_fn=lambda: os.sched_setaffinity(0, cores))
    assert alone.returncode == 0, alone.stdout + alone.stderr
    assert alone.stdout == out
    assert (tmp_path / "points.csv").read_bytes() == batch.stdout
    read = prunik.read_cases(tmp_path / "named.txt", named=True)
    whole = prunik.compute_many(read)
    assert len(read) == 20002 and len(read.faults) > 2
    assert out == "16 files, 20002 cases, %d points, %d bad lines\n" % (len(whole["case"]),
                                                                        len(read.faults))
