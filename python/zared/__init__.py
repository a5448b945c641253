"""GDF pictures converted into SVG, PNG, PDF, EMF, PostScript or a trace.

    import zared
    result = zared.convert("chart.gdf", format="png", width=800)
    open("chart.png", "wb").write(result.output)
    for problem in result.problems:
        print(problem.words)
    print(zared.info("chart.gdf")["orders"])

A thin layer over libzaredconvert (see zared_convert.h). Whole archives are
converted with ``python3 -m zared.archive`` (see zared.archive).
"""

from ._convert import (CannotDrawError, CannotReadError, Error, FORMATS, LOOKS, NotGdfError, OptionError,
                       Problem, Result, convert, info)
from ._library import library_path

__all__ = ["convert", "info", "Result", "Problem", "Error", "NotGdfError", "CannotReadError",
           "CannotDrawError", "OptionError", "FORMATS", "LOOKS", "library_path"]
__version__ = "0.1.0"
