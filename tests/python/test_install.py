"""What a new user does: install the project with cmake --install, then use the package from
the system's Python (found beside its libraries, with no setting), or pip-install it offline
into a fresh virtual environment and load a program against the simulator."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import GOLDEN_TRACE, SOURCE_DIR

PACKAGE_DIR = os.environ["DDSPULSE_PYTHON_INSTALL_DIR"]

# Loads the example against the simulator and reads the trace back, with whatever library and
# tool the package finds by itself.
LOAD_THE_EXAMPLE = f"""
import sys, ddspulse
print(ddspulse.__file__)
with ddspulse.Board(clock_mhz=100.0) as board:
    board.load(ddspulse.read_program({str(SOURCE_DIR / 'examples' / 'demo.toml')!r}))
    print(f"status: {{board.read_status()}}")
"""


# Reads the trace back and draws it and the example, with no tool of the project on the PATH.
READ_AND_DRAW = f"""
import ddspulse
trace = ddspulse.read_trace({str(GOLDEN_TRACE)!r}, clock_mhz=100.0)
assert len(trace.instructions) == 3, trace.instructions
assert "<svg" in trace.svg(axis="linear")
svg = ddspulse.read_program({str(SOURCE_DIR / 'examples' / 'demo.toml')!r}).svg()
assert "frequency register 0 (carrier)" in svg, svg[:500]
"""
NO_TOOLS_PATH = os.pathsep.join(["/usr/bin", "/bin"])


def without_project_settings(**env):
    """This environment without any variable that names a library, tool or simulator setting."""
    kept = {k: v for k, v in os.environ.items()
            if not k.startswith(("DDSPULSE_", "KXIODRV_")) and
            k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    kept.update(env)
    return kept


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    folder = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", os.environ["DDSPULSE_BUILD_DIR"], "--prefix",
                    str(folder)], check=True, capture_output=True)
    return folder


def test_the_installed_package_finds_its_libraries_beside_it(prefix, tmp_path):
    trace = tmp_path / "trace.txt"
    env = without_project_settings(PYTHONPATH=str(prefix / PACKAGE_DIR),
                                   KXIODRV_TRACE=str(trace))
    process = subprocess.run([sys.executable, "-c", LOAD_THE_EXAMPLE], capture_output=True,
                             text=True, env=env, cwd=tmp_path)
    assert process.returncode == 0, process.stderr
    where, status = process.stdout.splitlines()
    assert Path(where).is_relative_to(prefix) and status == "status: 0"
    assert (Path(where).parent / "py.typed").is_file()
    assert trace.read_bytes() == GOLDEN_TRACE.read_bytes()


def test_the_install_folder_for_the_default_prefix_is_on_the_systems_path():
    configured = os.environ["DDSPULSE_INSTALL_PREFIX"]
    process = subprocess.run([sys.executable, "-c", "import sys; print('\\n'.join(sys.path))"],
                             capture_output=True, text=True, env=without_project_settings())
    assert os.path.join(configured, PACKAGE_DIR) in process.stdout.splitlines()


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    """A fresh virtual environment with the package pip-installed into it, offline."""
    folder = tmp_path_factory.mktemp("venv")
    source = folder / "source"
    shutil.copytree(SOURCE_DIR / "python", source,
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    venv = folder / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)],
                   check=True, capture_output=True)
    env = without_project_settings(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
    pip = subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install",
                          "--no-build-isolation", "--no-index", str(source)],
                         capture_output=True, text=True, env=env)
    assert pip.returncode == 0, pip.stdout + pip.stderr
    return venv


def test_pip_installs_it_offline_into_a_fresh_virtual_environment(prefix, venv, tmp_path):
    python = venv / "bin" / "python"
    env = without_project_settings()
    trace = tmp_path / "trace.txt"
    env.update(LD_LIBRARY_PATH=str(prefix / os.environ["DDSPULSE_INSTALL_LIBDIR"]), KXIODRV_TRACE=str(trace))
    process = subprocess.run([str(python), "-c", LOAD_THE_EXAMPLE], capture_output=True,
                             text=True, env=env, cwd=tmp_path)
    assert process.returncode == 0, process.stderr
    where, status = process.stdout.splitlines()
    assert Path(where).is_relative_to(venv) and status == "status: 0"
    assert (Path(where).parent / "py.typed").is_file()
    assert trace.read_bytes() == GOLDEN_TRACE.read_bytes()


def test_the_installed_package_reads_and_draws_with_no_tool_on_the_path(prefix, venv, tmp_path):
    beside = (sys.executable, without_project_settings(PYTHONPATH=str(prefix / PACKAGE_DIR),
                                                       PATH=NO_TOOLS_PATH))
    in_venv = (str(venv / "bin" / "python"), without_project_settings(
        LD_LIBRARY_PATH=str(prefix / os.environ["DDSPULSE_INSTALL_LIBDIR"]), PATH=NO_TOOLS_PATH))
    for python, env in (beside, in_venv):
        process = subprocess.run([python, "-c", READ_AND_DRAW], capture_output=True, text=True,
                                 env=env, cwd=tmp_path)
        assert process.returncode == 0, f"{python}: {process.stderr}"
