// kqa_build: writes the demo 2D animation, a pendulum of two parts swinging about the screen
// centre, as "Start.KQA" with its two images into a Data folder.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/kqa_writer.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

kq::testing::KqaFileKey Key(int32_t frame, float rotation) {
  kq::testing::KqaFileKey key;
  key.frame = frame;
  key.rotation = rotation;
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kqa_build DATA_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  using namespace kq::testing;
  KqaTree tree;
  tree.version = 2004050;
  // The rod hangs from its top centre; the bob is anchored at its centre.
  tree.images = {{"rod.bmp", 4, 0}, {"bob.bmp", 24, 24}};
  tree.motions = {{1, "swing", 120}};
  KqaFilePart rod{1, "rod", 0, {{Key(0, -30.0f), Key(60, 30.0f)}}};
  KqaFileKey bobStart;
  bobStart.y = 100.0f;
  bobStart.image = 1;
  bobStart.g = 96;
  KqaFileKey bobMiddle = bobStart;
  bobMiddle.frame = 60;
  bobMiddle.g = 255;
  KqaFilePart bob{1, "bob", 1, {{bobStart, bobMiddle}}};
  tree.parts = {rod, bob};
  const bool ok = WriteFile(folder + "/Start.KQA", WriteKqaTree(tree)) &&
                  WriteFile(folder + "/rod.bmp", WriteSolidBmp(8, 100, 0xC0C0C0)) &&
                  WriteFile(folder + "/bob.bmp", WriteSolidBmp(48, 48, 0xFF4020));
  if (!ok) {
    std::fprintf(stderr, "kqa_build: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
