// Reads a KQP model file into a model slot: refuses development, too old and too new versions with
// a message, reads the others by their layout and runs the steps every KQP model shares.
#pragma once

#include <cstdint>
#include <string_view>

namespace kq {

struct AppState;

// The version given for a file too short to carry one: it lies between the known versions, so
// the file loads as an empty model named after it.
constexpr int32_t KQP_VERSION_UNREAD = 2003000;

// Re-initialises `slot` and reads `fileName` with the layout of `version` (read from bytes 3..6 of
// the file by the caller). False when the version is refused, true otherwise.
bool ReadKqp(AppState& app, int slot, int32_t version, std::string_view fileName);

}  // namespace kq
