"""The package's version, the project's: a library of another major version is refused."""

__version__ = "1.0.0"
MAJOR = int(__version__.split(".")[0])
