// The driver's four operations on the real board, through x86 port I/O on Linux.
//
// Nothing reaches the bus unless the kernel has granted the board's eight ports to the calling
// thread and the port is one of them: an out or in instruction without that grant kills the
// process, so every such call is refused first.
#include "kxiodrv_portio.h"

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "board_lock.h"
#include "ddspulse/driver_advice.h"
#include "kxiodrv.h"
#include "port_base_setting.h"
#include "port_bus.h"
#include "port_grant.h"

namespace {

// The kernel grants ports to one thread: the one that called InitMorvix. Its kernel thread id
// (not pthread_self, whose values come back as soon as a thread ends) is kept while the driver
// is open; 0 while closed. Other threads only ever read it, so they learn they are refused
// without touching what belongs to the owner.
constexpr pid_t kNoOwner = 0;
std::atomic<pid_t> owner{kNoOwner};
unsigned board_base = 0;  // first of the eight granted ports; read and written by the owner
// A call while closed is explained once until the next open (a failed open explains itself); a port
// outside the board once in each open (by the owner, the only thread that gets that far).
std::atomic<bool> told_not_open{false};
bool told_outside = false;
constexpr const char* kName = "KXIODRV port I/O";

// A child made by fork has none of its parent's ports (the kernel does not pass them on) and
// its one thread is not the owner: it starts with the driver closed, and may open it once no
// other process, its parent included, holds the board. Its copy of the lock file is closed.
void forget_owner_in_child() {
    owner.store(kNoOwner);
    // The board is the parent's, not one the child forgot to open: no advice until it opens.
    told_not_open.store(true);
    kxiodrv_portio::release_board();
}

// 0 when the calling thread holds the driver open, else the refusal.
int check_owner(const char* call) {
    pid_t holder = owner.load();
    if (holder == kNoOwner) {
        if (!told_not_open.exchange(true)) ddspulse::driver_advice::tell_not_open(kName, call);
        return KXIODRV_PORTIO_NOT_OPEN;
    }
    if (holder != gettid()) return KXIODRV_PORTIO_OTHER_THREAD;
    return 0;
}

// 0 when the port may be accessed, else the refusal.
int check_port(PortAddress port, const char* call) {
    if (int r = check_owner(call)) return r;
    // Unsigned: a port below the base wraps far above the last offset.
    if (static_cast<unsigned>(port) - board_base >= kxiodrv_portio::kBoardPorts) {
        if (!told_outside) {
            ddspulse::driver_advice::tell_outside_board(kName, call, port, board_base);
        }
        told_outside = true;
        return KXIODRV_PORTIO_OUTSIDE_BOARD;
    }
    return 0;
}

// The ports first: a program without permission learns that, whoever holds the board.
int open_board(unsigned base) {
    if (int r = kxiodrv_portio::request_board_ports(base)) return r;
    int claimed = kxiodrv_portio::claim_board(base);
    if (claimed != 0) kxiodrv_portio::release_board_ports(base);
    return claimed;
}

}  // namespace

extern "C" {

int InitMorvix(void) {
    pid_t caller = gettid();
    pid_t holder = kNoOwner;
    // Claimed before the ports are asked for, so that two threads never both hold them.
    if (!owner.compare_exchange_strong(holder, caller)) {
        return holder == caller ? 0 : KXIODRV_PORTIO_OTHER_THREAD;
    }
    unsigned base = 0;
    int result =
        kxiodrv_portio::read_port_base(&base) ? open_board(base) : KXIODRV_PORTIO_BAD_PORT_BASE;
    if (result != 0) {
        // The failed open has said why: the calls refused after it need no advice of their own.
        told_not_open.store(true);
        owner.store(kNoOwner);
        return result;
    }
    board_base = base;
    told_outside = false;
    told_not_open.store(false);
    // Once per process, by the first owner. Should registering fail (out of memory), a forked
    // child's calls are refused as from another thread, and never reach the bus.
    static const int child_handler_registered =
        pthread_atfork(nullptr, nullptr, forget_owner_in_child);
    (void)child_handler_registered;
    return 0;
}

int CloseMorvix(void) {
    if (int r = check_owner("CloseMorvix")) return r;
    int result = kxiodrv_portio::release_board_ports(board_base);
    kxiodrv_portio::release_board();
    owner.store(kNoOwner);
    return result;
}

int kx_outp(PortAddress port, int value) {
    if (int r = check_port(port, "kx_outp")) return r;
    if (value < 0 || value > 0xFF) return KXIODRV_PORTIO_NOT_A_BYTE;
    kxiodrv_portio::bus_write_byte(port, static_cast<std::uint8_t>(value));
    return 0;
}

int kx_inp(PortAddress port) {
    if (int r = check_port(port, "kx_inp")) return r;
    return kxiodrv_portio::bus_read_byte(port);
}

// Says that this library is the port-I/O driver to a program that asks at run time, so that it
// gives this driver's result codes their meaning; another driver's are its own. Not a driver
// operation: no program links it.
KXIODRV_API const char* kxiodrv_portio_identity(void) {
    return "ddspulse port-I/O driver";
}

}  // extern "C"
