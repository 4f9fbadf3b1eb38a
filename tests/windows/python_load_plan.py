"""Writes, for python_loader.exe, what the installed ddspulse package loads on Windows and in
which order: the folders it registers, the DLLs by the full paths its own choice gives, and
every function its prototype tables name, the driver's by the names the package asks for.

Run by Linux python3 on an install tree that Wine sees as drive Z:. The package is imported
from that tree, so its choice, its tables and its install record are the installed ones.

python3 python_load_plan.py PYTHON_FOLDER DRIVER_DLL POINTER_BITS PLAN
"""
import ntpath
import os
import sys


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def linux_path(path):
    drive, rest = ntpath.splitdrive(path)
    if drive.upper() != "Z:":
        return None
    return rest.replace("\\", "/")


def exists(path):
    linux = linux_path(path)
    return linux is not None and os.path.exists(linux)


def load_steps(place):
    """ctypes' load of a file, as libraries._load_file takes it: its folder registered first."""
    folder = place.folder or ntpath.dirname(place.path)
    return [("folder", folder), ("load", place.path)]


def main(python_folder, driver_dll, pointer_bits, plan):
    sys.path.insert(0, python_folder)
    from ddspulse import libraries
    package = windows_path(os.path.join(python_folder, "ddspulse"))
    record = libraries.installed_record()
    if record is None:
        sys.exit(f"{python_folder}: the package has no install record (_installed.py)")
    environ = {libraries.DRIVER_VARIABLE: windows_path(driver_dll)}

    driver = libraries.choose_driver("win32", environ, package, record, pointer_bits, exists)
    steps = load_steps(driver.named) if driver.named else []
    for spec in (libraries.BOARD, libraries.PROGRAM, libraries.DECODER):
        choice = libraries.choose(spec, "win32", environ, package, record, exists)
        if not choice.places:
            sys.exit(libraries.failure_message(spec, choice, []))
        steps += load_steps(choice.places[0])
        functions = libraries.board_functions(driver) if spec is libraries.BOARD \
            else spec.functions
        steps += [("resolve", function.name) for function in functions]
        if spec is libraries.BOARD:
            steps.append(("module", driver.module))
            steps += [("resolve", driver.exports[function.name])
                      for function in libraries.declarations.DRIVER_FUNCTIONS]
    with open(plan, "w", encoding="utf-8", newline="\n") as out:
        out.writelines(f"{verb} {argument}\n" for verb, argument in steps)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4])
