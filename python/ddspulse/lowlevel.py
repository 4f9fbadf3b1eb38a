"""The C functions of the board library, the driver and the program library under their own
names, with their exact prototypes, and the board's constants:

    from ddspulse import lowlevel
    lowlevel.InitMorvix()
    lowlevel.board_set_clock_mhz(100.0)
    lowlevel.board_begin_load(lowlevel.TARGET_PHASE_A)
    lowlevel.board_load_phase(90.0)

They return the C results unchanged, as in C. The one exception: a call that would reach the
driver from another thread than the one that opened it raises WrongThread. The libraries are
loaded at the first call.
"""

from . import declarations, libraries, threads, vocabulary


def _guarded(function, spec):
    name = function.name

    def call(*arguments):
        library = libraries.load(spec)
        c_function = getattr(library, name)
        if not function.reaches_driver:
            return c_function(*arguments)
        threads.check(name, opening=name == "InitMorvix")
        result = c_function(*arguments)
        if name == "InitMorvix" and result == 0:
            threads.opened()
        elif name == "CloseMorvix" and threads.is_open_here():
            threads.closed()
        return result

    call.__name__ = call.__qualname__ = name
    arguments = ", ".join(f"{argument}" for argument, _ in function.arguments)
    call.__doc__ = f"{name}({arguments}): the C function, with its result unchanged."
    return call


_SPECS = ((libraries.BOARD, declarations.BOARD_FUNCTIONS + declarations.DRIVER_FUNCTIONS),
          (libraries.PROGRAM, declarations.PROGRAM_FUNCTIONS))
for _spec, _functions in _SPECS:
    for _function in _functions:
        globals()[_function.name] = _guarded(_function, _spec)
del _spec, _functions, _function

_FUNCTION_NAMES = [f.name for _, functions in _SPECS for f in functions]


def __getattr__(name):
    """The board's constants (REG_*, TARGET_*, BOARD_ERR_INVALID_ARGUMENT), from the board
    library at their first use; and __all__, which names them."""
    if name == "__all__":
        return sorted(vocabulary.constants()) + _FUNCTION_NAMES
    if name.isupper():
        constants = vocabulary.constants()
        if name in constants:
            return constants[name]
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__():
    return sorted(set(globals()) | set(vocabulary.constants()))
