"""Finds and loads libzaredconvert, and declares its C interface for ctypes.

The library is looked for, in order: the file named by the ZARED_LIBRARY
environment variable; the library that cmake --install put beside this package (the
path is recorded in _installed.py); a copy in the package's folder; the build folder
of the checkout that holds this package (build/render/); the system's library
path. Every foreign call is made through ctypes, which lets go of the
interpreter lock for the length of the call, so threads convert side by side.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import glob
import os
import threading
from pathlib import Path

_NAMES = ("libzaredconvert.so.1", "libzaredconvert.so", "libzaredconvert.dylib", "zaredconvert.dll")


class ConvertOptions(ctypes.Structure):
    """ZaredConvertOptions of zared_convert.h."""

    _fields_ = [
        ("format", ctypes.c_int),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("dpi", ctypes.c_double),
        ("background", ctypes.c_uint32),
        ("look", ctypes.c_int),
        ("profile", ctypes.c_char_p),
        ("mode", ctypes.c_char_p),
        ("text", ctypes.c_int),
    ]


class Problem(ctypes.Structure):
    """ZaredProblem of zared_convert.h."""

    _fields_ = [("status", ctypes.c_int32), ("words", ctypes.c_char_p)]


class Conversion(ctypes.Structure):
    """ZaredConversion of zared_convert.h."""

    _fields_ = [
        ("bytes", ctypes.POINTER(ctypes.c_uint8)),
        ("size", ctypes.c_size_t),
        ("importResult", ctypes.c_int32),
        ("problemCount", ctypes.c_int32),
        ("problems", ctypes.POINTER(Problem)),
        ("failure", ctypes.c_char * 256),
    ]


def _candidates() -> list[str]:
    found: list[str] = []
    named = os.environ.get("ZARED_LIBRARY")
    if named:
        return [named]  # asked for by name: that file or nothing
    here = Path(__file__).resolve().parent
    try:
        from . import _installed  # written by cmake --install
        found.append(str((here / _installed.LIBRARY).resolve()))
    except ImportError:
        pass
    for name in _NAMES:
        found.append(str(here / name))
    checkout = here.parent.parent
    for build in sorted(glob.glob(str(checkout / "build*" / "render"))):
        for name in _NAMES:
            found.append(str(Path(build) / name))
    system = ctypes.util.find_library("zaredconvert")
    if system:
        found.append(system)
    return found


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    options = ctypes.POINTER(ConvertOptions)
    conversion = ctypes.POINTER(Conversion)
    text = ctypes.POINTER(ctypes.c_void_p)
    lib.ZaredDefaultConvertOptions.argtypes = [options]
    lib.ZaredDefaultConvertOptions.restype = None
    lib.ZaredConvertFile.argtypes = [ctypes.c_char_p, options, conversion]
    lib.ZaredConvertFile.restype = ctypes.c_int32
    lib.ZaredConvertMemory.argtypes = [ctypes.c_char_p, ctypes.c_size_t, options, conversion]
    lib.ZaredConvertMemory.restype = ctypes.c_int32
    lib.ZaredFreeConversion.argtypes = [conversion]
    lib.ZaredFreeConversion.restype = None
    # The JSON text is taken as a bare pointer so that this side can free it.
    lib.ZaredDescribeFile.argtypes = [ctypes.c_char_p, options, text]
    lib.ZaredDescribeFile.restype = ctypes.c_int32
    lib.ZaredDescribeMemory.argtypes = [ctypes.c_char_p, ctypes.c_size_t, options, text]
    lib.ZaredDescribeMemory.restype = ctypes.c_int32
    lib.ZaredFreeText.argtypes = [ctypes.c_void_p]
    lib.ZaredFreeText.restype = None
    return lib


_loaded: ctypes.CDLL | None = None
_lock = threading.Lock()


def library() -> ctypes.CDLL:
    """The loaded libzaredconvert; raises OSError naming every place looked in."""
    global _loaded
    with _lock:
        if _loaded is None:
            tried = []
            for path in _candidates():
                if os.path.sep in path and not os.path.exists(path):
                    tried.append(path)
                    continue
                try:
                    _loaded = _declare(ctypes.CDLL(path))
                    break
                except (OSError, AttributeError) as error:
                    tried.append(f"{path} ({error})")
            if _loaded is None:
                raise OSError("libzaredconvert not found; set ZARED_LIBRARY to its file. Looked in: " + ", ".join(tried))
        return _loaded


def library_path() -> str:
    """The file the library was loaded from."""
    return str(library()._name)
