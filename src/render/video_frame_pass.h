// While the media window shows a video clip, the frame shows the clip's current picture over the
// whole back buffer (the media window covers the client area).
#pragma once

#include <cstdint>

#include "display/device_types.h"

namespace kq {

class GraphicsDevice;
struct VideoFrame;

// The device texture the clip's picture is copied into; remade when the picture's size changes.
struct VideoTextureCache {
  DeviceHandle texture = 0;
  int width = 0;
  int height = 0;
  uint64_t serial = 0;
  bool filled = false;
};

// Draws the video picture (black where there is none yet) as one frame, through `cache`. False when
// the scene could not begin.
bool RenderVideoFrame(GraphicsDevice& device, VideoTextureCache& cache, const VideoFrame& picture);

// Gives the cached texture back to the device (none: only forgets it).
void ReleaseVideoTexture(GraphicsDevice* device, VideoTextureCache& cache);

}  // namespace kq
