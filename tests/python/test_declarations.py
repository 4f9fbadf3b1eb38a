"""The one table of C prototypes and constants against the C headers themselves: any function,
argument type or constant that differs fails here, before ctypes passes a wrong value."""

import ctypes
import re

import pytest

import ddspulse
from ddspulse import declarations, libraries, lowlevel
from conftest import SOURCE_DIR

HEADERS = {
    "driver": SOURCE_DIR / "driver" / "kxiodrv.h",
    "board": SOURCE_DIR / "board" / "include" / "ddspulse" / "board.h",
    "program": SOURCE_DIR / "program" / "include" / "ddspulse" / "program.h",
    "decoder": SOURCE_DIR / "decoder" / "include" / "ddspulse" / "decoder.h",
}
VOCABULARY = SOURCE_DIR / "vocabulary" / "include" / "ddspulse"
# The headers that board.h takes its constants from.
CONSTANT_HEADERS = (VOCABULARY / "board_facts.h", VOCABULARY / "result_codes.h")
TABLES = {
    "driver": declarations.DRIVER_FUNCTIONS,
    "board": declarations.BOARD_FUNCTIONS,
    "program": declarations.PROGRAM_FUNCTIONS,
    "decoder": declarations.DECODER_FUNCTIONS,
}

# How each C type of the headers is passed; a type not listed here fails the test. An owned
# char* (freed by the caller) is kept as a raw pointer.
C_TYPES = {
    "void": None,
    "int": ctypes.c_int,
    "long long": ctypes.c_longlong,
    "ddspulse_program_whole": ctypes.c_longlong,
    "double": ctypes.c_double,
    "uint16_t": ctypes.c_uint16,
    "size_t": ctypes.c_size_t,
    "int*": ctypes.POINTER(ctypes.c_int),
    "const char*": ctypes.c_char_p,
    "char*": ctypes.c_void_p,
    "void*": ctypes.c_void_p,
    "const char* const*": declarations.DecoderOptions,
    "ddspulse_decoder_write": declarations.DecoderWrite,
}


def _without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def _c_type(spelling, typedefs):
    spelling = re.sub(r"\s*\*", "*", " ".join(spelling.split()))
    spelling = typedefs.get(spelling, spelling)
    if spelling not in C_TYPES:
        raise AssertionError(f"no ctypes type for the C type {spelling!r}")
    return C_TYPES[spelling]


def header_functions(text):
    """{name: (restype, [(argument, ctype)])} of the functions a header declares."""
    text = _without_comments(text)
    typedefs = dict((name, base) for base, name in
                    re.findall(r"typedef\s+([\w ]+?)\s+(\w+)\s*;", text))
    text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)
    functions = {}
    pattern = r"([A-Za-z_][\w\s\*]*?)\b(\w+)\s*\(([^()]*)\)\s*;"
    for result, name, arguments in re.findall(pattern, text):
        words = [w for w in result.replace("*", " * ").split()
                 if not w.isupper() or w == "*"]  # the export and calling-convention macros
        parameters = []
        if arguments.strip() not in ("", "void"):
            for argument in arguments.split(","):
                match = re.fullmatch(r"\s*(.*?)\s*(\w+)\s*", argument, flags=re.S)
                parameters.append((match.group(2), _c_type(match.group(1), typedefs)))
        functions[name] = (_c_type(" ".join(words), typedefs), parameters)
    return functions


def header_constants(text):
    """The enum constants, and the result codes' rows X(symbol, value, ...)."""
    text = _without_comments(text)
    constants = {}
    for body in re.findall(r"enum\s*\{(.*?)\}", text, flags=re.S):
        for name, value in re.findall(r"(\w+)\s*=\s*(-?(?:0x[0-9a-fA-F]+|\d+))", body):
            constants[name] = int(value, 0)
    for name, value in re.findall(r"\bX\((\w+),\s*(-?\d+),", text):
        constants[name] = int(value)
    return constants


def vocabulary_constants():
    return header_constants("".join(header.read_text() for header in CONSTANT_HEADERS))


def differences(table, text):
    """What the table says that the header does not, in words; empty when they agree."""
    declared = header_functions(text)
    found = []
    for function in table:
        if function.name not in declared:
            found.append(f"{function.name}: not declared")
            continue
        restype, parameters = declared.pop(function.name)
        if restype != function.restype:
            found.append(f"{function.name}: returns {restype}, the table {function.restype}")
        if parameters != list(function.arguments):
            found.append(f"{function.name}: takes {parameters}, the table {function.arguments}")
    found += [f"{name}: declared, missing from the table" for name in declared]
    return found


@pytest.mark.parametrize("header", sorted(HEADERS))
def test_the_table_declares_every_function_as_its_header(header):
    assert differences(TABLES[header], HEADERS[header].read_text()) == []


def test_the_constants_are_the_board_headers_and_module_attributes():
    board_constants = {name: value for name, value in vocabulary_constants().items()
                       if name.startswith(("REG_", "TARGET_", "BOARD_ERR_"))}
    assert declarations.CONSTANTS == board_constants
    for name, value in declarations.CONSTANTS.items():
        assert getattr(ddspulse, name) == value
        assert getattr(lowlevel, name) == value


def test_the_most_retries_are_the_program_librarys():
    load_h = (SOURCE_DIR / "program" / "include" / "ddspulse" / "program" / "load.h").read_text()
    assert re.findall(r"constexpr int kMostRetries = (\d+);", load_h) == \
        [str(declarations.MOST_RETRIES)]


BOARD_H = HEADERS["board"].read_text()

# Each edit of the header is one kind of disagreement that the comparison must catch.
EDITS = [
    ("int board_load_phase(double degrees);", "int board_load_phase(int degrees);",
     "board_load_phase: takes"),
    ("int board_read_status(void);", "double board_read_status(void);",
     "board_read_status: returns"),
    ("double length_ns, int* number);", "double length_ns, int number);",
     "board_load_instruction_numbered: takes"),
    ("int board_halt(void);", "int board_halt(void);\nBOARD_API int board_pause(void);",
     "board_pause: declared, missing"),
    ("BOARD_API int board_run(void);", "", "board_run: not declared"),
]


@pytest.mark.parametrize("original, edited, expected", EDITS)
def test_the_comparison_finds_a_header_that_differs(original, edited, expected):
    assert original in BOARD_H
    found = differences(declarations.BOARD_FUNCTIONS, BOARD_H.replace(original, edited))
    assert any(f.startswith(expected) for f in found), found


def test_a_changed_constant_differs():
    facts = CONSTANT_HEADERS[0].read_text()
    edited = facts.replace("REG_DATA = 6", "REG_DATA = 5")
    assert header_constants(edited)["REG_DATA"] == 5 != declarations.CONSTANTS["REG_DATA"]


def test_the_loaded_functions_carry_the_tables_prototypes():
    library = libraries.board()
    for function in declarations.BOARD_FUNCTIONS + declarations.DRIVER_FUNCTIONS:
        c_function = getattr(library, function.name)
        assert c_function.restype == function.restype, function.name
        assert list(c_function.argtypes) == [t for _, t in function.arguments], function.name


def header_result_codes(text):
    """[(symbol, value, meaning)] of result_codes.h's rows, in order, with the board's facts
    that a meaning names put in as the compiler puts them."""
    port_base = re.search(r"#define DDSPULSE_DEFAULT_PORT_BASE (\S+)",
                          CONSTANT_HEADERS[0].read_text()).group(1)
    text = _without_comments(text).replace("\\\n", " ")
    text = text.replace("DDSPULSE_DEFAULT_PORT_BASE_TEXT", f'"{port_base}"')
    rows = re.findall(r"\bX\((\w+),\s*(-?\d+),\s*[^,]+,\s*((?:\"[^\"]*\"\s*)+)\)", text)
    return [(symbol, int(value), "".join(re.findall(r"\"([^\"]*)\"", strings)))
            for symbol, value, strings in rows]


def test_the_result_codes_are_the_headers_with_their_meanings():
    rows = header_result_codes(CONSTANT_HEADERS[1].read_text())
    assert len(rows) > 1
    assert [(code.name, int(code), code.text) for code in ddspulse.ResultCode] == rows


def test_a_value_that_is_no_result_code_has_the_unknown_text():
    unknown = re.search(r"#define DDSPULSE_UNKNOWN_RESULT_TEXT \"([^\"]*)\"",
                        CONSTANT_HEADERS[1].read_text()).group(1)
    assert ddspulse.vocabulary.result_text(12345) == unknown
    assert all(code.text != unknown for code in ddspulse.ResultCode)


def test_each_target_names_its_own_memory():
    assert [ddspulse.vocabulary.memory(target).target for target in ddspulse.Target] == \
        [int(target) for target in ddspulse.Target]
    assert ddspulse.vocabulary.memory(ddspulse.TARGET_PHASE_B).key == "phase_bank_b"


@pytest.mark.parametrize("target", [-1, 9, True, "1", None])
def test_a_number_that_is_no_target_names_no_memory(target):
    with pytest.raises(ddspulse.InvalidArgument, match=r"target: given .*: not one of the board"):
        ddspulse.vocabulary.memory(target)


def test_the_memory_targets_are_an_intenum_of_the_headers_targets():
    targets = {name[len("TARGET_"):]: value for name, value in vocabulary_constants().items()
               if name.startswith("TARGET_")}
    assert {target.name: int(target) for target in ddspulse.Target} == targets
    assert ddspulse.Target.PHASE_A == ddspulse.TARGET_PHASE_A
    assert [memory.target for memory in ddspulse.vocabulary.memories()] == sorted(targets.values())

