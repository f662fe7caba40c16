"""The Python module's API: one case and many, the errors with what was expected, arrays of any
layout, pickling, the GIL released while it computes, Python threads at once, chunks joined,
the version, and the type stub against the module."""

import ast
import os
import pickle
import subprocess
import sys
import threading

import numpy
import pytest

import batch_cases
import prunik

WORKED_EXAMPLE = dict(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)


@pytest.fixture(scope="module")
def cases():
    return batch_cases.mixed_cases(2000, 7)


def same_results(a, b):
    return (all(numpy.array_equal(a[name], b[name]) for name in prunik.COLUMNS) and
            numpy.array_equal(a.status, b.status) and numpy.array_equal(a.refusal, b.refusal))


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


@pytest.mark.parametrize("call, error, expected", [
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F1="2 0 7")), TypeError,
     "F1 must be three real numbers"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, F2=(4, 0))), ValueError,
     "F2 must be three real numbers (x, y, z), got 2 of them"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, u=(1, "0", -1))), TypeError,
     "u[2] must be a real number, got '0'"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, a="8")), TypeError,
     "a must be a real number"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, fi=True)), TypeError,
     "fi must be a real number"),
    (lambda: prunik.compute(**dict(WORKED_EXAMPLE, ag=None)), TypeError,
     "ag must be a real number"),
    (lambda: prunik.compute(F1=(2, 0, 7)), TypeError, "missing"),
    (lambda: prunik.compute_many([list(batch_cases.WORKED_EXAMPLE)]), TypeError,
     "cases must be a numpy array of float64 of shape (N, 13), got list"),
    (lambda: prunik.compute_many(numpy.array([batch_cases.WORKED_EXAMPLE])), TypeError,
     "got dtype int64"),
    (lambda: prunik.compute_many(numpy.zeros((2, 13), dtype=numpy.float32)), TypeError,
     "got dtype float32"),
    (lambda: prunik.compute_many(numpy.zeros(13)), ValueError,
     "cases must be an array of shape (N, 13), a case a row, got shape (13,)"),
    (lambda: prunik.compute_many(numpy.zeros((4, 12))), ValueError, "got shape (4, 12)"),
    (lambda: prunik.compute_many(numpy.zeros((1, 13)), jobs=0), ValueError,
     "jobs must be at least 1, got 0"),
    (lambda: prunik.compute_many(numpy.zeros((1, 13)), jobs=2.0), TypeError,
     "jobs must be a whole number of threads or None, got 2.0"),
    (lambda: prunik.compute_many(numpy.zeros((1, 13)), jobs=True), TypeError,
     "jobs must be a whole number"),
    (lambda: prunik.compute_many(numpy.zeros((1, 13)))["X"], KeyError,
     "no column 'X': the columns are case, i, j, x, y, z, PF1"),
    (lambda: prunik.concatenate([numpy.zeros((1, 13))]), TypeError,
     "concatenate takes Results, got ndarray"),
])
def test_a_wrong_argument_says_what_was_expected(call, error, expected):
    with pytest.raises(error) as raised:
        call()
    assert expected in str(raised.value)


def test_arrays_of_any_layout_and_none_give_the_same(cases):
    result = prunik.compute_many(cases, jobs=2)
    assert same_results(prunik.compute_many(numpy.asfortranarray(cases), jobs=2), result)
    doubled = numpy.repeat(cases, 2, axis=0)[::2]  # a view with a stride of two rows
    assert not doubled.flags.c_contiguous
    assert same_results(prunik.compute_many(doubled, jobs=2), result)
    # An array whose doubles are off their boundaries, as an unpickled one can be.
    raw = numpy.zeros(cases.nbytes + 1, dtype=numpy.uint8)
    unaligned = numpy.frombuffer(raw.data, dtype=numpy.float64, count=cases.size,
                                 offset=1).reshape(cases.shape)
    unaligned[...] = cases
    assert not unaligned.flags.aligned
    assert same_results(prunik.compute_many(unaligned, jobs=2), result)
    empty = prunik.compute_many(numpy.empty((0, 13)))
    assert len(empty.status) == 0 and all(len(empty[name]) == 0 for name in prunik.COLUMNS)
    assert empty["x"].dtype == numpy.float64 and empty["case"].dtype == numpy.int64


def test_results_pickle(cases):
    result = prunik.compute_many(cases, jobs=1)
    assert same_results(pickle.loads(pickle.dumps(result)), result)
    one = prunik.compute(**WORKED_EXAMPLE)
    assert pickle.loads(pickle.dumps(one)) == one
    assert pickle.loads(pickle.dumps(prunik.Refusal.span)) is prunik.Refusal.span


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
    assert all(same_results(result, alone) for result in results)


def test_chunks_joined_are_the_whole(cases):
    whole = prunik.compute_many(cases, jobs=1)
    parts = [prunik.compute_many(chunk, jobs=1) for chunk in numpy.array_split(cases, 7)]
    assert same_results(prunik.concatenate(parts), whole)
    assert same_results(prunik.concatenate([]), prunik.compute_many(numpy.empty((0, 13))))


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
    fields = [node.target.id for node in classes["Point"].body if isinstance(node, ast.AnnAssign)]
    assert tuple(fields) == prunik.Point._fields
    declared = set(classes) | set(functions) | {
        node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    assert set(prunik.__all__) <= declared
