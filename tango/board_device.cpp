/*
 * Keeps the state of one board, its journal and its driver in step. Loads, runs, halts and status
 * reads are handed to thread_ as jobs, and each caller waits for its job to end, so these driver
 * calls do not overlap. They are refused while driver_open_ is false, which begin() changes only
 * once the device count, the journal lock and the kind of driver have passed. State changes go
 * through set(), which updates the snapshot under mutex_ and then tells the listener. A load is
 * noted in the journal before it starts and again at its end, so that a restart can tell a
 * finished load from one cut off.
 */
#include "board_device.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "ddspulse/board.h"
#include "kxiodrv.h"
#include "program_calls.h"
#include "receipt_facts.h"

namespace ddspulse::tango {
namespace {

constexpr const char* kPortBaseVariable = "KXIODRV_PORT_BASE";
constexpr const char* kWhatToDo = "Load a program again, or Halt";

// The board library's state is one per process: a second device would drive the same board.
std::mutex devices_mutex;
// Counts refused devices too: begin() adds one before it compares, and the destructor takes one
// off whatever begin() decided.
int devices_in_process = 0;

std::string result_meaning(int result) {
    const char* meaning = ddspulse_result_text(result);
    std::string number = std::to_string(result);
    // Compares the characters, not the pointers. If 57 has no known meaning the result is just
    // "57"; otherwise the meaning follows the number after a colon.
    if (std::string(meaning) == DDSPULSE_UNKNOWN_RESULT_TEXT) return number;
    return number + ": " + meaning;
}

std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string utc_now() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string short_sha(const std::string& sha256) {
    // Taking from position 0 is valid for an empty or shorter string too, which comes back whole.
    return sha256.substr(0, 12);
}

// The journal entry that matches a state the device goes back to. FAULT is written as failed, so
// that a restart begins in FAULT again, and only STANDBY and RUNNING carry a hash and a time.
JournalRecord record_of(const DeviceSnapshot& snapshot) {
    switch (snapshot.state) {
        case DeviceState::standby:
        case DeviceState::running:
            return {JournalState::holds, snapshot.sha256, snapshot.loaded_at};
        case DeviceState::fault:
            return {JournalState::failed, "", ""};
        default:
            return {JournalState::idle, "", ""};
    }
}

// Why the journal's record starts the device in FAULT; empty when it does not.
std::string fault_of_journal(const std::string& path, const JournalReading& reading) {
    if (!reading.refusal.empty()) {
        return "the journal \"" + path + "\" is not one (" + reading.refusal +
               "): what the board holds is not known and it may hold part of a program. " +
               kWhatToDo;
    }
    if (!reading.record) return "";
    if (reading.record->state == JournalState::loading) {
        return "the server stopped in the middle of a load: the board may hold part of a "
               "program. " +
               std::string(kWhatToDo);
    }
    if (reading.record->state == JournalState::failed) {
        return "the last load failed or was cut off: the board may hold part of a program. " +
               std::string(kWhatToDo);
    }
    // A record of holds or idle gives no fault. The program recorded as held is not taken over
    // either: the device starts ON, and run() refuses until a program is loaded.
    return "";
}

}  // namespace

const char* state_name(DeviceState state) {
    switch (state) {
        case DeviceState::on:
            return "ON";
        case DeviceState::standby:
            return "STANDBY";
        case DeviceState::moving:
            return "MOVING";
        case DeviceState::running:
            return "RUNNING";
        case DeviceState::fault:
            return "FAULT";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new state is left out.
    return "FAULT";
}

BoardDevice::BoardDevice(DeviceSettings settings, DriverFound driver, Changed changed)
    : settings_(std::move(settings)), driver_(std::move(driver)), changed_(std::move(changed)) {
    snapshot_.status = "idle: the board holds no program known to this server";
    // Blocks until begin() has ended, so the first state is settled when the constructor returns.
    // The listener may therefore be called before the constructor is done.
    thread_.run([this] { begin(); });
}

BoardDevice::~BoardDevice() {
    // Closing is a job as well, which keeps CloseMorvix on the thread that called InitMorvix. The
    // journal's descriptor is closed after the driver, so the journal stays held as long as the
    // driver is open.
    thread_.run([this] {
        if (driver_open_) CloseMorvix();
        driver_open_ = false;
        if (journal_lock_ >= 0) ::close(journal_lock_);
        journal_lock_ = -1;
    });
    std::lock_guard<std::mutex> lock(devices_mutex);
    --devices_in_process;
}

// Why the board cannot be opened for this device; empty when it can.
std::string BoardDevice::unusable_board() const {
    if (settings_.driver == DriverWanted::board && driver_.simulator) {
        return "the driver loaded is the board simulator, and the device's Driver property "
               "asks for the board (" +
               driver_.line + ")";
    }
    if (settings_.driver == DriverWanted::simulator && !driver_.simulator) {
        return "the driver loaded is not the board simulator, and the device's Driver property "
               "asks for it (" +
               driver_.line + ")";
    }
    // A value already in the environment is kept and must equal PortBase. Base 0 lets strtol read
    // hex or decimal: for a PortBase of 768, "0x300" and "768" both match, but "300" does not.
    const char* set = std::getenv(kPortBaseVariable);
    std::string base = hex(settings_.port_base);
    if (!set) {
        // begin() calls this before InitMorvix, so the variable is in place when the driver opens.
        // It stays set for the process: a later device with another PortBase ends in the mismatch
        // below.
        setenv(kPortBaseVariable, base.c_str(), 1);
    } else if (std::strtol(set, nullptr, 0) != settings_.port_base) {
        return std::string(kPortBaseVariable) + "=" + set + " puts the driver at another port " +
               "base than the device's PortBase " + base;
    }
    return "";
}

void BoardDevice::begin() {
    {
        std::lock_guard<std::mutex> lock(devices_mutex);
        // A second device returns with driver_open_ still false. It stays in FAULT even after the
        // first is gone, because begin() runs once per device.
        if (++devices_in_process > 1) {
            set(DeviceState::fault,
                "another device of this process drives the board already: one board, one "
                "device, one server process");
            return;
        }
    }
    // Held back until the driver is open. Returning at once would leave driver_open_ false, and
    // the Load or Halt that the message asks for would be refused. If the board cannot be opened,
    // that reason is shown instead.
    std::string fault;
    if (!settings_.journal_path.empty()) {
        std::string why;
        journal_lock_ = lock_journal(settings_.journal_path, why);
        if (journal_lock_ == -1) {
            set(DeviceState::fault, "the board is not used: the journal \"" +
                                        settings_.journal_path + "\" is not this server's (" + why +
                                        ")");
            return;
        }
        fault = fault_of_journal(settings_.journal_path, read_journal(settings_.journal_path));
    }
    if (std::string unusable = unusable_board(); !unusable.empty()) {
        set(DeviceState::fault, "the board is not used: " + unusable);
        return;
    }
    open_result_ = InitMorvix();
    driver_open_ = open_result_ == 0;
    if (!driver_open_) {
        set(DeviceState::fault,
            "the driver did not open (result " + result_meaning(open_result_) + ")");
        return;
    }
    if (!fault.empty()) set(DeviceState::fault, fault);
}

void BoardDevice::set(DeviceState state, std::string status, std::string sha256,
                      std::string loaded_at) {
    DeviceSnapshot now;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A caller that leaves out the hash and time clears the program held, as their defaults
        // are empty. last_receipt is not touched.
        snapshot_.state = state;
        snapshot_.status = std::move(status);
        snapshot_.sha256 = std::move(sha256);
        snapshot_.loaded_at = std::move(loaded_at);
        now = snapshot_;
    }
    // Called with a copy after mutex_ is released: a listener that calls snapshot() would
    // otherwise lock a mutex its own thread holds.
    if (changed_) changed_(now);
}

void BoardDevice::record(const JournalRecord& record) {
    if (settings_.journal_path.empty()) return;
    std::string why;
    if (!write_journal(settings_.journal_path, record, why)) {
        throw Refused{"the journal \"" + settings_.journal_path + "\" cannot be written: " + why};
    }
}

void BoardDevice::restore(const DeviceSnapshot& before) {
    set(before.state, before.status, before.sha256, before.loaded_at);
    try {
        record(record_of(before));
    } catch (const Refused&) {
        // The record before the load is still the one that says a load began: a restart then
        // starts in FAULT, which claims nothing.
    }
}

DeviceSnapshot BoardDevice::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}

std::string BoardDevice::check(std::string_view program, const std::string& source) const {
    // Runs on the caller's thread, not as a job, so it neither waits behind a load nor needs an
    // open driver.
    return dry_run_text(program, source);
}

std::string BoardDevice::options_json(const LoadRequest& request) const {
    int retries = request.retries.value_or(settings_.retries);
    char clock[40];
    // 17 significant digits let a double read back unchanged: 0.1 becomes 0.10000000000000001.
    std::snprintf(clock, sizeof clock, "%.17g", settings_.clock_mhz);
    return std::string("{\"run\":") + (request.run ? "true" : "false") +
           ",\"retries\":" + std::to_string(retries) +
           ",\"board\":{\"port_base\":" + std::to_string(settings_.port_base) +
           ",\"clock_mhz\":" + clock + "},\"tool_receipt\":" + std::to_string(open_result_) + "}";
}

std::string BoardDevice::load(std::string_view program, const LoadRequest& request) {
    std::string receipt;
    std::optional<Refused> refused;
    thread_.run([&] {
        // A refusal leaves the job through `refused`; any other exception comes back to the caller
        // through BoardThread::run.
        try {
            receipt = load_on_board(program, request);
        } catch (const Refused& why) {
            refused = why;
        }
    });
    if (refused) throw *refused;
    return receipt;
}

std::string BoardDevice::load_on_board(std::string_view program, const LoadRequest& request) {
    if (!driver_open_) throw Refused{"the board cannot be used: " + snapshot().status};
    DeviceSnapshot before = snapshot();
    // Must come before the load, so that a process that dies midway leaves "loading" behind. If it
    // cannot be written, Refused leaves here with the state unchanged and the board untouched.
    record({JournalState::loading, "", ""});
    set(DeviceState::moving, "loading " + request.source);
    std::string text;
    try {
        text = load_receipt(program, request.source, options_json(request));
    } catch (...) {
        set(DeviceState::fault, "the load of " + request.source + " ended without a receipt: " +
                                    "the board may hold part of a program. " + kWhatToDo);
        record({JournalState::failed, "", ""});
        throw;
    }
    ReceiptFacts facts = receipt_facts(text);
    {
        // Stored before the state changes below, so the listener's copy already has the new
        // receipt.
        std::lock_guard<std::mutex> lock(mutex_);
        snapshot_.last_receipt = text;
    }
    if (facts.ok) {
        std::string loaded_at = utc_now();
        bool running = request.run;
        set(running ? DeviceState::running : DeviceState::standby,
            std::string(running ? "running" : "holds") + " the program " + short_sha(facts.sha256) +
                " (" + request.source + "), loaded at " + loaded_at,
            facts.sha256, loaded_at);
        try {
            record({JournalState::holds, facts.sha256, loaded_at});
        } catch (const Refused&) {
            // The board holds the program; only a restart would not know it.
        }
    } else if (!facts.written) {
        // Nothing was written to the board, so the earlier state and program still hold. The
        // receipt of the failed load stays in last_receipt.
        restore(before);
    } else {
        set(DeviceState::fault, "the last load, of " + request.source + ", failed at " +
                                    facts.failure + ": the board was halted and may hold " +
                                    "part of a program. " + kWhatToDo);
        try {
            record({JournalState::failed, "", ""});
        } catch (const Refused&) {
            // The journal still says a load began: a restart starts in FAULT as well.
        }
    }
    return text;
}

void BoardDevice::run() {
    std::optional<Refused> refused;
    thread_.run([&] {
        // Only jobs on this thread change the snapshot, so the state tested here still holds when
        // board_run() is called. RUNNING is accepted too, which lets a program be started again.
        DeviceSnapshot now = snapshot();
        if (!driver_open_) {
            refused = Refused{"the board cannot be used: " + now.status};
        } else if (now.state != DeviceState::standby && now.state != DeviceState::running) {
            refused = Refused{std::string("the board holds no known program (") +
                              state_name(now.state) + "): Load one first"};
        } else if (int result = board_run(); result != 0) {
            set(DeviceState::fault, "the run sequence failed (result " + result_meaning(result) +
                                        "): the board may not be running. " + kWhatToDo);
            // The FAULT set above also cleared the hash and time, so another run() is refused
            // until a load succeeds.
            refused = Refused{"the run sequence failed (result " + result_meaning(result) + ")"};
        } else {
            set(DeviceState::running,
                "running the program " + short_sha(now.sha256) + ", loaded at " + now.loaded_at,
                now.sha256, now.loaded_at);
        }
    });
    if (refused) throw *refused;
}

void BoardDevice::halt() {
    std::optional<Refused> refused;
    thread_.run([&] {
        if (!driver_open_) {
            refused = Refused{"the board cannot be used: " + snapshot().status};
            return;
        }
        // No test of the state comes first: a halt is one of the ways out of FAULT, and can be
        // repeated after it failed.
        int result = board_halt();
        if (result != 0) {
            set(DeviceState::fault, "the halt failed (result " + result_meaning(result) +
                                        "): the board may still run. Halt again");
            refused = Refused{"the halt failed (result " + result_meaning(result) + ")"};
            return;
        }
        set(DeviceState::on, "halted: the board holds no program known to this server");
        try {
            record({JournalState::idle, "", ""});
        } catch (const Refused& why) {
            // The board is halted and the state is ON by now; this refusal tells the caller only
            // that the journal was not updated.
            refused = why;
        }
    });
    if (refused) throw *refused;
}

int BoardDevice::read_status() {
    int status = 0;
    std::optional<Refused> refused;
    // Even a read goes through the thread, so it waits for a load in progress. The locals captured
    // by reference outlive the job because run() blocks.
    thread_.run([&] {
        if (!driver_open_) {
            refused = Refused{"the board cannot be used: " + snapshot().status};
        } else {
            status = board_read_status();
        }
    });
    if (refused) throw *refused;
    return status;
}

}  // namespace ddspulse::tango
