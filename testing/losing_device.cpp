// The device that can be lost in front of another.
#include "testing/losing_device.h"

namespace kq {

DeviceStatus LosingDevice::TestCooperativeLevel() {
  if (!lost_) return inner_.TestCooperativeLevel();
  if (lostChecks_ > 0) {
    --lostChecks_;
    return DeviceStatus::Lost;
  }
  return DeviceStatus::NotReset;
}

bool LosingDevice::Reset(const PresentParameters& parameters) {
  // A lost device refuses a reset until it says it can take one.
  if (lost_ && lostChecks_ > 0) return false;
  if (!inner_.Reset(parameters)) return false;
  lost_ = false;
  ++resets_;
  return true;
}

DeviceStatus LosingDevice::Present() {
  if (loseOnNextPresent) {
    loseOnNextPresent = false;
    lost_ = true;
    lostChecks_ = lostChecksBeforeReset;
  }
  if (lost_) return DeviceStatus::Lost;
  ++presents_;
  return inner_.Present();
}

}  // namespace kq
