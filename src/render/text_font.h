// The screen text's device font object: glyphs of one cell height rasterised once into an atlas
// texture on the device, and the drawing of a string from a top-left pixel corner with them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kq {

class FontRasterizer;
class GraphicsDevice;
struct ScreenVertex;
// A device object as the device names it (see display/device_types.h); 0 is none.
using DeviceHandle = uint32_t;

// Where the baseline sits below the top of a cell, as a fraction of the cell height.
constexpr float TEXT_BASELINE_FRACTION = 0.859f;
// Atlases kept at once (one per cell height in use), so alternating sizes re-rasterise nothing.
constexpr int MAX_GLYPH_ATLASES = 4;
constexpr int MIN_ATLAS_SIDE = 512;
constexpr int MAX_ATLAS_SIDE = 2048;

struct AtlasGlyph {
  int x = 0;  // the coverage rectangle in the atlas
  int y = 0;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
};

struct GlyphAtlas {
  int cellHeight = 0;  // 0: unused
  DeviceHandle texture = 0;
  int side = 0;
  int penX = 0;  // shelf packing: the next free column of the current shelf, its top and height
  int shelfY = 0;
  int shelfHeight = 0;
  uint64_t lastUse = 0;
  std::unordered_map<char32_t, AtlasGlyph> glyphs;
};

struct TextFont {
  TextFont();
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  std::unique_ptr<FontRasterizer> rasterizer;
  GraphicsDevice* device = nullptr;  // the device the atlases live on
  GlyphAtlas atlases[MAX_GLYPH_ATLASES];
  int current = -1;       // the device font object: the atlas in use, -1 for none
  int cellHeight = 0;     // the cell height the current object was made for
  int pendingAtlas = -1;  // the atlas the glyphs waiting in `vertices` come from
  uint64_t useCount = 0;
  // Scratch reused by every draw, so that steady frames allocate nothing.
  std::vector<ScreenVertex> vertices;
  std::vector<uint32_t> pixels;
  std::u32string codepoints;
};

// Makes `font`'s device font object for `cellHeight` on `device` (keeping the atlases of other
// heights); none for a height of 0 or less, or without a device or face.
void MakeTextFontObject(TextFont& font, GraphicsDevice* device, int cellHeight);

// Releases every atlas texture and the font object (the next CreateTextFont makes it again).
void ReleaseTextFontObjects(TextFont& font);

// Forgets the atlases without touching a device: the device they lived on is gone.
void ForgetTextFontObjects(TextFont& font);

inline bool HasTextFontObject(const TextFont& font) { return font.current >= 0; }

// Lays out cp932 `text` with the font object, its cell's top-left corner at pixel (px, py),
// unclipped, in `argb` (the alpha multiplies the glyph coverage). "\n" starts a new line one cell
// lower. The glyphs wait to be drawn together with those of later texts of the same font object,
// in order, until FlushText (or a change of font object). Returns the glyphs laid out.
int DrawTextAtPixel(TextFont& font, int px, int py, std::string_view text, uint32_t argb);

// Draws the glyphs waiting, in one draw, with their atlas as the texture.
void FlushText(TextFont& font);

// The codepoints of cp932 `text` (through UTF-8), appended to `out`.
void DecodeCp932(std::string_view text, std::u32string& out);

}  // namespace kq
