// JPEG files through libjpeg-turbo, decoded from memory straight into A, R, G, B words.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "formats/library_image_decoders.h"

namespace kq {

namespace {

// Progressive files with an absurd number of scans take very long to decode; real ones have a few.
constexpr int JPEG_MAX_SCANS = 1000;

struct JpegErrorExit {
  jpeg_error_mgr manager;
  jmp_buf jump;
  bool dataEndedEarly = false;
};

void ExitOnError(j_common_ptr info) {
  JpegErrorExit* error = reinterpret_cast<JpegErrorExit*>(info->err);
  std::longjmp(error->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Warnings are accepted (real files often carry stray bytes), except the one that says the data
// ended before the image did: a truncated file gives no texture rather than a half-grey one.
void NoteWarning(j_common_ptr info, int level) {
  JpegErrorExit* error = reinterpret_cast<JpegErrorExit*>(info->err);
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) error->dataEndedEarly = true;
}

void LimitScans(j_common_ptr info) {
  if (!info->is_decompressor) return;
  j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > JPEG_MAX_SCANS) ExitOnError(info);
}

uint8_t Product(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// Four-channel files are CMYK (YCCK is turned into CMYK by the library); files with an Adobe marker
// store the channels inverted.
void ConvertCmykRow(uint32_t* row, int width, bool inverted) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = bytes + static_cast<size_t>(x) * 4;
    unsigned c = inverted ? p[0] : 255u - p[0];
    unsigned m = inverted ? p[1] : 255u - p[1];
    unsigned y = inverted ? p[2] : 255u - p[2];
    unsigned k = inverted ? p[3] : 255u - p[3];
    row[x] = PackArgb(0xFF, Product(c, k), Product(m, k), Product(y, k));
  }
}

// Holds only plain values, so that the error exit may jump out of it; `out` belongs to the caller.
bool Decompress(jpeg_decompress_struct& info, JpegErrorExit& error, jpeg_progress_mgr& progress,
                std::span<const uint8_t> bytes, TextureLevel& out) {
  if (setjmp(error.jump) != 0) return false;
  jpeg_create_decompress(&info);
  info.progress = &progress;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (!TextureSidesAcceptable(info.image_width, info.image_height)) return false;
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  // A file whose data ends early gives no texture whatever the rest decodes to, so decoding stops
  // there: a few bytes claiming the largest image need not be decoded to the last row first.
  // (A progressive file's scans are all read by now.)
  if (error.dataEndedEarly) return false;
  if (info.output_components != 4 || !TextureSidesAcceptable(info.output_width, info.output_height))
    return false;
  int width = static_cast<int>(info.output_width);
  int height = static_cast<int>(info.output_height);
  out.width = width;
  out.height = height;
  // Room for every row up front, but each row is made only as it is decoded: a file that ends early
  // stops after the rows it held instead of clearing the whole picture first.
  out.argb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  while (info.output_scanline < info.output_height) {
    out.argb.resize(out.argb.size() + static_cast<size_t>(width));
    uint32_t* row = out.argb.data() + static_cast<size_t>(info.output_scanline) * static_cast<size_t>(width);
    JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row)};
    if (jpeg_read_scanlines(&info, rows, 1) != 1 || error.dataEndedEarly) return false;
    if (cmyk) ConvertCmykRow(row, width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  return !error.dataEndedEarly;
}

}  // namespace

bool DecodeJpegImage(std::span<const uint8_t> bytes, TextureLevel& out) {
  out = TextureLevel{};
  if (bytes.empty()) return false;
  jpeg_decompress_struct info{};
  JpegErrorExit error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ExitOnError;
  error.manager.output_message = IgnoreMessage;
  error.manager.emit_message = NoteWarning;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  bool decoded = Decompress(info, error, progress, bytes, out);
  jpeg_destroy_decompress(&info);
  if (!decoded) out = TextureLevel{};
  return decoded;
}

}  // namespace kq
