// One cube written two ways: the X cube of MakeXCube(1) and a KQP file of the record the X loader
// makes from it (positions scaled by 5, the file's six normals, uvs per position, two triangles per
// side).
#pragma once

#include "support/kqp_writer.h"
#include "support/x_writer.h"

namespace kq::testing {

XWriterFile CubePairX();
// The triangles in the X loader's order; one motion with one key per bone, so the model is drawn at
// rest like the X model.
KqpModel CubePairKqp();

}  // namespace kq::testing
