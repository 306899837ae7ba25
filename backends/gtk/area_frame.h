// The GL area's picture where no device has drawn a frame: the scene's background colour, the
// picture of an empty frame.
#pragma once

namespace kq {

struct SceneLighting;

// Clears the bound framebuffer (width x height pixels) to `scene`'s background colour.
void ClearToBackground(const SceneLighting& scene, int width, int height);

}  // namespace kq
