// The size of a block device, which its file status doesn't tell (it shows 0 bytes).
#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// The size in bytes of the block device that the name denotes, asked of the device
// (Env::DeviceSize) through a read-only open that doesn't wait; -1 when it can't be had.
std::int64_t BlockDeviceSize(const std::string& name);

}  // namespace korvex
