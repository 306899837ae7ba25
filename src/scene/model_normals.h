// Face normals and averaged vertex normals of a model record, computed once after loading.
#pragma once

#include "formats/model_record.h"

namespace kq {

// Face normal of every live face of three or more corners from its first three corners; each
// vertex normal is the plain average (not renormalised) of the normals of the faces using it.
void ComputeNormals(ModelRecord& record);

}  // namespace kq
