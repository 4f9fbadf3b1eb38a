#include "fake_port_bus.h"

#include <string>

#include "board_lock_folders.h"
#include "port_bus.h"
#include "test_files.h"

namespace fake_port_bus {
namespace {

struct Bus {
    int access_error = 0;
    std::uint8_t read_byte = 0;
    std::vector<AccessRequest> requests;
    std::vector<Write> writes;
    std::vector<std::uint16_t> reads;
};

Bus& bus() {
    static Bus b;
    return b;
}

// A lock folder of this test process's own, so that tests run at the same time never meet
// each other's boards; gone when the process ends.
const std::string& own() {
    static const ddspulse_tests::TempFolder folder("portio-locks");
    static const std::string path = folder.path().string();
    return path;
}

std::string& lock_folder() {
    static std::string chosen = own();
    return chosen;
}

}  // namespace

void set_lock_folder(const std::string& folder) {
    lock_folder() = folder;
}

const std::string& own_lock_folder() {
    return own();
}

void reset() {
    lock_folder();  // made now, before a test forks, so that parent and child share it
    bus() = Bus();
}

void refuse_access_with(int error) {
    bus().access_error = error;
}

void set_read_byte(std::uint8_t value) {
    bus().read_byte = value;
}

const std::vector<AccessRequest>& access_requests() {
    return bus().requests;
}

const std::vector<Write>& writes() {
    return bus().writes;
}

const std::vector<std::uint16_t>& reads() {
    return bus().reads;
}

}  // namespace fake_port_bus

namespace kxiodrv_portio {

const char* const* board_lock_folders() {
    static const char* folders[2];
    folders[0] = fake_port_bus::lock_folder().c_str();
    folders[1] = nullptr;
    return folders;
}

int bus_set_port_access(unsigned first, unsigned count, bool on) {
    fake_port_bus::bus().requests.push_back({first, count, on});
    return fake_port_bus::bus().access_error;
}

void bus_write_byte(std::uint16_t port, std::uint8_t value) {
    fake_port_bus::bus().writes.push_back({port, value});
}

std::uint8_t bus_read_byte(std::uint16_t port) {
    fake_port_bus::bus().reads.push_back(port);
    return fake_port_bus::bus().read_byte;
}

}  // namespace kxiodrv_portio
