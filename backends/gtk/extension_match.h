// The open-file dialog's filter test: a name ends in "." and the extension, in any letter case, as
// the Windows dialog matched "*.KQV".
#pragma once

#include <string_view>

namespace kq {

bool HasExtensionIgnoringCase(std::string_view name, std::string_view extension);

}  // namespace kq
