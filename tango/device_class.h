// The Tango class DdsPulse: its commands and attributes, and its devices.
#ifndef DDSPULSE_TANGO_DEVICE_CLASS_H
#define DDSPULSE_TANGO_DEVICE_CLASS_H

#include <tango.h>

namespace ddspulse::tango {

class DeviceClass : public Tango::DeviceClass {
  public:
    static DeviceClass* init(const char* name);

    void command_factory() override;
    void attribute_factory(std::vector<Tango::Attr*>& attributes) override;
    void device_factory(const Tango::DevVarStringArray* names) override;

  private:
    explicit DeviceClass(const std::string& name);
    static DeviceClass* instance_;
};

}  // namespace ddspulse::tango

#endif
