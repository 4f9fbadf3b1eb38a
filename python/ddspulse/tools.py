"""Finding and running the project's command-line tools (ddspulse-inspect).

A tool is the file its environment variable names (DDSPULSE_INSPECT), or the one installed
beside this package by `cmake --install`, or the first on PATH.
"""

import os
import shutil
import subprocess

from .errors import LibraryError
from .libraries import installed_folder

INSPECT = ("ddspulse-inspect", "DDSPULSE_INSPECT")


def find(tool):
    name, variable = tool
    named = os.environ.get(variable)
    if named:
        return named
    folder = installed_folder("BIN_DIR")
    if folder:
        found = shutil.which(name, path=folder)
        if found:
            return found
    found = shutil.which(name)
    if found:
        return found
    raise LibraryError(f"{name} was not found on PATH nor installed beside this package: "
                       f"install the project (cmake --install) or set {variable} to its path")


def run(tool, arguments, **options):
    """The finished process of the tool with `arguments`; its output as text."""
    return subprocess.run([find(tool), *arguments], capture_output=True, text=True, **options)
