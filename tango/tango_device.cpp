/*
 * Connects one BoardDevice to Tango: settings come from the command line and the database,
 * requests go to the board, and its snapshots come back as state, status and change events. board_
 * is null whenever the device did not start, and not_started_ then holds the reason that clients
 * see. push_events can run on the board's own thread, so what it shares is guarded by
 * events_mutex_. Attribute values are kept in members because Tango is given pointers to them.
 */
#include "tango_device.h"

#include <cstdlib>
#include <filesystem>

#include "device_properties.h"
#include "kxiodrv.h"
#include "loaded_driver.h"

namespace ddspulse::tango {
namespace {

// Where the journal goes when no JournalFile is given: systemd's StateDirectory for the
// service, else the user's state folder.
std::string default_journal(const std::string& device_name) {
    // A device name has slashes, which would be read as folders: lab/ddspulse/1 becomes
    // ddspulse-tango-lab-ddspulse-1.journal, one file for each device.
    std::string file = "ddspulse-tango-" + device_name + ".journal";
    for (char& c : file) {
        if (c == '/') c = '-';
    }
    namespace fs = std::filesystem;
    fs::path folder;
    if (const char* state = std::getenv("STATE_DIRECTORY")) {
        folder = state;
    } else if (const char* xdg = std::getenv("XDG_STATE_HOME")) {
        folder = fs::path(xdg) / "ddspulse-tango";
    } else if (const char* home = std::getenv("HOME")) {
        folder = fs::path(home) / ".local" / "state" / "ddspulse-tango";
    } else {
        return "";
    }
    std::error_code ignored;
    // An existing folder is no error, and a failure does not throw here: the path is returned
    // either way.
    fs::create_directories(folder, ignored);
    return (folder / file).string();
}

// The address of InitMorvix tells which loaded library really supplies the driver's calls. When
// none is found, the simulator flag is false.
DriverFound loaded_driver() {
    std::optional<tools::LoadedDriver> found =
        tools::find_loaded_driver(reinterpret_cast<const void*>(&InitMorvix));
    return {tools::driver_line(found), found && found->simulator};
}

}  // namespace

Tango::DevState tango_state(DeviceState state) {
    switch (state) {
        case DeviceState::on:
            return Tango::ON;
        case DeviceState::standby:
            return Tango::STANDBY;
        case DeviceState::moving:
            return Tango::MOVING;
        case DeviceState::running:
            return Tango::RUNNING;
        case DeviceState::fault:
            return Tango::FAULT;
    }
    // Reached only by a value outside the enum, which is reported as a fault.
    return Tango::FAULT;
}

TangoDevice::TangoDevice(Tango::DeviceClass* device_class, const std::string& name)
    : Tango::Device_5Impl(device_class, name.c_str()) {
    init_device();
}

// The board must go before the other members: events_mutex_ and pushed_sha_ are declared after
// board_ and so are destroyed before it, while the board's callback still uses them.
TangoDevice::~TangoDevice() {
    delete_device();
}

DeviceSettings TangoDevice::read_settings() {
    // The command line comes first and the database overwrites it name by name; a property that is
    // empty in the database leaves the command line's value in place.
    PropertyTexts texts = command_line_properties();
    if (Tango::Util::instance()->_UseDb) {
        Tango::DbData data;
        for (const char* name : kPropertyNames) data.emplace_back(name);
        get_db_device()->get_property(data);
        for (Tango::DbDatum& datum : data) {
            if (datum.is_empty()) continue;
            std::string text;
            datum >> text;
            texts[datum.name] = text;
        }
    }
    DeviceSettings settings = settings_of(texts);
    if (texts.find("JournalFile") == texts.end()) {
        settings.journal_path = default_journal(get_name());
        // Without a journal a server killed mid-load would restart claiming nothing in doubt.
        if (settings.journal_path.empty()) {
            throw Refused{
                "no folder for the journal (neither STATE_DIRECTORY, XDG_STATE_HOME "
                "nor HOME is set): give the property JournalFile"};
        }
    }
    return settings;
}

void TangoDevice::init_device() {
    // The two flags say that the device pushes these events itself and that Tango should not test
    // them against change criteria.
    set_change_event("State", true, false);
    set_change_event("ProgramSha256", true, false);
    DeviceSettings settings;
    std::string refused;
    try {
        settings = read_settings();
    } catch (const Refused& why) {
        refused = why.why;
    }
    if (!refused.empty()) {
        // Returning instead of throwing keeps the device in the server, in FAULT and with this
        // text as its status, so that a client can read why.
        not_started_ = "the device did not start: " + refused;
        return;
    }
    // The callback works from the snapshot it is handed and never touches board_, so it does not
    // depend on this assignment being finished.
    board_ = std::make_unique<BoardDevice>(settings, loaded_driver(),
                                           [this](const DeviceSnapshot& now) { push_events(now); });
    // After Init, a subscriber still holds the old device's last state and program.
    push_events(board_->snapshot());
}

void TangoDevice::delete_device() {
    board_.reset();
}

void TangoDevice::push_events(const DeviceSnapshot& now) {
    // The board's thread is not one that the ORB made.
    omni_thread::ensure_self known_thread;
    std::lock_guard<std::mutex> lock(events_mutex_);
    try {
        // Tango sends the state the device was last set to, whatever value is given.
        Tango::DevState state = tango_state(now.state);
        set_state(state);
        push_change_event("State", &state);
        // pushed_sha_ starts empty, so a first snapshot without a program sends the state alone.
        // The member also keeps the text alive while Tango reads it through the pointer.
        if (now.sha256 != pushed_sha_) {
            pushed_sha_ = now.sha256;
            Tango::DevString sha = const_cast<char*>(pushed_sha_.c_str());
            push_change_event("ProgramSha256", &sha);
        }
    } catch (const Tango::DevFailed&) {
        // No subscriber is told; the next read still gives the state.
    }
}

Tango::DevState TangoDevice::dev_state() {
    if (!board_) return Tango::FAULT;
    Tango::DevState state = tango_state(board_->snapshot().state);
    // Keeps the state stored in the Tango base class equal to the one returned.
    set_state(state);
    return state;
}

Tango::ConstDevString TangoDevice::dev_status() {
    // Copied to a member because the caller gets a bare pointer, which stays good until the next
    // status call.
    status_ = board_ ? board_->snapshot().status : not_started_;
    return status_.c_str();
}

BoardDevice& TangoDevice::board() {
    if (!board_) Tango::Except::throw_exception("DDSPULSE_NOT_STARTED", not_started_, "board");
    return *board_;
}

// Tango keeps the address of the pointer, so both text and pointer must outlive this call. A map
// entry does not move when others are added, and one entry per attribute name lets several
// attributes be read in one request. The pointer is taken anew after each assignment, as the text
// may have moved.
void TangoDevice::set_string(Tango::Attribute& attribute, std::string value) {
    auto& kept = strings_[attribute.get_name()];
    kept.first = std::move(value);
    kept.second = const_cast<char*>(kept.first.c_str());
    attribute.set_value(&kept.second);
}

void TangoDevice::set_double(Tango::Attribute& attribute, double value) {
    Tango::DevDouble& kept = doubles_[attribute.get_name()];
    kept = value;
    attribute.set_value(&kept);
}

void TangoDevice::set_long(Tango::Attribute& attribute, Tango::DevLong value) {
    Tango::DevLong& kept = longs_[attribute.get_name()];
    kept = value;
    attribute.set_value(&kept);
}

}  // namespace ddspulse::tango
