// The fuzz targets' stand-in for the board driver: records every call and fails one chosen write.
#ifndef DDSPULSE_TESTS_FUZZ_DRIVER_H
#define DDSPULSE_TESTS_FUZZ_DRIVER_H

#include <cstddef>
#include <vector>

#include "kxiodrv.h"

namespace fuzz_driver {

struct Write {
    int port;
    int value;
};

// Forgets every call and disarms the failure.
void reset();

// The n-th kx_outp call after reset() (1-based) returns result; 0 leaves every write succeeding.
void fail_write(std::size_t n, int result);

// The value every kx_inp call returns.
void set_status(int status);

const std::vector<Write>& writes();
const std::vector<int>& reads();

}  // namespace fuzz_driver

#endif
