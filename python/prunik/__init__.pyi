# The type stub of the module prunik: what its names are, for type checkers and editors. The
# docstrings, units and the accuracy contract are in __init__.py.
import enum
from typing import Iterable, NamedTuple, Optional, Sequence, Tuple

import numpy
import numpy.typing

__version__: str
COLUMNS: Tuple[str, ...]

class Status(enum.IntEnum):
    computed = 0
    refused = 1
    out_of_range = 2
    bad_input = 3

class Refusal(enum.IntEnum):
    none = 0
    semi_axis_too_short = 1
    zero_axis = 2
    degenerate_angle = 3
    zero_semi_axis = 4
    out_of_range = 5
    span = 6
    clinging = 7
    not_finite = 8
    @property
    def message(self) -> str: ...
    @property
    def english(self) -> str: ...

class Point(NamedTuple):
    i: int
    j: int
    x: float
    y: float
    z: float
    PF1: float
    PF2: float
    sum: float
    angle: float
    residual: float
    latitude: float
    longitude: float

class Result(NamedTuple):
    status: Status
    refusal: Refusal
    points: Tuple[Point, ...]

class Results:
    status: numpy.typing.NDArray[numpy.int8]
    refusal: numpy.typing.NDArray[numpy.int8]
    def __getitem__(self, name: str) -> numpy.typing.NDArray[numpy.generic]: ...
    def keys(self) -> Tuple[str, ...]: ...

def compute(*, F1: Sequence[float], F2: Sequence[float], a: float, u: Sequence[float], fi: float,
            ag: float, bg: float) -> Result: ...
def compute_many(cases: numpy.typing.NDArray[numpy.float64],
                 jobs: Optional[int] = ...) -> Results: ...
def concatenate(parts: Iterable[Results]) -> Results: ...
