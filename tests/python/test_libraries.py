"""Finding the shared libraries: the environment variable names one exactly, the loader's usual
search finds it otherwise, and a library of another major version is refused. Each case loads
in a fresh process, as a library is loaded once per process."""

import os
from pathlib import Path

import pytest

import ddspulse
from conftest import run_python

BOARD = os.environ["DDSPULSE_LIBRARY"]
LOAD_AND_REPORT = """
import ddspulse
from ddspulse import lowlevel
try:
    print(lowlevel.board_library_version())
except ddspulse.LibraryError as error:
    print("LibraryError:", error)
"""


def loaded_in_a_fresh_process(env, without=()):
    process = run_python(LOAD_AND_REPORT, env, without)
    assert process.returncode == 0, process.stderr
    return process.stdout.strip()


CASES = [
    ("the variable names a file that is not there", {"DDSPULSE_LIBRARY": "/nonexistent/lib.so"},
     ["LibraryError:", "DDSPULSE_LIBRARY=/nonexistent/lib.so"]),
    ("a library of another major version", {"DDSPULSE_LIBRARY":
                                            os.environ["DDSPULSE_OTHER_MAJOR_LIBRARY"]},
     ["LibraryError:", "version 2.0.0", f"this package ({ddspulse.__version__}) needs version 1.x"]),
    ("the variable names the library", {"DDSPULSE_LIBRARY": BOARD}, ["10000"]),
]


@pytest.mark.parametrize("case, env, expected", CASES, ids=[c[0] for c in CASES])
def test_the_library_named(case, env, expected):
    out = loaded_in_a_fresh_process(env)
    for words in expected:
        assert words in out


def test_without_the_variable_the_loaders_search_finds_it():
    env = {"LD_LIBRARY_PATH": str(Path(BOARD).parent)}
    assert loaded_in_a_fresh_process(env, without=("DDSPULSE_LIBRARY",)) == "10000"


def test_without_the_variable_and_off_the_search_it_says_what_to_do():
    out = loaded_in_a_fresh_process({}, without=("DDSPULSE_LIBRARY", "LD_LIBRARY_PATH"))
    assert out.startswith("LibraryError:")
    assert "libddspulse.so.1" in out and "set DDSPULSE_LIBRARY" in out


def test_the_package_library_and_project_are_one_version():
    assert ddspulse.__version__ == os.environ["DDSPULSE_PROJECT_VERSION"]
    major, minor, patch = (int(n) for n in ddspulse.__version__.split("."))
    assert ddspulse.lowlevel.board_library_version() == major * 10000 + minor * 100 + patch
