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

An output is written under a temporary name and renamed when complete, so no
partial file ever stands under a final name. A task whose worker dies is run
again on another. --resume keeps the rows whose input and output are still as
the manifest says (sizes and SHA-256) and does the rest again. Ctrl-C stops
the job, keeping what is finished: the inputs not done get a row "stopped".
"""

from __future__ import annotations

import argparse
import hashlib
import json
import os
import signal
import sys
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
    digest = hashlib.sha256()
    size = 0
    with open(path, "rb") as opened:
        while chunk := opened.read(1 << 20):
            digest.update(chunk)
            size += len(chunk)
    return size, digest.hexdigest()


def _worker_name() -> str:
    try:
        from distributed import get_worker
        return get_worker().address
    except (ImportError, ValueError):
        return f"pid {os.getpid()}"


def _write_whole(path: str, data: bytes, token: str) -> None:
    """Writes `data` to `path` through a temporary name in the same folder."""
    folder, name = os.path.split(path)
    os.makedirs(folder or ".", exist_ok=True)
    # A name of this attempt's own: a task run twice never shares one.
    temporary = os.path.join(folder, f".{name}.{token}-{uuid.uuid4().hex[:8]}{_PART}")
    try:
        with open(temporary, "wb") as out:
            out.write(data)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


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


def process(job: Job, token: str, previous: dict | None = None) -> dict:
    """Runs on a worker: one input converted (or described), or its row kept under --resume.

    Returns the manifest row; a kept row has "resumed": true (not written to the manifest)."""
    import zared
    from zared import _library

    _library.library()  # a worker without the library fails the task, not the picture
    if previous is not None and _still_complete(previous, job):
        return dict(previous, resumed=True)
    started = time.perf_counter()
    row: dict[str, Any] = {"input": job.input, "input_size": None, "input_sha256": None, "status": "failed",
                           "words": "", "problems": [], "output": None, "output_size": None, "output_sha256": None}
    try:
        data = Path(job.input).read_bytes()
        row["input_size"] = len(data)
        row["input_sha256"] = hashlib.sha256(data).hexdigest()
        if job.output is None:
            described = zared.info(data)
            described["file"] = job.input
            row["info"] = described
            row["problems"] = described.get("problems", [])
            row["words"] = described.get("failure", "")
            row["status"] = ("described" if not row["words"] else
                             "failed" if row["words"].startswith("cannot") else "not GDF")
        else:
            result = zared.convert(data, **job.options)
            _write_whole(job.output, result.output, token)
            row["output"] = job.output
            row["output_size"] = len(result.output)
            row["output_sha256"] = hashlib.sha256(result.output).hexdigest()
            row["problems"] = [{"status": p.status, "words": p.words} for p in result.problems]
            row["status"] = "converted with problems" if result.problems else "converted"
            row["words"] = "; ".join(p.words for p in result.problems)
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
    row["worker"] = _worker_name()
    row["options"] = job.options
    return row


def process_batch(jobs: list[Job], token: str, previous: list[dict | None]) -> list[dict]:
    """Runs on a worker: a few inputs in one task, so that small pictures do not
    wait on the scheduler one by one. Run again whole when its worker dies."""
    return [process(job, token, row) for job, row in zip(jobs, previous)]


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
    dest = Path(os.path.abspath(dest))
    for source in sources:
        root = Path(os.path.abspath(source))
        if root.is_dir():
            for folder, folders, files in os.walk(root):
                folders.sort()
                if Path(folder).resolve() == dest.resolve():
                    folders.clear()  # the outputs, when DEST lies inside a source
                    continue
                for name in sorted(files):
                    if name.lower().endswith(".gdf"):
                        path = Path(folder) / name
                        relative = path.relative_to(root)
                        yield str(path), str(dest / relative.with_suffix(extension)) if extension else None
        else:
            yield str(root), str(dest / Path(root.name).with_suffix(extension)) if extension else None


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

    def count(self, row: dict, kept: bool) -> None:
        self.done += 1
        self.kept += kept
        self.failed += row["status"] not in ("converted", "converted with problems", "described")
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
                               "look": args.look}
    for name in ("width", "height", "profile", "mode"):
        if getattr(args, name) is not None:
            options[name] = getattr(args, name)
    return options


def _client(args: argparse.Namespace):
    from distributed import Client, LocalCluster
    if args.scheduler:
        return Client(args.scheduler), None
    # One process a core, one thread each: a conversion that ends its process
    # costs one task, which the nanny runs again in a fresh one.
    # Ctrl-C held back while the cluster starts (a cluster half made cannot be
    # closed), and told once it stands; the worker processes and the thread
    # that starts them keep it blocked, and pass it over.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
    try:
        cluster = LocalCluster(n_workers=args.workers or os.cpu_count() or 1, threads_per_worker=1,
                               processes=True, dashboard_address=None, preload=["zared._quiet_worker"])
    finally:
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGINT})
    return Client(cluster), cluster


def _remove_own_temporaries(dest: Path, token: str) -> None:
    """Temporary outputs of this job left by tasks that were stopped mid-write."""
    for folder, _, files in os.walk(dest):
        for name in files:
            if f".{token}-" in name and name.endswith(_PART):
                try:
                    os.unlink(os.path.join(folder, name))
                except OSError:
                    pass


def run(args: argparse.Namespace) -> int:
    """The whole job; the exit status: 0 all done, 1 some failed, 130 stopped."""
    # Dask's own notes (workers starting, preloads) are not the job's; its warnings are.
    os.environ.setdefault("DASK_LOGGING__DISTRIBUTED", "warning")
    from distributed import as_completed

    dest = Path(args.to)
    dest.mkdir(parents=True, exist_ok=True)
    options = None if args.info_only else _options_from(args)
    jobs, clashes = plan(args.sources, dest, options)
    manifest_path = dest / MANIFEST
    previous = read_manifest(manifest_path) if args.resume else {}
    token = uuid.uuid4().hex[:12]
    rows: dict[str, dict] = {row["input"]: row for row in clashes}
    progress = Progress(len(jobs) + len(clashes))
    progress.done = progress.failed = len(clashes)

    stopped = False
    client = cluster = None
    # Rows as they come, so that a job cut off hard can still be resumed.
    with open(manifest_path, "a" if args.resume else "w", encoding="utf-8") as log:
        def keep(row: dict) -> None:
            rows[row["input"]] = row
            log.write(json.dumps(row, ensure_ascii=False) + "\n")
            log.flush()

        for row in clashes:
            keep(row)
        # Ctrl-C and a polite kill both end the job cleanly (also where the
        # shell started it with interrupts ignored).
        before = {number: signal.signal(number, signal.default_int_handler)
                  for number in (signal.SIGINT, signal.SIGTERM)}
        try:
            client, cluster = _client(args)
            threads = sum(client.nthreads().values()) or 1
            pending = iter(batches(jobs, threads))
            futures = as_completed()
            by_key: dict[str, list[Job]] = {}

            def send(batch: list[Job]) -> None:
                future = client.submit(process_batch, batch, token, [previous.get(job.input) for job in batch],
                                       pure=False)
                by_key[future.key] = batch
                futures.add(future)

            def submit() -> None:
                for batch in pending:
                    send(batch)
                    return

            for _ in range(4 * threads):  # batches in flight: every worker busy, and one queued behind
                submit()
            for future in futures:
                batch = by_key.pop(future.key)
                try:
                    done = future.result()
                except Exception as error:  # the batch ended its workers, or could not be run
                    if len(batch) > 1:  # each picture alone, so that one that ends its worker fails alone
                        for job in batch:
                            send([job])
                        continue
                    done = [{"input": job.input, "status": "failed", "problems": [], "output": None,
                             "words": f"the conversion could not be finished on the cluster: {error}",
                             "options": job.options} for job in batch]
                for row in done:
                    kept = bool(row.pop("resumed", False))
                    keep(row)
                    progress.count(row, kept)
                submit()
        except KeyboardInterrupt:
            stopped = True
        finally:
            for number, handler in before.items():
                signal.signal(number, handler)
            if client is not None:
                try:
                    client.close()
                except Exception:
                    pass
            if cluster is not None:
                try:
                    cluster.close()
                except Exception:
                    pass
        for job in jobs:
            if job.input not in rows:
                keep({"input": job.input, "status": "stopped", "problems": [], "output": None,
                      "words": "stopped before it was done", "options": job.options})
    _remove_own_temporaries(dest, token)
    # The manifest made whole: one row for each input, in the order walked.
    order = [job.input for job in jobs] + [row["input"] for row in clashes]
    temporary = manifest_path.with_name(f".{MANIFEST}.{token}{_PART}")
    with open(temporary, "w", encoding="utf-8") as out:
        for name in order:
            out.write(json.dumps(rows[name], ensure_ascii=False) + "\n")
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
    p.add_argument("--profile", help="the filter's profile")
    p.add_argument("--mode", help="the profile's mode section")
    p.add_argument("--scheduler", metavar="ADDRESS", help="an existing Dask scheduler (tcp://host:port)")
    p.add_argument("--workers", type=int, metavar="N", help="local cluster: worker processes (one a core)")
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
    sys.exit(main())
