"""The batch's very numbers through both APIs: the worked example and 10,000 seeded mixed cases
(points, none, refusals, bad values) computed by `prunik --batch`, read back from its CSV, and by
compute_many (on one thread and on several), compute, and the C++ API (prunik_api_rows)."""

import collections
import os
import subprocess

import numpy
import pytest

import batch_cases
import prunik

COUNT = 10000
SEED = 2026


@pytest.fixture(scope="module")
def cases():
    return batch_cases.mixed_cases(COUNT, SEED)


@pytest.fixture(scope="module")
def batch(cases, tmp_path_factory):
    return batch_cases.run_batch(os.environ["PRUNIK_PROGRAM"], cases,
                                 tmp_path_factory.mktemp("batch"))


def table_of(result):
    return batch_cases.Table(result.status, result.refusal,
                             {name: result[name] for name in prunik.COLUMNS})


def test_the_cases_are_of_every_kind(batch):
    kinds = collections.Counter(rows[0]["status"] for rows in batch)
    assert kinds["ok"] >= 3000 and kinds["none"] >= 300, kinds
    assert kinds["refused"] >= 500 and kinds["bad_input"] >= 500, kinds
    messages = collections.Counter(rows[0]["message"] for rows in batch
                                   if rows[0]["status"] == "refused")
    for cause in ("semi_axis_too_short", "zero_axis", "degenerate_angle",
                  "zero_semi_axis", "out_of_range"):
        assert messages[prunik.Refusal[cause].message] > 0, cause
    points = collections.Counter(len(rows) for rows in batch if rows[0]["status"] == "ok")
    assert points[2] > 0 and points[4] > 0, points
    # The worked example, first, gives the README's two points.
    assert [(row["i"], row["j"], row["x"]) for row in batch[0]] == [
        ("2", "1", "1.901281000393141"), ("2", "2", "1.901281000393141")]


def test_compute_many_gives_the_batchs_numbers_on_any_number_of_threads(cases, batch):
    one = prunik.compute_many(cases, jobs=1)
    assert batch_cases.differences(batch, table_of(one), prunik.Status, prunik.Refusal) == []
    for jobs in (2, 7, None):
        other = prunik.compute_many(cases, jobs=jobs)
        for name in prunik.COLUMNS:
            assert numpy.array_equal(other[name], one[name]), (jobs, name)
        assert numpy.array_equal(other.status, one.status), jobs
        assert numpy.array_equal(other.refusal, one.refusal), jobs


def test_compute_gives_the_batchs_numbers_case_by_case(cases, batch):
    status, refusal = [], []
    columns = {name: [] for name in prunik.COLUMNS}
    for case, row in enumerate(cases):
        result = prunik.compute(F1=row[0:3], F2=row[3:6], a=row[6], u=row[7:10], fi=row[10],
                                ag=row[11], bg=row[12])
        status.append(result.status)
        refusal.append(result.refusal)
        for point in result.points:
            columns["case"].append(case)
            for name, value in zip(prunik.COLUMNS[1:], point):
                columns[name].append(value)
    table = batch_cases.Table(status, refusal, {
        name: numpy.array(values, dtype=numpy.float64 if name not in ("case", "i", "j")
                          else numpy.int64) for name, values in columns.items()})
    assert batch_cases.differences(batch, table, prunik.Status, prunik.Refusal) == []


def test_the_cpp_api_gives_the_batchs_numbers(cases, batch):
    done = subprocess.run([os.environ["PRUNIK_API_ROWS"]], input=batch_cases.batch_text(cases),
                          capture_output=True, text=True, check=True)
    status = numpy.zeros(len(cases), dtype=numpy.int64)
    refusal = numpy.zeros(len(cases), dtype=numpy.int64)
    columns = {name: [] for name in prunik.COLUMNS}
    for line in done.stdout.splitlines():
        fields = line.split(",")
        case = int(fields[0])
        status[case], refusal[case] = int(fields[1]), int(fields[2])
        if fields[3]:
            columns["case"].append(case)
            columns["i"].append(int(fields[3]))
            columns["j"].append(int(fields[4]))
            for name, text in zip(prunik.COLUMNS[3:], fields[5:]):
                columns[name].append(float(text))
    table = batch_cases.Table(status, refusal, {
        name: numpy.array(values, dtype=numpy.float64 if name not in ("case", "i", "j")
                          else numpy.int64) for name, values in columns.items()})
    assert batch_cases.differences(batch, table, prunik.Status, prunik.Refusal) == []
