// Extension test of the open-file dialog's filter.
#include "gtk/extension_match.h"

namespace kq {

// Compares the end of the name with the extension byte by byte, folding only a to z, so other
// bytes must match exactly.
bool HasExtensionIgnoringCase(std::string_view name, std::string_view extension) {
  // The extra 1 leaves room for the dot, so start - 1 stays in range; ".kqv" alone still matches
  // "KQV".
  if (extension.empty() || name.size() < extension.size() + 1) return false;
  size_t start = name.size() - extension.size();
  if (name[start - 1] != '.') return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    char a = name[start + i];
    char b = extension[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace kq
