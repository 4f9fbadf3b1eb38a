"""Finding and loading the project's shared libraries, with their prototypes from
declarations.py.

Where each library is looked for is a pure function of the platform, the environment and this
package's folder (choose and choose_driver), so that every choice can be checked on any
platform. On Linux each library is found, in this order:
1. the file that its environment variable names exactly (DDSPULSE_LIBRARY,
   DDSPULSE_PROGRAM_LIBRARY, DDSPULSE_DECODER_LIBRARY); when set, nothing else is tried;
2. the library installed beside this package by `cmake --install` (its folder relative to the
   package is written into _installed.py at install time);
3. the loader's usual search for the versioned name (LD_LIBRARY_PATH, the loader's cache, the
   system folders).

The board library names the driver library as a dependency, so loading it loads whichever
driver the loader finds (the simulator or the port-I/O driver). DDSPULSE_DRIVER_LIBRARY names a
driver file to load first, which then serves that dependency; without it, a board library
installed beside this package uses the driver installed there, unless LD_LIBRARY_PATH holds
one. A library of another major version than this package is refused.

On Windows a DLL is only ever loaded by its full path, never by a bare name: 1. as above; 2.
DDSPULSE_LIBRARY_DIR, a folder holding ddspulse.dll, ddspulse_program.dll and
ddspulse_decoder.dll (when set, nothing else is tried); 3. the folder recorded at install time;
4. this package's own folder. The folder of the file chosen is registered with
os.add_dll_directory before it is loaded, so that its dependencies are found there too. The
driver's four functions are taken from KXIODRV.dll itself, the module that the board library
imported (or DDSPULSE_DRIVER_LIBRARY, loaded first), with the calling convention and export
names of the driver that the board library was built for.
"""

import ctypes
import ntpath
import os
import posixpath
import sys
import threading
from typing import Callable, Dict, Mapping, NamedTuple, Optional, Tuple

from . import declarations
from ._version import MAJOR, __version__
from .errors import LibraryError

_WINDOWS = sys.platform.startswith("win")


def _is_windows(platform):
    return platform.startswith("win")


class _Spec:
    def __init__(self, what, variable, linux_name, windows_name, functions, version_function):
        self.what = what
        self.variable = variable
        self.linux_name = linux_name
        self.windows_name = windows_name
        self.file_name = windows_name if _WINDOWS else linux_name
        self.functions = functions
        self.version_function = version_function


# The driver's four functions are the board library's on Linux, where the board library's
# handle reaches its dependency; on Windows they are bound from KXIODRV.dll (_bind_driver).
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
# Windows only: the folder of the three DLLs; on Linux LD_LIBRARY_PATH is that folder.
FOLDER_VARIABLE = "DDSPULSE_LIBRARY_DIR"
# Windows, 32-bit only: the driver's calling convention and export names, as the board
# library was built for them (cdecl, stdcall or stdcall-decorated).
CONVENTION_VARIABLE = "DDSPULSE_DRIVER_CONVENTION"
CONVENTIONS = ("cdecl", "stdcall", "stdcall-decorated")

# What only our drivers export, the simulator and the port-I/O driver: their result codes are
# the vocabulary's; another driver's (the maker's KXIODRV.dll) are its own.
DRIVER_MARKS = ("kxiodrv_simulator_identity", "kxiodrv_portio_identity")

_lock = threading.RLock()
_loaded = {}
_driver_module = []  # Windows: the KXIODRV.dll that the board library imported, once bound
_dll_folders = []  # os.add_dll_directory's handles: a folder stays registered while held


class Installed(NamedTuple):
    """What `cmake --install` recorded in _installed.py."""
    library_dir: str  # the libraries' folder, relative to the package's folder
    driver_convention: str  # one of CONVENTIONS


class Place(NamedTuple):
    path: str  # the file to load
    described: str  # where it comes from, for a message
    folder: Optional[str] = None  # registered with os.add_dll_directory before loading


class Choice(NamedTuple):
    file_name: str
    places: Tuple[Place, ...]  # tried in order until one loads
    absent: Tuple[str, ...]  # places looked in that do not hold the file
    advice: str  # what to do when none loads


class DriverChoice(NamedTuple):
    named: Optional[Place]  # DDSPULSE_DRIVER_LIBRARY's driver, loaded before the board library
    installed: Optional[str]  # Linux: the installed driver, loaded first for the board library
    module: Optional[str]  # Windows: the module, imported by the board library, to bind from
    stdcall: bool
    exports: Dict[str, str]  # function name -> the name the driver exports it by


def package_folder():
    return os.path.dirname(os.path.abspath(__file__))


def installed_record():
    """What `cmake --install` recorded, or None for a package installed another way."""
    try:
        from . import _installed
    except ImportError:
        return None
    return Installed(_installed.LIBRARY_DIR, getattr(_installed, "DRIVER_CONVENTION", "cdecl"))


def installed_folder():
    """The libraries' folder recorded by `cmake --install`, as seen from this package, or None
    for a package installed another way."""
    record = installed_record()
    if record is None:
        return None
    return os.path.normpath(os.path.join(package_folder(), record.library_dir))


def _paths(platform):
    return ntpath if _is_windows(platform) else posixpath


def _installed_place(platform, package, installed):
    if installed is None:
        return None
    paths = _paths(platform)
    return paths.normpath(paths.join(package, installed.library_dir))


def choose(spec, platform, environ: Mapping[str, str], package: str,
           installed: Optional[Installed] = None,
           exists: Callable[[str], bool] = os.path.exists) -> Choice:
    """Where `spec`'s library is loaded from on `platform` ("linux", "win32"), given the
    environment, this package's folder and what the install recorded; `exists` tells whether a
    file is there."""
    if _is_windows(platform):
        return _choose_on_windows(spec, environ, package, installed, exists)
    file_name = spec.linux_name
    advice = (f"Build and install the project (cmake --install), or set {spec.variable} to the "
              "library's path")
    named = environ.get(spec.variable)
    if named:
        return Choice(file_name, (Place(named, f"{spec.variable}={named}"),), (), advice)
    places = []
    folder = _installed_place(platform, package, installed)
    if folder and exists(posixpath.join(folder, file_name)):
        path = posixpath.join(folder, file_name)
        places.append(Place(path, f"{path} (installed with this package)"))
    places.append(Place(file_name, f"{file_name} (the loader's usual search)"))
    return Choice(file_name, tuple(places), (), advice)


_WINDOWS_FILES = ", ".join(s.windows_name for s in (BOARD, PROGRAM, DECODER))


def _choose_on_windows(spec, environ, package, installed, exists):
    file_name = spec.windows_name
    advice = (f"Install the project (cmake --install), or set {FOLDER_VARIABLE} to the folder "
              f"that holds {_WINDOWS_FILES}, or {spec.variable} to the library's full path")
    if spec is BOARD:
        advice += (f"; {file_name} needs KXIODRV.dll, the driver: the maker's where Windows "
                   f"finds it, or set {DRIVER_VARIABLE} to its full path")
    named = environ.get(spec.variable)
    if named:
        place = Place(named, f"{spec.variable}={named}", ntpath.dirname(named) or None)
        return Choice(file_name, (place,), (), advice)
    folders = []
    given = environ.get(FOLDER_VARIABLE)
    if given:
        folders.append((given, f"{FOLDER_VARIABLE}={given}"))
    else:
        recorded = _installed_place("win32", package, installed)
        if recorded:
            folders.append((recorded, "installed with this package"))
        if ntpath.normcase(package) != ntpath.normcase(recorded or ""):
            folders.append((package, "beside this package"))
    places, absent = [], []
    for folder, why in folders:
        path = ntpath.join(folder, file_name)
        if exists(path):
            places.append(Place(path, f"{path} ({why})", folder))
        else:
            absent.append(f"{path} ({why})")
    return Choice(file_name, tuple(places), tuple(absent), advice)


def failure_message(spec, choice: Choice, failures) -> str:
    """The LibraryError's text when no place of `choice` loaded; `failures` says how each
    place tried failed."""
    text = f"{spec.what} ({choice.file_name}) could not be loaded; "
    if failures:
        text += "tried: " + "; ".join(failures)
    if choice.absent:
        text += ("; " if failures else "") + "not there: " + "; ".join(choice.absent)
    return text + ". " + choice.advice


def choose_driver(platform, environ: Mapping[str, str], package: str,
                  installed: Optional[Installed] = None, pointer_bits: int = 64,
                  exists: Callable[[str], bool] = os.path.exists) -> DriverChoice:
    """How the driver's four functions are reached on `platform`, for a process whose
    pointers have `pointer_bits` bits."""
    plain = {f.name: f.name for f in declarations.DRIVER_FUNCTIONS}
    named = environ.get(DRIVER_VARIABLE)
    if not _is_windows(platform):
        if named:
            return DriverChoice(Place(named, f"{DRIVER_VARIABLE}={named}"), None, None, False,
                                plain)
        return DriverChoice(None, _installed_driver(environ, package, installed, exists), None,
                            False, plain)
    first = Place(named, f"{DRIVER_VARIABLE}={named}", ntpath.dirname(named) or None) \
        if named else None
    convention = environ.get(CONVENTION_VARIABLE) or \
        (installed.driver_convention if installed else "cdecl")
    if convention not in CONVENTIONS:
        raise LibraryError(f"{CONVENTION_VARIABLE}={convention}: not one of "
                           f"{', '.join(CONVENTIONS)}")
    if pointer_bits != 32:
        return DriverChoice(first, None, WINDOWS_DRIVER_FILE, False, plain)
    exports = plain
    if convention == "stdcall-decorated":
        exports = {f.name: f"{f.name}@{declarations.stack_bytes(f)}"
                   for f in declarations.DRIVER_FUNCTIONS}
    return DriverChoice(first, None, WINDOWS_DRIVER_FILE, convention != "cdecl", exports)


def _open(spec, choice):
    failures = []
    for place in choice.places:
        try:
            return _load_file(place), place.path
        except OSError as error:
            failures.append(f"{place.described}: {error}")
    raise LibraryError(failure_message(spec, choice, failures))


def _load_file(place, kind=ctypes.CDLL):
    """Loads a file as the platform's ctypes does; on Windows by its full path, after its
    folder is registered, as LoadLibraryExW then looks in that folder for its dependencies."""
    if not _WINDOWS:
        return kind(place.path)
    path = os.path.abspath(place.path)
    folder = os.path.abspath(place.folder) if place.folder else os.path.dirname(path)
    with _lock:
        _dll_folders.append(os.add_dll_directory(folder))
    return kind(path)


def _version_text(number):
    return f"{number // 10000}.{number // 100 % 100}.{number % 100}"


def _bind(spec, library, path, functions):
    """Checks the version first (a library of another major version may lack any function),
    then sets every function's prototype."""
    by_name = {f.name: f for f in functions}
    _set_prototype(library, by_name[spec.version_function], path, spec)
    version = getattr(library, spec.version_function)()
    if version // 10000 != MAJOR:
        raise LibraryError(f"{path} is {spec.what} version {_version_text(version)}; this "
                           f"package ({__version__}) needs version {MAJOR}.x")
    for function in functions:
        _set_prototype(library, function, path, spec)


def _set_prototype(library, function, path, spec, export=None):
    try:
        c_function = getattr(library, export or function.name)
    except AttributeError:
        raise LibraryError(f"{path} does not export {export or function.name}: it is not "
                           f"{spec.what} of ddspulse {MAJOR}.x") from None
    c_function.restype = function.restype
    c_function.argtypes = [argument_type for _, argument_type in function.arguments]
    return c_function


LINUX_DRIVER_FILE = "libkxiodrv.so.1"
WINDOWS_DRIVER_FILE = "KXIODRV.dll"
DRIVER_FILE = WINDOWS_DRIVER_FILE if _WINDOWS else LINUX_DRIVER_FILE


def _installed_driver(environ, package, installed, exists):
    """The driver installed beside this package, for a board library loaded from there (an
    installed library has no path of its own to its driver): unless LD_LIBRARY_PATH has one,
    which comes first, as for any program."""
    folder = _installed_place("linux", package, installed)
    if not folder or environ.get(BOARD.variable):
        return None
    for place in environ.get("LD_LIBRARY_PATH", "").split(":"):
        if place and exists(posixpath.join(place, LINUX_DRIVER_FILE)):
            return None
    path = posixpath.join(folder, LINUX_DRIVER_FILE)
    return path if exists(path) else None


def _load_driver_first(choice):
    if choice.installed:
        ctypes.CDLL(choice.installed)  # then serves the board library's need of the driver
    if choice.named is None:
        return None
    try:
        return _load_file(choice.named, ctypes.WinDLL if choice.stdcall else ctypes.CDLL)
    except OSError as error:
        raise LibraryError(f"{choice.named.described}: {error}") from None


def _check_driver(driver, board, path):
    """The board library must call the driver that DDSPULSE_DRIVER_LIBRARY named, not another
    one with the same name."""
    def address(library):
        return ctypes.cast(library.InitMorvix, ctypes.c_void_p).value
    if address(driver) != address(board):
        raise LibraryError(f"{path} calls another driver than {DRIVER_VARIABLE}="
                           f"{os.environ[DRIVER_VARIABLE]}: a library with the driver's name was "
                           "loaded before it")


_DRIVER = _Spec("the driver", DRIVER_VARIABLE, LINUX_DRIVER_FILE, WINDOWS_DRIVER_FILE,
                declarations.DRIVER_FUNCTIONS, None)


def _loaded_module(name):
    """The handle and full path of the module `name` that this process has loaded already, or
    (None, None): looked up among the loaded modules, never searched for."""
    kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)
    kernel32.GetModuleHandleW.restype = ctypes.c_void_p
    kernel32.GetModuleHandleW.argtypes = [ctypes.c_wchar_p]
    kernel32.GetModuleFileNameW.restype = ctypes.c_uint32
    kernel32.GetModuleFileNameW.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p, ctypes.c_uint32]
    handle = kernel32.GetModuleHandleW(name)
    if not handle:
        return None, None
    path = ctypes.create_unicode_buffer(32768)
    kernel32.GetModuleFileNameW(handle, path, len(path))
    return handle, path.value


def _bind_driver(board_library, board_path, choice, driver):
    """Windows: the driver's four functions from the KXIODRV.dll that the board library
    imported, set on the board library's object under their own names."""
    handle, path = _loaded_module(choice.module)
    if handle is None:
        raise LibraryError(f"{board_path} was loaded without {choice.module}: it is not "
                           f"{BOARD.what} of ddspulse {MAJOR}.x")
    if driver is not None and handle != driver._handle:
        raise LibraryError(f"{board_path} calls another driver ({path}) than {DRIVER_VARIABLE}="
                           f"{os.environ[DRIVER_VARIABLE]}: a library with the driver's name was "
                           "loaded before it")
    kind = ctypes.WinDLL if choice.stdcall else ctypes.CDLL
    module = kind(path, handle=handle)
    _driver_module.append(module)
    for function in declarations.DRIVER_FUNCTIONS:
        c_function = _set_prototype(module, function, path, _DRIVER, choice.exports[function.name])
        setattr(board_library, function.name, c_function)


def _choice(spec):
    return choose(spec, sys.platform, os.environ, package_folder(), installed_record())


def _driver_choice():
    return choose_driver(sys.platform, os.environ, package_folder(), installed_record(),
                         ctypes.sizeof(ctypes.c_void_p) * 8)


def board_functions(choice: DriverChoice):
    """The functions bound from the board library itself: on Windows (choice.module) the
    driver's four come from the driver instead."""
    return BOARD.functions if choice.module is None else declarations.BOARD_FUNCTIONS


def _load_board():
    choice = _driver_choice()
    driver = _load_driver_first(choice)
    library, path = _open(BOARD, _choice(BOARD))
    _bind(BOARD, library, path, board_functions(choice))
    if choice.module is None:
        if driver is not None:
            _check_driver(driver, library, path)
    else:
        _bind_driver(library, path, choice, driver)
    return library


def load(spec):
    """The loaded library of `spec` (BOARD, PROGRAM or DECODER), its prototypes set and its
    version checked; loaded once per process. On Windows the board library's object carries
    the driver's four functions, taken from the driver itself."""
    with _lock:
        if spec.what in _loaded:
            return _loaded[spec.what]
        if spec is BOARD:
            library = _load_board()
        else:
            load(BOARD)  # its dependency: the board library found by this package's rules
            library, path = _open(spec, _choice(spec))
            _bind(spec, library, path, spec.functions)
        _loaded[spec.what] = library
        return library


def board():
    return load(BOARD)


def _exports(library, name):
    try:
        getattr(library, name)
    except AttributeError:
        return False
    return True


def driver_is_ours() -> bool:
    """Whether the driver that the board library calls is the simulator or the port-I/O
    driver, asked of the driver itself (on Linux, through the board library's dependencies)."""
    library = board()
    driver = _driver_module[-1] if _driver_module else library
    return any(_exports(driver, mark) for mark in DRIVER_MARKS)


def program():
    return load(PROGRAM)


def decoder():
    return load(DECODER)
