// FreeType glyph rendering and the fontconfig search for the screen-text face.
#include "render/font_rasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

namespace kq {
namespace {

// Chooses the screen-text face through fontconfig, opens it with FreeType and renders single
// characters into coverage bitmaps. Open runs the search and stores the library and face in impl_
// only once both have opened; until then Render returns false. The pixel size set on the face
// persists between calls, so Render changes shared state and is not a pure lookup. Sizes above
// this limit are refused.
constexpr int MAX_PIXELS_PER_EM = 4096;

// Returns a copy, because the string fontconfig hands out belongs to the pattern and goes away
// with it.
std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// A font can list several family names, for instance one per language, so each index is tried
// until fontconfig reports no more.
bool HasFamily(FcPattern* pattern, const char* family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (value != nullptr && FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) {
      return true;
    }
  }
  return false;
}

bool IsFixedPitchJapanese(FcPattern* pattern) {
  int spacing = FC_PROPORTIONAL;
  // A font that states no spacing is treated as proportional.
  if (FcPatternGetInteger(pattern, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
  // Dual spacing counts as fixed pitch: Japanese faces commonly pair full-width characters with
  // half-width Latin ones.
  if (spacing != FC_MONO && spacing != FC_DUAL) return false;
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(pattern, FC_LANG, 0, &langs) != FcResultMatch || langs == nullptr) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// The sorted candidates for a Japanese Mincho face; the caller destroys the set.
FcFontSet* SortedCandidates(FcConfig* config) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("IPAMincho"));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_DUAL);
  // Both substitutions have to precede the sort, which expects a completed pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off, so fonts that add no new characters stay in the list and can still
  // be found as a fallback.
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  return set;
}

}  // namespace

// Goes through the candidates once, best match first. IPAMincho ends the loop at once; otherwise
// the first fixed-pitch Japanese face wins, then the first face with a file.
std::string FindTextFontFile(std::string& family, bool& preferred) {
  family.clear();
  preferred = false;
  // The process's configuration, loaded once by fontconfig itself.
  if (!FcInit()) return {};
  FcConfig* config = FcConfigGetCurrent();
  if (config == nullptr) return {};
  std::string file;
  if (FcFontSet* set = SortedCandidates(config)) {
    FcPattern* fallback = nullptr;  // the first fixed-pitch Japanese face
    FcPattern* anyFace = nullptr;   // the first face of all, when nothing better exists
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* candidate = set->fonts[i];
      if (PatternString(candidate, FC_FILE).empty()) continue;
      if (HasFamily(candidate, "IPAMincho")) {
        file = PatternString(candidate, FC_FILE);
        family = "IPAMincho";
        preferred = true;
        break;
      }
      if (fallback == nullptr && IsFixedPitchJapanese(candidate)) fallback = candidate;
      if (anyFace == nullptr) anyFace = candidate;
    }
    if (file.empty()) {
      FcPattern* chosen = fallback != nullptr ? fallback : anyFace;
      if (chosen != nullptr) {
        // The chosen pattern belongs to the set, so its strings are copied out before the set is
        // destroyed below.
        file = PatternString(chosen, FC_FILE);
        family = PatternString(chosen, FC_FAMILY);
      }
    }
    FcFontSetDestroy(set);
  }
  return file;
}

struct FontRasterizer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int pixelsPerEm = 0;

  ~Impl() {
    // The face goes first: FT_Done_FreeType also frees the library's faces, so the reverse order
    // would release the face twice.
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

FontRasterizer::FontRasterizer() = default;
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
FontRasterizer::~FontRasterizer() = default;

bool FontRasterizer::IsOpen() const { return impl_ != nullptr && impl_->face != nullptr; }

bool FontRasterizer::Open() {
  if (tried_) return IsOpen();
  // Set before the search, so a failure is remembered too and neither the search nor its messages
  // repeat.
  tried_ = true;
  bool preferred = false;
  facePath_ = FindTextFontFile(familyName_, preferred);
  if (facePath_.empty()) {
    std::fprintf(stderr, "kqplayer: no font found for the screen text (install fonts-ipafont-mincho)\n");
    return false;
  }
  if (!preferred) {
    std::fprintf(stderr,
                 "kqplayer: IPA Mincho not found (install fonts-ipafont-mincho); screen text uses \"%s\"\n",
                 familyName_.c_str());
  }
  // Held locally until everything has opened: an early return destroys it, which frees the library
  // and leaves impl_ null.
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return false;
  if (FT_New_Face(impl->library, facePath_.c_str(), 0, &impl->face) != 0) {
    impl->face = nullptr;
    std::fprintf(stderr, "kqplayer: cannot open the screen-text font %s\n", facePath_.c_str());
    return false;
  }
  impl_ = std::move(impl);
  return true;
}

bool FontRasterizer::Render(char32_t codepoint, int pixelsPerEm, GlyphImage& out) {
  // Cleared first, so a failed call leaves an empty glyph and not the previous one.
  out = GlyphImage();
  if (!IsOpen() || pixelsPerEm <= 0 || pixelsPerEm > MAX_PIXELS_PER_EM) return false;
  FT_Face face = impl_->face;
  if (impl_->pixelsPerEm != pixelsPerEm) {
    // A width of 0 tells FreeType to use the height for both. The size is recorded only after
    // success, so a failed change is tried again.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)) != 0) return false;
    impl_->pixelsPerEm = pixelsPerEm;
  }
  // Index 0, for a character the face lacks, is loaded like the rest and draws the missing-glyph
  // box.
  FT_UInt index = FT_Get_Char_Index(face, codepoint);
  // Outlines only: embedded bitmaps would not be greyscale anti-aliased.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // The advance is in 1/64 pixel, and adding 32 rounds to the nearest: 680 (10.6 pixels) becomes
  // 712 >> 6 = 11.
  out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return true;  // a space
  out.width = static_cast<int>(bitmap.width);
  out.height = static_cast<int>(bitmap.rows);
  out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  // Coverage is stretched to 0..255 when the bitmap has fewer greys: with 17 greys, levels is 16
  // and a value of 8 becomes 127.
  const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
  for (int row = 0; row < out.height; ++row) {
    // Rows are stepped by pitch, which may include padding, while the target is packed at exactly
    // the width.
    const unsigned char* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
    uint8_t* target = out.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(out.width);
    if (levels == 255) {
      std::memcpy(target, source, static_cast<size_t>(out.width));
    } else {
      for (int column = 0; column < out.width; ++column)
        target[column] = static_cast<uint8_t>(source[column] * 255 / levels);
    }
  }
  return true;
}

}  // namespace kq
