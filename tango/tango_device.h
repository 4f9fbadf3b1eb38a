// The Tango face of one board: commands and attributes that hand each request to BoardDevice,
// and change events when its state or program changes.
#ifndef DDSPULSE_TANGO_TANGO_DEVICE_H
#define DDSPULSE_TANGO_TANGO_DEVICE_H

#include <tango.h>

#include <memory>
#include <string>

#include "board_device.h"

namespace ddspulse::tango {

class TangoDevice : public Tango::Device_5Impl {
  public:
    TangoDevice(Tango::DeviceClass* device_class, const std::string& name);
    ~TangoDevice() override;

    void init_device() override;
    void delete_device() override;
    Tango::DevState dev_state() override;
    Tango::ConstDevString dev_status() override;

    // Throws DevFailed when the device did not start (a property was not accepted).
    BoardDevice& board();

    // A string attribute's value, kept until the next read of that attribute.
    void set_string(Tango::Attribute& attribute, std::string value);
    void set_double(Tango::Attribute& attribute, double value);
    void set_long(Tango::Attribute& attribute, Tango::DevLong value);

  private:
    DeviceSettings read_settings();
    void push_events(const DeviceSnapshot& now);

    std::unique_ptr<BoardDevice> board_;
    std::string status_;
    std::string not_started_;
    std::map<std::string, std::pair<std::string, Tango::DevString>> strings_;
    std::map<std::string, Tango::DevDouble> doubles_;
    std::map<std::string, Tango::DevLong> longs_;
    std::mutex events_mutex_;
    std::string pushed_sha_;
};

Tango::DevState tango_state(DeviceState state);

}  // namespace ddspulse::tango

#endif
