// Reads a ROK model file into a full-capacity model record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "importers/import_common.h"

namespace kq {

// `fileName` (cp932) is kept in the record. Not read when the file breaks the layout.
ImportResult ReadRok(std::span<const uint8_t> bytes, std::string_view fileName);

}  // namespace kq
