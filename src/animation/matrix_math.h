// The matrix, quaternion and spline functions now live in base; this header keeps the old include
// working until every user includes base/matrix_math.h.
#pragma once

#include "base/matrix_math.h"
