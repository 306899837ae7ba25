// Reads an MQO model file into a full-capacity model record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "importers/import_common.h"

namespace kq {

// `fileName` (cp932) is kept in the record. Not read when the header does not match. The textures
// to load are the used entries from 1 on, in order; the caller also computes the normals.
ImportResult ReadMqo(std::span<const uint8_t> bytes, std::string_view fileName);

}  // namespace kq
