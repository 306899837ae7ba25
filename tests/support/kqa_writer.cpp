// KQA file writer for tests.
#include "support/kqa_writer.h"

#include <cstring>

namespace kq::testing {
namespace {

// Serialises KQA flip books, KQA trees and plain BMP images into byte vectors by appending fields
// in file order. Everything goes through PutBytes, which copies values as they lie in memory, so
// integers take the byte order of the host. Strings are a 32-bit length followed by the
// characters, with no terminator.
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
void PutI32(std::vector<uint8_t>& out, int32_t v) { PutBytes(out, &v, 4); }
void PutString(std::vector<uint8_t>& out, const std::string& s) {
  PutI32(out, static_cast<int32_t>(s.size()));
  PutBytes(out, s.data(), s.size());
}

}  // namespace

std::vector<uint8_t> WriteKqaHeader(int32_t version, const char tag[3]) {
  std::vector<uint8_t> out;
  PutBytes(out, tag, 3);
  PutI32(out, version);
  return out;
}

std::vector<uint8_t> WriteKqaFlipBook(const KqaFlipBook& book) {
  std::vector<uint8_t> out = WriteKqaHeader(2003000);
  // Counts the placeholder too, so images[0] becomes entry 1; key.image is written below without
  // any shift.
  PutI32(out, static_cast<int32_t>(book.images.size() + 1));
  PutI32(out, 0);  // the placeholder entry
  for (const std::string& name : book.images) PutString(out, name);
  PutI32(out, book.frameCount);
  PutI32(out, static_cast<int32_t>(book.keys.size()));
  for (const KqaFlipBook::Key& key : book.keys) {
    PutI32(out, key.frame);
    PutI32(out, key.image);
  }
  return out;
}

std::vector<uint8_t> WriteKqaTree(const KqaTree& tree) {
  std::vector<uint8_t> out = WriteKqaHeader(tree.version);
  PutI32(out, static_cast<int32_t>(tree.images.size()));
  for (const KqaFileImage& image : tree.images) {
    PutString(out, image.name);
    // Blocks as long as the name; only their first values are the anchor.
    for (size_t i = 0; i < image.name.size(); ++i) PutI32(out, i == 0 ? image.anchorX : 7777);
    for (size_t i = 0; i < image.name.size(); ++i) PutI32(out, i == 0 ? image.anchorY : 8888);
  }
  PutI32(out, static_cast<int32_t>(tree.motions.size()));
  for (const KqaFileMotion& motion : tree.motions) {
    PutI32(out, motion.used);
    // An unused motion is only its flag, yet it still takes a key list in each enabled part below.
    if (motion.used != 1) continue;
    PutString(out, motion.name);
    PutI32(out, motion.frameCount);
  }
  PutI32(out, static_cast<int32_t>(tree.parts.size() + 1));
  for (const KqaFilePart& part : tree.parts) {
    PutI32(out, part.enabled);
    if (part.enabled != 1) continue;
    if (tree.version == 2004050) PutString(out, part.name);
    PutI32(out, part.parent);
    for (size_t m = 0; m < tree.motions.size(); ++m) {
      // Key lists the part lacks are written as empty, so the number of lists always equals the
      // number of motions.
      if (m >= part.keys.size()) {
        PutI32(out, 0);
        continue;
      }
      PutI32(out, static_cast<int32_t>(part.keys[m].size()));
      // The struct's memory layout is the file layout, so changing its fields changes the format
      // written.
      for (const KqaFileKey& key : part.keys[m]) PutBytes(out, &key, sizeof(key));
    }
  }
  return out;
}

std::vector<uint8_t> WriteSolidBmp(int32_t width, int32_t height, uint32_t rgb) {
  // Rows are padded to a multiple of 4 bytes: a width of 3 needs 9 and takes 12.
  const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
  const int32_t pixelBytes = rowBytes * height;
  std::vector<uint8_t> out;
  PutBytes(out, "BM", 2);
  // 54 is the 14-byte file header plus the 40-byte info header.
  PutI32(out, 54 + pixelBytes);
  PutI32(out, 0);
  PutI32(out, 54);
  PutI32(out, 40);
  PutI32(out, width);
  PutI32(out, height);
  const uint16_t planes = 1;
  const uint16_t bits = 24;
  PutBytes(out, &planes, 2);
  PutBytes(out, &bits, 2);
  for (int i = 0; i < 6; ++i) PutI32(out, i == 1 ? pixelBytes : 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // BMP stores blue first, and blue is the low byte of rgb.
      out.push_back(static_cast<uint8_t>(rgb));
      out.push_back(static_cast<uint8_t>(rgb >> 8));
      out.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    for (int32_t pad = width * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

}  // namespace kq::testing
