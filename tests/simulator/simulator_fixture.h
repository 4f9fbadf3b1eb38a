// The real simulator library, driven in this process: a closed simulator, a scratch folder and
// no KXIODRV_* setting but the trace.
//
// The fixture opens and closes the simulator once with its own trace (setup.txt) and then
// names trace.txt: calls before the test's first InitMorvix are appended to setup.txt, the
// latest trace, and those from that InitMorvix on go to trace.txt. case_trace() gives both,
// in call order.
#ifndef SIMULATOR_FIXTURE_H
#define SIMULATOR_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kxiodrv.h"
#include "test_files.h"

namespace simulator_test {

using ddspulse_tests::read_file;
using ddspulse_tests::read_lines;

// A scratch folder with the simulator opened and closed once in it, tracing to setup.txt,
// and KXIODRV_TRACE then naming trace.txt there; every KXIODRV_* setting removed at the end.
class SimulatorScratch {
  public:
    void set_up(bool lenient);
    void tear_down();

    std::string path(const char* name) const { return folder + "/" + name; }
    std::vector<std::string> case_trace() const;

    std::string folder;
    std::string trace;  // trace.txt

  private:
    std::unique_ptr<ddspulse_tests::TempFolder> scratch_;
};

class SimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture's own session is made with these settings too (KXIODRV_LENIENT=1: lenient).
    virtual bool lenient_setup() const { return false; }

    static void set(const char* name, const std::string& value);
    std::string path(const char* name) const { return scratch_.path(name); }
    std::vector<std::string> case_trace() const { return scratch_.case_trace(); }

    SimulatorScratch scratch_;
    std::string folder_;
    std::string trace_;  // trace.txt
};

}  // namespace simulator_test

#endif
