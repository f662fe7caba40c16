# The type stub of the module prunik: what its names are, for type checkers and editors. The
# docstrings, units and the accuracy contract are in __init__.py.
import enum
import os
from typing import (Any, Dict, Iterable, Iterator, Literal, Mapping, NamedTuple, Optional,
                    Sequence, Tuple, Union)

import numpy
import numpy.typing

__version__: str
COLUMNS: Tuple[str, ...]
VARIABLES: Tuple[str, ...]
MAX_JOBS: int
CSV_HEADER: str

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

class Ellipsoid(NamedTuple):
    ag: float
    bg: float

WGS84: Ellipsoid
GRS80: Ellipsoid

Messages = Literal["cs", "en"]

class Cases:
    @property
    def values(self) -> numpy.typing.NDArray[numpy.float64]: ...
    @property
    def lines(self) -> numpy.typing.NDArray[numpy.int64]: ...
    @property
    def named(self) -> bool: ...
    @property
    def names(self) -> Optional[Tuple[str, ...]]: ...
    @property
    def faults(self) -> Dict[int, str]: ...
    @property
    def english_faults(self) -> Dict[int, str]: ...
    @property
    def header(self) -> Optional[int]: ...
    def __len__(self) -> int: ...
    def __array__(self, dtype: Any = ..., copy: Any = ...) -> numpy.typing.NDArray[Any]: ...

class Results(Mapping[str, numpy.typing.NDArray[Any]]):
    @property
    def status(self) -> numpy.typing.NDArray[numpy.int8]: ...
    @property
    def refusal(self) -> numpy.typing.NDArray[numpy.int8]: ...
    @property
    def cases(self) -> Optional[Cases]: ...
    def __getitem__(self, name: str) -> numpy.typing.NDArray[Any]: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...
    def to_pandas(self, messages: Messages = ...) -> Any: ...
    def to_csv(self, file: Any = ..., header: bool = ..., messages: Messages = ...) -> Optional[str]: ...
    def to_geojson(self) -> str: ...

def compute(*, F1: Sequence[float], F2: Sequence[float], a: float, u: Sequence[float], fi: float,
            ag: float, bg: float) -> Result: ...
def compute_many(cases: Union[numpy.typing.ArrayLike, Cases, Any],
                 jobs: Optional[int] = ...) -> Results: ...
def concatenate(parts: Iterable[Results]) -> Results: ...
def read_cases(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
               named: bool = ...) -> Cases: ...
