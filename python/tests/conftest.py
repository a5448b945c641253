"""Where the tests find the checkout's corpus and gdfconv."""

import os
import shutil
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))  # the package of this checkout, not an installed one

CORPUS = HERE.parent.parent / "tests" / "corpus"


@pytest.fixture(scope="session")
def corpus() -> Path:
    return CORPUS


@pytest.fixture(scope="session")
def gdfconv() -> str:
    path = os.environ.get("GDFCONV") or shutil.which("gdfconv")
    if not path:
        pytest.skip("gdfconv not built (set GDFCONV)")
    return path
