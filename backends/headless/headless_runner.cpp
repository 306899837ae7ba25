// Placeholder headless runner.
#include "headless/headless_runner.h"

namespace kq {

int RunHeadless(int, char**) { return 0; }

}  // namespace kq
