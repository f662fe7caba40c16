"""The batch's very numbers through both APIs: the worked example and 10,000 seeded mixed cases
(points, none, refusals, bad values) computed by `prunik --batch`, read back from its CSV, and by
compute_many (on one thread and on several), compute, and the C++ API (prunik_api_rows); and a
batch file read by read_cases as the batch reads it: its cases, names, faults and header, in
every encoding the batch takes."""

import collections
import csv
import io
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


# Lines of every kind a file holds, each line once: a header, comments, blank lines, separators of
# every kind, a comment after the values, the bad lines of each fault the batch names, a line
# longer than the batch takes; the mixed cases follow them.
KINDS_OF_LINES = [
    "F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg",
    "# a comment",
    "",
    "2 0 7 4 0 7 8 1 0 -1 60 6 5   # the worked example",
    "2,0,7,4,0,7,8,1,0,-1,60,1000,1000",
    "\t2\t0 , 7 4 0 7 8 0 0 0 60 6 5",
    "   ",
    "1 2 3",
    "1 2 3 4 5 6 7 8 9 10 11 12 13 14",
    "1,2,,4,5,6,7,8,9,10,11,12,13",
    "1,2,3,4,5,6,7,8,9,10,11,12,",
    "2 0 7 4 0 7 8 1 0 -1 60 6 0x5",
    "2 0 7 4 0 7 8 1 0 -1 60 6 5,5",
    "2;0;7;4;0;7;8;1;0;-1;60;6;5",
    "2 0 7 4 0 7 8m 1 0 -1 60 6 5",
    "2 0 7 4 0 7 8 1 0 -1 6O 6 5",
    "2 0 7 4 0 7 8 1 0 -1 60 6 1e400",
    "2 0 7 4 0 7 8 1 0 -1 60 6 " + "5" * 70,
    "2 0 7 4 0 7 8 1 0 -1 60 6 5 " + "#" * 70000,
]
# The same, named as --id has them: a name of any printable bytes, a quote among them, one
# refused for its control character, a line that begins with a comma, a line too long whose name
# ends within its head and one whose name goes on past it.
NAMED_LINES = [
    "name F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg",
    "north 2 0 7 4 0 7 8 1 0 -1 60 6 5",
    "Praha-Ruzyn\u011b,2,0,7,4,0,7,8,1,0,-1,60,6,5",
    'a"quote" 2 0 7 4 0 7 8 1 0 -1 60 6 5',
    "# a comment",
    "\x01bell 2 0 7 4 0 7 8 1 0 -1 60 6 5",
    ",2,0,7,4,0,7,8,1,0,-1,60,6,5",
    "short 1 2 3",
    "long 2 0 7 4 0 7 8 1 0 -1 60 6 5 " + "#" * 70000,
    "n" * 70000 + " 2 0 7 4 0 7 8 1 0 -1 60 6 5",
    "far\t2 0 7 4 0 7 8 1 0 -1 60 1000 1000",
]


def batch_groups(program, path, named):
    """The batch's rows of the file, grouped by case in their order: (case field, rows); and
    its standard error."""
    done = subprocess.run([program, "--batch", str(path)] + (["--id"] if named else []),
                          capture_output=True, check=False)
    assert done.returncode in (0, 1), done.stderr
    groups = []
    # A case's rows follow one another, and no two cases here share a name.
    for row in csv.DictReader(io.StringIO(done.stdout.decode("utf-8", "surrogateescape"))):
        if not groups or groups[-1][0] != row["case"]:
            groups.append((row["case"], []))
        groups[-1][1].append(row)
    return groups, done.stderr.decode()


def case_fields(read):
    if read.named:
        return [name or str(line) for name, line in zip(read.names, read.lines.tolist())]
    return [str(line) for line in read.lines.tolist()]


@pytest.mark.parametrize("named", [False, True], ids=["numbered", "named"])
def test_read_cases_reads_a_file_as_the_batch_does(cases, named, tmp_path):
    lines = NAMED_LINES if named else KINDS_OF_LINES
    body = batch_cases.batch_text(cases).splitlines()
    if named:
        body = ["case%d %s" % (k, line) for k, line in enumerate(body)]
    text = "\r\n".join(lines + body) + "\n"
    path = tmp_path / "cases.txt"
    path.write_bytes(text.encode("utf-8"))
    read = prunik.read_cases(path, named=named)
    groups, errors = batch_groups(os.environ["PRUNIK_PROGRAM"], path, named)
    # A case for each case of the batch's, named or numbered as its rows are.
    assert case_fields(read) == [field for field, _ in groups]
    assert read.header == 1 and "line 1 has no number: skipped as the header" in errors
    # Each bad line with the batch's own message, and only those.
    assert read.faults == {k: rows[0]["message"] for k, (_, rows) in enumerate(groups)
                           if rows[0]["status"] == "bad_input"}
    assert len(read.faults) >= 7
    assert numpy.isnan(read.values[list(read.faults)]).all()
    # And every other case computed as the batch computes it.
    result = prunik.compute_many(read, jobs=3)
    assert result.cases is read
    assert batch_cases.differences([rows for _, rows in groups], table_of(result), prunik.Status,
                                   prunik.Refusal) == []
    if named:
        assert read.names[1:3] == ("Praha-Ruzyn\u011b", 'a"quote"')
        assert read.names[3:5] == ("", "") and list(read.faults)[:2] == [3, 4]
    # The same file in every encoding the batch reads is the same cases.
    for encoding, mark in (("utf-8", "\ufeff"), ("utf-16-le", "\ufeff"), ("utf-16-be", "\ufeff"),
                           ("utf-16-le", ""), ("utf-16-be", "")):
        other = tmp_path / ("cases-%s%s.txt" % (encoding, "-bom" if mark else ""))
        other.write_bytes((mark + text).encode(encoding))
        assert prunik.read_cases(str(other), named=named) == read, (encoding, mark)


@pytest.mark.parametrize("make, error, expected", [
    (lambda folder: folder / "missing.txt", FileNotFoundError, "No such file or directory"),
    (lambda folder: folder, IsADirectoryError, "Is a directory"),
])
def test_read_cases_says_why_a_file_cant_be_read(make, error, expected, tmp_path):
    path = make(tmp_path)
    with pytest.raises(error) as raised:
        prunik.read_cases(path)
    assert expected in str(raised.value) and str(path) in str(raised.value)


def test_an_empty_file_has_no_cases(tmp_path):
    for text in (b"", b"# only a comment\n\n", b"F1[1] F1[2] and so on\n"):
        path = tmp_path / "empty.txt"
        path.write_bytes(text)
        read = prunik.read_cases(os.fsencode(path))
        assert len(read) == 0 and read.values.shape == (0, 13) and read.faults == {}
        assert len(prunik.compute_many(read).status) == 0


def write_lines(path, lines, body):
    path.write_bytes(("\r\n".join(lines + body) + "\n").encode("utf-8"))


@pytest.mark.parametrize("named", [False, True], ids=["numbered", "named"])
def test_to_csv_is_the_batchs_csv_of_the_same_file(cases, named, tmp_path):
    body = batch_cases.batch_text(cases).splitlines()
    if named:
        body = ["case%d %s" % (k, line) for k, line in enumerate(body)]
    path = tmp_path / "cases.txt"
    write_lines(path, NAMED_LINES if named else KINDS_OF_LINES, body)
    result = prunik.compute_many(prunik.read_cases(path, named=named), jobs=2)
    program = os.environ["PRUNIK_PROGRAM"]
    for options, header in (([], True), (["--no-header"], False)):
        done = subprocess.run([program, "--batch", str(path)] + (["--id"] if named else []) +
                              options, capture_output=True, check=False)
        assert done.returncode == 1, done.stderr
        out = io.BytesIO()
        result.to_csv(out, header=header)
        assert out.getvalue() == done.stdout, options
        # The same as text, and into a file by its path.
        assert result.to_csv(header=header).encode("utf-8", "surrogateescape") == done.stdout
        result.to_csv(tmp_path / "out.csv", header=header)
        assert (tmp_path / "out.csv").read_bytes() == done.stdout
        text = io.StringIO()
        result.to_csv(text, header=header)
        assert text.getvalue().encode("utf-8", "surrogateescape") == done.stdout


def test_to_csv_of_an_array_numbers_its_cases_from_0(cases):
    result = prunik.compute_many(cases, jobs=2)
    rows = list(csv.DictReader(io.StringIO(result.to_csv())))
    point_rows = [row for row in rows if row["status"] == "ok"]
    assert [int(row["case"]) for row in point_rows] == result["case"].tolist()
    assert [float(row["latitude"]) for row in point_rows] == result["latitude"].tolist()
    # A row for each case without a point: computed without one is none, out of range refused.
    kinds = {int(row["case"]): row["status"] for row in rows if row["status"] != "ok"}
    words = {prunik.Status.computed: "none", prunik.Status.refused: "refused",
             prunik.Status.out_of_range: "refused", prunik.Status.bad_input: "bad_input"}
    without = sorted(set(range(len(cases))) - set(result["case"].tolist()))
    assert kinds == {k: words[prunik.Status(result.status[k])] for k in without}
    english = list(csv.DictReader(io.StringIO(result.to_csv(messages="en"))))
    assert [row["message"] for row in english if row["status"] != "ok"] == [
        prunik.Refusal(result.refusal[k]).english for k in without]


# Bad lines and their messages in English, as the user's guide's table of the batch's messages
# words them, with K, NAME, TEXT and NUMBER filled in.
ENGLISH_FAULTS = [
    (False, "1 2 3", "the number of values is 3, it must be 13: fields 4 (F2[1]) to 13 (bg) are "
     "missing, found '1 2 3'"),
    (False, "1 2 3 4 5 6 7 8 9 10 11 12", "the number of values is 12, it must be 13: field 13 "
     "(bg) is missing, found '1 2 3 4 5 6 7 8 9 10 11 12'"),
    (False, "1 2 3 4 5 6 7 8 9 10 11 12 13 14", "the number of values is 14, it must be 13: "
     "field 14 is extra: '14'"),
    (False, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", "the number of values is 15, it must be 13: "
     "fields 14 to 15 are extra: '14 15'"),
    (False, "1,2,,4,5,6,7,8,9,10,11,12,13", "field 3 (F1[3]) is empty: a value is missing before "
     "or after a comma"),
    (False, "1,2,3,4,5,6,7,8,9,10,11,12,", "field 13 (bg) is empty: there is no value after the "
     "last comma"),
    (False, "2 0 7 4 0 7 8 1 0 -1 60 6 0x5", "field 13 (bg) is not a finite real number: '0x5'"),
    (False, "2 0 7 4 0 7 8 1 0 -1 60 6 5,5", "field 13 (bg) has a decimal comma: '5,5'; a comma "
     "separates values, write 5.5"),
    (False, "2;0;7;4;0;7;8;1;0;-1;60;6;5", "field 1 (F1[1]) holds a semicolon: "
     "'2;0;7;4;0;7;8;1;0;-1;60;6;5'; values are separated by blanks, tabs or commas"),
    (False, "2 0 7 4 0 7 8m 1 0 -1 60 6 5", "field 7 (a) has a unit after its number: '8m'; "
     "write the number alone: 8"),
    (False, "2 0 7 4 0 7 8 1 0 -1 60 6 " + "5" * 70, "field 13 (bg) is longer than 64 "
     "characters: '" + "5" * 40 + "...'"),
    (False, "1\x002 3", "the line holds zero bytes, the file is likely UTF-16: save it as UTF-8, "
     "or as UTF-16 with a byte-order mark"),
    (False, "2 0 7 4 0 7 8 1 0 -1 60 6 5 " + "#" * 70000, "the line is longer than 65536 bytes"),
    (True, ",2,0,7,4,0,7,8,1,0,-1,60,6,5", "the case's name is missing: the line starts with a "
     "comma"),
    (True, "\x01bell 2 0 7 4 0 7 8 1 0 -1 60 6 5", "the case's name holds a control character: "
     "'\\x01bell'"),
    (True, "n" * 70000 + " 2 0 7 4 0 7 8 1 0 -1 60 6 5", "the line and the case's name are longer "
     "than 65536 bytes"),
    (True, "short 1 2 3", "the number of values is 3, it must be 13: fields 4 (F2[1]) to 13 (bg) "
     "are missing, found '1 2 3'"),
]


@pytest.mark.parametrize("named, line, english", ENGLISH_FAULTS)
def test_a_bad_lines_fault_in_english(named, line, english, tmp_path):
    path = tmp_path / "bad.txt"
    good = ("ok " if named else "") + "2 0 7 4 0 7 8 1 0 -1 60 6 5\n"
    path.write_bytes(good.encode() + line.encode("utf-8") + b"\n")
    read = prunik.read_cases(path, named=named)
    assert read.english_faults == {1: english}
    assert set(read.faults) == {1} and read.faults[1] != english
    result = prunik.compute_many(read)
    rows = list(csv.DictReader(io.StringIO(result.to_csv(messages="en"))))
    assert rows[-1]["status"] == "bad_input" and rows[-1]["message"] == english
    assert result.to_pandas(messages="en")["message"].iloc[-1] == english


@pytest.mark.parametrize("named", [False, True], ids=["numbered", "named"])
def test_the_batchs_messages_in_english_are_the_librarys(cases, named, tmp_path):
    body = batch_cases.batch_text(cases).splitlines()
    if named:
        body = ["case%d %s" % (k, line) for k, line in enumerate(body)]
    path = tmp_path / "cases.txt"
    write_lines(path, NAMED_LINES if named else KINDS_OF_LINES, body)
    result = prunik.compute_many(prunik.read_cases(path, named=named), jobs=2)
    program = os.environ["PRUNIK_PROGRAM"]
    run = [program, "--batch", str(path)] + (["--id"] if named else [])
    plain = subprocess.run(run, capture_output=True, check=False).stdout
    english = subprocess.run(run + ["--messages", "en"], capture_output=True, check=False).stdout
    assert english == result.to_csv(messages="en").encode("utf-8", "surrogateescape")
    assert subprocess.run(run + ["--messages=cs"], capture_output=True).stdout == plain
    # Only the messages differ: every other field is the same.
    plain_rows = list(csv.reader(io.StringIO(plain.decode("utf-8", "surrogateescape"))))
    english_rows = list(csv.reader(io.StringIO(english.decode("utf-8", "surrogateescape"))))
    assert [row[:-1] for row in plain_rows] == [row[:-1] for row in english_rows]
    changed = [k for k, (a, b) in enumerate(zip(plain_rows, english_rows)) if a[-1] != b[-1]]
    assert len(changed) == sum(1 for row in plain_rows[1:] if row[-1]) > 100
