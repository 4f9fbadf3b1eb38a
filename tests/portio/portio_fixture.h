// A fresh, closed port-I/O driver on the fake bus, with KXIODRV_PORT_BASE unset.
#ifndef PORTIO_FIXTURE_H
#define PORTIO_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fake_port_bus.h"
#include "kxiodrv.h"
#include "kxiodrv_portio.h"

class PortIoDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("KXIODRV_PORT_BASE");
        fake_port_bus::reset();
    }

    void TearDown() override {
        CloseMorvix();
        unsetenv("KXIODRV_PORT_BASE");
    }

    // Opens the driver and forgets the grant request, so a test sees only what follows.
    void open_at(const char* base) {
        if (base != nullptr) setenv("KXIODRV_PORT_BASE", base, 1);
        ASSERT_EQ(InitMorvix(), 0);
        fake_port_bus::reset();
    }

    // InitMorvix's result, with what it printed on standard error.
    int open_capturing_stderr(std::string* err) {
        ::testing::internal::CaptureStderr();
        int result = InitMorvix();
        *err = ::testing::internal::GetCapturedStderr();
        return result;
    }

    static bool bus_untouched() {
        return fake_port_bus::writes().empty() && fake_port_bus::reads().empty();
    }
};

#endif
