// Loading the foreign model formats (MQO, LWO, DXF, ROK, MX) into a model slot around their pure
// importers: each re-initialises the slot with the importer's full-capacity record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kq {

struct AppState;

// `bytes` are the file `fileName` (cp932). True when the file was read; a refused file leaves the
// record the importer made (empty, at most named). Nothing is ever shown.
bool ImportMqo(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);
bool ImportLwo(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);
bool ImportDxf(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);
bool ImportRok(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);
// MX also loads every material's "<name>.bmp" into image slots 1, 2, ... for the texture sizes.
void ImportMx(AppState& app, int slot, std::string_view fileName, std::span<const uint8_t> bytes);

}  // namespace kq
