"""The user's guide's recipe for many machines: a dask.distributed client maps compute_many over
chunks of a large array, here on a LocalCluster of two worker processes, and the parts joined
give the very arrays that one process gives."""

import os

import distributed
import numpy

import batch_cases
import prunik


def test_a_cluster_of_worker_processes_gives_what_one_process_gives(tmp_path):
    cases = batch_cases.mixed_cases(20000, 11)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, local_directory=str(tmp_path)) as cluster, \
            distributed.Client(cluster) as client:
        workers = client.run(os.getpid)
        assert len(set(workers.values()) - {os.getpid()}) == 2, workers
        # The recipe: the chunks go to the workers, each computed there, the parts back in order.
        chunks = numpy.array_split(cases, 16)
        futures = client.map(prunik.compute_many, chunks, jobs=1)
        distributed.wait(futures)
        ran_on = {worker for holders in client.who_has(futures).values() for worker in holders}
        parts = client.gather(futures)
    whole = prunik.compute_many(cases)
    joined = prunik.concatenate(parts)
    for name in prunik.COLUMNS:
        assert numpy.array_equal(joined[name], whole[name]), name
    assert numpy.array_equal(joined.status, whole.status)
    assert numpy.array_equal(joined.refusal, whole.refusal)
    assert ran_on == set(workers), "the chunks did not go to both workers"
