// WAV writer: the header fields of the written file, and samples read back by the WAV reader.
#include "media/wav_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/wav_reader.h"

namespace kq {
namespace {

// Checks the WAV writer byte by byte against the 44-byte header layout, then through the WAV
// reader. The two helpers copy header fields out with memcpy, since an offset into the bytes need
// not be aligned for the type, and they compare correctly on a little-endian host, as WAV fields
// are stored low byte first.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 2);
  return value;
}

TEST(WavWriter, WritesACanonicalStereoFile) {
  std::vector<int16_t> samples = {0, -1, 32767, -32768, 1000, -1000};
  std::vector<uint8_t> bytes = WriteStereoWav16(samples, 44100);
  ASSERT_EQ(bytes.size(), 44u + 12u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  // The RIFF size leaves out its own eight-byte chunk head: 56 - 8 = 48.
  EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32At(bytes, 16), 16u);
  EXPECT_EQ(U16At(bytes, 20), 1);        // PCM
  EXPECT_EQ(U16At(bytes, 22), 2);        // channels
  EXPECT_EQ(U32At(bytes, 24), 44100u);   // rate
  EXPECT_EQ(U32At(bytes, 28), 176400u);  // bytes per second
  EXPECT_EQ(U16At(bytes, 32), 4);        // block alignment
  EXPECT_EQ(U16At(bytes, 34), 16);       // bits
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  EXPECT_EQ(U32At(bytes, 40), 12u);

  SoundClip clip;
  ASSERT_TRUE(ReadWav(bytes, clip));
  ASSERT_EQ(clip.frameCount, 3u);
  // Dividing by 32768 is exact in float, so plain equality holds; -32768 gives -1.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(clip.samples[i], samples[i] / 32768.0f) << i;
}

TEST(WavWriter, HalfAFrameIsLeftOut) {
  std::vector<int16_t> samples = {5, 6, 7};
  std::vector<uint8_t> bytes = WriteStereoWav16(samples, 22050);
  // Samples 5 and 6 make one four-byte frame, 44 + 4 = 48; the lone 7 is dropped.
  EXPECT_EQ(bytes.size(), 48u);
  EXPECT_EQ(U32At(bytes, 40), 4u);
  EXPECT_EQ(U32At(bytes, 24), 22050u);
  std::vector<uint8_t> empty = WriteStereoWav16({}, 44100);
  EXPECT_EQ(empty.size(), 44u);
  EXPECT_EQ(U32At(empty, 4), 36u);
}

}  // namespace
}  // namespace kq
