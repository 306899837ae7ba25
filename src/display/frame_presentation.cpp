// The device side of presenting a frame.
#include "display/frame_presentation.h"

#include "display/graphics_device.h"

namespace kq {

LostDeviceCheck CheckLostDevice(GraphicsDevice& device, bool& deviceLost) {
  if (!deviceLost) return LostDeviceCheck::Draw;
  switch (device.TestCooperativeLevel()) {
    case DeviceStatus::Lost:
      return LostDeviceCheck::Skip;
    case DeviceStatus::NotReset:
      return LostDeviceCheck::Reset;
    case DeviceStatus::Ok:
      deviceLost = false;
      return LostDeviceCheck::Draw;
  }
  return LostDeviceCheck::Skip;
}

void PresentBackBuffer(GraphicsDevice& device, bool& deviceLost) {
  if (device.Present() == DeviceStatus::Lost) deviceLost = true;
}

}  // namespace kq
