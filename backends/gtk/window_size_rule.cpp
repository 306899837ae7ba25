// The window-size rule.
#include "gtk/window_size_rule.h"

namespace kq {

// Computes a 4:3 height from the area's width, rounding down, and adds back the window's other
// height: width 801 gives 600, or 625 with 25 extra.
int AreaHeightForWidth(int areaWidth) {
  int height = static_cast<int>(static_cast<double>(areaWidth) * 0.75);
  return height < 1 ? 1 : height;
}

int WindowHeightForArea(int windowHeight, int areaWidth, int areaHeight) {
  int extra = windowHeight - areaHeight;
  // An area reported taller than its window must not shrink the result.
  if (extra < 0) extra = 0;
  return extra + AreaHeightForWidth(areaWidth);
}

}  // namespace kq
