"""The engine under compute_many, as Python sees it: Ctrl+C (a signal whose handler raises) stops
a call while its threads compute and raises what the handler raised, the threads gone, and the
module works on after; the threads a call starts are bounded by the machine's hardware threads
whatever the jobs and the rows; the extension takes jobs from 1 to the batch's bound. The tests
wait on what they observe (the call's threads, an event), never on time."""

import os
import signal
import sys
import threading
import time

import numpy
import pytest

import batch_cases
import prunik
from prunik import _prunik

TASKS = "/proc/self/task"
JOBS_BOUND = 1024  # prunik --batch --jobs's, and compute_many's


def threads_now():
    return len(os.listdir(TASKS))


def thread_names():
    names = []
    for task in os.listdir(TASKS):
        try:
            with open(os.path.join(TASKS, task, "comm"), encoding="ascii") as comm:
                names.append(comm.read().strip())
        except OSError:
            pass
    return names


def threads_back_to(baseline):
    """True once the process has baseline threads again. A joined thread may linger in /proc a
    moment after its join returns, so this waits for it; the hang guard, far beyond that moment,
    fails a thread that goes on."""
    deadline = time.monotonic() + 20
    while threads_now() != baseline:
        if time.monotonic() > deadline:
            return False
    return True


class Interrupted(Exception):
    pass


@pytest.fixture
def many_cases():
    # Enough for a call to last a long while on any machine: seconds on one thread.
    return numpy.tile(batch_cases.earth_cases(2000, 3), (200, 1))


def interrupted_call(cases, jobs):
    """compute_many on cases, with SIGINT sent from another thread once the call has let the GIL
    go, that is, once it computes: the handler notes the threads the process has when it runs,
    and raises Interrupted. Returns those threads and the exception."""
    seen = {}

    def handler(number, frame):
        seen["threads"] = threads_now()
        raise Interrupted()

    started = threading.Event()

    def interrupt():
        started.wait()
        # The GIL is the call's until it lets it go to compute: only then does this run.
        os.kill(os.getpid(), signal.SIGINT)

    before_handler = signal.signal(signal.SIGINT, handler)
    switch = sys.getswitchinterval()
    sys.setswitchinterval(1000)  # the main thread keeps the GIL until the call lets it go
    sender = threading.Thread(target=interrupt)
    sender.start()
    try:
        with pytest.raises(Interrupted) as raised:
            started.set()
            prunik.compute_many(cases, jobs=jobs)
    finally:
        sys.setswitchinterval(switch)
        sender.join()
        signal.signal(signal.SIGINT, before_handler)
    return seen.get("threads"), raised


@pytest.mark.skipif(not os.path.isdir(TASKS),
                    reason="SKIPPED: no /proc/self/task to count the call's threads in")
def test_ctrl_c_stops_a_call_while_its_threads_compute(many_cases):
    if (_prunik.hardware_threads() or 1) < 2:
        pytest.skip("SKIPPED: test_ctrl_c_stops_a_call_while_its_threads_compute: one hardware "
                    "thread computes on the caller's alone")
    baseline = threads_now()
    during, raised = interrupted_call(many_cases, jobs=4)
    # The handler ran inside the call, its threads still there, and the call ended with them.
    assert during is not None and during > baseline + 1
    assert threads_back_to(baseline), thread_names()
    assert raised.type is Interrupted


def test_ctrl_c_stops_a_call_on_one_thread_and_the_module_works_on(many_cases):
    during, raised = interrupted_call(many_cases, jobs=1)
    assert raised.type is Interrupted
    small = batch_cases.mixed_cases(300, 5)
    again = prunik.compute_many(small, jobs=1)
    for k, row in enumerate(small[:50]):
        one = prunik.compute(F1=row[0:3], F2=row[3:6], a=row[6], u=row[7:10], fi=row[10],
                             ag=row[11], bg=row[12])
        assert int(again.status[k]) == one.status
        points = again["case"] == k
        assert list(again["x"][points]) == [p.x for p in one.points]


@pytest.mark.skipif(not os.path.isdir(TASKS),
                    reason="SKIPPED: no /proc/self/task to count the call's threads in")
def test_the_threads_started_are_bounded_by_the_hardware_whatever_the_jobs(many_cases):
    baseline = threads_now()
    most = {"threads": baseline}
    done = threading.Event()

    def sample():
        # Runs whenever the call has let the GIL go, as often as it can, until the call ends.
        while not done.is_set():
            most["threads"] = max(most["threads"], threads_now())

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        prunik.compute_many(many_cases[:100000], jobs=JOBS_BOUND)
    finally:
        done.set()
        sampler.join()
    hardware = _prunik.hardware_threads() or 1
    # The sampler's own thread beside the call's.
    assert most["threads"] - baseline - 1 <= (hardware if hardware > 1 else 0)
    assert threads_back_to(baseline), thread_names()


@pytest.mark.parametrize("jobs, accepted", [(0, False), (1, True), (JOBS_BOUND, True),
                                            (JOBS_BOUND + 1, False), (2 ** 40, False)])
def test_the_extension_takes_jobs_from_one_to_the_batchs_bound(jobs, accepted):
    cases = numpy.array([batch_cases.WORKED_EXAMPLE], dtype=numpy.float64)
    if accepted:
        status, *_ = _prunik.compute_rows(cases, jobs)
        assert list(status) == [prunik.Status.computed]
    else:
        with pytest.raises((ValueError, TypeError, OverflowError)):
            _prunik.compute_rows(cases, jobs)
