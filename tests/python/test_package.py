"""The package as a type checker and an `except` clause see it: every public name listed in
`__all__`, every public function and method with type hints, and every error it raises a
DdspulseError, also the built-in error a Python user expects there."""

import inspect
import os
import types

import pytest

import ddspulse
from ddspulse import (argument_rules, board, diagrams, errors, programs, simulator, traces,
                      vocabulary, waveforms)

MODULES = [ddspulse, board, programs, errors, argument_rules, simulator, traces, vocabulary,
           diagrams, waveforms]


def test_all_is_every_public_name_of_the_package():
    public = {name for name, value in vars(ddspulse).items()
              if not name.startswith("_") and not isinstance(value, types.ModuleType)}
    public |= {"Target", "ResultCode"}  # given by the library at their first use
    assert set(ddspulse.__all__) - {"__version__", "lowlevel", "simulator", "vocabulary"} == public


@pytest.mark.parametrize("module", MODULES, ids=[m.__name__ for m in MODULES])
def test_all_of_each_module_names_what_it_has(module):
    assert [name for name in module.__all__ if not hasattr(module, name)] == []


def functions_of(value):
    """The public functions of a function or class of the package, its own methods and
    property getters and setters included."""
    if inspect.isfunction(value):
        return [value]
    if not inspect.isclass(value):
        return []
    found = []
    for name, member in vars(value).items():
        if name.startswith("_") and name not in ("__init__", "__enter__", "__exit__"):
            continue
        if isinstance(member, property):
            found += [f for f in (member.fget, member.fset) if f is not None]
        elif isinstance(member, (staticmethod, classmethod)):
            found.append(member.__func__)
        elif inspect.isfunction(member):
            found.append(member)
    return found


def unhinted(function):
    signature = inspect.signature(function)
    missing = [name for name, parameter in signature.parameters.items()
               if name not in ("self", "cls") and parameter.annotation is inspect.Parameter.empty]
    if signature.return_annotation is inspect.Signature.empty:
        missing.append("return")
    return missing


def test_every_public_function_has_type_hints():
    missing = {}
    for module in MODULES:
        for name in module.__all__:
            value = getattr(module, name)
            if not getattr(value, "__module__", "").startswith("ddspulse"):
                continue
            for function in functions_of(value):
                if unhinted(function):
                    missing[function.__qualname__] = unhinted(function)
    assert missing == {}


def test_the_package_has_its_typed_marker():
    assert os.path.isfile(os.path.join(os.path.dirname(ddspulse.__file__), "py.typed"))


class NotWritable:
    pass


def nested(depth):
    program = inner = {}
    for _ in range(depth):
        inner["deeper"] = {}
        inner = inner["deeper"]
    return dict(program, format="ddspulse-program", version=1)


def holding_itself():
    flags = []
    flags.append(flags)
    return {"format": "ddspulse-program", "version": 1, "flag_names": flags}


# (case, the call, the built-in kinds the error is also, words of its message)
ERRORS = [
    ("a program file that is not there", lambda tmp: ddspulse.read_program(tmp / "none.toml"),
     (FileNotFoundError, OSError), ["none.toml", "cannot read the program"]),
    ("a folder as the program file", lambda tmp: ddspulse.read_program(tmp),
     (IsADirectoryError, OSError), ["cannot read the program"]),
    ("an unknown simulator setting", lambda tmp: ddspulse.simulator.configure(fail_on=3),
     (TypeError,), ["no simulator setting fail_on"]),
    ("a value json cannot write", lambda tmp: ddspulse.check(
        {"format": "ddspulse-program", "version": 1, "board": {"clock_mhz": NotWritable()}}),
     (TypeError,), ["board.clock_mhz", "NotWritable"]),
    ("something else than a program", lambda tmp: ddspulse.check(42), (TypeError,),
     ["a Program", "int"]),
    ("a dict nested past Python's depth", lambda tmp: ddspulse.check(nested(10**5)),
     (ValueError,), ["nested deeper"]),
    ("something else than an instruction in a Program",
     lambda tmp: ddspulse.check(ddspulse.Program(clock_mhz=100.0, instructions=[3])),
     (TypeError,), ["instructions[0]: given int"]),
    ("a list that holds itself", lambda tmp: ddspulse.check(holding_itself()), (ValueError,),
     ["holds itself"]),
]


@pytest.mark.parametrize("case, call, kinds, words", ERRORS, ids=[e[0] for e in ERRORS])
def test_every_error_is_a_ddspulse_error_and_the_kind_python_users_expect(tmp_path, case, call,
                                                                         kinds, words):
    try:
        with pytest.raises(ddspulse.DdspulseError) as error:
            call(tmp_path)
    finally:
        ddspulse.simulator.configure()
    for kind in kinds:
        assert isinstance(error.value, kind), type(error.value).__mro__
    for word in words:
        assert word in str(error.value), str(error.value)
