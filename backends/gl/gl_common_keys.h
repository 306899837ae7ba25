// The program variants that the demo and common content draw with, compiled when a GL device
// starts so that their first frames wait on no compile.
#pragma once

#include "gl_program.h"

namespace kq {

inline constexpr int MAX_COMMON_PROGRAM_KEYS = 32;

// Writes the common keys (normalised) to `out` and returns how many; `depthFromUnit` as the
// device draws.
int CommonProgramKeys(bool depthFromUnit, GlProgramKey (&out)[MAX_COMMON_PROGRAM_KEYS]);

}  // namespace kq
