#include "platform/os/DeviceClaim.h"

#include "platform/errors/Exceptions.h"

namespace korvex {

// Writing a whole device needs its volumes dismounted and locked first, which is not built here:
// the device is refused before anything is opened.
DeviceClaim::DeviceClaim(const std::string& device, const std::string&) : name_(device) {
  throw EDeviceRefused("Will not write \"" + device +
                       "\": writing a whole device is built for Linux only; test a file on it");
}

}  // namespace korvex
