// The window-size rule: after a resize the drawing area keeps a 4:3 shape, its height following
// its width; the menu bar above it is not part of that shape.
#pragma once

namespace kq {

// trunc(areaWidth * 0.75), at least 1.
int AreaHeightForWidth(int areaWidth);

// The window height that gives the drawing area its rule height, given the current window and area
// sizes: what the window holds besides the area (menu bar) is kept.
int WindowHeightForArea(int windowHeight, int areaWidth, int areaHeight);

}  // namespace kq
