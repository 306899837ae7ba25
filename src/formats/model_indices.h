// Brings every count and index of a loaded record within the tables it refers to, so that no pass
// reads outside an array however damaged the file was.
#pragma once

#include "formats/model_record.h"

namespace kq {

// Counts are cut to their tables and arrays; a corner index at or beyond its array, a group or
// texture index outside its table and a parent outside the bone table become 0. An array that a
// face refers to gets at least one (zero) entry so that index 0 is always there.
void ClampModelIndices(ModelRecord& record);

}  // namespace kq
