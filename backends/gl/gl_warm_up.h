// Warming the GL driver up: its one-time set-up for drawing, done on a thread of its own while the
// device is being made, so that the device's first frame does not wait on it.
#pragma once

namespace kq {

// Makes an offscreen context of its own on this thread (one with no context current), draws one
// textured triangle into a small framebuffer, waits for it and drops the context. Draws nothing
// anyone sees; does nothing where no context can be had.
void WarmUpGlDriver();

}  // namespace kq
