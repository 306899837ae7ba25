// PNG files through libpng, decoded from memory into A, R, G, B words. Every colour type and depth
// is expanded to 8-bit BGRA; gamma is left as stored, as texture loaders do.
#include <png.h>

#include <cstring>

#include "formats/library_image_decoders.h"

namespace kq {

namespace {

// The read cursor libpng gets through its io pointer. `position` never passes the size of `bytes`,
// so the subtraction in ReadFromMemory cannot wrap.
struct PngSource {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with what is left, not adding to `position`, keeps a huge count from overflowing.
  // png_error does not return, so the copy below never reads past the end.
  if (count > source->bytes.size() - source->position) png_error(png, "truncated");
  std::memcpy(out, source->bytes.data() + source->position, count);
  source->position += count;
}

// libpng forbids an error handler to return; the jump lands at the setjmp in ReadImage, which then
// returns false.
void ExitOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void IgnoreWarning(png_structp, png_const_charp) {}

// Holds only plain values, so that libpng's error exit may jump out of it; `out` and `rows` belong
// to the caller.
bool ReadImage(png_structp png, png_infop info, TextureLevel& out, std::vector<png_bytep>& rows) {
  // Must come before the libpng calls below, since any of them may jump back here.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_user_limits(png, MAX_TEXTURE_SIDE, MAX_TEXTURE_SIDE);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (!TextureSidesAcceptable(width, height)) return false;
  int colourType = png_get_color_type(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Images without alpha get an opaque fourth byte, so every pixel fills one 32-bit word.
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Bytes in the order B, G, R, A read as an A, R, G, B word on a little-endian machine.
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // Applies the transforms requested above, so it must follow them; only then does the row size
  // describe the output. A 100-pixel row must now take 400 bytes, or libpng would write past the
  // row pointers set up below.
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb.resize(size_t{width} * size_t{height});
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = reinterpret_cast<png_bytep>(out.argb.data() + size_t{y} * size_t{width});
  }
  // Runs every interlace pass over the same rows, which is why it needs pointers to the whole
  // image.
  png_read_image(png, rows.data());
  return true;
}

}  // namespace

bool DecodePngImage(std::span<const uint8_t> bytes, TextureLevel& out) {
  out = TextureLevel{};
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ExitOnError, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource source{bytes, 0};
  png_set_read_fn(png, &source, ReadFromMemory);
  std::vector<png_bytep> rows;
  bool decoded = ReadImage(png, info, out, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  // An error midway leaves `out` sized and partly filled, so it is emptied here.
  if (!decoded) out = TextureLevel{};
  return decoded;
}

}  // namespace kq
