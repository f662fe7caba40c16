"""The module with pandas: DataFrames of cases in, by the batch's column names in any order or by
position, each column converted once; and the result out as the batch's own table, which is what
pandas reads from the batch's CSV of the same file, to the bit."""

import io
import os
import subprocess
import tracemalloc

import numpy
import pandas
import pytest

import batch_cases
import prunik


@pytest.fixture(scope="module")
def cases():
    return batch_cases.mixed_cases(3000, 31)


@pytest.fixture(scope="module")
def expected(cases):
    return prunik.compute_many(cases, jobs=2)


def test_a_data_frame_is_taken_by_its_column_names_or_their_order(cases, expected):
    named = pandas.DataFrame(cases, columns=prunik.VARIABLES)
    shuffled = named[list(reversed(prunik.VARIABLES))].assign(station=["S"] * len(cases))
    forms = {
        "by name": named,
        "by name, in another order, beside another column": shuffled,
        "by position": pandas.DataFrame(cases),
        "by position, other names": pandas.DataFrame(
            cases, columns=["c%d" % k for k in range(13)]),
        "by position, some names in place": pandas.DataFrame(
            cases, columns=["x1", "y1", "z1", "x2", "y2", "z2", "a", "ux", "uy", "uz", "fi", "ag",
                            "bg_km"]),
        "a view of every other row": pandas.concat([named, named]).sort_index(
            kind="stable").iloc[::2],
        "from a CSV with the batch's names": pandas.read_csv(
            io.StringIO(named.to_csv(index=False)), float_precision="round_trip"),
    }
    for name, frame in forms.items():
        assert prunik.compute_many(frame, jobs=2) == expected, name


def test_nullable_columns_and_their_missing_values():
    whole = numpy.array([batch_cases.WORKED_EXAMPLE] * 3, dtype=numpy.int64)
    frame = pandas.DataFrame(whole, columns=prunik.VARIABLES).astype("Int64")
    frame.loc[1, "fi"] = pandas.NA
    result = prunik.compute_many(frame)
    assert result.status.tolist() == [prunik.Status.computed, prunik.Status.bad_input,
                                      prunik.Status.computed]
    assert result["case"].tolist() == [0, 0, 2, 2]
    floats = pandas.DataFrame(whole, columns=prunik.VARIABLES).astype("Float64")
    assert prunik.compute_many(floats) == prunik.compute_many(whole)


@pytest.mark.parametrize("frame, error, expected", [
    (pandas.DataFrame(numpy.zeros((2, 13)), columns=("F1[2]", "F1[1]") + tuple("cdefghijklm")),
     ValueError, "the DataFrame has the columns F1[1], F1[2] but not F1[3], F2[1]"),
    (pandas.DataFrame(numpy.zeros((2, 13)), columns=list("abcdefghijklm")), ValueError,
     "the DataFrame has the columns a but not F1[1]"),
    (pandas.DataFrame(numpy.zeros((2, 14)), columns=prunik.VARIABLES[:12] + ("b", "g")),
     ValueError, "but not bg"),
    (pandas.DataFrame(numpy.zeros((2, 12))), ValueError,
     "the DataFrame has 12 columns and none named as VARIABLES"),
    (pandas.DataFrame(numpy.zeros((2, 13)), columns=prunik.VARIABLES).assign(fi="60"),
     TypeError, "the DataFrame's column 'fi' holds object, not real numbers"),
    (pandas.DataFrame(numpy.zeros((2, 13)), columns=prunik.VARIABLES).assign(a=True),
     TypeError, "column 'a' holds bool"),
])
def test_a_wrong_data_frame_says_what_was_expected(frame, error, expected):
    with pytest.raises(error) as raised:
        prunik.compute_many(frame)
    assert expected in str(raised.value)


def test_a_data_frame_is_converted_once(cases):
    frame = pandas.DataFrame(numpy.tile(cases, (10, 1)), columns=prunik.VARIABLES)
    frame = frame[list(reversed(prunik.VARIABLES))]
    size = frame.shape[0] * 13 * 8
    tracemalloc.start()
    try:
        converted = prunik._cases(frame)
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert numpy.array_equal(converted, numpy.tile(cases, (10, 1)), equal_nan=True)
    assert size <= peak < 1.5 * size, (peak, size)


def test_a_series_is_a_vector():
    plain = prunik.compute(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)
    series = prunik.compute(F1=pandas.Series([2, 0, 7]), F2=pandas.Series([4.0, 0.0, 7.0]), a=8,
                            u=pandas.Series([1, 0, -1], index=list("xyz")), fi=60, ag=6, bg=5)
    assert series == plain


# The numbers' columns as pandas reads them from the batch's CSV: an empty field is missing.
NUMBER_COLUMNS = prunik.COLUMNS[3:]


def batch_frame(program, path, named, *options):
    done = subprocess.run([program, "--batch", str(path)] + (["--id"] if named else []) +
                          list(options), capture_output=True, check=False)
    assert done.returncode in (0, 1), done.stderr
    frame = pandas.read_csv(io.BytesIO(done.stdout), float_precision="round_trip",
                            keep_default_na=False,
                            na_values={name: [""] for name in ("i", "j") + NUMBER_COLUMNS},
                            dtype={"case": str} if named else None)
    return frame.astype({"i": "Int8", "j": "Int8"})


@pytest.mark.parametrize("named", [False, True], ids=["numbered", "named"])
def test_to_pandas_is_the_batchs_table_of_the_same_file(cases, named, tmp_path):
    lines = batch_cases.batch_text(cases).splitlines()
    lines[5:5] = ["# a comment", "1 2 3", "2 0 7 4 0 7 8 1 0 -1 60 6 5,5", ""]
    if named:
        lines = ["case%d %s" % (k, line) if line and not line.startswith("#") else line
                 for k, line in enumerate(lines)]
        lines[7] = "\x01bell" + lines[7][len("case7"):]
    path = tmp_path / "cases.txt"
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    table = prunik.compute_many(prunik.read_cases(path, named=named), jobs=3).to_pandas()
    want = batch_frame(os.environ["PRUNIK_PROGRAM"], path, named)
    assert list(table.columns) == list(want.columns)
    assert set(table["status"]) == {"ok", "none", "refused", "bad_input"}
    pandas.testing.assert_frame_equal(table, want, check_exact=True)


def test_to_pandas_of_an_array_numbers_its_cases_from_0(cases, expected):
    table = expected.to_pandas()
    assert table["case"].dtype == numpy.int64
    assert (table.groupby("case").size().index == numpy.arange(len(cases))).all()
    points = table[table["status"] == "ok"]
    for name in prunik.COLUMNS:
        assert numpy.array_equal(points[name].to_numpy(dtype=expected[name].dtype),
                                 expected[name]), name
    refused = table[table["status"] == "refused"]
    assert (refused["message"] == [prunik.Refusal(r).message for r in
                                   expected.refusal[refused["case"]]]).all()
    english = expected.to_pandas(messages="en")
    assert (english.loc[refused.index, "message"] == [
        prunik.Refusal(r).english for r in expected.refusal[refused["case"]]]).all()
    assert (english["message"] == "").sum() == (table["message"] == "").sum()
    with pytest.raises(ValueError, match="messages must be 'cs' .* or 'en' .*, got 'de'"):
        expected.to_pandas(messages="de")
