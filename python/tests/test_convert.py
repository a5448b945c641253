"""zared.convert and zared.info: every kind of source, every format as
gdfconv writes it, problems as values and failures as exceptions in words."""

import io
import json
import os
import re
import subprocess
import sys

import pytest

import zared


def gdfconv_output(gdfconv, source, tmp_path, *args):
    out = tmp_path / "gdfconv.out"
    subprocess.run([gdfconv, *args, "-o", str(out), str(source)], check=True, capture_output=True)
    return out.read_bytes()


def without_creation_date(document):
    """PDF and PostScript carry the second they were made in: two runs may differ there."""
    return re.sub(rb"(%%CreationDate: )[^\n]*|(/CreationDate \()[^)]*", rb"\1\2", document)


@pytest.mark.parametrize("format,args", [
    ("svg", ["-f", "svg"]), ("png", ["-f", "png"]), ("pdf", ["-f", "pdf"]), ("emf", ["-f", "emf"]),
    ("trace", ["-f", "trace"]), ("eps", ["-f", "eps"]),
    ("png", ["-f", "png", "-w", "300", "-b", "#102030", "--look", "paper"]),
    ("emf", ["-f", "emf", "--text", "outlines"]),
])
def test_every_format_is_gdfconvs_bytes(corpus, gdfconv, tmp_path, format, args):
    source = corpus / "showcase.gdf"
    expected = gdfconv_output(gdfconv, source, tmp_path, *args)
    kwargs = {}
    if "-w" in args:
        kwargs = dict(width=300, background="#102030", look="paper")
    if "--text" in args:
        kwargs = dict(text="outlines")
    result = zared.convert(source, format=format, **kwargs)
    assert without_creation_date(result.output) == without_creation_date(expected)
    assert result.problems == () and result.import_result == 0 and result.ok


def test_a_path_bytes_and_a_file_object_give_the_same_output(corpus):
    path = corpus / "areas.gdf"
    data = path.read_bytes()
    from_path = zared.convert(str(path)).output
    assert zared.convert(path).output == from_path
    assert zared.convert(data).output == from_path
    assert zared.convert(bytearray(data)).output == from_path
    assert zared.convert(io.BytesIO(data)).output == from_path
    with open(path, "rb") as opened:
        assert zared.convert(opened).output == from_path
    with pytest.raises(TypeError):
        zared.convert(12)
    with pytest.raises(TypeError):
        zared.convert(io.StringIO("text"))


def test_a_damaged_picture_is_drawn_with_its_problems(corpus):
    data = (corpus / "showcase.gdf").read_bytes()
    result = zared.convert(data[: len(data) // 2], format="png")
    assert result.output.startswith(b"\x89PNG")
    assert len(result.problems) == 1
    assert "ends early" in result.problems[0].words
    assert result.problems[0].status != 0 and not result.ok


@pytest.mark.parametrize("source,kwargs,error,words", [
    (b"hello", {}, zared.NotGdfError, "not a GDF picture"),
    (b"", {}, zared.NotGdfError, "the file is empty"),
    ("/nonexistent/zared.gdf", {}, zared.CannotReadError, "cannot open the input: No such file or directory"),
    ("showcase.gdf", {"width": 100000}, zared.CannotDrawError, "cannot be drawn"),
    ("showcase.gdf", {"width": 2**40}, zared.CannotDrawError, "cannot be drawn"),
    ("showcase.gdf", {"format": "gif"}, zared.OptionError, "format: 'gif'"),
    ("showcase.gdf", {"look": "dark"}, zared.OptionError, "look: 'dark'"),
    ("showcase.gdf", {"format": "emf", "text": "paths"}, zared.OptionError, "text: 'paths'"),
    ("showcase.gdf", {"dpi": float("nan")}, zared.OptionError, "dpi: nan"),
    ("showcase.gdf", {"background": "#12"}, zared.OptionError, "background"),
    ("showcase.gdf", {"width": -3}, zared.OptionError, "width"),
])
def test_failures_are_exceptions_in_words(corpus, source, kwargs, error, words):
    if source == "showcase.gdf":
        source = corpus / source
    with pytest.raises(error) as raised:
        zared.convert(source, **kwargs)
    assert isinstance(raised.value, zared.Error)
    assert words in str(raised.value)


def test_a_trace_is_made_whatever_the_input_holds():
    result = zared.convert(b"hello", format="trace")
    assert result.output.rstrip().splitlines()[-1].startswith(b"Result")
    assert [p.words for p in result.problems] == ["not a GDF picture"]


@pytest.mark.parametrize("background,expected", [
    ("white", 0xFFFFFFFF), ("#000", 0x000000FF), ("#10203040", 0x10203040), ("transparent", 0),
    ((1, 2, 3), 0x010203FF), (0x11223344, 0x11223344),
])
def test_page_colours(corpus, background, expected):
    from zared._convert import _color
    assert _color(background) == expected
    zared.convert(corpus / "arcs.gdf", format="png", width=40, background=background)


@pytest.mark.parametrize("name", ["showcase.gdf", "text.gdf", "image.gdf"])
def test_info_is_gdfconvs_json(corpus, gdfconv, name):
    path = corpus / name
    shown = subprocess.run([gdfconv, "--info", "--json", str(path)], check=True, capture_output=True).stdout
    expected = json.loads(shown)[0]
    assert zared.info(path) == expected
    from_bytes = zared.info(path.read_bytes())
    assert {k: v for k, v in from_bytes.items() if k != "file"} == {k: v for k, v in expected.items() if k != "file"}


def test_info_of_what_cannot_be_described(gdfconv, tmp_path):
    not_gdf = tmp_path / "note.gdf"
    not_gdf.write_bytes(b"hello")
    described = zared.info(not_gdf)
    assert described["failure"] == "not a GDF picture"
    shown = subprocess.run([gdfconv, "--info", "--json", str(not_gdf)], capture_output=True).stdout
    assert described == json.loads(shown)[0]
    assert zared.info(tmp_path / "missing.gdf")["failure"].startswith("cannot open the input")


def test_the_installed_package_finds_its_library(tmp_path, corpus):
    build = os.environ.get("ZARED_BUILD_DIR")
    if not build:
        pytest.skip("no build folder named (ZARED_BUILD_DIR)")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    site = prefix / "lib" / "python3" / "dist-packages"
    script = ("import sys, zared; out = zared.convert(sys.argv[1]).output; "
              "print(zared.library_path()); assert out.startswith(b'<?xml')")
    ran = subprocess.run([sys.executable, "-c", script, str(corpus / "arcs.gdf")], cwd=tmp_path,
                         env={"PATH": "/usr/bin:/bin", "PYTHONPATH": str(site)}, capture_output=True, text=True)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.strip().startswith(str(prefix))
