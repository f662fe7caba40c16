"""Seeded mixed cases, and the batch's CSV of them read back, for the comparisons of the library's
two APIs with the batch.

mixed_cases(count, seed) gives an (N, 13) float64 array whose rows are of every kind the batch
reports: points on the Earth from constructed satellite geometry (a known ground point on all three
surfaces), small random cases with points or none, cases scaled from 1e-150 to 1e150, flat and
long geoids, each refusal the inputs can name, results beyond the double range, and rows with an
inf or a NaN. batch_text(cases) writes them as the batch reads them, a non-finite value as the
token a file would hold ("inf", "-inf", "nan", or an overflow such as "1e400"), every finite one in
the shortest digits that read back as it.
"""

import csv
import io
import math
import os
import subprocess

import numpy

WGS84 = (6378137.0, 6356752.314245)
WORKED_EXAMPLE = (2, 0, 7, 4, 0, 7, 8, 1, 0, -1, 60, 6, 5)
# The columns of a point row, after its case and status.
POINT_NUMBERS = ("x", "y", "z", "PF1", "PF2", "sum", "angle", "residual", "latitude",
                 "longitude")


def _unit(v):
    return v / numpy.linalg.norm(v)


def _angle(v, w):
    return math.degrees(math.acos(max(-1.0, min(1.0, float(numpy.dot(_unit(v), _unit(w)))))))


def earth_case(rng):
    """Two satellites, a ground point G at their measured sum of distances and seen at fi from
    the first's axis: G lies on all three surfaces."""
    ag, bg = WGS84
    lat, lon = math.radians(rng.uniform(-85, 85)), math.radians(rng.uniform(-180, 180))
    e2 = 1 - (bg / ag) ** 2
    n = ag / math.sqrt(1 - e2 * math.sin(lat) ** 2)
    G = numpy.array([n * math.cos(lat) * math.cos(lon), n * math.cos(lat) * math.sin(lon),
                     n * (1 - e2) * math.sin(lat)])
    up = _unit(G + rng.normal(0, 1e6, 3))
    F1 = up * (ag + rng.uniform(4e5, 2e6))
    F2 = F1 + rng.normal(0, 6e5, 3)
    a = (numpy.linalg.norm(G - F1) + numpy.linalg.norm(G - F2)) / 2
    u = _unit(-F1 + rng.normal(0, 2e6, 3))
    return [*F1, *F2, a, *u, _angle(G - F1, u), ag, bg]


def _small(rng):
    F1, F2 = rng.uniform(-10, 10, 3), rng.uniform(-10, 10, 3)
    a = numpy.linalg.norm(F2 - F1) / 2 * rng.uniform(1.01, 3)
    return [*F1, *F2, a, *rng.normal(0, 1, 3), rng.uniform(1, 179), *rng.uniform(1, 10, 2)]


def _scaled(rng):
    """An Earth case in another unit, from 1e-150 to 1e150 of the metre."""
    values = earth_case(rng)
    scale = 10.0 ** rng.integers(-150, 151)
    return [v * scale if k not in (7, 8, 9, 10) else v for k, v in enumerate(values)]


def _shaped(rng):
    """A small case on a geoid from a disc to a needle, bg/ag from 1e-12 to 1e12."""
    values = _small(rng)
    values[12] = values[11] * 10.0 ** rng.uniform(-12, 12)
    return values


def _refused(rng):
    """A small case changed so that the inputs name a cause, or the results leave the double
    range."""
    values = _small(rng)
    F1, F2 = numpy.array(values[0:3]), numpy.array(values[3:6])
    cause = rng.integers(0, 6)
    if cause == 0:
        values[6] = numpy.linalg.norm(F2 - F1) / 2 * rng.uniform(0, 0.99)
    elif cause == 1:
        values[7:10] = [0.0, 0.0, 0.0]
    elif cause == 2:
        values[7:10] = list((F2 - F1) * rng.uniform(0.1, 10))
    elif cause == 3:
        values[10] = 180.0 * rng.integers(-3, 4)
    elif cause == 4:
        values[11 + rng.integers(0, 2)] = 0.0
    else:
        values = [0, 0, 0, 1e308, 0, 0, 1.7e308, 0, 1, 0, rng.uniform(30, 80), 1.5e308,
                  1.5e308]
    return values


def _not_finite(rng):
    values = _small(rng) if rng.random() < 0.5 else earth_case(rng)
    for k in rng.choice(13, size=rng.integers(1, 3), replace=False):
        values[k] = rng.choice([math.inf, -math.inf, math.nan])
    return values


KINDS = (earth_case, _small, _scaled, _shaped, _refused, _not_finite)
WEIGHTS = (0.35, 0.25, 0.1, 0.1, 0.12, 0.08)


def earth_cases(count, seed):
    """count Earth-scale cases, in metres, each with a known ground point."""
    rng = numpy.random.default_rng(seed)
    return numpy.array([earth_case(rng) for _ in range(count)], dtype=numpy.float64)


def mixed_cases(count, seed):
    """count cases, the worked example first."""
    rng = numpy.random.default_rng(seed)
    rows = [list(WORKED_EXAMPLE)]
    kinds = rng.choice(len(KINDS), size=count - 1, p=WEIGHTS)
    rows += [KINDS[kind](rng) for kind in kinds]
    return numpy.array(rows, dtype=numpy.float64)


def batch_text(cases, seed=0):
    rng = numpy.random.default_rng(seed)

    def token(v):
        if math.isnan(v):
            return "nan"
        if math.isinf(v):
            return ("-" if v < 0 else "") + ("inf" if rng.random() < 0.5 else "1e400")
        return repr(float(v))

    return "".join(" ".join(token(v) for v in row) + "\n" for row in cases)


def run_batch(program, cases, folder, jobs=1):
    """The batch's rows of the cases, a list for each case (row of cases) of its CSV rows."""
    path = os.path.join(folder, "cases.txt")
    with open(path, "w", encoding="ascii") as file:
        file.write(batch_text(cases))
    done = subprocess.run([program, "--batch", path, "--jobs", str(jobs)], capture_output=True,
                          text=True, check=False)
    assert done.returncode in (0, 1), done.stderr
    rows = [[] for _ in range(len(cases))]
    for row in csv.DictReader(io.StringIO(done.stdout)):
        rows[int(row["case"]) - 1].append(row)
    return rows


class Table:
    """What an API gave for the cases: the status and the cause of each, and its points'
    columns: case, i, j and the ten numbers."""

    def __init__(self, status, refusal, columns):
        self.status = numpy.asarray(status)
        self.refusal = numpy.asarray(refusal)
        self.columns = {name: numpy.asarray(values) for name, values in columns.items()}


def differences(batch_rows, table, Status, Refusal):
    """Where the table differs from the batch's rows, a line each (at most a few per kind)."""
    problems = []
    expected = {name: [] for name in ("case", "i", "j") + POINT_NUMBERS}
    for case, rows in enumerate(batch_rows):
        status, refusal = Status(table.status[case]), Refusal(table.refusal[case])
        kind = rows[0]["status"]
        want = {"ok": [Status.computed], "none": [Status.computed],
                "refused": [Status.refused, Status.out_of_range],
                "bad_input": [Status.bad_input]}[kind]
        if status not in want:
            problems.append("case %d: batch %s, API %s" % (case, kind, status.name))
        if kind == "refused":
            if refusal.message != rows[0]["message"]:
                problems.append("case %d: batch %r, API %r" % (case, rows[0]["message"],
                                                              refusal.message))
            if (status == Status.out_of_range) != (refusal == Refusal.out_of_range):
                problems.append("case %d: status %s with cause %s" % (case, status.name,
                                                                      refusal.name))
        elif kind == "bad_input" and refusal != Refusal.not_finite:
            problems.append("case %d: bad_input with cause %s" % (case, refusal.name))
        elif kind in ("ok", "none") and refusal != Refusal.none:
            problems.append("case %d: computed with cause %s" % (case, refusal.name))
        if kind != "ok":
            continue
        for row in rows:
            expected["case"].append(case)
            expected["i"].append(int(row["i"]))
            expected["j"].append(int(row["j"]))
            for name in POINT_NUMBERS:
                expected[name].append(float(row[name]))
    for name, values in expected.items():
        got = table.columns[name]
        want = numpy.array(values, dtype=got.dtype)
        if got.shape != want.shape:
            problems.append("%s: %d points, the batch %d" % (name, len(got), len(want)))
            continue
        # To the bit: the batch writes the shortest digits that read back as each double.
        bits = got.view(numpy.int64) if got.dtype == numpy.float64 else got
        want_bits = want.view(numpy.int64) if want.dtype == numpy.float64 else want
        for k in numpy.flatnonzero(bits != want_bits)[:5]:
            problems.append("%s of point %d (case %d): API %r, batch %r" % (
                name, k, expected["case"][k], got[k], want[k]))
    return problems
