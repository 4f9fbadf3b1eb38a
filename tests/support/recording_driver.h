// A recording fake of the board driver: remembers every kx_outp call and can fail one of them.
#ifndef DDSPULSE_TESTS_RECORDING_DRIVER_H
#define DDSPULSE_TESTS_RECORDING_DRIVER_H

#include <cstddef>
#include <ostream>
#include <vector>

#include "kxiodrv.h"

namespace recording_driver {

struct PortWrite {
    int port;
    int value;
    bool operator==(const PortWrite& other) const {
        return port == other.port && value == other.value;
    }
};

std::ostream& operator<<(std::ostream& out, const PortWrite& write);

// Forgets all calls and clears any injected failure; the status read returns 0 again.
void reset();

// Makes the n-th kx_outp call after reset() (1-based) return result; the others return 0.
// n = 0 fails none.
void fail_write(std::size_t n, int result);

// Calls action just after the n-th kx_outp call after reset() (1-based); n = 0 calls nothing.
void after_write(std::size_t n, void (*action)());

// Makes every kx_inp call return status.
void set_status(int status);

// Every kx_outp call since reset(), the failed one included.
const std::vector<PortWrite>& writes();

// The ports given to kx_inp since reset().
const std::vector<int>& reads();

}  // namespace recording_driver

#endif
