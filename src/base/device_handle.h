// The number a graphics device names one of its objects (a buffer or a texture) by, for the tables
// that keep device objects without talking to the device.
#pragma once

#include <cstdint>

namespace kq {

// A device object (buffer or texture) named by the number the device gave it; 0 is none.
using DeviceHandle = uint32_t;

}  // namespace kq
