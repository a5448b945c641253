"""Preloaded into the local cluster's worker processes.

Ctrl-C reaches the whole process group, and only the job's own process is to
act on it (it closes the workers), so the workers pass it over. And one
conversion after another, each thread's allocator keeps what the last one
freed for the next (as gdfconv does): by default it hands memory back as soon
as 128 KiB lie free, and every picture pays for its pages again (a third of
the page faults and some 7% of the time of a large picture)."""

import ctypes
import signal

_M_TRIM_THRESHOLD, _M_MMAP_THRESHOLD = -1, -3


def dask_setup(worker) -> None:  # called by Dask in the worker process
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    try:
        libc = ctypes.CDLL(None)
        libc.mallopt(_M_MMAP_THRESHOLD, 16 << 20)
        libc.mallopt(_M_TRIM_THRESHOLD, 64 << 20)
    except (OSError, AttributeError):  # not glibc
        pass
