// Quoted texts of the tools' source files.
#include "common/quoted_text.h"

namespace kq::tools {

bool ReadQuotedText(const std::string& line, size_t& i, std::string& text) {
  ++i;
  while (i < line.size()) {
    char d = line[i++];
    if (d == '"') return true;
    if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
    text += d;
  }
  return false;
}

}  // namespace kq::tools
