// A stand-in for the port-I/O driver's bus and the machine's lock folder: records every grant
// request, write and read that would have reached the kernel or the ports, and answers as told.
#ifndef FAKE_PORT_BUS_H
#define FAKE_PORT_BUS_H

#include <cstdint>
#include <string>
#include <vector>

namespace fake_port_bus {

struct AccessRequest {
    unsigned first;
    unsigned count;
    bool on;
    bool operator==(const AccessRequest& o) const {
        return first == o.first && count == o.count && on == o.on;
    }
};

struct Write {
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const Write& o) const { return port == o.port && value == o.value; }
};

// The lock folder the driver uses: at first one of this process's own, removed at its end.
void set_lock_folder(const std::string& folder);
const std::string& own_lock_folder();

// Forgets everything recorded; grants every request and reads 0 again.
void reset();

// Makes every later access request fail with this errno (0: succeed).
void refuse_access_with(int error);

// Makes every later read return this byte.
void set_read_byte(std::uint8_t value);

const std::vector<AccessRequest>& access_requests();
const std::vector<Write>& writes();
const std::vector<std::uint16_t>& reads();

}  // namespace fake_port_bus

#endif
