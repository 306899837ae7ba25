// Runs one of the project's programs as a child process, its output going to files.
#pragma once

#include <string>
#include <vector>

namespace kq::testing {

// Runs `args` (the program's path first) with standard output and standard error written to the
// two files (created or emptied). The exit status 0..255, or -1 when the program could not be
// started or did not exit normally.
int RunProgram(std::vector<std::string> args, const std::string& outputPath, const std::string& errorPath);

// The whole text of a file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

}  // namespace kq::testing
