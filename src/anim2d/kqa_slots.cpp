// 2D-animation slots. KQA files are not read yet: a load is accepted and changes nothing.
#include "anim2d/kqa_slots.h"

namespace kq {

bool LoadKqa(AppState&, int, std::string_view) { return true; }
void SetKqaPosition(AppState&, int, float, float) {}

}  // namespace kq
