"""Preloaded into the local cluster's worker processes: Ctrl-C reaches the
whole process group, and only the job's own process is to act on it (it
closes the workers), so the workers pass it over."""

import signal


def dask_setup(worker) -> None:  # called by Dask in the worker process
    signal.signal(signal.SIGINT, signal.SIG_IGN)
