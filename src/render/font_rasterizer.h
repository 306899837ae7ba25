// Glyph rasterisation for the screen text: FreeType renders greyscale glyphs of the fixed-pitch
// Mincho face (IPA Mincho) that fontconfig finds, or of another fixed-pitch Japanese face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kq {

// One rendered glyph: a coverage bitmap placed relative to the pen on the baseline.
struct GlyphImage {
  int width = 0;
  int height = 0;
  int left = 0;                   // pixels from the pen to the bitmap's left column
  int top = 0;                    // rows from the bitmap's top row down to the baseline
  int advance = 0;                // pixels the pen moves on
  std::vector<uint8_t> coverage;  // width x height, rows from the top, 0 (none) .. 255 (full)
};

class FontRasterizer {
 public:
  FontRasterizer();
  ~FontRasterizer();
  FontRasterizer(const FontRasterizer&) = delete;
  FontRasterizer& operator=(const FontRasterizer&) = delete;

  // Finds and opens the face once; later calls answer from the first. False when no face could be
  // opened. A face other than IPA Mincho is named once on stderr.
  bool Open();
  bool IsOpen() const;
  const std::string& FacePath() const { return facePath_; }
  const std::string& FamilyName() const { return familyName_; }

  // Renders `codepoint` with `pixelsPerEm` as the em (the cell height). A character the face lacks
  // renders the face's missing-glyph box. False when the size is unusable or rendering fails.
  bool Render(char32_t codepoint, int pixelsPerEm, GlyphImage& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool tried_ = false;
  std::string facePath_;
  std::string familyName_;
};

// Where fontconfig finds the face for the screen text; empty when it finds none. `preferred` tells
// whether it is IPA Mincho itself.
std::string FindTextFontFile(std::string& family, bool& preferred);

}  // namespace kq
