# Fails when the disassembly of FILE holds any x87 arithmetic instruction: on 32-bit x86
# every double operation must be an SSE2 one, rounded to double at each step. x87 loads and
# stores stay allowed: the 32-bit calling convention returns a double in st(0), and the
# truncation to a 64-bit integer goes through fistp; neither rounds anything.
#
# cmake -DOBJDUMP=... -DFILE=... -P no_x87_arithmetic.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${FILE}
    OUTPUT_VARIABLE disassembly RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d ${FILE} failed: ${status}")
endif()
string(REGEX MATCHALL
    "\t(fi?(add|sub|subr|mul|div|divr)[spl]?|f(add|sub|subr|mul|div|divr)p|fsqrt|fprem1?|fscale|frndint|fsin|fcos|fsincos|fptan|fpatan|f2xm1|fyl2xp?1?) "
    found "${disassembly}")
if(found)
    list(REMOVE_DUPLICATES found)
    message(FATAL_ERROR "${FILE} uses x87 arithmetic: ${found}")
endif()
string(REGEX MATCHALL "\t(addsd|subsd|mulsd|divsd) " sse2 "${disassembly}")
if(NOT sse2)
    message(FATAL_ERROR "${FILE} holds no SSE2 double arithmetic at all: wrong file?")
endif()
message(STATUS "${FILE}: double arithmetic in SSE2 only")
