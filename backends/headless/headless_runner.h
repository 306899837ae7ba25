// The headless player: options, scripted input, virtual time and the state report.
#pragma once

namespace kq {

// Returns the process exit code: 0 after a run, -1 when start-up failed, 2 for a usage error.
int RunHeadless(int argc, char** argv);

}  // namespace kq
