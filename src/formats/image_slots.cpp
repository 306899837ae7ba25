// Image slots. Image files are not read yet: a load is accepted and changes nothing.
#include "formats/image_slots.h"

namespace kq {

void LoadImageSlot(AppState&, int, std::string_view) {}

}  // namespace kq
