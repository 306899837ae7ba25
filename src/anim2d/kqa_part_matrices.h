// The part matrices of a 2D-animation slot: each part's own placement chained through its parents,
// made by the step for the drawing pass to read.
#pragma once

#include "anim2d/kqa_slot_table.h"

namespace kq {

// The local and chained matrices of every part in use, from the parts' current values. Part 0, and
// every part while the slot never had an image 0, keeps the identity; a parent outside the parts in
// use, or one still being chained (a loop of parents), counts as none.
void BuildKqaPartMatrices(KqaSlot& slot);

}  // namespace kq
