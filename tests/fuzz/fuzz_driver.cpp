/*
 * Keeps one process-wide log of port writes and reads, which the extern "C" calls append to and
 * the namespace's functions read, arm and clear.
 */
#include "fuzz_driver.h"

namespace fuzz_driver {
namespace {

std::vector<Write> recorded_writes;
std::vector<int> recorded_reads;
std::size_t failing_write = 0;
int failing_result = 0;
int status_value = 0;

}  // namespace

// The status from set_status is kept across this call.
void reset() {
    recorded_writes.clear();
    recorded_reads.clear();
    failing_write = 0;
    failing_result = 0;
}

void fail_write(std::size_t n, int result) {
    failing_write = n;
    failing_result = result;
}

void set_status(int status) {
    status_value = status;
}

const std::vector<Write>& writes() {
    return recorded_writes;
}

const std::vector<int>& reads() {
    return recorded_reads;
}

}  // namespace fuzz_driver

using namespace fuzz_driver;

extern "C" {

int InitMorvix(void) {
    return 0;
}

int CloseMorvix(void) {
    return 0;
}

int kx_outp(PortAddress port, int value) {
    recorded_writes.push_back({port, value});
    // The size already counts this write, so it is 1 or more and a failing_write of 0 matches
    // none.
    return recorded_writes.size() == failing_write ? failing_result : 0;
}

int kx_inp(PortAddress port) {
    recorded_reads.push_back(port);
    return status_value;
}

}  // extern "C"
