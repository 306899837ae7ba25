// The device side of presenting a frame: whether a lost device can draw again, and presenting the
// back buffer with the loss it reports.
#pragma once

namespace kq {

class GraphicsDevice;

// What the frame does with a device that may have been lost.
enum class LostDeviceCheck { Draw, Skip, Reset };

// Draw when the device was not lost or is usable again (clearing `deviceLost`); Reset when it has
// become ready to reset (the caller resets it and draws from the next frame on); Skip while it is
// still lost.
LostDeviceCheck CheckLostDevice(GraphicsDevice& device, bool& deviceLost);

// Presents the back buffer; a loss that presenting reports sets `deviceLost`.
void PresentBackBuffer(GraphicsDevice& device, bool& deviceLost);

}  // namespace kq
