"""Where a prolate spheroid, a cone and the geoid meet: Prunik's computation on numpy arrays.

The spheroid has the foci F1, F2 and the major semi-axis a (PF1 + PF2 = 2a); the cone has its
apex at F1, its axis u and the angle fi between its generatrices and u; the geoid is the
ellipsoid of revolution x²/ag² + y²/ag² + z²/bg² = 1.

    import prunik
    result = prunik.compute(F1=(2, 0, 7), F2=(4, 0, 7), a=8, u=(1, 0, -1), fi=60, ag=6, bg=5)
    for p in result.points:
        print(p.i, p.j, p.x, p.y, p.z, p.latitude, p.longitude)

compute() takes one case; compute_many() an (N, 13) float64 array of cases in the columns of a
batch line, F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg, on many threads.

Units: every length (F1, F2, a, ag, bg, the points, PF1, PF2, sum) is in one unit of your
choice, metres on the Earth, say; u has any length but 0; fi, angle, latitude and longitude are
in degrees; residual is the geoid's equation at the point, x²/ag² + y²/ag² + z²/bg² − 1.

Accuracy contract: every reported point lies within 1e-12·L of each of the three surfaces,
L = max(|F1|, |F2|, a, ag, bg) the case's size, at any shape of geoid (bg/ag from 1e-12 to 1e12),
any distance of the foci and any scale from 1e-150 to 1e150; where the surfaces cross at a good
angle, every crossing is reported. A case that can't be held to it is refused, with its cause.
The numbers are the doubles that `prunik --batch` writes, to the bit.
"""

import enum
import math
import numbers
import typing

import numpy

from . import _prunik

__version__ = _prunik.version()

__all__ = ["Status", "Refusal", "Point", "Result", "Results", "compute", "compute_many",
           "concatenate", "COLUMNS", "__version__"]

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
_VALUES = 13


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


class Results:
    """compute_many's result: a table of the reported points and each case's status.

    result['x'], result['latitude'], ...: a numpy array over the reported points, in the order
    the batch writes them, for each name of COLUMNS; result['case'] is each point's row of the
    cases (from 0), result['i'] and result['j'] its label.
    result.status, result.refusal: numpy arrays of length N, each case's Status and Refusal as
    numbers (result.status == prunik.Status.computed, say).
    """

    def __init__(self, status, refusal, columns):
        self.status = status
        self.refusal = refusal
        self._columns = dict(zip(COLUMNS, columns))

    def __getitem__(self, name):
        try:
            return self._columns[name]
        except (KeyError, TypeError):
            raise KeyError("no column %r: the columns are %s" % (name, ", ".join(COLUMNS))) \
                from None

    def keys(self):
        """The columns' names, COLUMNS."""
        return COLUMNS

    def __repr__(self):
        return "<prunik.Results: %d cases, %d points>" % (len(self.status), len(self["case"]))


def _number(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s must be a real number, got %r" % (name, value))
    try:
        return float(value)
    except OverflowError:
        # An integer beyond the doubles, as the batch's reader takes 1e400: not finite.
        return math.inf if value > 0 else -math.inf


def _vector(name, value):
    if isinstance(value, (str, bytes)) or not hasattr(value, "__len__"):
        raise TypeError("%s must be three real numbers (x, y, z), got %r" % (name, value))
    if len(value) != 3:
        raise ValueError("%s must be three real numbers (x, y, z), got %d of them" % (
            name, len(value)))
    return [_number("%s[%d]" % (name, k + 1), v) for k, v in enumerate(value)]


def _jobs(jobs):
    if jobs is None:
        return _prunik.hardware_threads()
    if isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral):
        raise TypeError("jobs must be a whole number of threads or None, got %r" % (jobs,))
    if jobs < 1:
        raise ValueError("jobs must be at least 1, got %d" % jobs)
    return jobs


def _results(rows, count, jobs):
    status, refusal, *columns = _prunik.compute_rows(rows, min(jobs, max(count, 1)))
    return Results(status, refusal, columns)


def compute(*, F1, F2, a, u, fi, ag, bg):
    """One case: its Result (status, refusal, points).

    F1, F2: the foci, F1 also the cone's apex, each three real numbers (x, y, z); a: the
    spheroid's major semi-axis; u: the cone's axis (x, y, z), of any length but 0; fi: the angle
    between the cone's generatrices and u, degrees; ag, bg: the geoid's semi-axes in x and y, and
    in z. Lengths in one unit of your choice. A value that is an inf or a NaN makes the status
    Status.bad_input. Raises TypeError or ValueError for an argument that is not a number or
    three of them.
    """
    values = (_vector("F1", F1) + _vector("F2", F2) + [_number("a", a)] + _vector("u", u) +
              [_number("fi", fi), _number("ag", ag), _number("bg", bg)])
    result = _results(numpy.array([values], dtype=numpy.float64), 1, 1)
    points = tuple(Point(*(result[name][k].item() for name in COLUMNS[1:]))
                   for k in range(len(result["case"])))
    return Result(Status(int(result.status[0])), Refusal(int(result.refusal[0])), points)


def compute_many(cases, jobs=None):
    """Many cases at once: their Results.

    cases: a numpy array of float64, of shape (N, 13), a case a row in the columns of a batch
    line, F1[1] F1[2] F1[3] F2[1] F2[2] F2[3] a u1 u2 u3 fi ag bg. jobs: the threads that
    compute, as prunik --batch --jobs has them (None: the machine's hardware threads); the
    arrays are the same for every jobs. The GIL is released while they compute, so that other
    Python threads run meanwhile.

    A row with an inf or a NaN is Status.bad_input (Refusal.not_finite), as the batch's reader
    refuses such a field. Raises TypeError for cases that are not a float64 array or a jobs that
    is not a whole number, ValueError for another shape than (N, 13) or jobs below 1.
    """
    if not isinstance(cases, numpy.ndarray):
        raise TypeError("cases must be a numpy array of float64 of shape (N, 13), got %s" % (
            type(cases).__name__,))
    if cases.dtype != numpy.float64:
        raise TypeError("cases must be an array of float64 of shape (N, 13), got dtype %s "
                        "(cases.astype(numpy.float64) converts it)" % cases.dtype)
    if cases.ndim != 2 or cases.shape[1] != _VALUES:
        raise ValueError("cases must be an array of shape (N, 13), a case a row, got shape %s" % (
            cases.shape,))
    jobs = _jobs(jobs)
    # In rows one after another and each double on its own boundary, as an unpickled array from
    # another process need not be: a copy where it is not.
    return _results(numpy.require(cases, requirements="CA"), cases.shape[0], jobs)


def concatenate(parts):
    """The Results of consecutive chunks of cases joined into one, as compute_many over the whole
    array gives it: each part's rows of 'case' counted on from the rows of the parts before it.
    For the parts that a cluster computed, in their chunks' order."""
    parts = list(parts)
    for part in parts:
        if not isinstance(part, Results):
            raise TypeError("concatenate takes Results, got %s" % type(part).__name__)
    if not parts:
        return compute_many(numpy.empty((0, _VALUES)), jobs=1)
    offsets = numpy.cumsum([0] + [len(part.status) for part in parts[:-1]], dtype=numpy.int64)
    columns = [numpy.concatenate([part[name] + offset for part, offset in zip(parts, offsets)])
               if name == "case" else numpy.concatenate([part[name] for part in parts])
               for name in COLUMNS]
    return Results(numpy.concatenate([part.status for part in parts]),
                   numpy.concatenate([part.refusal for part in parts]), columns)
