// Image slots. Image files are not read yet: a load is accepted and changes nothing.
#include "formats/image_slots.h"

namespace kq {

void LoadImageSlot(AppState&, int, std::string_view) {}

bool ImageSlotSize(const AppState&, int, float& width, float& height) {
  width = 0.0f;
  height = 0.0f;
  return false;
}

}  // namespace kq
