/*
 * Stands in for the driver by defining its four operations, so code linked with it drives these
 * vectors instead of a board. Calls are appended to file-wide state, which tests read back and
 * must clear with reset() between cases.
 */
#include "recording_driver.h"

#include <iomanip>

namespace recording_driver {
namespace {

std::vector<PortWrite> recorded_writes;
std::vector<int> recorded_reads;
// Compared with the write count after the new write is added, so it is at least 1 then and 0 never
// matches.
std::size_t failing_write = 0;
int failing_result = 0;
int status_value = 0;
std::size_t action_write = 0;
void (*write_action)() = nullptr;

}  // namespace

std::ostream& operator<<(std::ostream& out, const PortWrite& write) {
    // Restores decimal output afterwards, as the stream belongs to the caller.
    return out << std::hex << std::showbase << "{port " << write.port << ", value " << write.value
               << "}" << std::dec << std::noshowbase;
}

void reset() {
    recorded_writes.clear();
    recorded_reads.clear();
    failing_write = 0;
    failing_result = 0;
    status_value = 0;
    action_write = 0;
    write_action = nullptr;
}

void after_write(std::size_t n, void (*action)()) {
    action_write = n;
    write_action = action;
}

void fail_write(std::size_t n, int result) {
    failing_write = n;
    failing_result = result;
}

void set_status(int status) {
    status_value = status;
}

const std::vector<PortWrite>& writes() {
    return recorded_writes;
}

const std::vector<int>& reads() {
    return recorded_reads;
}

}  // namespace recording_driver

using namespace recording_driver;

extern "C" {

int KXIODRV_CALL InitMorvix(void) {
    return 0;
}

int KXIODRV_CALL CloseMorvix(void) {
    return 0;
}

int KXIODRV_CALL kx_outp(PortAddress port, int value) {
    // Recorded before the result is chosen, so a failed write is kept and counted too.
    recorded_writes.push_back({port, value});
    int result = recorded_writes.size() == failing_write ? failing_result : 0;
    // The result is already fixed here, so an action that calls fail_write() or reset() affects
    // later writes only.
    if (recorded_writes.size() == action_write && write_action) write_action();
    return result;
}

int KXIODRV_CALL kx_inp(PortAddress port) {
    recorded_reads.push_back(port);
    return status_value;
}

}  // extern "C"
