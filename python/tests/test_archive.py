"""python3 -m zared.archive on the real engine: a scheduler and three workers
on 127.0.0.1, one of them killed halfway, then the manifest, the outputs
against gdfconv's, nothing partial, and --resume; the local cluster too."""

import json
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

import pytest

distributed = pytest.importorskip("distributed")

PACKAGE = Path(__file__).resolve().parent.parent
# The archive: 2,000 pictures, 20 of them cut short (damaged), 5 not GDF at all.
PICTURES, DAMAGED, NOT_GDF = 2000, 20, 5
OPTIONS = ["--format", "png", "--width", "700"]


def environment():
    env = dict(os.environ)
    env["PYTHONPATH"] = str(PACKAGE) + os.pathsep + env.get("PYTHONPATH", "")
    return env


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_archive(root: Path, corpus: Path, pictures: int, damaged: int, not_gdf: int) -> dict:
    """A tree of corpus pictures, some cut in the middle, some not GDF."""
    sources = sorted(corpus.glob("*.gdf"))
    kinds = {}
    for i in range(pictures):
        folder = root / f"shelf{i % 4}" / f"box{i % 7}"
        folder.mkdir(parents=True, exist_ok=True)
        source = sources[i % len(sources)]
        path = folder / f"{source.stem}-{i}.gdf"
        data = source.read_bytes()
        if i < damaged:  # cut inside an order: the picture ends early
            data = (corpus / "showcase.gdf").read_bytes()
            path = folder / f"showcase-cut-{i}.gdf"
            path.write_bytes(data[: len(data) // 2])
            kinds[str(path)] = "damaged"
        else:
            path.write_bytes(data)
            kinds[str(path)] = "good"
    for i in range(not_gdf):
        path = root / f"shelf{i % 4}" / f"readme-{i}.GDF"
        path.write_text("this is a note, not a picture\n")
        kinds[str(path)] = "not GDF"
    (root / "shelf0" / "index.txt").write_text("not walked: not *.gdf\n")
    return kinds


def rows_of(dest: Path) -> list:
    return [json.loads(line) for line in (dest / "manifest.jsonl").read_text().splitlines()]


def check_outputs(kinds: dict, src: Path, dest: Path, gdfconv: str, tmp_path: Path) -> list:
    rows = rows_of(dest)
    assert sorted(row["input"] for row in rows) == sorted(kinds), "one row for each input"
    for row in rows:
        kind = kinds[row["input"]]
        if kind == "not GDF":
            assert (row["status"], row["words"], row["output"]) == ("not GDF", "not a GDF picture", None)
            continue
        expected_status = "converted" if kind == "good" else "converted with problems"
        assert row["status"] == expected_status, row
        if kind == "damaged":
            assert row["problems"] and "ends early" in row["words"], row
        relative = Path(row["input"]).relative_to(src).with_suffix(".png")
        assert row["output"] == str(dest / relative)
        output = Path(row["output"]).read_bytes()
        assert len(output) == row["output_size"]
        assert row["worker"].startswith("tcp://127.0.0.1:") and row["seconds"] >= 0
    assert not [p for p in dest.rglob("*") if p.name.endswith(".part")], "nothing partial"
    # Every output is gdfconv's, byte for byte (damaged pictures drawn as far as they go).
    for folder in sorted({Path(row["input"]).parent for row in rows if row["output"]}):
        inputs = sorted(str(p) for p in folder.glob("*.gdf"))
        made = tmp_path / "gdfconv" / folder.relative_to(src)
        subprocess.run([gdfconv, "-f", "png", "-w", "700", "-j", "4", "--output-dir", str(made), *inputs],
                       capture_output=True)
        for path in inputs:
            ours = dest / folder.relative_to(src) / (Path(path).stem + ".png")
            assert ours.read_bytes() == (made / ours.name).read_bytes(), path
    return rows


def run_archive(args, **kwargs):
    return subprocess.run([sys.executable, "-m", "zared.archive", *args], env=environment(),
                          capture_output=True, text=True, timeout=240, **kwargs)


@pytest.fixture
def cluster(tmp_path):
    """dask-scheduler and three dask-worker processes (no nanny: a killed worker stays dead)."""
    port = free_port()
    address = f"tcp://127.0.0.1:{port}"
    log = open(tmp_path / "cluster.log", "w")
    started = [subprocess.Popen(["dask-scheduler", "--host", "127.0.0.1", "--port", str(port), "--no-dashboard"],
                                env=environment(), stdout=log, stderr=log)]
    for i in range(3):
        started.append(subprocess.Popen(
            ["dask-worker", address, "--nthreads", "1", "--no-nanny", "--no-dashboard", "--host", "127.0.0.1",
             "--name", f"worker-{i}"], env=environment(), stdout=log, stderr=log, cwd=tmp_path))
    try:
        with distributed.Client(address, timeout=60) as client:
            client.wait_for_workers(3, timeout=60)
            names = {info["name"]: where for where, info in client.scheduler_info()["workers"].items()}
        yield address, [(process, names[f"worker-{i}"]) for i, process in enumerate(started[1:])]
    finally:
        for process in reversed(started):
            if process.poll() is None:
                process.terminate()
        for process in started:
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
        log.close()


def test_archive_on_a_cluster_survives_a_killed_worker(cluster, corpus, gdfconv, tmp_path):
    address, workers = cluster
    src, dest = tmp_path / "archive", tmp_path / "converted"
    kinds = make_archive(src, corpus, PICTURES, DAMAGED, NOT_GDF)
    job = subprocess.Popen([sys.executable, "-m", "zared.archive", str(src), "--to", str(dest), *OPTIONS,
                            "--scheduler", address], env=environment(), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
    # Halfway, by the manifest's rows as they come in: one worker killed outright.
    manifest = dest / "manifest.jsonl"
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and job.poll() is None:
        if manifest.exists() and manifest.read_text().count("\n") >= len(kinds) // 2:
            break
        time.sleep(0.02)
    assert job.poll() is None, "the job ended before half its inputs were done"
    killed, killed_address = workers[0]
    killed.send_signal(signal.SIGKILL)
    stdout, stderr = job.communicate(timeout=180)
    assert job.returncode == 1, stderr  # the notes that are not GDF fail
    assert f"{len(kinds)}/{len(kinds)} done, {NOT_GDF} failed" in stderr
    rows = check_outputs(kinds, src, dest, gdfconv, tmp_path)
    made_by = {row["worker"] for row in rows}
    assert killed_address in made_by and len(made_by) == 3, "the killed worker had its share before it died"
    assert killed.wait(5) == -signal.SIGKILL

    again = run_archive([str(src), "--to", str(dest), *OPTIONS, "--scheduler", address, "--resume"])
    assert f"{len(kinds)} kept from before" in again.stderr, again.stderr
    assert rows_of(dest) == rows, "--resume converts nothing and keeps every row"


def test_archive_on_the_local_cluster_and_resume_after_a_change(corpus, gdfconv, tmp_path):
    src, dest = tmp_path / "archive", tmp_path / "converted"
    kinds = make_archive(src, corpus, 30, 2, 1)
    first = run_archive([str(src), "--to", str(dest), *OPTIONS, "--workers", "2"])
    assert first.returncode == 1, first.stderr
    rows = check_outputs(kinds, src, dest, gdfconv, tmp_path)
    assert len({row["worker"] for row in rows}) <= 2
    # A spoiled output and a changed input are done again; the rest is kept.
    spoiled = next(row for row in rows if row["status"] == "converted")
    Path(spoiled["output"]).write_bytes(b"cut")
    changed = next(row for row in rows if row["status"] == "converted" and row is not spoiled)
    Path(changed["input"]).write_bytes((corpus / "arcs.gdf").read_bytes())
    again = run_archive([str(src), "--to", str(dest), *OPTIONS, "--workers", "2", "--resume"])
    assert f"{len(kinds) - 2} kept from before" in again.stderr, again.stderr
    after = {row["input"]: row for row in rows_of(dest)}
    assert Path(spoiled["output"]).read_bytes() != b"cut"
    assert after[changed["input"]]["input_sha256"] != changed["input_sha256"]
    assert len(after) == len(kinds)


def test_archive_inventory_converts_nothing(corpus, tmp_path):
    src, dest = tmp_path / "archive", tmp_path / "inventory"
    kinds = make_archive(src, corpus, 12, 1, 1)
    ran = run_archive([str(src), "--to", str(dest), "--info-only", "--workers", "1"])
    assert ran.returncode == 1, ran.stderr
    rows = {row["input"]: row for row in rows_of(dest)}
    assert sorted(rows) == sorted(kinds)
    assert [p.name for p in dest.rglob("*")] == ["manifest.jsonl"]
    for path, kind in kinds.items():
        row = rows[path]
        assert row["status"] == ("not GDF" if kind == "not GDF" else "described"), row
        if kind != "not GDF":
            assert row["info"]["orders"] and row["info"]["file"] == path


def test_archive_stopped_with_ctrl_c_keeps_what_is_finished(corpus, tmp_path):
    src, dest = tmp_path / "archive", tmp_path / "converted"
    kinds = make_archive(src, corpus, 200, 0, 0)
    job = subprocess.Popen([sys.executable, "-m", "zared.archive", str(src), "--to", str(dest), "--format", "png",
                            "--width", "1500", "--workers", "2"], env=environment(), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, start_new_session=True)
    manifest = dest / "manifest.jsonl"
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and job.poll() is None:
        if manifest.exists() and manifest.read_text().count("\n") >= 10:
            break
        time.sleep(0.02)
    os.killpg(job.pid, signal.SIGINT)  # as a terminal's Ctrl-C: the job and its local workers
    _, stderr = job.communicate(timeout=120)
    assert job.returncode == 130, stderr
    rows = rows_of(dest)
    assert sorted(row["input"] for row in rows) == sorted(kinds)
    done = [row for row in rows if row["status"] == "converted"]
    stopped = [row for row in rows if row["status"] == "stopped"]
    assert len(done) >= 10 and stopped and len(done) + len(stopped) == len(kinds)
    for row in done:
        assert Path(row["output"]).stat().st_size == row["output_size"]
    assert not [p for p in dest.rglob("*") if p.name.endswith(".part")]


@pytest.mark.parametrize("unnamed", [True, False], ids=["unnamed file", "temporary name"])
@pytest.mark.parametrize("there", [False, True], ids=["new", "over an output"])
def test_archive_output_is_whole_or_absent(tmp_path, monkeypatch, unnamed, there):
    """An output is made unnamed and named when whole, or (over an output
    already there, or where the file system makes no unnamed files) under a
    temporary name renamed over it; either way nothing else is left."""
    from zared import archive

    if not unnamed:
        monkeypatch.delattr(archive.os, "O_TMPFILE", raising=False)
    target = tmp_path / "shelf" / "box" / "picture.svg"
    if there:
        target.parent.mkdir(parents=True)
        target.write_bytes(b"an earlier output, longer than the new one")
    folders = archive._Folders()
    try:
        archive._write_whole(str(target), memoryview(b"<svg/>"), "token", folders)
        archive._write_whole(str(target.with_name("other.svg")), memoryview(b""), "token", folders)
    finally:
        folders.close()
    assert target.read_bytes() == b"<svg/>"
    assert sorted(p.name for p in target.parent.iterdir()) == ["other.svg", "picture.svg"]
    assert target.with_name("other.svg").read_bytes() == b""


def test_archive_takes_gdfconvs_text_choice(corpus, gdfconv, tmp_path):
    src, dest = tmp_path / "archive", tmp_path / "converted"
    src.mkdir()
    (src / "text.gdf").write_bytes((corpus / "text.gdf").read_bytes())
    ran = run_archive([str(src), "--to", str(dest), "--format", "emf", "--text", "outlines", "--workers", "1"])
    assert ran.returncode == 0, ran.stderr
    expected = tmp_path / "gdfconv.emf"
    subprocess.run([gdfconv, "-f", "emf", "--text", "outlines", "-o", str(expected), str(src / "text.gdf")], check=True)
    assert (dest / "text.emf").read_bytes() == expected.read_bytes()
    assert run_archive([str(src), "--to", str(dest), "--text", "glyphs"]).returncode == 2
