// What every driver behind the four operations must do alike, as one table of call sequences
// and their results, and the GoogleTest suite that runs each row against a driver. Each
// driver's test program instantiates the suite with an adapter of its own, which prepares a
// fresh, closed driver and checks what reached its board (the port bus, the trace).
#ifndef DDSPULSE_TESTS_DRIVER_CONTRACT_H
#define DDSPULSE_TESTS_DRIVER_CONTRACT_H

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "kxiodrv.h"

namespace driver_contract {

enum class Op { open, close, out, in };

struct Call {
    Op op;
    PortAddress port;
    int value;
};

constexpr Call open_call() {
    return {Op::open, 0, 0};
}
constexpr Call close_call() {
    return {Op::close, 0, 0};
}
constexpr Call out(PortAddress port, int value) {
    return {Op::out, port, value};
}
constexpr Call in(PortAddress port) {
    return {Op::in, port, 0};
}

// Makes the call on the calling thread and returns its result.
int make(const Call& call);

// Which thread makes a call: the test's own, or one other thread, the same throughout a row.
enum class Thread { test, other };

struct Step {
    Call call;
    int result;
    Thread thread = Thread::test;
};

struct Row {
    const char* name;
    const char* port_base;  // KXIODRV_PORT_BASE for the row; nullptr: unset
    std::vector<Step> steps;
    const char* reported;  // what the one line on standard error names; nullptr: no line
    // What a strict driver's one line says of the row's first call it refuses for a reason the
    // caller can mend (not open, another port base); nullptr: none. Each row runs in a process
    // of its own, as ctest runs them: the line is said once in a process until the next open.
    const char* advised = nullptr;
};

const std::vector<Row>& rows();

inline void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// One driver made ready for a row and checked after it.
class DriverUnderTest {
  public:
    virtual ~DriverUnderTest() = default;

    // A fresh, closed driver, with the port base set as given (nullptr: unset).
    virtual void set_up(const char* port_base) = 0;
    virtual void tear_down() = 0;

    // Whether the driver says its advice on standard error: a lenient one refuses nothing.
    virtual bool advises() const { return true; }

    // The result the step must have: the row's, unless this driver is set to differ.
    virtual int expected_result(const Row& /*row*/, const Step& step) const { return step.result; }

    // What reached the board: each step as it was made, with the result it had.
    virtual void expect_board_saw(const Row& row, const std::vector<Step>& made) const = 0;
};

// The driver behind the four operations in this test program.
using MakeDriver = std::unique_ptr<DriverUnderTest> (*)();

class CallThread;

class DriverContract : public ::testing::TestWithParam<std::tuple<MakeDriver, Row>> {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<DriverUnderTest> driver_;
    std::unique_ptr<CallThread> other_;
};

// The row's name, for INSTANTIATE_TEST_SUITE_P.
std::string row_name(const ::testing::TestParamInfo<DriverContract::ParamType>& info);

}  // namespace driver_contract

#endif
