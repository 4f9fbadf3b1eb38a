"""A Tango database of the tests' own: MariaDB in a temporary folder on a free loopback port,
the tables and stored procedures from tango-db's own SQL files, and the DataBaseds server on
another free loopback port. Nothing machine-wide is used or left running: every process is
stopped at the end, and killed with the tests' process should that end first."""

import os
import pwd
import shutil
import subprocess
import time
from pathlib import Path

import tango

from conftest import STARTING, _ended_with_the_tests, free_port

TANGO_PROGRAMS = Path("/usr/lib/tango")
DATABASE_SERVER = TANGO_PROGRAMS / "DataBaseds"
ACCESS_CONTROL_SERVER = TANGO_PROGRAMS / "TangoAccessControl"
# tango-db's script that creates the database: it sources the tables and stored procedures
# from /usr/share/tango-db and registers the database's own devices.
TANGO_DB_INSTALL = Path("/usr/share/dbconfig-common/data/tango-db/install/mysql")
MARIADB = ["mariadb-install-db", "mariadbd", "mariadb"]
DB_USER, DB_PASSWORD, DB_NAME = "tango", "tango-test", "tango"


def missing_programs():
    """What this machine lacks for a Tango database, with the packages that give it."""
    missing = [f"{name} (apt-get install mariadb-server)" for name in MARIADB
               if not shutil.which(name, path="/usr/sbin:/usr/bin")]
    if not DATABASE_SERVER.exists() or not TANGO_DB_INSTALL.exists():
        missing.append(f"{DATABASE_SERVER} and {TANGO_DB_INSTALL} (apt-get install tango-db)")
    return missing


def missing_access_control():
    """What this machine lacks for Tango's access control, as missing_programs() says it."""
    if ACCESS_CONTROL_SERVER.exists():
        return []
    return [f"{ACCESS_CONTROL_SERVER} (apt-get install tango-accesscontrol)"]


def _program(name):
    return shutil.which(name, path="/usr/sbin:/usr/bin")


def _wait_for(ready, what, process, log):
    deadline = time.monotonic() + STARTING
    while not ready():
        if process.poll() is not None or time.monotonic() > deadline:
            raise AssertionError(f"{what} did not start: {Path(log).read_text()}")
        time.sleep(0.1)


class TangoDatabase:
    """MariaDB and DataBaseds under `folder`; `tango_host` is what TANGO_HOST names."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.processes = []
        self.user = pwd.getpwuid(os.geteuid()).pw_name
        self.socket = self.folder / "mariadb.sock"

    def start(self):
        try:
            self._start_mariadb()
            self.sql(f"CREATE DATABASE {DB_NAME};"
                     f"CREATE USER '{DB_USER}'@'127.0.0.1' IDENTIFIED BY '{DB_PASSWORD}';"
                     f"GRANT ALL ON {DB_NAME}.* TO '{DB_USER}'@'127.0.0.1';")
            self.sql(TANGO_DB_INSTALL.read_text(), database=DB_NAME)
            self._start_database_server()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_mariadb(self):
        data = self.folder / "mariadb-data"
        # --user is this process's own user: as root mariadbd refuses to start without it, and
        # the accounts made for socket logins are this user's.
        installed = subprocess.run(
            [_program("mariadb-install-db"), "--no-defaults", f"--datadir={data}",
             f"--user={self.user}", "--skip-test-db"], capture_output=True, text=True)
        assert installed.returncode == 0, installed.stdout + installed.stderr
        self.mariadb_port = free_port()
        log = self.folder / "mariadb.log"
        self._spawn([_program("mariadbd"), "--no-defaults", f"--datadir={data}",
                     f"--socket={self.socket}", f"--port={self.mariadb_port}",
                     "--bind-address=127.0.0.1", "--skip-name-resolve", f"--user={self.user}",
                     f"--pid-file={self.folder / 'mariadb.pid'}", "--skip-log-bin",
                     "--innodb-buffer-pool-size=16M", f"--log-error={log}",
                     # tango-db's tables and servers are written for MariaDB's older
                     # defaults: rows written without their `updated` time get the time now.
                     "--sql-mode=NO_ENGINE_SUBSTITUTION",
                     "--explicit-defaults-for-timestamp=OFF"], log)
        _wait_for(lambda: self.sql("SELECT 1", check=False).returncode == 0, "MariaDB",
                  self.processes[-1], log)

    def _start_database_server(self):
        self.tango_port = free_port()
        self.tango_host = f"127.0.0.1:{self.tango_port}"
        log = self.folder / "databaseds.log"
        # HOME here: MariaDB's client library reads ~/.my.cnf, which is not the tests'.
        env = dict(os.environ, HOME=str(self.folder), TANGO_HOST=self.tango_host,
                   MYSQL_HOST=f"127.0.0.1:{self.mariadb_port}", MYSQL_USER=DB_USER,
                   MYSQL_PASSWORD=DB_PASSWORD, MYSQL_DATABASE=DB_NAME)
        self.server_env = env
        self._spawn([str(DATABASE_SERVER), "2", "-ORBendPoint", f"giop:tcp:{self.tango_host}"],
                    log, env)

        _wait_for(self._answers("sys/database/2"), "DataBaseds", self.processes[-1], log)

    def start_access_control(self):
        """TangoAccessControl on the database's own tables, declared as the control system's
        AccessControl service: clients then ask it what each user may do."""
        log = self.folder / "accesscontrol.log"
        self._spawn([str(ACCESS_CONTROL_SERVER), "1", "-ORBendPoint", "giop:tcp:127.0.0.1:"],
                    log, dict(self.server_env, SUPER_TANGO="true"))

        _wait_for(self._answers("sys/access_control/1"), "TangoAccessControl",
                  self.processes[-1], log)
        self.database().put_property(
            "CtrlSystem", {"Services": ["AccessControl/tango:sys/access_control/1"]})

    def _answers(self, device):
        """Whether the device answers a ping through this control system, as a test to wait on."""
        def answers():
            try:
                tango.DeviceProxy(f"tango://{self.tango_host}/{device}").ping()
                return True
            except tango.DevFailed:
                return False
        return answers

    def database(self):
        return tango.Database("127.0.0.1", self.tango_port)

    def sql(self, statements, database=None, check=True):
        ran = subprocess.run(
            [_program("mariadb"), "--no-defaults", f"--socket={self.socket}", "-u", self.user,
             *([database] if database else [])],
            input=statements, capture_output=True, text=True)
        if check:
            assert ran.returncode == 0, ran.stderr
        return ran

    def _spawn(self, command, log, env=None):
        with open(log, "w") as output:
            self.processes.append(subprocess.Popen(
                command, stdout=output, stderr=subprocess.STDOUT, env=env,
                preexec_fn=_ended_with_the_tests))

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=STARTING)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.processes = []
