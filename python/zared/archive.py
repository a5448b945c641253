"""Whole archives of GDF pictures converted on Dask, with a manifest of every input.

    python3 -m zared.archive SOURCE... --to DEST [--format svg] [--scheduler ADDRESS]
                             [--workers N] [--resume] [--info-only]

Every file named, and every *.gdf under the folders named, is converted on a
Dask cluster: a local one on this machine by default, or the one whose
scheduler is given (its workers must see the same files, and import this
package). Each folder's tree is mirrored in DEST; a file named alone goes to
DEST itself. DEST/manifest.jsonl holds one JSON row per input: its path, size
and SHA-256, the status and its words, the problems, the output's path, size
and SHA-256, the seconds it took and the worker that made it.

The inputs go to the workers in batches, a few large files or many small
ones to a task; a worker reads each input once, hashes and converts it, writes
the output and sends back only the rows, which the job writes to the manifest
as they come. An output is written without a name (or under a temporary one)
and named when complete, so no partial file ever stands under a final name. A
task whose worker dies is run again on another, and its rows are taken once.
--resume keeps the rows whose input and output are still as the manifest says
(sizes and SHA-256) and does the rest again. Ctrl-C stops the job, keeping
what is finished: the inputs not done get a row "stopped".
"""

from __future__ import annotations

import argparse
import hashlib
import itertools
import json
import os
import signal
import sys
import threading
import time
import uuid
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Iterable, Iterator

MANIFEST = "manifest.jsonl"
EXTENSIONS = {"png": ".png", "svg": ".svg", "pdf": ".pdf", "emf": ".emf", "trace": ".trace", "ps": ".ps",
              "eps": ".eps"}
# Rows whose outcome comes from the input alone: the same bytes give it again.
_FINAL = ("converted", "converted with problems", "described", "not GDF", "cannot be drawn")
_PART = ".part"


@dataclass(frozen=True)
class Job:
    """One input and where its output goes (None under --info-only)."""

    input: str
    output: str | None
    options: dict


def _sha256(path: str) -> tuple[int, str]:
    """A file's size and SHA-256."""
    data = _read_whole(path)
    return len(data), hashlib.sha256(data).hexdigest()


def _worker_name() -> str:
    try:
        from distributed import get_worker
        return get_worker().address
    except (ImportError, ValueError):
        return f"pid {os.getpid()}"


class _Folders:
    """The output folders of one batch, each made once and held open, so that
    its outputs are made and named relative to it."""

    def __init__(self) -> None:
        self.opened: dict[str, int] = {}

    def fd(self, folder: str) -> int:
        fd = self.opened.get(folder)
        if fd is None:
            os.makedirs(folder, exist_ok=True)
            fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
            self.opened[folder] = fd
        return fd

    def close(self) -> None:
        for fd in self.opened.values():
            os.close(fd)
        self.opened.clear()


def _write_all(fd: int, data: memoryview) -> None:
    while data:
        data = data[os.write(fd, data):]


def _write_whole(path: str, data: memoryview, token: str, folders: _Folders) -> None:
    """Writes `data` to `path` so that only the whole file ever stands there.

    It is written as a file without a name in the folder and given its name
    when complete: a worker killed on the way leaves nothing, and outputs side
    by side do not queue on the folder for temporary names. Over an output
    already there (an earlier job, or this task's run on a worker that died),
    and where the file system makes no unnamed files, it goes through a
    temporary name of this attempt's own, renamed over the output."""
    folder, name = os.path.split(path)
    directory = folders.fd(folder or ".")
    unnamed = getattr(os, "O_TMPFILE", 0)
    if unnamed:
        try:
            fd = os.open(".", unnamed | os.O_WRONLY | os.O_CLOEXEC, 0o666, dir_fd=directory)
        except OSError:
            fd = -1
        if fd >= 0:
            try:
                _write_all(fd, data)
                try:
                    # linkat with AT_SYMLINK_FOLLOW: the open file itself gets the name.
                    os.link(f"/proc/self/fd/{fd}", name, dst_dir_fd=directory, follow_symlinks=True)
                    return
                except FileExistsError:
                    temporary = f".{name}.{token}-{uuid.uuid4().hex[:8]}{_PART}"
                    os.link(f"/proc/self/fd/{fd}", temporary, dst_dir_fd=directory, follow_symlinks=True)
                    _rename_or_remove(temporary, name, directory)
                    return
                except OSError:
                    pass  # no /proc: written again under a name
            finally:
                os.close(fd)
    temporary = f".{name}.{token}-{uuid.uuid4().hex[:8]}{_PART}"
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666, dir_fd=directory)
    try:
        _write_all(fd, data)
    except BaseException:
        os.close(fd)
        os.unlink(temporary, dir_fd=directory)
        raise
    os.close(fd)
    _rename_or_remove(temporary, name, directory)


def _rename_or_remove(temporary: str, name: str, directory: int) -> None:
    try:
        os.replace(temporary, name, src_dir_fd=directory, dst_dir_fd=directory)
    except BaseException:
        try:
            os.unlink(temporary, dir_fd=directory)
        except FileNotFoundError:
            pass
        raise


def _read_whole(path: str) -> bytes:
    """A file's bytes, in one read when it holds what its size says."""
    # Not blocking: a pipe without a writer that is named *.gdf reads as empty.
    fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC | os.O_NONBLOCK)
    try:
        size = os.fstat(fd).st_size
        data = os.read(fd, size + 1)  # a byte more than it holds: the whole file, and no more
        if len(data) == size:
            return data
        parts = [data]  # it grew or shrank meanwhile, or the size was not told: read to its end
        while parts[-1]:
            parts.append(os.read(fd, 1 << 20))
        return b"".join(parts)
    finally:
        os.close(fd)


def _still_complete(row: dict, job: Job) -> bool:
    """Whether a manifest row still stands: same options, input and output as it says."""
    if row.get("status") not in _FINAL or row.get("options") != job.options:
        return False
    made = row.get("output") is not None  # a picture that is not GDF has no output
    if made and row.get("output") != job.output:
        return False
    try:
        if _sha256(job.input) != (row.get("input_size"), row.get("input_sha256")):
            return False
        if made and _sha256(job.output) != (row.get("output_size"), row.get("output_sha256")):
            return False
    except OSError:
        return False
    return True


class _Batch:
    """What the inputs of one task share: the library, the options as the C
    interface takes them, the output folders held open, the worker's name."""

    def __init__(self, token: str) -> None:
        from zared import _library
        self.lib = _library.library()  # a worker without the library fails the task, not the picture
        self.token = token
        self.folders = _Folders()
        self.worker = _worker_name()
        self.converting: dict[str, Any] = {}

    def options(self, options: dict):
        key = json.dumps(options, sort_keys=True)
        made = self.converting.get(key)
        if made is None:
            from zared._convert import _options
            made = _options(**{"width": None, "height": None, "profile": None, "mode": None, **options})
            self.converting[key] = made
        return made

    def convert(self, job: Job, data: bytes, row: dict) -> None:
        """Converts `data` and writes the output straight from the library's
        buffer: no copy into Python, the output's bytes hashed where they lie."""
        import ctypes
        from zared import _library
        from zared._convert import _error_for, _words
        conversion = _library.Conversion()
        try:
            status = self.lib.ZaredConvertMemory(data, len(data), ctypes.byref(self.options(job.options)),
                                                 ctypes.byref(conversion))
            if status != 0:
                raise _error_for(_words(conversion.failure))
            size = conversion.size
            address = ctypes.cast(conversion.bytes, ctypes.c_void_p).value if size else None
            output = memoryview((ctypes.c_ubyte * size).from_address(address)).cast("B") if address else memoryview(b"")
            try:
                _write_whole(job.output, output, self.token, self.folders)
                digest = hashlib.sha256(output).hexdigest()
            finally:
                output.release()
            problems = [{"status": conversion.problems[i].status, "words": _words(conversion.problems[i].words)}
                        for i in range(conversion.problemCount)]
        finally:
            self.lib.ZaredFreeConversion(ctypes.byref(conversion))
        row["output"], row["output_size"], row["output_sha256"] = job.output, size, digest
        row["problems"] = problems
        row["status"] = "converted with problems" if problems else "converted"
        row["words"] = "; ".join(p["words"] for p in problems)

    def process(self, job: Job, previous: dict | None) -> dict:
        """One input converted (or described), or its row kept under --resume."""
        import zared
        if previous is not None and _still_complete(previous, job):
            return previous
        started = time.perf_counter()
        row: dict[str, Any] = {"input": job.input, "input_size": None, "input_sha256": None, "status": "failed",
                               "words": "", "problems": [], "output": None, "output_size": None,
                               "output_sha256": None}
        try:
            data = _read_whole(job.input)
            row["input_size"] = len(data)
            row["input_sha256"] = hashlib.sha256(data).hexdigest()
            if job.output is None:
                described = zared.info(data, profile=job.options.get("profile"), mode=job.options.get("mode"))
                described["file"] = job.input
                row["info"] = described
                row["problems"] = described.get("problems", [])
                row["words"] = described.get("failure", "")
                row["status"] = ("described" if not row["words"] else
                                 "failed" if row["words"].startswith("cannot") else "not GDF")
            else:
                self.convert(job, data, row)
        except zared.NotGdfError as error:
            row["status"], row["words"] = "not GDF", str(error)
        except zared.CannotDrawError as error:
            row["status"], row["words"] = "cannot be drawn", str(error)
        except zared.Error as error:
            row["words"] = str(error)
        except OSError as error:
            row["words"] = f"cannot read or write: {error.strerror or error}" + (
                f": {error.filename}" if error.filename else "")
        row["seconds"] = round(time.perf_counter() - started, 6)
        row["worker"] = self.worker
        row["options"] = job.options
        return row


@dataclass(frozen=True)
class Done:
    """What a worker sends back of one input: its manifest row, as the line
    written (made on the worker, so that the job's own process, which also
    runs the local scheduler, only writes it), and what the progress counts."""

    input: str
    status: str
    line: str
    kept: bool = False  # the row of an earlier run, still complete (--resume)


def _done(row: dict, kept: bool = False) -> Done:
    return Done(row["input"], row["status"], json.dumps(row, ensure_ascii=False) + "\n", kept)


def process_batch(jobs: list[Job], token: str, previous: list[dict | None]) -> list[Done]:
    """Runs on a worker: a batch of inputs in one task, so that small pictures
    do not wait on the scheduler one by one; only the manifest rows go back.
    Run again whole when its worker dies: the outputs it made already are
    made again, the same bytes, and the job takes one set of rows."""
    batch = _Batch(token)
    try:
        done = []
        for job, earlier in zip(jobs, previous):
            row = batch.process(job, earlier)
            done.append(_done(row, kept=row is earlier))
        return done
    finally:
        batch.folders.close()


def batches(jobs: list[Job], threads: int) -> Iterator[list[Job]]:
    """The jobs in batches of up to 4 MB of input or 64 files, and small enough
    that every worker has several: a lost worker costs little, and the last
    batches do not leave the others idle."""
    most = max(1, min(64, len(jobs) // (threads * 8)))
    batch: list[Job] = []
    size = 0
    for job in jobs:
        try:
            size += os.stat(job.input).st_size
        except OSError:
            pass
        batch.append(job)
        if len(batch) >= most or size >= 4 << 20:
            yield batch
            batch, size = [], 0
    if batch:
        yield batch


def _inputs(sources: Iterable[str], dest: Path, extension: str | None) -> Iterator[tuple[str, str | None]]:
    """(input, output) for every file named and every *.gdf under the folders named."""
    # Absolute, as the workers (whose folder may be any) read and write them.
    dest_path = os.path.abspath(dest)
    dest_real = os.path.realpath(dest_path)

    def output(relative: str) -> str | None:
        return os.path.join(dest_path, os.path.splitext(relative)[0] + extension) if extension else None

    for source in sources:
        root = os.path.abspath(source)
        if os.path.isdir(root):
            for folder, folders, files in os.walk(root):
                folders.sort()
                if os.path.realpath(folder) == dest_real:
                    folders.clear()  # the outputs, when DEST lies inside a source
                    continue
                below = os.path.relpath(folder, root)
                for name in sorted(files):
                    if name.lower().endswith(".gdf"):
                        yield os.path.join(folder, name), output(name if below == "." else os.path.join(below, name))
        else:
            yield root, output(os.path.basename(root))


def plan(sources: Iterable[str], dest: Path, options: dict | None) -> tuple[list[Job], list[dict]]:
    """The jobs, and a failed row for each input whose output another input writes already."""
    extension = EXTENSIONS[options["format"]] if options is not None else None
    jobs: list[Job] = []
    clashes: list[dict] = []
    claimed: dict[str, str] = {}
    seen: set[str] = set()
    for path, output in _inputs(sources, dest, extension):
        if path in seen:
            continue
        seen.add(path)
        if output is not None and output in claimed:
            clashes.append({"input": path, "status": "failed", "problems": [], "output": None,
                            "words": f"its output {output} is already written for {claimed[output]}"})
            continue
        if output is not None:
            claimed[output] = path
        jobs.append(Job(path, output, options or {}))
    return jobs, clashes


def read_manifest(path: Path) -> dict[str, dict]:
    """The last row of each input in a manifest; a cut last line is passed over."""
    rows: dict[str, dict] = {}
    try:
        with open(path, encoding="utf-8") as lines:
            for line in lines:
                try:
                    row = json.loads(line)
                except json.JSONDecodeError:
                    continue
                if isinstance(row, dict) and "input" in row:
                    rows[row["input"]] = row
    except FileNotFoundError:
        pass
    return rows


class Progress:
    """One line of counts, failures and the time left, on standard error."""

    def __init__(self, total: int, stream=sys.stderr) -> None:
        self.total, self.done, self.failed, self.kept = total, 0, 0, 0
        self.stream = stream
        self.started = time.monotonic()
        self.shown = self.started
        self.live = stream.isatty()

    def count(self, status: str, kept: bool) -> None:
        self.done += 1
        self.kept += kept
        self.failed += status not in ("converted", "converted with problems", "described")
        self.show()

    def line(self) -> str:
        elapsed = time.monotonic() - self.started
        worked = self.done - self.kept
        left = (self.total - self.done) * elapsed / worked if worked else 0.0
        return (f"{self.done}/{self.total} done, {self.failed} failed, {self.kept} kept from before, "
                f"{elapsed:.0f} s, about {left:.0f} s left")

    def show(self, last: bool = False) -> None:
        now = time.monotonic()
        if not last and now - self.shown < (0.5 if self.live else 10):
            return
        self.shown = now
        end = "\n" if last or not self.live else ""
        self.stream.write(("\r\x1b[K" if self.live else "") + self.line() + end)
        self.stream.flush()


def _options_from(args: argparse.Namespace) -> dict:
    options: dict[str, Any] = {"format": args.format, "dpi": args.dpi, "background": args.background,
                               "look": args.look, "text": args.text}
    for name in ("width", "height", "profile", "mode"):
        if getattr(args, name) is not None:
            options[name] = getattr(args, name)
    return options


def _shape(conversions: int) -> tuple[int, int]:
    """Worker processes, and threads in each, for `conversions` side by side.

    Threads convert side by side (the library runs without the interpreter
    lock), but the Python around each picture (reading, hashing, writing,
    Dask's hand-off) takes turns on the lock: three threads a process keep
    that wait short and start a third of the processes. Where three do not
    divide the number, two or one."""
    for threads in (3, 2, 1):
        if conversions % threads == 0 and conversions >= 2 * threads:
            return conversions // threads, threads
    return conversions, 1


class _Starting(threading.Thread):
    """The cluster (or the connection to it) made while the sources are walked.

    The local cluster's worker processes are forked from this process as it
    starts (spawning each anew and importing Dask there costs some 0.4 s
    more), while only the walk of the sources runs beside; one started again
    later, after a worker died, is spawned. The tasks go out once every
    worker has joined: sent earlier, most of them land on the first to join.

    Ctrl-C is held back in this thread, and so in the cluster's threads and
    the worker processes it starts (they pass it over): only the job's main
    thread acts on it, and a cluster half made is waited for and closed."""

    def __init__(self, args: argparse.Namespace) -> None:
        super().__init__(name="zared.archive: cluster", daemon=True)
        self.args = args
        self.client = self.cluster = None
        self.threads = 0  # conversions side by side that the job can count on
        self.error: BaseException | None = None
        self.connected = threading.Event()

    def run(self) -> None:
        signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
        try:
            import dask
            from distributed import Client, LocalCluster
            if self.args.scheduler:
                self.client = Client(self.args.scheduler)
                self.threads = sum(self.client.nthreads().values()) or 1
                return
            processes, threads = _shape(self.args.workers or os.cpu_count() or 1)
            with dask.config.set({"distributed.worker.multiprocessing-method": "fork"}):
                # The scheduler's own web page (health, metrics) on a port of
                # its own: jobs side by side neither meet on 8787 nor warn.
                self.cluster = LocalCluster(n_workers=processes, threads_per_worker=threads, processes=True,
                                            dashboard_address=None, scheduler_kwargs={"dashboard_address": ":0"},
                                            preload=["zared._quiet_worker"])
            self.client = Client(self.cluster)
            self.threads = processes * threads
        except BaseException as error:
            self.error = error
        finally:
            self.connected.set()

    def result(self):
        while not self.connected.wait(0.1):  # in steps, so that Ctrl-C reaches the main thread meanwhile
            pass
        if self.error is not None:
            raise self.error
        return self.client, self.cluster

    def close(self) -> None:
        """Closes what was made, once the start is over (stopped or not)."""
        self.connected.wait()
        _close(self.client, self.cluster)
        self.join(30)


def _remove_own_temporaries(dest: Path, token: str) -> None:
    """Temporary outputs of this job left by tasks that were stopped mid-write."""
    for folder, _, files in os.walk(dest):
        for name in files:
            if f".{token}-" in name and name.endswith(_PART):
                try:
                    os.unlink(os.path.join(folder, name))
                except OSError:
                    pass


def _close(client, cluster) -> None:
    for made in (client, cluster):
        if made is not None:
            try:
                made.close()
            except Exception:
                pass


def run(args: argparse.Namespace) -> int:
    """The whole job; the exit status: 0 all done, 1 some failed, 130 stopped."""
    # Dask's own notes (workers starting, preloads) are not the job's; its warnings are.
    os.environ.setdefault("DASK_LOGGING__DISTRIBUTED", "warning")
    dest = Path(args.to)
    dest.mkdir(parents=True, exist_ok=True)
    # The cluster starts (Dask imported, the scheduler and workers made) while the sources are walked.
    starting = _Starting(args)
    starting.start()
    options = None if args.info_only else _options_from(args)
    manifest_path = dest / MANIFEST
    try:
        jobs, clashes = plan(args.sources, dest, options)
        previous = read_manifest(manifest_path) if args.resume else {}
    except KeyboardInterrupt:  # nothing done yet
        starting.close()
        return 130
    token = uuid.uuid4().hex[:12]
    lines: dict[str, str] = {}  # each input's row, as the manifest holds it
    progress = Progress(len(jobs) + len(clashes))
    progress.done = progress.failed = len(clashes)

    stopped = False
    try:
        # Before the manifest is opened: no forked worker holds a copy of it.
        client, cluster = starting.result()
        from distributed import as_completed  # imported by now, where the cluster starts
    except KeyboardInterrupt:
        stopped = True
    except BaseException:
        starting.close()
        raise
    # Rows as they come, so that a job cut off hard can still be resumed.
    with open(manifest_path, "a" if args.resume else "w", encoding="utf-8") as log:
        def keep(done: Done) -> None:
            lines[done.input] = done.line
            log.write(done.line)

        for row in clashes:
            keep(_done(row))
        # Ctrl-C and a polite kill both end the job cleanly (also where the
        # shell started it with interrupts ignored).
        before = {number: signal.signal(number, signal.default_int_handler)
                  for number in (signal.SIGINT, signal.SIGTERM)}
        try:
            if stopped:
                raise KeyboardInterrupt
            threads = starting.threads
            pending = batches(jobs, threads)
            futures = as_completed(with_results=True, raise_errors=False)
            by_key: dict[str, list[Job]] = {}

            def send(group: list[list[Job]]) -> None:
                sent = client.map(process_batch, group, [token] * len(group),
                                  [[previous.get(job.input) for job in batch] for batch in group], pure=False)
                for future, batch in zip(sent, group):
                    by_key[future.key] = batch
                futures.update(sent)

            def top_up() -> None:
                # Every worker busy and as many batches queued behind, sent many
                # to a call (each call costs the job some milliseconds).
                if len(by_key) <= 2 * threads:
                    group = list(itertools.islice(pending, 4 * threads - len(by_key)))
                    if group:
                        send(group)

            top_up()
            for future, result in futures:
                batch = by_key.pop(future.key)
                if future.status != "finished":  # the batch ended its workers, or could not be run
                    if len(batch) > 1:  # each picture alone, so that one that ends its worker fails alone
                        send([[job] for job in batch])
                        continue
                    error = result[1] if isinstance(result, tuple) else result
                    result = [_done({"input": job.input, "status": "failed", "problems": [], "output": None,
                                     "words": f"the conversion could not be finished on the cluster: {error}",
                                     "options": job.options}) for job in batch]
                for each in result:
                    keep(each)
                    progress.count(each.status, each.kept)
                log.flush()  # each batch's rows on disk as it ends
                top_up()
        except KeyboardInterrupt:
            stopped = True
        finally:
            for number, handler in before.items():
                signal.signal(number, handler)
            starting.close()
        for job in jobs:
            if job.input not in lines:
                keep(_done({"input": job.input, "status": "stopped", "problems": [], "output": None,
                      "words": "stopped before it was done", "options": job.options}))
    _remove_own_temporaries(dest, token)
    # The manifest made whole: one row for each input, in the order walked.
    order = [job.input for job in jobs] + [row["input"] for row in clashes]
    temporary = manifest_path.with_name(f".{MANIFEST}.{token}{_PART}")
    with open(temporary, "w", encoding="utf-8") as out:
        out.writelines(lines[name] for name in order)
    os.replace(temporary, manifest_path)
    progress.show(last=True)
    if stopped:
        print(f"stopped: finished outputs and their rows are kept in {manifest_path}; "
              "--resume goes on", file=sys.stderr)
        return 130
    return 1 if progress.failed else 0


def parser() -> argparse.ArgumentParser:
    """The command line of python3 -m zared.archive."""
    import zared
    p = argparse.ArgumentParser(prog="python3 -m zared.archive", description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("sources", nargs="+", metavar="SOURCE", help="a GDF file, or a folder walked for *.gdf")
    p.add_argument("--to", required=True, metavar="DEST", help="the folder for the outputs and the manifest")
    p.add_argument("-f", "--format", default="svg", choices=list(zared.FORMATS), help="output format (svg)")
    p.add_argument("-w", "--width", type=int, help="page width in pixels")
    p.add_argument("--height", type=int, help="page height in pixels")
    p.add_argument("-d", "--dpi", type=float, default=96, help="pixels per inch (96)")
    p.add_argument("-b", "--background", default="white", help="page colour (white)")
    p.add_argument("--look", default="auto", choices=list(zared.LOOKS), help="colours: auto, paper or screen")
    p.add_argument("--text", default="text", choices=["text", "outlines"],
                   help="the EMF's text as text, or as the glyphs' outlines (as gdfconv --text)")
    p.add_argument("--profile", help="the filter's profile")
    p.add_argument("--mode", help="the profile's mode section")
    p.add_argument("--scheduler", metavar="ADDRESS", help="an existing Dask scheduler (tcp://host:port)")
    p.add_argument("--workers", type=int, metavar="N", help="local cluster: conversions side by side (one a core), "
                   "in worker processes of three threads")
    p.add_argument("--resume", action="store_true", help="keep the manifest's complete rows, do the rest")
    p.add_argument("--info-only", action="store_true", help="an inventory (--info of each) without converting")
    return p


def main(argv: list[str] | None = None) -> int:
    args = parser().parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser().error("--workers: at least 1")
    if not args.info_only:
        from zared import Error
        from zared._convert import _options
        try:  # an option that cannot be used is told once, before any work
            options = _options_from(args)
            _options(**{"width": None, "height": None, "profile": None, "mode": None, **options})
        except Error as error:
            parser().error(str(error))
    return run(args)


if __name__ == "__main__":
    # Run as python3 -m zared.archive, this file is __main__, which the workers
    # cannot import: its functions and classes would travel by value with every
    # task and row. The module itself runs the job, so that they go by name.
    from zared import archive
    sys.exit(archive.main())
