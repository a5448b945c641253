"""Conversions on threads side by side: the interpreter lock is let go while
the library works, and each thread's output is what one thread makes."""

import os
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import zared


def work(corpus):
    return dict(source=corpus / "showcase.gdf", format="png", width=1600)


def test_python_runs_while_a_picture_is_converted(corpus):
    done = threading.Event()
    result = {}

    def convert():
        result["output"] = zared.convert(**work(corpus)).output
        done.set()

    thread = threading.Thread(target=convert)
    spins = 0
    thread.start()
    while not done.is_set():
        spins += 1  # only runs while the converting thread has let go of the lock
    thread.join()
    assert result["output"].startswith(b"\x89PNG")
    assert spins > 1000


def test_eight_threads_make_one_threads_outputs(corpus):
    jobs = 16
    started = time.perf_counter()
    alone = [zared.convert(**work(corpus)).output for _ in range(jobs)]
    one = time.perf_counter() - started
    started = time.perf_counter()
    with ThreadPoolExecutor(8) as pool:
        side_by_side = list(pool.map(lambda _: zared.convert(**work(corpus)).output, range(jobs)))
    eight = time.perf_counter() - started
    assert side_by_side == alone
    # Told, not judged: on a shared machine the ratio says more about the load than the code.
    print(f"\n{jobs} conversions: 1 thread {one:.2f} s, 8 threads {eight:.2f} s, "
          f"{one / eight:.2f}x on {os.cpu_count()} cores (load {os.getloadavg()[0]:.1f})")
