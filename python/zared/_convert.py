"""zared.convert and zared.info over libzaredconvert."""

from __future__ import annotations

import ctypes
import json
import os
from dataclasses import dataclass, field
from typing import Any, BinaryIO, Union

from . import _library

Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview, BinaryIO]
Background = Union[str, int, tuple]

FORMATS = {"png": 0, "svg": 1, "pdf": 2, "emf": 3, "trace": 4, "ps": 5, "eps": 6}
LOOKS = {"auto": 0, "paper": 1, "screen": 2}
TEXTS = {"text": 0, "outlines": 1}
# The colour names of CSS level 1, and those a page is most often given.
_NAMED = {
    "white": 0xFFFFFF, "black": 0x000000, "silver": 0xC0C0C0, "gray": 0x808080, "grey": 0x808080,
    "red": 0xFF0000, "maroon": 0x800000, "yellow": 0xFFFF00, "olive": 0x808000, "lime": 0x00FF00,
    "green": 0x008000, "aqua": 0x00FFFF, "cyan": 0x00FFFF, "teal": 0x008080, "blue": 0x0000FF,
    "navy": 0x000080, "fuchsia": 0xFF00FF, "magenta": 0xFF00FF, "purple": 0x800080,
    "orange": 0xFFA500, "lightgray": 0xD3D3D3, "lightgrey": 0xD3D3D3, "darkgray": 0xA9A9A9,
    "darkgrey": 0xA9A9A9, "ivory": 0xFFFFF0, "beige": 0xF5F5DC,
}


class Error(Exception):
    """A conversion made no output; the message says why, in words."""


class OptionError(Error, ValueError):
    """An option cannot be used (a format, look, colour or dpi)."""


class CannotReadError(Error, OSError):
    """The input cannot be opened or read."""


class NotGdfError(Error):
    """The input is empty, is not GDF, or holds no picture."""


class CannotDrawError(Error):
    """The picture cannot be drawn at the size asked for."""


@dataclass(frozen=True)
class Problem:
    """Something found inside the picture: a filter status and its words.

    The picture drawn so far is still converted; status 0 is something drawing
    passed over (text too large for the rasteriser, for instance)."""

    status: int
    words: str


@dataclass(frozen=True)
class Result:
    """One conversion's output and what was found on the way.

    ``output`` holds the file's bytes; ``problems`` what was found inside the
    picture; ``import_result`` what the filter's import returned (0 when it
    read the picture to its end); ``failure`` is empty except for a trace,
    which is made whatever the input holds and says here why the picture
    itself failed."""

    output: bytes
    problems: tuple[Problem, ...] = field(default_factory=tuple)
    import_result: int = 0
    failure: str = ""
    format: str = "svg"

    @property
    def ok(self) -> bool:
        """No problem was found and nothing failed."""
        return not self.problems and not self.failure


def _words(raw: bytes | None) -> str:
    return (raw or b"").decode("utf-8", errors="replace")


def _error_for(failure: str) -> Error:
    """The exception class that these failure words belong to."""
    if failure.startswith(("width:", "height:")) or "cannot be drawn" in failure:
        return CannotDrawError(failure)
    if failure.startswith(("format:", "look:", "text:", "dpi:")):
        return OptionError(failure)
    if failure.startswith(("cannot open the input", "cannot read", "no input")):
        return CannotReadError(failure)
    if failure in ("not a GDF picture", "the file is empty", "the input holds no picture") or "not a GDF" in failure:
        return NotGdfError(failure)
    if failure == "out of memory":
        return Error(failure)
    return Error(failure or "the picture could not be drawn")


def _color(background: Background) -> int:
    """A page colour as 0xRRGGBBAA."""
    if isinstance(background, bool):
        raise OptionError(f"background: {background!r} is not a colour")
    if isinstance(background, int):
        if not 0 <= background <= 0xFFFFFFFF:
            raise OptionError(f"background: {background:#x} is not 0xRRGGBBAA")
        return background
    if isinstance(background, tuple):
        parts = list(background) + ([255] if len(background) == 3 else [])
        if len(parts) != 4 or not all(isinstance(p, int) and 0 <= p <= 255 for p in parts):
            raise OptionError(f"background: {background!r} is not (red, green, blue[, alpha]) of 0 to 255")
        return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]
    if not isinstance(background, str):
        raise OptionError(f"background: {background!r} is not a colour")
    text = background.strip().lower()
    if text in ("none", "transparent"):
        return 0
    if text in _NAMED:
        return (_NAMED[text] << 8) | 0xFF
    digits = text[1:] if text.startswith("#") else ""
    if text.startswith("#") and len(digits) in (3, 6, 8) and all(c in "0123456789abcdef" for c in digits):
        if len(digits) == 3:
            digits = "".join(c * 2 for c in digits)
        if len(digits) == 6:
            digits += "ff"
        return int(digits, 16)
    raise OptionError(f"background: {background!r} is not a colour name, #rgb, #rrggbb, #rrggbbaa or transparent")


def _options(format: str, width: int | None, height: int | None, dpi: float, background: Background,
             look: str, profile: str | None, mode: str | None, text: str = "text") -> _library.ConvertOptions:
    lib = _library.library()
    options = _library.ConvertOptions()
    lib.ZaredDefaultConvertOptions(ctypes.byref(options))
    key = str(format).lower()
    if key not in FORMATS:
        raise OptionError(f"format: {format!r} is not one of {', '.join(FORMATS)}")
    options.format = FORMATS[key]
    if look not in LOOKS:
        raise OptionError(f"look: {look!r} is not one of {', '.join(LOOKS)}")
    options.look = LOOKS[look]
    if text not in TEXTS:
        raise OptionError(f"text: {text!r} is not one of {', '.join(TEXTS)}")
    options.text = TEXTS[text]
    for name, side in (("width", width), ("height", height)):
        if side is not None and (not isinstance(side, int) or isinstance(side, bool) or side <= 0):
            raise OptionError(f"{name}: {side!r} is not a number of pixels above 0 (None follows the other side)")
        if side is not None and side > 0x7FFFFFFF:
            raise CannotDrawError(f"{name}: {side} pixels cannot be drawn (each side at most 32767 pixels)")
    options.width = width or 0
    options.height = height or 0
    try:
        options.dpi = float(dpi)
    except (TypeError, ValueError):
        raise OptionError(f"dpi: {dpi!r} is not a number") from None
    options.background = _color(background)
    options.profile = os.fsencode(profile) if profile is not None else None
    options.mode = mode.encode("utf-8") if mode is not None else None
    return options


def _read(source: Source) -> tuple[bytes | None, bytes | None]:
    """(path, None) for a file name, (None, data) for bytes or a file object."""
    if isinstance(source, (str, os.PathLike)):
        return os.fsencode(source), None
    if isinstance(source, bytes):
        return None, source
    if isinstance(source, (bytearray, memoryview)):
        return None, bytes(source)
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError(f"source: expected a path, bytes or a binary file object, not {type(source).__name__}")
    data = read()
    if not isinstance(data, (bytes, bytearray)):
        raise TypeError("source: the file object must be opened in binary mode")
    return None, bytes(data)


def convert(source: Source, format: str = "svg", width: int | None = None, height: int | None = None,
            dpi: float = 96, background: Background = "white", look: str = "auto",
            profile: str | None = None, mode: str | None = None, text: str = "text") -> Result:
    """Converts one GDF picture into an SVG, PNG, PDF, EMF, PostScript, EPS or trace file.

    source: a path (str or os.PathLike), the GDF bytes, or a binary file object.
    format: "svg" (default), "png", "pdf", "emf", "ps", "eps" or "trace".
    width, height: the page in pixels (PDF and PostScript: pixels at ``dpi``);
        one given, the other follows the picture's aspect ratio; neither, the
        picture is 5 inches across its larger side at ``dpi``.
    dpi: pixels per inch, above 0 and at most 100000.
    background: the page colour: a name ("white", "black", ...), "#rgb",
        "#rrggbb", "#rrggbbaa", "transparent", 0xRRGGBBAA or (r, g, b[, a]).
    look: "auto" (from the page colour), "paper" or "screen".
    profile, mode: the filter's profile file and its mode section.
    text: the EMF's text as "text" (default) or "outlines": the glyphs'
        outlines, drawn alike by every reader but no longer text to select,
        in a larger file (as gdfconv --text).

    Returns a Result whose ``output`` holds the file's bytes and whose
    ``problems`` list what was found inside the picture: a damaged picture is
    drawn as far as it goes and its problems told, not raised.

    Raises NotGdfError (empty, not GDF, no picture), CannotReadError (cannot
    be opened), CannotDrawError (the size asked for cannot be drawn),
    OptionError (an option cannot be used), all subclasses of zared.Error.
    The interpreter lock is released while converting."""
    options = _options(format, width, height, dpi, background, look, profile, mode, text)
    path, data = _read(source)
    lib = _library.library()
    conversion = _library.Conversion()
    try:
        if path is not None:
            status = lib.ZaredConvertFile(path, ctypes.byref(options), ctypes.byref(conversion))
        else:
            status = lib.ZaredConvertMemory(data, len(data), ctypes.byref(options), ctypes.byref(conversion))
        failure = _words(conversion.failure)
        if status != 0:
            raise _error_for(failure)
        output = ctypes.string_at(conversion.bytes, conversion.size) if conversion.size else b""
        problems = tuple(Problem(conversion.problems[i].status, _words(conversion.problems[i].words))
                         for i in range(conversion.problemCount))
        return Result(output=output, problems=problems, import_result=conversion.importResult,
                      failure=failure, format=str(format).lower())
    finally:
        lib.ZaredFreeConversion(ctypes.byref(conversion))


def info(source: Source, profile: str | None = None, mode: str | None = None) -> dict[str, Any]:
    """What ``gdfconv --info --json`` says of one GDF picture, as a dict.

    Its keys: file, status, failure, statusWords, pictureName, frame, window,
    orders, symbolSets, fonts, images, pictures, problems. An input that
    cannot be described is not raised: its ``failure`` says why (empty when
    the picture can be converted)."""
    options = _options("trace", None, None, 96, "white", "auto", profile, mode)
    path, data = _read(source)
    lib = _library.library()
    text = ctypes.c_void_p()
    if path is not None:
        lib.ZaredDescribeFile(path, ctypes.byref(options), ctypes.byref(text))
    else:
        lib.ZaredDescribeMemory(data, len(data), ctypes.byref(options), ctypes.byref(text))
    if not text.value:
        raise MemoryError("out of memory describing the picture")
    try:
        return json.loads(ctypes.string_at(text.value).decode("utf-8"))
    finally:
        lib.ZaredFreeText(text)
