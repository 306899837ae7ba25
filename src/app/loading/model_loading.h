// Loading a model file into a model slot: the file read once, the reader its extension names, and
// the steps every load shares afterwards (rest matrices, index clamping, bone binding, clock restart).
#pragma once

#include <string_view>

namespace kq {

struct AppState;

// Loads `fileName` (cp932) into the slot's record, which must exist. False, with a message, when no
// name is given (the slot keeps its model), the file cannot be read (the slot is freed) or the slot
// holds no record; true otherwise, also when the reader refused the file.
bool LoadModelFile(AppState& app, int slot, std::string_view fileName);

// The characters after the last "." of a path; empty when there is none.
std::string_view FileExtension(std::string_view path);

}  // namespace kq
