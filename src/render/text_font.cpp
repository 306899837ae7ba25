// The glyph atlases of the screen text and the drawing of strings with them.
#include "render/text_font.h"

#include <cmath>

#include "base/cp932.h"
#include "display/device_types.h"
#include "display/graphics_device.h"
#include "render/font_rasterizer.h"

namespace kq {
namespace {

int AtlasSideFor(int cellHeight) {
  int side = MIN_ATLAS_SIDE;
  while (side < MAX_ATLAS_SIDE && side < cellHeight * 32) side *= 2;
  return side;
}

void ResetPacking(GlyphAtlas& atlas) {
  atlas.glyphs.clear();
  atlas.penX = 0;
  atlas.shelfY = 0;
  atlas.shelfHeight = 0;
}

void ReleaseAtlas(GraphicsDevice* device, GlyphAtlas& atlas) {
  if (device != nullptr && atlas.texture != 0) device->ReleaseTexture(atlas.texture);
  atlas.texture = 0;
  atlas.cellHeight = 0;
  atlas.side = 0;
  atlas.lastUse = 0;
  ResetPacking(atlas);
}

// Finds room for a w x h rectangle (with a free column and row after it); false when full.
bool PlaceInAtlas(GlyphAtlas& atlas, int width, int height, int& x, int& y) {
  if (atlas.penX + width + 1 > atlas.side) {
    atlas.shelfY += atlas.shelfHeight;
    atlas.penX = 0;
    atlas.shelfHeight = 0;
  }
  if (atlas.shelfY + height + 1 > atlas.side) return false;
  x = atlas.penX;
  y = atlas.shelfY;
  atlas.penX += width + 1;
  if (height + 1 > atlas.shelfHeight) atlas.shelfHeight = height + 1;
  return true;
}

// The atlas entry of `codepoint`, rasterised and uploaded on first use. When the atlas is full the
// glyphs waiting to be drawn are drawn and the atlas starts again empty. False when the glyph cannot
// be rendered at all; a glyph whose upload failed is drawn as a blank and tried again next time.
bool FindGlyph(TextFont& font, GlyphAtlas& atlas, char32_t codepoint, AtlasGlyph& glyph) {
  auto found = atlas.glyphs.find(codepoint);
  if (found != atlas.glyphs.end()) {
    glyph = found->second;
    return true;
  }
  GlyphImage image;
  if (!font.rasterizer->Render(codepoint, atlas.cellHeight, image)) return false;
  glyph = AtlasGlyph();
  glyph.left = image.left;
  glyph.top = image.top;
  glyph.advance = image.advance;
  bool fits =
      image.width > 0 && image.height > 0 && image.width + 1 <= atlas.side && image.height + 1 <= atlas.side;
  if (fits) {
    if (!PlaceInAtlas(atlas, image.width, image.height, glyph.x, glyph.y)) {
      FlushText(font);  // what waits was laid out from the glyphs about to be overwritten
      ResetPacking(atlas);
      PlaceInAtlas(atlas, image.width, image.height, glyph.x, glyph.y);
    }
    font.pixels.resize(image.coverage.size());
    for (size_t i = 0; i < image.coverage.size(); ++i) {
      font.pixels[i] = (static_cast<uint32_t>(image.coverage[i]) << 24) | 0x00FFFFFFu;
    }
    TexturePixels pixels{image.width, image.height, font.pixels.data()};
    if (!font.device->UpdateTexture(atlas.texture, glyph.x, glyph.y, pixels)) return true;
    glyph.width = image.width;
    glyph.height = image.height;
  }
  atlas.glyphs.emplace(codepoint, glyph);
  return true;
}

void AppendQuad(std::vector<ScreenVertex>& out, float x0, float y0, float x1, float y1, float u0, float v0,
                float u1, float v1, uint32_t argb) {
  auto vertex = [argb](float x, float y, float u, float v) {
    ScreenVertex s;
    s.x = x;
    s.y = y;
    s.z = 0.0f;
    s.rhw = 1.0f;
    s.diffuse = argb;
    s.u = u;
    s.v = v;
    return s;
  };
  // Clockwise on screen, like every other screen primitive, so the culling default keeps it.
  out.push_back(vertex(x0, y0, u0, v0));
  out.push_back(vertex(x1, y0, u1, v0));
  out.push_back(vertex(x1, y1, u1, v1));
  out.push_back(vertex(x0, y0, u0, v0));
  out.push_back(vertex(x1, y1, u1, v1));
  out.push_back(vertex(x0, y1, u0, v1));
}

// Appends the code point of each UTF-8 sequence; malformed bytes are skipped.
void DecodeUtf8(std::string_view text, std::u32string& out) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
      ++i;
      continue;
    }
    char32_t codepoint = length == 1   ? lead
                         : length == 2 ? (lead & 0x1F)
                         : length == 3 ? (lead & 0x0F)
                                       : (lead & 0x07);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      codepoint = (codepoint << 6) | (next & 0x3F);
    }
    if (valid) out.push_back(codepoint);
    i += valid ? static_cast<size_t>(length) : 1;
  }
}

}  // namespace

TextFont::TextFont() : rasterizer(std::make_unique<FontRasterizer>()) {}
TextFont::~TextFont() = default;

void DecodeCp932(std::string_view text, std::u32string& out) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (char c : text) out.push_back(static_cast<char32_t>(static_cast<unsigned char>(c)));
    return;
  }
  DecodeUtf8(Cp932ToUtf8(text), out);
}

void FlushText(TextFont& font) {
  if (!font.vertices.empty() && font.pendingAtlas >= 0 && font.device != nullptr) {
    font.device->SetTexture(font.atlases[font.pendingAtlas].texture);
    font.device->SetFVF(FVF_SCREEN_VERTEX);
    font.device->DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(font.vertices.size() / 3),
                                 font.vertices.data(), sizeof(ScreenVertex));
  }
  font.vertices.clear();
}

void ForgetTextFontObjects(TextFont& font) {
  for (GlyphAtlas& atlas : font.atlases) ReleaseAtlas(nullptr, atlas);
  font.current = -1;
  font.vertices.clear();
  font.pendingAtlas = -1;
}

void ReleaseTextFontObjects(TextFont& font) {
  for (GlyphAtlas& atlas : font.atlases) ReleaseAtlas(font.device, atlas);
  font.current = -1;
  font.vertices.clear();
  font.pendingAtlas = -1;
}

void MakeTextFontObject(TextFont& font, GraphicsDevice* device, int cellHeight) {
  if (font.device == device) FlushText(font);
  if (font.device != device) {
    ForgetTextFontObjects(font);
    font.device = device;
  }
  font.current = -1;
  font.cellHeight = cellHeight;
  if (device == nullptr || cellHeight <= 0 || cellHeight >= MAX_ATLAS_SIDE) return;
  if (!font.rasterizer->Open()) return;
  int chosen = -1;
  for (int i = 0; i < MAX_GLYPH_ATLASES; ++i) {
    if (font.atlases[i].cellHeight == cellHeight && font.atlases[i].texture != 0) chosen = i;
  }
  if (chosen < 0) {
    // A free atlas, else the one used longest ago.
    chosen = 0;
    for (int i = 0; i < MAX_GLYPH_ATLASES; ++i) {
      if (font.atlases[i].texture == 0) {
        chosen = i;
        break;
      }
      if (font.atlases[i].lastUse < font.atlases[chosen].lastUse) chosen = i;
    }
    GlyphAtlas& atlas = font.atlases[chosen];
    ReleaseAtlas(device, atlas);
    int side = AtlasSideFor(cellHeight);
    std::vector<uint32_t> clear(static_cast<size_t>(side) * static_cast<size_t>(side), 0u);
    TexturePixels level{side, side, clear.data()};
    atlas.texture = device->CreateTexture(&level, 1);
    if (atlas.texture == 0) return;
    atlas.side = side;
    atlas.cellHeight = cellHeight;
  }
  font.current = chosen;
  font.atlases[chosen].lastUse = ++font.useCount;
}

int DrawTextAtPixel(TextFont& font, int px, int py, std::string_view text, uint32_t argb) {
  if (font.current < 0 || font.device == nullptr) return 0;
  if (font.pendingAtlas != font.current) FlushText(font);
  font.pendingAtlas = font.current;
  GlyphAtlas& atlas = font.atlases[font.current];
  atlas.lastUse = ++font.useCount;
  font.codepoints.clear();
  DecodeCp932(text, font.codepoints);
  const int cell = atlas.cellHeight;
  const float inverseSide = 1.0f / static_cast<float>(atlas.side);
  // 64-bit pen and baseline: positions far off the screen must not overflow.
  int64_t baseline =
      py + static_cast<int64_t>(std::floor(TEXT_BASELINE_FRACTION * static_cast<float>(cell) + 0.5f));
  int64_t pen = px;
  int drawn = 0;
  for (char32_t codepoint : font.codepoints) {
    if (codepoint == U'\n') {
      pen = px;
      baseline += cell;
      continue;
    }
    if (codepoint < 0x20 || codepoint == 0x7F) continue;
    AtlasGlyph glyph;
    if (!FindGlyph(font, atlas, codepoint, glyph)) continue;
    if (glyph.width > 0) {
      // Texel centres land on pixel centres: the device puts pixel centres at whole coordinates.
      float x0 = static_cast<float>(pen + glyph.left) - 0.5f;
      float y0 = static_cast<float>(baseline - glyph.top) - 0.5f;
      AppendQuad(font.vertices, x0, y0, x0 + static_cast<float>(glyph.width),
                 y0 + static_cast<float>(glyph.height), static_cast<float>(glyph.x) * inverseSide,
                 static_cast<float>(glyph.y) * inverseSide,
                 static_cast<float>(glyph.x + glyph.width) * inverseSide,
                 static_cast<float>(glyph.y + glyph.height) * inverseSide, argb);
      ++drawn;
    }
    pen += glyph.advance;
  }
  return drawn;
}

}  // namespace kq
