/*
 * Turns each client request to the Tango device into a call on its BoardDevice, and the outcome
 * into a CORBA reply or a DevFailed. Tango calls the factories at start: they register the
 * commands and attributes and then create and export the devices. A command copies its arguments
 * out of the request, lets the device's monitor go for the board call, and takes it back before
 * the reply is returned. A Refused thrown by the options parser or the board is caught in the
 * commands that handle it and sent on with the command's name as origin. Attributes read the
 * board's snapshot, settings or driver line at the moment of the request.
 */
#include "device_class.h"

#include <string>

#include "request_options.h"
#include "tango_device.h"

namespace ddspulse::tango {
namespace {

// The cast is unchecked. It holds because device_factory creates nothing but TangoDevice objects
// for this class, so another device type added there would break every command and attribute.
TangoDevice& device_of(Tango::DeviceImpl* device) {
    return *static_cast<TangoDevice*>(device);
}

// Runs `work` with the device's monitor let go, so that State, Status and the attributes are
// read, and other requests queue for the board, while a long check or load goes on.
template <class Work>
auto with_monitor_released(Tango::DeviceImpl* device, Work work) -> decltype(work()) {
    Tango::TangoMonitor& monitor = device->get_dev_monitor();
    // The monitor is recursive: the calling thread may hold it more than once, and other threads
    // get in after the last level is released. With held at 2, two releases are made here and two
    // takes when the work has ended.
    long held = monitor.get_locking_ctr();
    for (long k = 0; k < held; ++k) monitor.rel_monitor();
    // Takes the monitor back from a destructor, so that it happens whether the work returns or
    // throws. The result is already built by then. The catch inside is needed because an exception
    // leaving a destructor ends the process.
    struct Retaken {
        Tango::TangoMonitor& monitor;
        long held;
        ~Retaken() {
            try {
                for (long k = 0; k < held; ++k) monitor.get_monitor();
            } catch (const Tango::DevFailed&) {
                // Held past the monitor's timeout by another request: the reply goes without it.
            }
        }
    } retaken{monitor, held};
    try {
        // Also compiles for work that returns void, as Run and Halt need. Those commands catch
        // Refused outside this call, so the refusal has to travel through here unchanged.
        return work();
    } catch (const std::exception& e) {
        // Memory ran out: the client is told, and the server goes on.
        Tango::Except::throw_exception("DDSPULSE_FAILED", e.what(), "ddspulse-tango");
    }
}

// A refusal of the board's as the client's DevFailed.
[[noreturn]] void throw_refused(const Refused& refused, const char* command) {
    // The reason, the board's why text, reaches the client as the description, and the command's
    // name as the origin. Throwing is the sole way out, so callers need no return after it.
    Tango::Except::throw_exception("DDSPULSE_REFUSED", refused.why, command);
}

// Gives an empty text when the request holds no string, so the board is then asked about an empty
// program instead of a null pointer being read.
std::string text_of(const CORBA::Any& in) {
    // The extracted pointer still belongs to the Any. Returning a std::string makes the copy that
    // the command goes on using while the monitor is released.
    const char* text = nullptr;
    if (!(in >>= text) || text == nullptr) return "";
    return text;
}

// [OPTIONS_JSON, PROGRAM]
std::pair<std::string, std::string> options_and_text(const CORBA::Any& in, const char* command) {
    const Tango::DevVarStringArray* given = nullptr;
    // The order of the tests matters: the length is read once the extraction has succeeded and the
    // pointer is not null. One string, or three, is refused just as a wrong type is.
    if (!(in >>= given) || given == nullptr || given->length() != 2) {
        Tango::Except::throw_exception(
            "DDSPULSE_ARGUMENT",
            "expected two strings: the options as a JSON object, then the "
            "program text",
            command);
    }
    // Copies both strings, since the array belongs to the request's Any.
    return {std::string((*given)[0]), std::string((*given)[1])};
}

// The Any is allocated here and handed to Tango, which expects execute to return one it can take
// over.
CORBA::Any* string_any(const std::string& text) {
    auto* out = new CORBA::Any();
    *out <<= CORBA::string_dup(text.c_str());
    return out;
}

// Common base of this class's commands: it fixes the display level at OPERATOR and the answer to
// Tango's state check, leaving the argument types and execute to each command.
class Command : public Tango::Command {
  public:
    Command(const char* name, Tango::CmdArgType in, Tango::CmdArgType out, const char* in_text,
            const char* out_text)
        : Tango::Command(name, in, out, in_text, out_text, Tango::OPERATOR) {}
    // Lets the command through whatever the device's State is, so a refusal has to come from
    // execute, that is, from the options or the board.
    bool is_allowed(Tango::DeviceImpl*, const CORBA::Any&) override { return true; }
};

class CheckCommand : public Command {
  public:
    CheckCommand()
        : Command("Check", Tango::DEV_STRING, Tango::DEV_STRING, "the program text (TOML or JSON)",
                  "the dry run, as ddspulse-load --check --format json prints it") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any& in) override {
        std::string program = text_of(in);
        BoardDevice& board = device_of(device).board();
        // The lambda takes its variables by reference, which holds because with_monitor_released
        // runs it to the end before it returns.
        return string_any(
            with_monitor_released(device, [&] { return board.check(program, "program"); }));
    }
};

class CheckWithCommand : public Command {
  public:
    CheckWithCommand()
        : Command("CheckWith", Tango::DEVVAR_STRINGARRAY, Tango::DEV_STRING,
                  "[options, program]: options {\"source\": file name for the messages}",
                  "the dry run, as ddspulse-load --check --format json prints it") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any& in) override {
        // Named, not bound: a lambda may not capture a structured binding in C++17.
        std::pair<std::string, std::string> given = options_and_text(in, "CheckWith");
        const std::string& options = given.first;
        const std::string& program = given.second;
        BoardDevice& board = device_of(device).board();
        try {
            // The options are parsed inside the try but before the monitor is released, so options
            // that are refused end the command without a call to the board.
            std::string source = check_source_of(options);
            return string_any(
                with_monitor_released(device, [&] { return board.check(program, source); }));
        } catch (const Refused& refused) {
            throw_refused(refused, "CheckWith");
        }
    }
};

// The shared path of Load and LoadWith. The command argument serves just to name the origin in a
// refusal, so that the client sees which of the two it called.
std::string load(Tango::DeviceImpl* device, const std::string& program, const LoadRequest& request,
                 const char* command) {
    BoardDevice& board = device_of(device).board();
    try {
        return with_monitor_released(device, [&] { return board.load(program, request); });
    } catch (const Refused& refused) {
        throw_refused(refused, command);
    }
}

class LoadCommand : public Command {
  public:
    LoadCommand()
        : Command("Load", Tango::DEV_STRING, Tango::DEV_STRING, "the program text (TOML or JSON)",
                  "the receipt, as ddspulse-load --receipt writes it") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any& in) override {
        // A default LoadRequest stands for a client that gave no options. The program is copied by
        // text_of before load releases the monitor.
        return string_any(load(device, text_of(in), LoadRequest{}, "Load"));
    }
};

class LoadWithCommand : public Command {
  public:
    LoadWithCommand()
        : Command("LoadWith", Tango::DEVVAR_STRINGARRAY, Tango::DEV_STRING,
                  "[options, program]: options {\"source\": file name, \"retries\": 0 to 100, "
                  "\"run\": true or false}",
                  "the receipt, as ddspulse-load --receipt writes it") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any& in) override {
        // A structured binding will do here because no lambda captures these names: load takes the
        // program as an ordinary reference parameter and captures that.
        auto [options, program] = options_and_text(in, "LoadWith");
        LoadRequest request;
        try {
            // Parsed apart from the load, so that a refused option ends the command before the
            // board is called.
            request = load_request_of(options);
        } catch (const Refused& refused) {
            throw_refused(refused, "LoadWith");
        }
        return string_any(load(device, program, request, "LoadWith"));
    }
};

class RunCommand : public Command {
  public:
    RunCommand() : Command("Run", Tango::DEV_VOID, Tango::DEV_VOID, "", "") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any&) override {
        BoardDevice& board = device_of(device).board();
        try {
            with_monitor_released(device, [&] { board.run(); });
        } catch (const Refused& refused) {
            throw_refused(refused, "Run");
        }
        // With no argument, insert builds the empty Any that matches the declared DEV_VOID result.
        return insert();
    }
};

class HaltCommand : public Command {
  public:
    HaltCommand() : Command("Halt", Tango::DEV_VOID, Tango::DEV_VOID, "", "") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any&) override {
        BoardDevice& board = device_of(device).board();
        try {
            with_monitor_released(device, [&] { board.halt(); });
        } catch (const Refused& refused) {
            throw_refused(refused, "Halt");
        }
        return insert();
    }
};

// There are two ways to fail: a negative result from the driver is returned to the client as an
// ordinary value, while a Refused becomes a DevFailed.
class ReadStatusCommand : public Command {
  public:
    ReadStatusCommand()
        : Command("ReadStatus", Tango::DEV_VOID, Tango::DEV_LONG, "",
                  "the status register, 0 to 255, or the driver's negative refusal") {}
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any&) override {
        BoardDevice& board = device_of(device).board();
        // Typed as DevLong so that insert picks the overload matching the DEV_LONG result declared
        // above.
        Tango::DevLong status = 0;
        try {
            status = with_monitor_released(device, [&] { return board.read_status(); });
        } catch (const Refused& refused) {
            throw_refused(refused, "ReadStatus");
        }
        return insert(status);
    }
};

// A read-only scalar attribute whose value comes from `value(device)`.
template <class Value>
class ReadAttribute : public Tango::Attr {
  public:
    ReadAttribute(const char* name, long type, Value value)
        : Tango::Attr(name, type, Tango::READ), value_(value) {}
    void read(Tango::DeviceImpl* device, Tango::Attribute& attribute) override {
        // The callable must itself set the attribute's value, since nothing is set here after it
        // returns.
        value_(device_of(device), attribute);
    }

  private:
    Value value_;
};

// Lets the compiler deduce the type of each lambda, which has no name that could be written as the
// template argument. The new attribute goes to the list the caller puts it in.
template <class Value>
Tango::Attr* read_attribute(const char* name, long type, Value value) {
    return new ReadAttribute<Value>(name, type, value);
}

}  // namespace

DeviceClass* DeviceClass::instance_ = nullptr;

// The base class takes a non-const reference, hence the cast.
DeviceClass::DeviceClass(const std::string& name)
    : Tango::DeviceClass(const_cast<std::string&>(name)) {}

// Creates the one instance on the first call. Later calls return it and ignore the name they are
// given.
DeviceClass* DeviceClass::init(const char* name) {
    if (!instance_) instance_ = new DeviceClass(name);
    return instance_;
}

void DeviceClass::command_factory() {
    command_list.push_back(new CheckCommand());
    command_list.push_back(new CheckWithCommand());
    command_list.push_back(new LoadCommand());
    command_list.push_back(new LoadWithCommand());
    command_list.push_back(new RunCommand());
    command_list.push_back(new HaltCommand());
    command_list.push_back(new ReadStatusCommand());
}

// The lambdas run at each read and not at registration, so a client sees the values of that
// moment. The type given beside each name has to agree with the setter its lambda calls:
// set_string with DEV_STRING, set_double with DEV_DOUBLE, set_long with DEV_LONG.
void DeviceClass::attribute_factory(std::vector<Tango::Attr*>& attributes) {
    attributes.push_back(read_attribute(
        "ProgramSha256", Tango::DEV_STRING,
        [](TangoDevice& d, Tango::Attribute& a) { d.set_string(a, d.board().snapshot().sha256); }));
    attributes.push_back(
        read_attribute("LoadedAt", Tango::DEV_STRING, [](TangoDevice& d, Tango::Attribute& a) {
            d.set_string(a, d.board().snapshot().loaded_at);
        }));
    attributes.push_back(
        read_attribute("LastReceipt", Tango::DEV_STRING, [](TangoDevice& d, Tango::Attribute& a) {
            d.set_string(a, d.board().snapshot().last_receipt);
        }));
    attributes.push_back(
        read_attribute("ClockMHz", Tango::DEV_DOUBLE, [](TangoDevice& d, Tango::Attribute& a) {
            d.set_double(a, d.board().settings().clock_mhz);
        }));
    attributes.push_back(
        read_attribute("PortBase", Tango::DEV_LONG, [](TangoDevice& d, Tango::Attribute& a) {
            d.set_long(a, d.board().settings().port_base);
        }));
    attributes.push_back(read_attribute(
        "Driver", Tango::DEV_STRING,
        [](TangoDevice& d, Tango::Attribute& a) { d.set_string(a, d.board().driver().line); }));
}

void DeviceClass::device_factory(const Tango::DevVarStringArray* names) {
    for (CORBA::ULong k = 0; k < names->length(); ++k) {
        auto* device = new TangoDevice(this, std::string((*names)[k]));
        device_list.push_back(device);
        // With a real database the device is exported there under its name. Without one, or with a
        // file in its place, the name is given as the CORBA object name, so that clients can
        // address the device directly at the server.
        if (Tango::Util::_UseDb && !Tango::Util::_FileDb) {
            export_device(device);
        } else {
            export_device(device, device->get_name().c_str());
        }
    }
}

}  // namespace ddspulse::tango
