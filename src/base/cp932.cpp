// cp932 conversion. (placeholder)
#include "base/cp932.h"

namespace kq {

std::string Cp932ToUtf8(std::string_view cp932) { return std::string(cp932); }
std::string Utf8ToCp932(std::string_view utf8) { return std::string(utf8); }

}  // namespace kq
