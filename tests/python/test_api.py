"""The Python module's API: one case and many, the errors with what was expected, cases in every
form a user holds them (lists, tuples, int and float32 arrays, any layout) read once and not
copied where they need not be, the result as a read-only mapping, the named ellipsoids, pickling,
the GIL released while it computes, Python threads at once, chunks joined, the version, and the
type stub against the module."""

import array
import ast
import collections
import collections.abc
import fractions
import os
import pickle
import subprocess
import sys
import threading
import tracemalloc

import numpy
import pytest

import batch_cases
import prunik

WORKED_EXAMPLE = dict(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)
ONE = numpy.zeros((1, 13))


@pytest.fixture(scope="module")
def cases():
    return batch_cases.mixed_cases(2000, 7)


def test_one_case_is_the_row_of_many():
    result = prunik.compute(**WORKED_EXAMPLE)
    assert result.status == prunik.Status.computed and result.refusal == prunik.Refusal.none
    assert [(p.i, p.j) for p in result.points] == [(2, 1), (2, 2)]
    assert prunik.Point._fields == prunik.COLUMNS[1:]
    many = prunik.compute_many(numpy.array([batch_cases.WORKED_EXAMPLE], dtype=numpy.float64))
    for k, point in enumerate(result.points):
        assert tuple(many[name][k] for name in prunik.COLUMNS[1:]) == point
    assert list(many["case"]) == [0, 0]


def test_a_refusal_and_a_non_finite_value_have_their_causes():
    refused = prunik.compute(**dict(WORKED_EXAMPLE, u=(0, 0, 0)))
    assert (refused.status, refused.refusal, refused.points) == (
        prunik.Status.refused, prunik.Refusal.zero_axis, ())
    assert refused.refusal.message.startswith("Vektor osy u je nulovy")
    assert refused.refusal.english.startswith("The axis vector u is zero")
    for value in (float("inf"), float("-inf"), float("nan"), 10 ** 400):
        bad = prunik.compute(**dict(WORKED_EXAMPLE, bg=value))
        assert (bad.status, bad.refusal) == (prunik.Status.bad_input, prunik.Refusal.not_finite)
    assert prunik.Refusal.none.message == "" and prunik.Refusal.none.english == ""


MASKED = numpy.ma.masked_array([2.0, 0.0, 7.0], mask=[False, True, False])


@pytest.mark.parametrize("call, error, expected", [
    # Vectors: a sequence or an array of three numbers, nothing that only iterates like one.
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1="2 0 7")), TypeError,
     "F1 must be a sequence or an array of three real numbers (x, y, z), got str '2 0 7'"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1={2, 0, 7})), TypeError,
     "F1 must be a sequence or an array of three real numbers (x, y, z), got a set"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1=frozenset({2, 0, 7}))), TypeError,
     "got a frozenset"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F2={4: 1, 0: 1, 7: 1})), TypeError,
     "F2 must be a sequence or an array of three real numbers (x, y, z), got a dict"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1=b"\x02\x00\x07")), TypeError,
     "got bytes b'\\x02\\x00\\x07'"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1=bytearray(b"\x02\x00\x07"))), TypeError,
     "got a bytearray"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1=memoryview(b"\x02\x00\x07"))), TypeError,
     "got a memoryview"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1=MASKED)), TypeError,
     "F1 must be a sequence or an array of three real numbers (x, y, z), got a masked array"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, u=(v for v in (1, 0, -1)))), TypeError,
     "u must be a sequence or an array of three real numbers (x, y, z), got a generator"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, u=5)), TypeError, "got a int"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F2=(4, 0))), ValueError,
     "F2 must be a sequence or an array of three real numbers (x, y, z), got 2 of them"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F2=numpy.zeros((1, 3)))), ValueError,
     "got an array of shape (1, 3)"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, u=(1, "0", -1))), TypeError,
     "u[2] must be a real number, got '0'"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, u=numpy.array([True, False, True]))),
     TypeError, "u[1] must be a real number, got True"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, a="8")), TypeError,
     "a must be a real number"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, fi=True)), TypeError,
     "fi must be a real number"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, ag=None)), TypeError,
     "ag must be a real number"),
    (lambda: prunik.compute(F1=(2, 0, 7)), TypeError, "missing"),
    # Cases: rows of 13 real numbers.
    (lambda: prunik.compute_many("2 0 7 4 0 7 8 1 0 -1 60 6 5"), TypeError,
     "cases must be an array-like of 13 columns, a case a row (F1[1] ... bg), got str"),
    (lambda: prunik.compute_many({tuple(batch_cases.WORKED_EXAMPLE)}), TypeError, "got a set"),
    (lambda: prunik.compute_many({0: batch_cases.WORKED_EXAMPLE}), TypeError, "got a dict"),
    (lambda: prunik.compute_many(numpy.ma.masked_array(ONE, mask=ONE > 0)), TypeError,
     "got a masked array: its .filled(numpy.nan) makes the masked values bad_input cases"),
    (lambda: prunik.compute_many([[str(v) for v in batch_cases.WORKED_EXAMPLE]]), TypeError,
     "of real numbers, got dtype <U2"),
    (lambda: prunik.compute_many(ONE > 0), TypeError, "of real numbers, got dtype bool"),
    (lambda: prunik.compute_many(ONE + 0j), TypeError, "of real numbers, got dtype complex128"),
    (lambda: prunik.compute_many([list(range(13)), list(range(12))]), ValueError,
     "of rows of the same length"),
    (lambda: prunik.compute_many([list(range(12)) + [None]]), TypeError,
     "cases[0, 12] must be a real number, got None"),
    (lambda: prunik.compute_many(numpy.zeros(13)), ValueError,
     "cases must be an array-like of 13 columns, a case a row (F1[1] ... bg), got shape (13,)"),
    (lambda: prunik.compute_many(numpy.zeros((4, 12))), ValueError, "got shape (4, 12)"),
    (lambda: prunik.compute_many(numpy.zeros((2, 2, 13))), ValueError, "got shape (2, 2, 13)"),
    # jobs: as --jobs takes it.
    (lambda: prunik.compute_many(ONE, jobs=0), ValueError,
     "jobs must be a whole number from 1 to 1024, as --jobs takes, got 0"),
    (lambda: prunik.compute_many(ONE, jobs=1025), ValueError, "from 1 to 1024, as --jobs takes"),
    (lambda: prunik.compute_many(ONE, jobs=5000), ValueError, "got 5000"),
    (lambda: prunik.compute_many(ONE, jobs=-1), ValueError, "got -1"),
    (lambda: prunik.compute_many(ONE, jobs=2.0), TypeError,
     "jobs must be a whole number of threads from 1 to 1024, or None, got 2.0"),
    (lambda: prunik.compute_many(ONE, jobs=True), TypeError, "jobs must be a whole number"),
    (lambda: prunik.compute_many(ONE, jobs="4"), TypeError, "got '4'"),
    # The result and its parts.
    (lambda: prunik.compute_many(ONE)["X"], KeyError,
     "no column 'X': the columns are case, i, j, x, y, z, PF1"),
    (lambda: prunik.concatenate([ONE]), TypeError, "concatenate takes Results, got ndarray"),
    (lambda: prunik.read_cases("cases.txt", named="yes"), TypeError,
     "named must be True or False, got 'yes'"),
])
def test_a_wrong_argument_says_what_was_expected(call, error, expected):
    with pytest.raises(error) as raised:
        call()
    assert expected in str(raised.value)


def test_the_bound_of_jobs_is_the_batchs():
    done = subprocess.run([os.environ["PRUNIK_PROGRAM"], "--batch", "--jobs",
                           str(prunik.MAX_JOBS + 1)], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    assert done.returncode == 2 and "from 1 to %d," % prunik.MAX_JOBS in done.stderr
    for jobs in (1, numpy.int64(3), prunik.MAX_JOBS, None):
        assert prunik.compute_many(ONE, jobs=jobs).status.tolist() == [prunik.Status.refused]


@pytest.mark.parametrize("form", [
    tuple, list, collections.UserList, numpy.array,
    lambda v: numpy.array(v, dtype=numpy.int32), lambda v: numpy.array(v, dtype=numpy.float32),
    lambda v: numpy.array(v, dtype=">f8"), lambda v: numpy.array([v, v]).T[:, 1],
    lambda v: array.array("d", v), lambda v: array.array("b", v),
], ids=["tuple", "list", "UserList", "array", "int32", "float32", "big-endian", "a strided view",
        "array.array of doubles", "array.array of bytes"])
def test_a_vector_in_any_form_is_its_three_numbers(form):
    plain = prunik.compute(**WORKED_EXAMPLE)
    given = {name: form(list(WORKED_EXAMPLE[name])) for name in ("F1", "F2", "u")}
    assert prunik.compute(**dict(WORKED_EXAMPLE, **given)) == plain


def test_cases_in_any_form_give_the_arrays_of_their_doubles(cases):
    # Cases whose values are exact in float32 and int32 too, from all kinds but the non-finite.
    small = cases[numpy.isfinite(cases).all(axis=1) & (numpy.abs(cases).max(axis=1) < 1e4)]
    whole = numpy.round(small[:300] * 1000) / 1000
    integral = numpy.round(whole)
    expected = prunik.compute_many(whole, jobs=2)
    expected_integral = prunik.compute_many(integral, jobs=2)
    assert len(expected["case"]) > 50 and len(expected_integral["case"]) > 20
    raw = numpy.zeros(whole.nbytes + 1, dtype=numpy.uint8)
    unaligned = numpy.frombuffer(raw.data, dtype=numpy.float64, count=whole.size,
                                 offset=1).reshape(whole.shape)
    unaligned[...] = whole
    assert not unaligned.flags.aligned
    doubled = numpy.repeat(whole, 2, axis=0)[::2]
    assert not doubled.flags.c_contiguous
    forms = {
        "list of lists": (whole.tolist(), expected),
        "tuple of tuples": (tuple(tuple(row) for row in whole.tolist()), expected),
        "list of arrays": (list(whole), expected),
        "Fortran order": (numpy.asfortranarray(whole), expected),
        "every other row": (doubled, expected),
        "a transposed view": (numpy.ascontiguousarray(whole.T).T, expected),
        "unaligned": (unaligned, expected),
        "big-endian": (whole.astype(">f8"), expected),
        "float32": (integral.astype(numpy.float32), expected_integral),
        "int64": (integral.astype(numpy.int64), expected_integral),
        "int32 in Fortran order": (numpy.asfortranarray(integral.astype(numpy.int32)),
                                   expected_integral),
        "Python ints": (integral.astype(numpy.int64).tolist(), expected_integral),
    }
    for name, (form, want) in forms.items():
        assert prunik.compute_many(form, jobs=2) == want, name
    # A Python int beyond the doubles is not finite, as the batch's reader takes 1e400.
    rows = integral.astype(numpy.int64).tolist()
    rows[0][12] = 10 ** 400
    beyond = prunik.compute_many(rows, jobs=1)
    assert (beyond.status[0], beyond.refusal[0]) == (prunik.Status.bad_input,
                                                     prunik.Refusal.not_finite)
    assert numpy.array_equal(beyond.status[1:], expected_integral.status[1:])
    empty = prunik.compute_many([])
    assert len(empty.status) == 0 and all(len(empty[name]) == 0 for name in prunik.COLUMNS)
    assert empty["x"].dtype == numpy.float64 and empty["case"].dtype == numpy.int64


def test_cases_are_read_where_they_are_or_converted_once():
    rows = numpy.tile(numpy.array(batch_cases.WORKED_EXAMPLE, dtype=numpy.float64), (20000, 1))
    # A C-ordered float64 array is the engine's input as it is.
    assert prunik._cases(rows) is rows
    view = rows[3:8]
    assert prunik._cases(view) is view
    size = rows.nbytes
    for name, form in (("int32 in Fortran order", numpy.asfortranarray(rows.astype(numpy.int32))),
                       ("float32", rows.astype(numpy.float32)),
                       ("every other row", numpy.repeat(rows, 2, axis=0)[::2])):
        tracemalloc.start()
        try:
            converted = prunik._cases(form)
            peak = tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()
        assert numpy.array_equal(converted, rows) and converted.flags.c_contiguous, name
        # One array of the cases' doubles, and no second copy beside it.
        assert size <= peak < 1.5 * size, (name, peak, size)


def test_the_result_is_a_read_only_mapping_of_its_columns(cases):
    result = prunik.compute_many(cases, jobs=2)
    assert isinstance(result, collections.abc.Mapping)
    assert len(result) == len(prunik.COLUMNS) == 13
    assert list(result) == list(result.keys()) == list(prunik.COLUMNS)
    assert "latitude" in result and "status" not in result and 0 not in result
    assert [len(column) for column in result.values()] == [len(result["case"])] * 13
    assert dict(result).keys() == set(prunik.COLUMNS)
    for name, column in result.items():
        assert column is result[name]
        with pytest.raises(ValueError, match="read-only"):
            column[0] = 0
    for name in ("status", "refusal"):
        with pytest.raises(ValueError, match="read-only"):
            getattr(result, name)[0] = 0
        with pytest.raises(AttributeError):
            setattr(result, name, None)
    with pytest.raises(TypeError):
        result["x"] = numpy.zeros(3)
    # Equal results are ==, and one differing point, status or cause makes them !=.
    again = prunik.compute_many(cases.copy(), jobs=3)
    assert again == result and not again != result and again is not result
    assert prunik.compute_many(cases[:-1], jobs=2) != result
    moved = cases.copy()
    moved[0, 0] += 1e-9  # the worked example's F1 moved a little: other points
    assert prunik.compute_many(moved, jobs=2) != result
    refused = cases.copy()
    refused[0, 7:10] = 0  # its points gone, and refused
    assert prunik.compute_many(refused, jobs=2) != result
    # The same points, and a case without any refused where it had none.
    none = numpy.flatnonzero((result.status == prunik.Status.computed) &
                             (numpy.bincount(result["case"], minlength=len(cases)) == 0))[0]
    refused = cases.copy()
    refused[none, 7:10] = 0
    other = prunik.compute_many(refused, jobs=2)
    assert all(numpy.array_equal(other[name], result[name]) for name in prunik.COLUMNS)
    assert other != result
    # The same statuses and no points, for another cause.
    zero_axis = numpy.array([batch_cases.WORKED_EXAMPLE], dtype=numpy.float64)
    zero_axis[0, 7:10] = 0
    degenerate = numpy.array([batch_cases.WORKED_EXAMPLE], dtype=numpy.float64)
    degenerate[0, 10] = 180
    assert prunik.compute_many(zero_axis) != prunik.compute_many(degenerate)
    unlike = prunik.compute_many(cases[:-1], jobs=2)
    assert not numpy.array_equal(unlike.status, result.status)
    assert (result == dict(result)) is False and result != 5
    with pytest.raises(TypeError):
        hash(result)


def test_results_pickle(cases):
    result = prunik.compute_many(cases, jobs=1)
    back = pickle.loads(pickle.dumps(result))
    assert back == result
    with pytest.raises(ValueError, match="read-only"):
        back["x"][0] = 0
    one = prunik.compute(**WORKED_EXAMPLE)
    assert pickle.loads(pickle.dumps(one)) == one
    assert pickle.loads(pickle.dumps(prunik.Refusal.span)) is prunik.Refusal.span


def exact_polar_radius(a, inverse_flattening):
    """b = a·(1 − f) for f = 1/(1/f), exactly, from the defining decimal constants."""
    return fractions.Fraction(a) * (1 - 1 / fractions.Fraction(inverse_flattening))


@pytest.mark.parametrize("name, a, inverse_flattening", [
    ("WGS84", 6378137, "298.257223563"),
    ("GRS80", 6378137, "298.257222101"),
])
def test_the_named_ellipsoids_are_their_defining_constants(name, a, inverse_flattening):
    ellipsoid = getattr(prunik, name)
    assert isinstance(ellipsoid, prunik.Ellipsoid) and ellipsoid._fields == ("ag", "bg")
    assert ellipsoid.ag == a
    # The double nearest the exact b: float() of a Fraction rounds correctly.
    assert ellipsoid.bg == float(exact_polar_radius(a, inverse_flattening))
    ag, bg = ellipsoid
    assert (ag, bg) == (ellipsoid.ag, ellipsoid.bg)


def test_an_ellipsoid_computes_as_its_semi_axes():
    # The README's Earth case, whose bg is WGS84's b cut at the micrometre.
    earth = dict(F1=(7078137, 0, 0), F2=(7078137, 1000000, 0), a=1000000, u=(-1, 0, 0), fi=10)
    named = prunik.compute(**earth, ag=prunik.WGS84.ag, bg=prunik.WGS84.bg)
    cut = prunik.compute(**earth, ag=6378137, bg=6356752.314245)
    assert len(named.points) == len(cut.points) == 2
    for p, q in zip(named.points, cut.points):
        assert abs(p.latitude - q.latitude) < 1e-9 and abs(p.longitude - q.longitude) < 1e-9
        assert p.z != q.z


def test_the_gil_is_released_while_it_computes(cases):
    # With a switch interval longer than the computation, another thread runs meanwhile only if
    # compute_many lets the GIL go.
    many = numpy.repeat(cases, 10, axis=0)
    started, done = threading.Event(), threading.Event()
    ran_meanwhile = []

    def compute():
        started.set()
        prunik.compute_many(many, jobs=1)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    try:
        thread = threading.Thread(target=compute)
        thread.start()
        started.wait()
        while not done.is_set():
            ran_meanwhile.append(True)
            done.wait(0.001)
        thread.join()
    finally:
        sys.setswitchinterval(interval)
    assert ran_meanwhile


def test_python_threads_at_once_get_what_each_alone_gets(cases):
    alone = prunik.compute_many(cases, jobs=1)
    results = [None] * 4

    def compute(k):
        results[k] = prunik.compute_many(cases, jobs=1 + k % 2)

    threads = [threading.Thread(target=compute, args=(k,)) for k in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(result == alone for result in results)


def test_chunks_joined_are_the_whole(cases):
    whole = prunik.compute_many(cases, jobs=1)
    parts = [prunik.compute_many(chunk, jobs=1) for chunk in numpy.array_split(cases, 7)]
    assert prunik.concatenate(parts) == whole
    assert prunik.concatenate([]) == prunik.compute_many(numpy.empty((0, 13)))


def test_the_version_is_the_programs():
    done = subprocess.run([os.environ["PRUNIK_PROGRAM"], "--version"], capture_output=True,
                          text=True, check=True)
    assert done.stdout.split() == ["prunik", prunik.__version__]


def test_the_type_stub_names_what_the_module_has():
    with open(os.path.join(os.path.dirname(prunik.__file__), "__init__.pyi"),
              encoding="utf-8") as file:
        stub = ast.parse(file.read())
    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    for enumeration in (prunik.Status, prunik.Refusal):
        members = {node.targets[0].id: node.value.value for node in classes[enumeration.__name__].body
                   if isinstance(node, ast.Assign)}
        assert members == {m.name: m.value for m in enumeration}, enumeration.__name__
    assert [a.arg for a in functions["compute"].args.kwonlyargs] == ["F1", "F2", "a", "u", "fi",
                                                                    "ag", "bg"]
    assert [a.arg for a in functions["compute_many"].args.args] == ["cases", "jobs"]
    assert [a.arg for a in functions["read_cases"].args.args] == ["path", "named"]
    for name, cls in (("Point", prunik.Point), ("Ellipsoid", prunik.Ellipsoid)):
        fields = [node.target.id for node in classes[name].body if isinstance(node, ast.AnnAssign)]
        assert tuple(fields) == cls._fields, name
    for cls in (prunik.Results, prunik.Cases):
        methods = {node.name for node in classes[cls.__name__].body
                   if isinstance(node, ast.FunctionDef)}
        public = {name for name in vars(cls) if not name.startswith("_")}
        assert public <= methods, (cls.__name__, public - methods)
    declared = set(classes) | set(functions) | {
        node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    assert set(prunik.__all__) <= declared
