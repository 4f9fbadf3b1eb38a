// One board as the lab network sees it, without the network: the checks, loads, runs and halts
// that clients ask for, the state each leaves the board in, and the journal that outlives the
// process. Every driver call is made on one thread, one request at a time.
#ifndef DDSPULSE_TANGO_BOARD_DEVICE_H
#define DDSPULSE_TANGO_BOARD_DEVICE_H

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "board_thread.h"
#include "device_settings.h"
#include "journal.h"

namespace ddspulse::tango {

enum class DeviceState {
    on,       // idle: nothing known loaded
    standby,  // holds a known program
    moving,   // loading
    running,  // running the program it holds
    fault,    // the last load failed or was cut off, or the board cannot be used
};

struct DeviceSnapshot {
    DeviceState state = DeviceState::on;
    std::string status;        // the state in words, and what to do about a fault
    std::string sha256;        // of the program held; empty unless STANDBY or RUNNING
    std::string loaded_at;     // when it was loaded (UTC, ISO 8601); empty likewise
    std::string last_receipt;  // the last load's receipt, empty before the first
};

struct LoadRequest {
    std::string source = "program";  // the name in messages and the receipt
    std::optional<int> retries;      // the device's setting when not given
    bool run = false;
};

// The driver library the process loaded, as the tools name it.
struct DriverFound {
    std::string line;  // "driver: PATH (the board simulator: no board is driven)"
    bool simulator = false;
};

// A request refused before anything reached the board, with the reason in words.
struct Refused {
    std::string why;
};

class BoardDevice {
  public:
    // Called after every change of the state or the program held, on the board's thread.
    using Changed = std::function<void(const DeviceSnapshot&)>;

    // Reads the journal and opens the driver on the board's thread.
    BoardDevice(DeviceSettings settings, DriverFound driver, Changed changed = {});
    // Closes the driver.
    ~BoardDevice();
    BoardDevice(const BoardDevice&) = delete;
    BoardDevice& operator=(const BoardDevice&) = delete;

    // The dry run, as `ddspulse-load --check --format json` prints it. Never reaches the board.
    std::string check(std::string_view program, const std::string& source) const;
    // The receipt, as `ddspulse-load --receipt` writes it. Throws Refused when the board cannot
    // be used (its driver did not open).
    std::string load(std::string_view program, const LoadRequest& request);
    // Starts the program held. Throws Refused unless the board holds a known program.
    void run();
    // Stops the board; nothing is known loaded after it. Throws Refused when the halt failed.
    void halt();
    // The status register: 0 to 255, or the driver's negative refusal.
    int read_status();

    DeviceSnapshot snapshot() const;
    const DeviceSettings& settings() const { return settings_; }
    const DriverFound& driver() const { return driver_; }

  private:
    void begin();
    std::string unusable_board() const;
    void restore(const DeviceSnapshot& before);
    void set(DeviceState state, std::string status, std::string sha256 = "",
             std::string loaded_at = "");
    void record(const JournalRecord& record);
    std::string load_on_board(std::string_view program, const LoadRequest& request);
    std::string options_json(const LoadRequest& request) const;

    const DeviceSettings settings_;
    const DriverFound driver_;
    const Changed changed_;
    int open_result_ = 0;
    bool driver_open_ = false;
    int journal_lock_ = -1;        // held while the device lives, -1 without a journal
    std::string journal_trouble_;  // why the journal cannot be written, empty when it can
    mutable std::mutex mutex_;     // the snapshot, read from any thread
    DeviceSnapshot snapshot_;
    BoardThread thread_;  // last: ended first, before what its jobs use
};

const char* state_name(DeviceState state);

}  // namespace ddspulse::tango

#endif
