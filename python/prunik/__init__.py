"""Where a prolate spheroid, a cone and the geoid meet: Prunik's computation on numpy arrays.

The spheroid has the foci F1, F2 and the major semi-axis a (PF1 + PF2 = 2a); the cone has its
apex at F1, its axis u and the angle fi between its generatrices and u; the geoid is the
ellipsoid of revolution x²/ag² + y²/ag² + z²/bg² = 1.

    import prunik
    result = prunik.compute(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)
    for p in result.points:
        print(p.i, p.j, p.x, p.y, p.z, p.latitude, p.longitude)

compute() takes one case; compute_many() many, on many threads: any array-like of 13 columns in
the order of a batch line, F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg (VARIABLES),
a pandas DataFrame with those columns, or the cases of a batch file that read_cases() read with
the batch's own reader. Its Results is a read-only mapping of the points' columns (COLUMNS) to
numpy arrays, which gives the batch's table (to_pandas), its CSV byte for byte (to_csv) and the
points as GeoJSON for a GIS (to_geojson). WGS84 and GRS80 are the named ellipsoids' ag and bg,
in metres.

Units: every length (F1, F2, a, ag, bg, the points, PF1, PF2, sum) is in one unit of your
choice, metres on the Earth, say; u has any length but 0; fi, angle, latitude and longitude are
in degrees; residual is the geoid's equation at the point, x²/ag² + y²/ag² + z²/bg² − 1.

Accuracy contract: every reported point lies within 1e-12·L of each of the three surfaces,
L = max(|F1|, |F2|, a, ag, bg) the case's size, at any shape of geoid (bg/ag from 1e-12 to 1e12),
any distance of the foci and any scale from 1e-150 to 1e150; where the surfaces cross at a good
angle, every crossing is reported. A case that can't be held to it is refused, with its cause.
The numbers are the doubles that `prunik --batch` writes, to the bit.
"""

import array
import collections.abc
import enum
import io
import math
import numbers
import os
import sys
import typing

try:
    import numpy
except ModuleNotFoundError as error:
    raise ModuleNotFoundError(
        "prunik needs numpy, which %s does not have: use the interpreter that has it (on Debian "
        "/usr/bin/python3, with the package python3-numpy), or a virtual environment made from it "
        "with /usr/bin/python3 -m venv --system-site-packages" % sys.executable,
        name=error.name) from error

try:
    from . import _prunik
except ImportError as error:
    _HERE = os.path.dirname(os.path.abspath(__file__))
    if any(name.startswith("_prunik.") for name in os.listdir(_HERE)):
        raise
    raise ImportError(
        "prunik's compiled part, the extension _prunik, is not in %s: build it (tools/run does, "
        "or cmake --build build --target _prunik), or install the module with pip (see the "
        "README)" % _HERE, name="prunik._prunik", path=_HERE) from None

__version__ = _prunik.version()

__all__ = ["Status", "Refusal", "Point", "Result", "Results", "Cases", "Ellipsoid", "compute",
           "compute_many", "concatenate", "read_cases", "COLUMNS", "VARIABLES", "WGS84", "GRS80",
           "MAX_JOBS", "CSV_HEADER", "__version__"]

Status = enum.IntEnum("Status", [(name, value) for value, name in enumerate(_prunik.statuses())],
                      module=__name__)
Status.__doc__ = """How a case came out; the batch's status beside each:

    computed      its points, if any, are set: the batch's ok rows, or none without a point
    refused       it can't be held to the contract (refusal says why): the batch's refused
    out_of_range  a point or a control value beyond the double range: the batch's refused, with
                  the message of Refusal.out_of_range
    bad_input     a value is an inf or a NaN: the batch's bad_input, whose reader refuses such a
                  field; its refusal is Refusal.not_finite
"""

_REFUSALS = _prunik.refusals()
Refusal = enum.IntEnum("Refusal", [(name, value) for value, (name, _, _) in enumerate(_REFUSALS)],
                       module=__name__)
Refusal.__doc__ = """Why a case was not computed (none when it was), with two texts:

    message  the program's own (Czech), as the batch writes it in its message column
    english  the same in English
"""
Refusal.message = property(lambda self: _REFUSALS[self][1],
                           doc="The program's text of the cause (empty for none).")
Refusal.english = property(lambda self: _REFUSALS[self][2],
                           doc="The English text of the cause (empty for none).")

# The columns of the points' table, as the batch's CSV names them; case is the row of the cases.
COLUMNS = ("case", "i", "j", "x", "y", "z", "PF1", "PF2", "sum", "angle", "residual", "latitude",
           "longitude")
# The names of a case's thirteen values, in their order: a batch file's columns.
VARIABLES = tuple(_prunik.variables())
_VALUES = len(VARIABLES)
# The most threads a call takes, as prunik --batch --jobs.
MAX_JOBS = _prunik.max_jobs()
# The first line of the batch's CSV, its line end with it: the header of CSV parts joined.
CSV_HEADER = _prunik.csv_header


class Ellipsoid(typing.NamedTuple):
    """A geoid by its semi-axes: ag in x and y (the equatorial radius a), bg in z (the polar
    radius b)."""
    ag: float
    bg: float


_ELLIPSOIDS = {name: Ellipsoid(ag, bg) for name, ag, bg in _prunik.ellipsoids()}
# WGS84, a = 6378137 m and 1/f = 298.257223563, and GRS80, a = 6378137 m and 1/f = 298.257222101,
# in metres: ag = a, and bg = a·(1 − f), the double nearest its exact value.
WGS84 = _ELLIPSOIDS["WGS84"]
GRS80 = _ELLIPSOIDS["GRS80"]


class Point(typing.NamedTuple):
    """One reported point P(i, j) and its control data, the columns of a batch row."""
    i: int            # the label: line i, crossing j, each 1 or 2
    j: int
    x: float          # the point
    y: float
    z: float
    PF1: float        # its distances to F1 and F2
    PF2: float
    sum: float        # PF1 + PF2 (2a)
    angle: float      # the angle between P − F1 and u, degrees (fi)
    residual: float   # x²/ag² + y²/ag² + z²/bg² − 1 at P (0 but for rounding)
    latitude: float   # geodetic, of the geoid's normal at P, degrees
    longitude: float  # atan2(y, x), degrees


class Result(typing.NamedTuple):
    """One case's result: its status, the refusal's cause (Refusal.none when computed) and its
    points, in the order the batch writes them."""
    status: Status
    refusal: Refusal
    points: typing.Tuple[Point, ...]


def _read_only(array):
    array.flags.writeable = False
    return array


class Cases:
    """The cases of a batch file, as `prunik --batch` reads them (read_cases makes them).

    values: a read-only (N, 13) float64 array, a case a row in the batch's columns (VARIABLES);
    the row of a bad line is all NaN, so that compute_many gives it Status.bad_input.
    lines: each case's line number in the file, from 1, as the batch's case column has it.
    names: with named, each case's name (the first field of its line, --id's), else None; a
    bad line whose name was refused has the name "" and is known by its line.
    faults: {row: message} of the bad lines, the batch's message of each, in its own words;
    english_faults the same in English, as --messages en has them.
    header: the number of the line taken for the names of the columns, or None.

    compute_many takes it as it is: its result writes the batch's rows (to_csv), named and with
    the bad lines' messages. numpy.asarray(cases) is the values; len(cases) their rows.
    """
    __slots__ = ("_values", "_lines", "_names", "_name_bytes", "_name_ends", "_faults",
                 "_english_faults", "_header")

    def __init__(self, values, lines, name_bytes, name_ends, faults, english_faults, header):
        self._values = _read_only(values)
        self._lines = _read_only(lines)
        self._name_bytes = name_bytes
        self._name_ends = None if name_ends is None else _read_only(name_ends)
        self._names = None
        self._faults = faults
        self._english_faults = english_faults
        self._header = header

    @property
    def values(self):
        return self._values

    @property
    def lines(self):
        return self._lines

    @property
    def named(self):
        return self._name_ends is not None

    @property
    def names(self):
        if self._name_ends is None:
            return None
        if self._names is None:
            # Names are bytes without blanks, commas or control characters: any other byte
            # comes back as it was read through surrogateescape.
            starts = numpy.concatenate([[0], self._name_ends[:-1]]) if len(self) else []
            self._names = tuple(self._name_bytes[s:e].decode("utf-8", "surrogateescape")
                                for s, e in zip(starts, self._name_ends.tolist()))
        return self._names

    @property
    def faults(self):
        return dict(self._faults)

    @property
    def english_faults(self):
        return dict(self._english_faults)

    @property
    def header(self):
        return self._header

    def __len__(self):
        return len(self._values)

    def __array__(self, dtype=None, copy=None):
        return self._values if dtype is None else self._values.astype(dtype)

    def __eq__(self, other):
        if not isinstance(other, Cases):
            return NotImplemented
        return (numpy.array_equal(self._values, other._values, equal_nan=True) and
                numpy.array_equal(self._lines, other._lines) and self.names == other.names and
                self._faults == other._faults and self._header == other._header)

    __hash__ = None

    def __reduce__(self):
        return (Cases, (self._values, self._lines, self._name_bytes, self._name_ends,
                        self._faults, self._english_faults, self._header))

    def __repr__(self):
        return "<prunik.Cases: %d cases%s, %d bad lines>" % (
            len(self), ", named" if self.named else "", len(self._faults))


def read_cases(path, named=False):
    """The cases of a batch file, read as `prunik --batch` reads it (with named, as
    `prunik --batch --id`): its Cases.

    The same reader: one case a line, its 13 values separated by blanks, tabs or commas, empty
    and comment lines skipped, a first line of column names taken as the header, UTF-8 with or
    without a byte-order mark or UTF-16; a line that is not 13 valid numbers is a case too, with
    its message in faults, as the batch's bad_input row has it. path is a str, bytes or a path
    object. Raises OSError (FileNotFoundError, IsADirectoryError, ...) where the file can't be
    opened or read.
    """
    if isinstance(named, bool) is False:
        raise TypeError("named must be True or False, got %r" % (named,))
    values, lines, name_bytes, name_ends, faulty, faults, english, header = \
        _prunik.read_case_file(os.fsdecode(os.fspath(path)), named)
    rows = faulty.tolist()
    return Cases(values, lines, name_bytes, name_ends, dict(zip(rows, faults)),
                 dict(zip(rows, english)), header or None)


class Results(collections.abc.Mapping):
    """compute_many's result: a read-only mapping of the points' columns, and each case's status.

    result['x'], result['latitude'], ...: a read-only numpy array over the reported points, in
    the order the batch writes them, for each name of COLUMNS; result['case'] is each point's
    row of the cases (from 0), result['i'] and result['j'] its label. len(result), keys() and
    iteration are the columns' names; two results are == when every array is the same.
    result.status, result.refusal: numpy arrays of length N, each case's Status and Refusal as
    numbers (result.status == prunik.Status.computed, say).
    result.cases: the Cases read by read_cases that were computed, or None for an array.
    """
    __slots__ = ("_status", "_refusal", "_columns", "_cases")

    def __init__(self, status, refusal, columns, cases=None):
        self._status = _read_only(status)
        self._refusal = _read_only(refusal)
        self._columns = dict(zip(COLUMNS, (_read_only(column) for column in columns)))
        self._cases = cases

    @property
    def status(self):
        return self._status

    @property
    def refusal(self):
        return self._refusal

    @property
    def cases(self):
        return self._cases

    def __getitem__(self, name):
        try:
            return self._columns[name]
        except (KeyError, TypeError):
            raise KeyError("no column %r: the columns are %s" % (name, ", ".join(COLUMNS))) \
                from None

    def __iter__(self):
        return iter(COLUMNS)

    def __len__(self):
        return len(COLUMNS)

    def __contains__(self, name):
        return isinstance(name, str) and name in self._columns

    def __eq__(self, other):
        if not isinstance(other, Results):
            return NotImplemented
        return (numpy.array_equal(self._status, other._status) and
                numpy.array_equal(self._refusal, other._refusal) and
                all(numpy.array_equal(self._columns[name], other._columns[name])
                    for name in COLUMNS) and self._cases == other._cases)

    __hash__ = None

    def __reduce__(self):
        return (Results, (self._status, self._refusal,
                          [self._columns[name] for name in COLUMNS], self._cases))

    def __repr__(self):
        return "<prunik.Results: %d cases, %d points>" % (len(self._status),
                                                          len(self._columns["case"]))

    def to_pandas(self, messages="cs"):
        """The batch's table as a pandas DataFrame: its columns case, status, i, j, x, y, z,
        PF1, PF2, sum, angle, residual, latitude, longitude, message, and its rows, a row a
        point and one row for each case without a point, in the cases' order.

        case is the row of the cases (from 0), or for the Cases of a file, as the batch's CSV
        has it, the line's number or, with named, its name; status the batch's ok, none,
        refused or bad_input; i and j nullable integers, the numbers NaN, on a row without a
        point; message "" or the batch's message, in the program's own words (messages="cs")
        or in English ("en"). Needs pandas.
        """
        import pandas
        english = _messages(messages)
        table = _table(self, english)
        columns = {"case": table["case"], "status": table["status"]}
        for name in ("i", "j"):
            columns[name] = pandas.array(table[name], dtype="Int8")
            columns[name][table["no_point"]] = pandas.NA
        for name in COLUMNS[3:]:
            columns[name] = table[name]
        columns["message"] = table["message"]
        return pandas.DataFrame(columns)


    def to_csv(self, file=None, header=True, messages="cs"):
        """The batch's CSV of the result, byte for byte what `prunik --batch` writes for the
        same cases (with named, --id; with messages="en", --messages en): the header line
        (unless header is False, as --no-header), then a row a point and one row for each case
        without a point, every number in its shortest text. case is the row of the cases (from
        0), or for the Cases of a file the line's number or, with named, its name.

        file: None gives the text as a str; a path (str or path object) or a binary file is
        written the bytes, a text file the text. So the parts of a file split by lines, each
        read with read_cases(named=True) and written with header=False, join into the one CSV
        of the whole.
        """
        english = _messages(messages)
        cases = self._cases
        lines = names = ends = None
        faulty, faults = [], []
        if cases is not None:
            lines = cases.lines
            if cases.named:
                names, ends = cases._name_bytes, cases._name_ends
            chosen = cases._english_faults if english else cases._faults
            faulty, faults = list(chosen), list(chosen.values())
        def rows(write):
            _prunik.csv_rows(self._status, self._refusal, self["case"], self["i"], self["j"],
                             [self[name] for name in COLUMNS[3:]], lines, names, ends, faulty,
                             faults, bool(header), english, write)

        if file is None:
            blocks = []
            rows(blocks.append)
            return b"".join(blocks).decode("utf-8", "surrogateescape")
        if isinstance(file, (str, bytes, os.PathLike)):
            with open(file, "wb") as out:
                rows(out.write)
        elif isinstance(file, io.TextIOBase):
            rows(lambda block: file.write(block.decode("utf-8", "surrogateescape")))
        else:
            rows(file.write)
        return None

    def to_geojson(self):
        """The points as GeoJSON (RFC 7946), the text of a FeatureCollection that GIS tools read
        (GDAL, QGIS, geopandas.read_file), as `prunik --batch --format geojson` writes it: a
        Point feature a point, at [longitude, latitude] in degrees, its properties the columns
        of COLUMNS (case, its label i, j, and its control data), every number the same double.
        case is the row of the cases (from 0), or for the Cases of a file the line's number or,
        with named, its name. A case without a point has no feature. The latitude is geodetic on
        the case's own geoid: WGS84's coordinates where the cases' ag, bg are prunik.WGS84.
        """
        cases = self._cases
        lines = names = ends = None
        if cases is not None and cases.named:
            names, ends = cases._name_bytes, cases._name_ends
        elif cases is not None:
            lines = cases.lines
        return _prunik.geojson(self["case"], self["i"], self["j"],
                               [self[name] for name in COLUMNS[3:]], lines, names, ends)


def _messages(messages):
    if messages not in ("cs", "en"):
        raise ValueError("messages must be 'cs' (the program's own) or 'en' (English), got %r" % (
            messages,))
    return messages == "en"


# The batch's status of a case without a point, by its Status.
_NO_POINT_STATUS = numpy.array(["none", "refused", "refused", "bad_input"], dtype=object)


def _table(results, english):
    """The columns of the batch's rows over results: a row a point, one a case without any."""
    count = len(results.status)
    case = results["case"]
    points = numpy.bincount(case, minlength=count) if count else numpy.zeros(0, numpy.int64)
    rows = numpy.maximum(points, 1)
    first_row = numpy.cumsum(rows) - rows
    first_point = numpy.cumsum(points) - points
    at = first_row[case] + numpy.arange(len(case)) - first_point[case]
    total = int(rows.sum())
    no_point = numpy.ones(total, dtype=bool)
    no_point[at] = False
    row_case = numpy.repeat(numpy.arange(count), rows)
    table = {"no_point": no_point}
    cases = results.cases
    if cases is None:
        table["case"] = row_case
    elif cases.named:
        names = numpy.array(cases.names, dtype=object)
        lines = cases.lines.astype(str).astype(object)
        # A bad line whose name was refused is known by its number.
        table["case"] = numpy.where(names == "", lines, names)[row_case]
    else:
        table["case"] = cases.lines[row_case]
    status = _NO_POINT_STATUS[results.status][row_case]
    status[at] = "ok"
    table["status"] = status
    for name in ("i", "j"):
        column = numpy.zeros(total, dtype=numpy.int8)
        column[at] = results[name]
        table[name] = column
    for name in COLUMNS[3:]:
        column = numpy.full(total, numpy.nan)
        column[at] = results[name]
        table[name] = column
    texts = numpy.array([cause.english if english else cause.message for cause in Refusal],
                        dtype=object)
    message = texts[results.refusal][row_case]
    if cases is not None:
        for row, fault in (cases._english_faults if english else cases._faults).items():
            message[first_row[row]] = fault
    table["message"] = message
    return table


def _number(name, value):
    if isinstance(value, (bool, numpy.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError("%s must be a real number, got %r" % (name, value))
    try:
        return float(value)
    except OverflowError:
        # An integer beyond the doubles, as the batch's reader takes 1e400: not finite.
        return math.inf if value > 0 else -math.inf


_VECTOR = "a sequence or an array of three real numbers (x, y, z)"


def _vector(name, value):
    # Those that would give three numbers in no order (a set), or others than the vector's (a
    # dict's keys, the bytes of a text, the data behind a masked array's mask), are no vector.
    if (isinstance(value, (str, bytes, bytearray, memoryview, numpy.ma.MaskedArray)) or
            (isinstance(value, array.array) and value.typecode == "u") or
            not (isinstance(value, (collections.abc.Sequence, numpy.ndarray, array.array)) or
                 hasattr(value, "__array__"))):
        raise TypeError("%s must be %s, got %s" % (name, _VECTOR, _described(value)))
    if isinstance(value, numpy.ndarray) and value.ndim != 1:
        raise ValueError("%s must be %s, got an array of shape %s" % (name, _VECTOR,
                                                                      value.shape))
    values = list(value)
    if len(values) != 3:
        raise ValueError("%s must be %s, got %d of them" % (name, _VECTOR, len(values)))
    return [_number("%s[%d]" % (name, k + 1), v) for k, v in enumerate(values)]


def _described(value):
    if isinstance(value, numpy.ma.MaskedArray):
        return "a masked array (its .filled(numpy.nan) is the array with NaN where masked)"
    return "%s %r" % (type(value).__name__, value) if isinstance(value, (str, bytes)) else \
        "a %s" % type(value).__name__


def _jobs(jobs):
    if jobs is None:
        return min(_prunik.hardware_threads(), MAX_JOBS)
    if isinstance(jobs, (bool, numpy.bool_)) or not isinstance(jobs, numbers.Integral):
        raise TypeError("jobs must be a whole number of threads from 1 to %d, or None, got %r" % (
            MAX_JOBS, jobs))
    if not 1 <= jobs <= MAX_JOBS:
        raise ValueError("jobs must be a whole number from 1 to %d, as --jobs takes, got %d" % (
            MAX_JOBS, jobs))
    return int(jobs)


_CASES = "an array-like of 13 columns, a case a row (F1[1] ... bg)"


def _cases(cases):
    """cases as the C-ordered, aligned (N, 13) float64 array that the engine reads: the array
    itself where it already is one, else converted once."""
    if isinstance(cases, Cases):
        return cases.values
    pandas = sys.modules.get("pandas")
    if pandas is not None and isinstance(cases, pandas.DataFrame):
        return _from_frame(cases)
    if isinstance(cases, numpy.ma.MaskedArray):
        raise TypeError("cases must be %s, got a masked array: its .filled(numpy.nan) makes the "
                        "masked values bad_input cases" % _CASES)
    if isinstance(cases, (str, bytes, bytearray, collections.abc.Set, collections.abc.Mapping)):
        raise TypeError("cases must be %s, got %s" % (_CASES, _described(cases)))
    try:
        array = numpy.asarray(cases)
    except ValueError as error:
        raise ValueError("cases must be %s, of rows of the same length: %s" % (_CASES, error)) \
            from None
    if array.ndim == 1 and array.size == 0:
        array = array.reshape(0, _VALUES)
    if array.ndim != 2 or array.shape[1] != _VALUES:
        raise ValueError("cases must be %s, got shape %s" % (_CASES, array.shape))
    if array.dtype.kind == "O":
        return _from_objects(array)
    if array.dtype.kind not in "iuf":
        raise TypeError("cases must be %s of real numbers, got dtype %s" % (_CASES, array.dtype))
    # One conversion at most: to float64 in rows one after another, each double on its own
    # boundary, as an unpickled array from another process need not be.
    array = numpy.ascontiguousarray(array, dtype=numpy.float64)
    if not array.flags.aligned:
        array = array.copy()
    return array


def _from_objects(array):
    converted = numpy.empty(array.shape, dtype=numpy.float64)
    for (row, column), value in numpy.ndenumerate(array):
        converted[row, column] = _number("cases[%d, %d]" % (row, column), value)
    return converted


def _from_frame(frame):
    """A DataFrame's cases: by the names of VARIABLES where it has them all, in any order (its
    other columns left out), else its 13 columns in their order where none of them is named as
    another value; each column converted once, into its place."""
    names = [str(name) for name in frame.columns]
    present = [name for name in VARIABLES if name in names]
    # By position only where no column named as a value stands in another value's place.
    in_place = len(names) == _VALUES and all(
        name not in VARIABLES or VARIABLES[k] == name for k, name in enumerate(names))
    if len(present) == _VALUES:
        columns = [frame[name] for name in VARIABLES]
    elif in_place:
        columns = [frame.iloc[:, k] for k in range(_VALUES)]
    elif present:
        missing = [name for name in VARIABLES if name not in names]
        raise ValueError("cases: the DataFrame has the columns %s but not %s: give it all 13 of "
                         "them by name, or 13 columns in their order" % (
                             ", ".join(present), ", ".join(missing)))
    else:
        raise ValueError("cases: the DataFrame has %d columns and none named as VARIABLES: give "
                         "it the 13 columns %s, by name or in their order" % (
                             len(names), " ".join(VARIABLES)))
    array = numpy.empty((len(frame), _VALUES), dtype=numpy.float64)
    for k, column in enumerate(columns):
        # pandas' nullable columns (Int64, Float64) by the numpy type of their values.
        if getattr(column.dtype, "numpy_dtype", column.dtype).kind not in "iuf":
            raise TypeError("cases: the DataFrame's column %r holds %s, not real numbers" % (
                str(column.name), column.dtype))
        array[:, k] = column.to_numpy(dtype=numpy.float64, na_value=numpy.nan)
    return array


def _results(rows, jobs, cases=None):
    status, refusal, *columns = _prunik.compute_rows(rows, min(jobs, max(len(rows), 1)))
    return Results(status, refusal, columns, cases)


def compute(*, F1, F2, a, u, fi, ag, bg):
    """One case: its Result (status, refusal, points).

    F1, F2: the foci, F1 also the cone's apex, each a sequence or an array of three real numbers
    (x, y, z); a: the spheroid's major semi-axis; u: the cone's axis (x, y, z), of any length but
    0; fi: the angle between the cone's generatrices and u, degrees; ag, bg: the geoid's
    semi-axes in x and y, and in z (prunik.WGS84.ag, prunik.WGS84.bg, say). Lengths in one unit
    of your choice. A value that is an inf or a NaN makes the status Status.bad_input. Raises
    TypeError for an argument that is not a number, or not a sequence or an array of them (a
    set, a dict, bytes or a masked array), ValueError for a vector of other than three.
    """
    values = (_vector("F1", F1) + _vector("F2", F2) + [_number("a", a)] + _vector("u", u) +
              [_number("fi", fi), _number("ag", ag), _number("bg", bg)])
    result = _results(numpy.array([values], dtype=numpy.float64), 1)
    points = tuple(Point(*(result[name][k].item() for name in COLUMNS[1:]))
                   for k in range(len(result["case"])))
    return Result(Status(int(result.status[0])), Refusal(int(result.refusal[0])), points)


def compute_many(cases, jobs=None):
    """Many cases at once: their Results.

    cases: any array-like of 13 columns, a case a row in the columns of a batch line, F1[1]
    F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg (VARIABLES): a numpy array of any real
    dtype and layout, a list of lists or tuples; a pandas DataFrame, by those column names where
    it has them (in any order), else by position; or the Cases that read_cases read. A C-ordered
    float64 array is read as it is, any other converted once. jobs: the threads that compute, 1
    to MAX_JOBS (1024), as prunik --batch --jobs has them (None: the machine's hardware threads);
    the arrays are the same for every jobs. The GIL is released while they compute, so that other
    Python threads run meanwhile.

    A row with an inf or a NaN is Status.bad_input (Refusal.not_finite), as the batch's reader
    refuses such a field. Raises TypeError for cases that are not numbers (strings, a masked
    array, a set) or a jobs that is not a whole number, ValueError for rows of other than 13
    values or a jobs beyond 1 to 1024.
    """
    rows = _cases(cases)
    jobs = _jobs(jobs)
    return _results(rows, jobs, cases if isinstance(cases, Cases) else None)


def concatenate(parts):
    """The Results of consecutive chunks of cases joined into one, as compute_many over the whole
    array gives it: each part's rows of 'case' counted on from the rows of the parts before it.
    For the parts that a cluster computed, in their chunks' order."""
    parts = list(parts)
    for part in parts:
        if not isinstance(part, Results):
            raise TypeError("concatenate takes Results, got %s" % type(part).__name__)
        if part.cases is not None:
            raise TypeError("concatenate takes the Results of arrays; those of read_cases' Cases "
                            "write their rows each (to_csv), which join as the batch's do")
    if not parts:
        return compute_many(numpy.empty((0, _VALUES)), jobs=1)
    offsets = numpy.cumsum([0] + [len(part.status) for part in parts[:-1]], dtype=numpy.int64)
    columns = [numpy.concatenate([part[name] + offset for part, offset in zip(parts, offsets)])
               if name == "case" else numpy.concatenate([part[name] for part in parts])
               for name in COLUMNS]
    return Results(numpy.concatenate([part.status for part in parts]),
                   numpy.concatenate([part.refusal for part in parts]), columns)
