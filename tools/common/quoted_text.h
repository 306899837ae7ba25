// The quoted texts of the build tools' readable source files.
#pragma once

#include <cstddef>
#include <string>

namespace kq::tools {

// Reads a text in double quotes starting at line[i] (the opening quote); \" and \\ stand for a quote
// and a backslash. Leaves i after the closing quote; false when the line ends first.
bool ReadQuotedText(const std::string& line, size_t& i, std::string& text);

}  // namespace kq::tools
