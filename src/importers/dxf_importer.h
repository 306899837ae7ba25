// Reads a DXF model file into a full-capacity model record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "importers/import_common.h"

namespace kq {

// Not read when the file holds no 3DFACE (the record then keeps no name) or a 3DFACE is not
// complete (the record keeps `fileName`, cp932). The caller computes the normals.
ImportResult ReadDxf(std::span<const uint8_t> bytes, std::string_view fileName);

}  // namespace kq
