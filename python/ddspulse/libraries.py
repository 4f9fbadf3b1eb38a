"""Finding and loading the project's shared libraries, with their prototypes from
declarations.py.

Each library is found, in this order:
1. the file that its environment variable names exactly (DDSPULSE_LIBRARY,
   DDSPULSE_PROGRAM_LIBRARY, DDSPULSE_DECODER_LIBRARY); when set, nothing else is tried;
2. the library installed beside this package by `cmake --install` (its folder relative to the
   package is written into _installed.py at install time);
3. the loader's usual search for the versioned name (LD_LIBRARY_PATH, the loader's cache, the
   system folders; on Windows the DLL search path).

The board library names the driver library as a dependency, so loading it loads whichever
driver the loader finds (the simulator or the port-I/O driver; on Windows KXIODRV.dll).
DDSPULSE_DRIVER_LIBRARY names a driver file to load first, which then serves that dependency;
without it, a board library installed beside this package uses the driver installed there,
unless LD_LIBRARY_PATH holds one. A library of another major version than this package is
refused.
"""

import ctypes
import os
import sys
import threading

from . import declarations
from ._version import MAJOR, __version__
from .errors import LibraryError

_WINDOWS = sys.platform.startswith("win")


class _Spec:
    def __init__(self, what, variable, linux_name, windows_name, functions, version_function):
        self.what = what
        self.variable = variable
        self.file_name = windows_name if _WINDOWS else linux_name
        self.functions = functions
        self.version_function = version_function


BOARD = _Spec("the board library", "DDSPULSE_LIBRARY", "libddspulse.so.1", "ddspulse.dll",
              declarations.BOARD_FUNCTIONS + declarations.DRIVER_FUNCTIONS,
              "board_library_version")
PROGRAM = _Spec("the program library", "DDSPULSE_PROGRAM_LIBRARY", "libddspulse_program.so.1",
                "ddspulse_program.dll", declarations.PROGRAM_FUNCTIONS,
                "ddspulse_program_abi_version")
DECODER = _Spec("the decoder library", "DDSPULSE_DECODER_LIBRARY", "libddspulse_decoder.so.1",
                "ddspulse_decoder.dll", declarations.DECODER_FUNCTIONS,
                "ddspulse_decoder_abi_version")
DRIVER_VARIABLE = "DDSPULSE_DRIVER_LIBRARY"

_lock = threading.RLock()
_loaded = {}


def installed_folder():
    """The libraries' folder recorded by `cmake --install`, as seen from this package, or None
    for a package installed another way."""
    try:
        from . import _installed
    except ImportError:
        return None
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, _installed.LIBRARY_DIR))


def _candidates(spec):
    named = os.environ.get(spec.variable)
    if named:
        return [(named, f"{spec.variable}={named}")]
    found = []
    folder = installed_folder()
    if folder and os.path.exists(os.path.join(folder, spec.file_name)):
        path = os.path.join(folder, spec.file_name)
        found.append((path, f"{path} (installed with this package)"))
    found.append((spec.file_name, f"{spec.file_name} (the loader's usual search)"))
    return found


def _open(spec):
    failures = []
    for path, described in _candidates(spec):
        try:
            return ctypes.CDLL(path), path
        except OSError as error:
            failures.append(f"{described}: {error}")
    raise LibraryError(
        f"{spec.what} ({spec.file_name}) could not be loaded; tried: " + "; ".join(failures) +
        f". Build and install the project (cmake --install), or set {spec.variable} to the "
        "library's path")


def _version_text(number):
    return f"{number // 10000}.{number // 100 % 100}.{number % 100}"


def _bind(spec, library, path):
    """Checks the version first (a library of another major version may lack any function),
    then sets every function's prototype."""
    functions = {f.name: f for f in spec.functions}
    _set_prototype(library, functions[spec.version_function], path, spec)
    version = getattr(library, spec.version_function)()
    if version // 10000 != MAJOR:
        raise LibraryError(f"{path} is {spec.what} version {_version_text(version)}; this "
                           f"package ({__version__}) needs version {MAJOR}.x")
    for function in spec.functions:
        _set_prototype(library, function, path, spec)


def _set_prototype(library, function, path, spec):
    try:
        c_function = getattr(library, function.name)
    except AttributeError:
        raise LibraryError(f"{path} does not export {function.name}: it is not {spec.what} "
                           f"of ddspulse {MAJOR}.x") from None
    c_function.restype = function.restype
    c_function.argtypes = [argument_type for _, argument_type in function.arguments]


DRIVER_FILE = "KXIODRV.dll" if _WINDOWS else "libkxiodrv.so.1"


def _installed_driver():
    """The driver installed beside this package, for a board library loaded from there (an
    installed library has no path of its own to its driver): unless LD_LIBRARY_PATH has one,
    which comes first, as for any program."""
    folder = installed_folder()
    if _WINDOWS or not folder or os.environ.get(BOARD.variable):
        return None
    for place in os.environ.get("LD_LIBRARY_PATH", "").split(os.pathsep):
        if place and os.path.exists(os.path.join(place, DRIVER_FILE)):
            return None
    path = os.path.join(folder, DRIVER_FILE)
    return path if os.path.exists(path) else None


def _load_driver_first():
    named = os.environ.get(DRIVER_VARIABLE)
    if not named:
        installed = _installed_driver()
        if installed:
            ctypes.CDLL(installed)  # then serves the board library's need of the driver
        return None
    try:
        return ctypes.CDLL(named)
    except OSError as error:
        raise LibraryError(f"{DRIVER_VARIABLE}={named}: {error}") from None


def _check_driver(driver, board, path):
    """The board library must call the driver that DDSPULSE_DRIVER_LIBRARY named, not another
    one with the same name."""
    def address(library):
        return ctypes.cast(library.InitMorvix, ctypes.c_void_p).value
    if address(driver) != address(board):
        raise LibraryError(f"{path} calls another driver than {DRIVER_VARIABLE}="
                           f"{os.environ[DRIVER_VARIABLE]}: a library with the driver's name was "
                           "loaded before it")


def load(spec):
    """The loaded library of `spec` (BOARD, PROGRAM or DECODER), its prototypes set and its
    version checked; loaded once per process."""
    with _lock:
        if spec.what in _loaded:
            return _loaded[spec.what]
        if spec is not BOARD:
            load(BOARD)  # its dependency: the board library found by this package's rules
        driver = _load_driver_first() if spec is BOARD else None
        library, path = _open(spec)
        _bind(spec, library, path)
        if driver is not None:
            _check_driver(driver, library, path)
        _loaded[spec.what] = library
        return library


def board():
    return load(BOARD)


def program():
    return load(PROGRAM)


def decoder():
    return load(DECODER)
