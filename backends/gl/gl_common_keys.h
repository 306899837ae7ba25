// The program variants that the demo and common content draw with, compiled a few per frame once a
// GL device has presented its first frame, so that later frames wait on no compile.
#pragma once

#include "gl_program.h"

namespace kq {

inline constexpr int MAX_COMMON_PROGRAM_KEYS = 32;

// Writes the common keys (normalised) to `out` and returns how many; `depthFromUnit` as the
// device draws.
int CommonProgramKeys(bool depthFromUnit, GlProgramKey (&out)[MAX_COMMON_PROGRAM_KEYS]);

}  // namespace kq
