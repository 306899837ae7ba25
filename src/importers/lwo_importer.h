// Reads an LWO (LWOB) model file into a full-capacity model record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "importers/import_common.h"

namespace kq {

// `fileName` (cp932) is kept in the record. Not read when the form or the chunks a model needs are
// missing. The caller computes the normals.
ImportResult ReadLwo(std::span<const uint8_t> bytes, std::string_view fileName);

}  // namespace kq
