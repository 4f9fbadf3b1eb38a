"""Which files the package loads, and from where, on each platform: the choice is a pure
function of the platform, the environment and the package's folder, so the Windows choices are
checked here on Linux; then the Windows steps that follow it (the folder registered before the
load, the driver's functions bound from the driver itself) with the build's own libraries."""

import ctypes
import ntpath
import os
import types

import pytest

from ddspulse import declarations, libraries
from ddspulse.errors import LibraryError
from ddspulse.libraries import BOARD, DECODER, PROGRAM, Installed, Place

# The package installed by cmake --install under C:\Lab: _installed.py holds the relative
# folder as CMake writes it, with forward slashes.
PACKAGE = r"C:\Lab\lib\python3\dist-packages\ddspulse"
INSTALLED = Installed("../../../../bin", "cdecl")
BIN = r"C:\Lab\bin"
GIVEN = r"D:\Lab Data\ddspulse DLLs"

WINDOWS_CASES = [
    # (case, spec, environment, installed, files there, expected places [(path, folder)])
    ("the installed layout", BOARD, {}, INSTALLED, [BIN + r"\ddspulse.dll"],
     [(BIN + r"\ddspulse.dll", BIN)]),
    ("the program library by its own name", PROGRAM, {}, INSTALLED,
     [BIN + r"\ddspulse_program.dll", BIN + r"\libddspulse_program.dll"],
     [(BIN + r"\ddspulse_program.dll", BIN)]),
    ("the decoder library", DECODER, {}, INSTALLED, [BIN + r"\ddspulse_decoder.dll"],
     [(BIN + r"\ddspulse_decoder.dll", BIN)]),
    ("beside the package, installed another way", BOARD, {}, None,
     [PACKAGE + r"\ddspulse.dll"], [(PACKAGE + r"\ddspulse.dll", PACKAGE)]),
    ("the installed folder before the package's own", BOARD, {}, INSTALLED,
     [PACKAGE + r"\ddspulse.dll", BIN + r"\ddspulse.dll"],
     [(BIN + r"\ddspulse.dll", BIN), (PACKAGE + r"\ddspulse.dll", PACKAGE)]),
    ("a folder given, and nothing else", PROGRAM, {"DDSPULSE_LIBRARY_DIR": GIVEN}, INSTALLED,
     [GIVEN + r"\ddspulse_program.dll", BIN + r"\ddspulse_program.dll"],
     [(GIVEN + r"\ddspulse_program.dll", GIVEN)]),
    ("a file named, and nothing else", BOARD,
     {"DDSPULSE_LIBRARY": GIVEN + r"\ddspulse.dll", "DDSPULSE_LIBRARY_DIR": BIN}, INSTALLED,
     [BIN + r"\ddspulse.dll"], [(GIVEN + r"\ddspulse.dll", GIVEN)]),
    ("nothing found", BOARD, {}, INSTALLED, [], []),
    ("a folder given that does not hold it", DECODER, {"DDSPULSE_LIBRARY_DIR": GIVEN},
     INSTALLED, [BIN + r"\ddspulse_decoder.dll"], []),
]


def exists_among(files):
    # Windows file names match whatever their case.
    there = {ntpath.normcase(f) for f in files}
    return lambda path: ntpath.normcase(path) in there


@pytest.mark.parametrize("case, spec, env, installed, files, expected", WINDOWS_CASES,
                         ids=[c[0] for c in WINDOWS_CASES])
def test_windows_loads_by_full_path_from_the_folder_it_registers(case, spec, env, installed,
                                                                  files, expected):
    choice = libraries.choose(spec, "win32", env, PACKAGE, installed, exists_among(files))
    assert [(p.path, p.folder) for p in choice.places] == expected
    assert all(ntpath.isabs(p.path) for p in choice.places)


NOT_FOUND = [
    # (case, spec, environment, installed, the places named, what to set)
    ("installed layout", BOARD, {}, INSTALLED,
     [BIN + r"\ddspulse.dll (installed with this package)",
      PACKAGE + r"\ddspulse.dll (beside this package)"],
     ["DDSPULSE_LIBRARY_DIR", "DDSPULSE_LIBRARY to", "DDSPULSE_DRIVER_LIBRARY"]),
    ("installed another way", PROGRAM, {}, None,
     [PACKAGE + r"\ddspulse_program.dll (beside this package)"],
     ["DDSPULSE_LIBRARY_DIR", "DDSPULSE_PROGRAM_LIBRARY to"]),
    ("a folder given", DECODER, {"DDSPULSE_LIBRARY_DIR": GIVEN}, INSTALLED,
     [GIVEN + r"\ddspulse_decoder.dll (DDSPULSE_LIBRARY_DIR=" + GIVEN + ")"],
     ["DDSPULSE_LIBRARY_DIR", "DDSPULSE_DECODER_LIBRARY to"]),
]


@pytest.mark.parametrize("case, spec, env, installed, looked, to_set", NOT_FOUND,
                         ids=[c[0] for c in NOT_FOUND])
def test_windows_nothing_found_names_where_it_looked_and_what_to_set(case, spec, env,
                                                                      installed, looked, to_set):
    choice = libraries.choose(spec, "win32", env, PACKAGE, installed, exists_among([]))
    message = libraries.failure_message(spec, choice, [])
    assert list(choice.absent) == looked
    for words in looked + to_set:
        assert words in message


def test_a_board_library_that_would_not_load_is_named_with_what_was_missing():
    choice = libraries.choose(BOARD, "win32", {}, PACKAGE, INSTALLED,
                              exists_among([BIN + r"\ddspulse.dll"]))
    message = libraries.failure_message(BOARD, choice, [f"{choice.places[0].described}: "
                                                        "[WinError 126] not found"])
    assert message.startswith(r"the board library (ddspulse.dll) could not be loaded; tried: "
                              r"C:\Lab\bin\ddspulse.dll (installed with this package): "
                              "[WinError 126] not found; not there: ")
    assert "needs KXIODRV.dll" in message


LINUX_INSTALLED = Installed("../../..", "cdecl")
LINUX_PACKAGE = "/usr/local/lib/python3.11/dist-packages/ddspulse"
LINUX_CASES = [
    ("installed beside the package", {}, ["/usr/local/lib/libddspulse.so.1"],
     [("/usr/local/lib/libddspulse.so.1",
       "/usr/local/lib/libddspulse.so.1 (installed with this package)"),
      ("libddspulse.so.1", "libddspulse.so.1 (the loader's usual search)")]),
    ("not installed: the loader's search", {}, [],
     [("libddspulse.so.1", "libddspulse.so.1 (the loader's usual search)")]),
    ("the variable", {"DDSPULSE_LIBRARY": "/opt/x.so", "DDSPULSE_LIBRARY_DIR": "/opt"},
     ["/usr/local/lib/libddspulse.so.1"], [("/opt/x.so", "DDSPULSE_LIBRARY=/opt/x.so")]),
]


@pytest.mark.parametrize("case, env, files, expected", LINUX_CASES,
                         ids=[c[0] for c in LINUX_CASES])
def test_linux_chooses_as_before(case, env, files, expected):
    choice = libraries.choose(BOARD, "linux", env, LINUX_PACKAGE, LINUX_INSTALLED,
                              lambda path: path in files)
    assert [(p.path, p.described) for p in choice.places] == expected
    assert all(p.folder is None for p in choice.places)
    assert libraries.failure_message(BOARD, choice, ["x: gone"]) == (
        "the board library (libddspulse.so.1) could not be loaded; tried: x: gone. Build and "
        "install the project (cmake --install), or set DDSPULSE_LIBRARY to the library's path")


DECORATED = {"InitMorvix": "InitMorvix@0", "CloseMorvix": "CloseMorvix@0",
             "kx_outp": "kx_outp@8", "kx_inp": "kx_inp@4"}
PLAIN = {name: name for name in DECORATED}
DRIVER_CASES = [
    # (case, environment, installed, pointer bits, stdcall, exports)
    ("64-bit: one convention", {}, Installed("../bin", "stdcall-decorated"), 64, False, PLAIN),
    ("32-bit, cdecl", {}, INSTALLED, 32, False, PLAIN),
    ("32-bit, installed for stdcall", {}, Installed("../bin", "stdcall"), 32, True, PLAIN),
    ("32-bit, installed for decorated stdcall", {}, Installed("../bin", "stdcall-decorated"),
     32, True, DECORATED),
    ("32-bit, installed another way: cdecl", {}, None, 32, False, PLAIN),
    ("32-bit, the variable before the record", {"DDSPULSE_DRIVER_CONVENTION":
                                                "stdcall-decorated"}, INSTALLED, 32, True,
     DECORATED),
]


@pytest.mark.parametrize("case, env, installed, bits, stdcall, exports", DRIVER_CASES,
                         ids=[c[0] for c in DRIVER_CASES])
def test_windows_binds_the_driver_from_kxiodrv_itself(case, env, installed, bits, stdcall,
                                                      exports):
    choice = libraries.choose_driver("win32", env, PACKAGE, installed, bits)
    assert choice.module == "KXIODRV.dll"
    assert (choice.stdcall, choice.exports) == (stdcall, exports)
    assert choice.named is None and choice.installed is None


def test_windows_a_driver_named_is_loaded_first_from_its_folder():
    named = GIVEN + r"\KXIODRV.dll"
    choice = libraries.choose_driver("win32", {"DDSPULSE_DRIVER_LIBRARY": named}, PACKAGE,
                                     INSTALLED, 64)
    assert choice.named == Place(named, f"DDSPULSE_DRIVER_LIBRARY={named}", GIVEN)


def test_a_convention_that_is_none_is_refused():
    with pytest.raises(LibraryError, match="DDSPULSE_DRIVER_CONVENTION=fastcall: not one of "
                                           "cdecl, stdcall, stdcall-decorated"):
        libraries.choose_driver("win32", {"DDSPULSE_DRIVER_CONVENTION": "fastcall"}, PACKAGE,
                                INSTALLED, 32)


LINUX_DRIVER = "/usr/local/lib/libkxiodrv.so.1"
LINUX_DRIVER_CASES = [
    # (case, environment, files there, named, installed driver loaded first)
    ("the installed driver", {}, [LINUX_DRIVER], None, LINUX_DRIVER),
    ("LD_LIBRARY_PATH has one", {"LD_LIBRARY_PATH": "/tmp:/opt/sim"},
     [LINUX_DRIVER, "/opt/sim/libkxiodrv.so.1"], None, None),
    ("a board library named", {"DDSPULSE_LIBRARY": "/opt/x.so"}, [LINUX_DRIVER], None, None),
    ("none installed", {}, [], None, None),
    ("a driver named", {"DDSPULSE_DRIVER_LIBRARY": "/opt/sim.so"}, [LINUX_DRIVER],
     Place("/opt/sim.so", "DDSPULSE_DRIVER_LIBRARY=/opt/sim.so"), None),
]


@pytest.mark.parametrize("case, env, files, named, installed", LINUX_DRIVER_CASES,
                         ids=[c[0] for c in LINUX_DRIVER_CASES])
def test_linux_reaches_the_driver_through_the_board_library(case, env, files, named,
                                                            installed):
    choice = libraries.choose_driver("linux", env, LINUX_PACKAGE, LINUX_INSTALLED, 64,
                                     lambda path: path in files)
    assert choice == libraries.DriverChoice(named, installed, None, False, PLAIN)


def test_windows_registers_the_folder_before_it_loads(monkeypatch, tmp_path):
    steps = []
    monkeypatch.setattr(libraries, "_WINDOWS", True)
    monkeypatch.setattr(libraries, "_dll_folders", [])
    monkeypatch.setattr(os, "add_dll_directory", lambda folder: steps.append(("add", folder)),
                        raising=False)
    path = tmp_path / "ddspulse.dll"
    libraries._load_file(Place(str(path), "here", str(tmp_path)),
                         lambda loaded: steps.append(("load", loaded)))
    assert steps == [("add", str(tmp_path)), ("load", str(path))]


@pytest.fixture
def driver_module(monkeypatch):
    """The build's simulator standing for the KXIODRV.dll that the board library imported."""
    driver = ctypes.CDLL(os.environ["DDSPULSE_DRIVER_LIBRARY"])
    monkeypatch.setattr(libraries, "_loaded_module",
                        lambda name: (driver._handle, os.environ["DDSPULSE_DRIVER_LIBRARY"]))
    return driver


def address(function):
    return ctypes.cast(function, ctypes.c_void_p).value


def test_windows_the_four_functions_are_the_drivers_own(driver_module):
    board = types.SimpleNamespace()
    choice = libraries.choose_driver("win32", {}, PACKAGE, INSTALLED, 64)
    libraries._bind_driver(board, "ddspulse.dll", choice, driver_module)
    for function in declarations.DRIVER_FUNCTIONS:
        bound = getattr(board, function.name)
        assert address(bound) == address(getattr(driver_module, function.name))
        assert list(bound.argtypes) == [t for _, t in function.arguments]


def test_windows_a_driver_without_the_names_built_for_is_refused(driver_module):
    choice = libraries.choose_driver("win32", {}, PACKAGE, INSTALLED, 64)
    choice = choice._replace(exports=DECORATED)
    with pytest.raises(LibraryError, match="does not export InitMorvix@0: it is not the driver"):
        libraries._bind_driver(types.SimpleNamespace(), "ddspulse.dll", choice, driver_module)


def test_windows_another_driver_than_the_one_named_is_refused(driver_module):
    other = ctypes.CDLL(os.environ["DDSPULSE_LIBRARY"])
    choice = libraries.choose_driver("win32", {}, PACKAGE, INSTALLED, 64)
    with pytest.raises(LibraryError, match="calls another driver"):
        libraries._bind_driver(types.SimpleNamespace(), "ddspulse.dll", choice, other)
