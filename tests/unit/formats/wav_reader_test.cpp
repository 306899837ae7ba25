// WAV reader: the chunk walk over many layouts, sample decoding for every playable format, float
// data, formats that load but do not play, hostile sizes, and the real files in tests/data.
#include "formats/wav_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/native_file_system.h"
#include "support/wav_fixture.h"

namespace kq {
namespace {

using testing::Float32Bytes;
using testing::Pcm16Bytes;
using testing::WavChunk;
using testing::WavDataChunk;
using testing::WavFmtChunk;
using testing::WavOtherChunk;
using testing::WriteWav;
using testing::WriteWavChunks;

// Reads from an allocation of exactly the file's size, so that the address sanitizer sees any read
// past its end.
bool ReadExact(const std::vector<uint8_t>& bytes, SoundClip& clip) {
  // An empty file still gets one byte to point at, while the span's length stays 0.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return ReadWav(std::span<const uint8_t>(copy.get(), bytes.size()), clip);
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> values) { return values; }

WavChunk Pcm16MonoFmt() { return WavFmtChunk(1, 1, 22050, 16); }
// Eight bytes, which is four frames at the two bytes per frame of Pcm16MonoFmt; the expected
// counts in the tables below rest on this.
WavChunk FourFrameData() { return WavDataChunk(Pcm16Bytes(std::vector<int16_t>{100, 200, 300, 400})); }

TEST(WavReader, ChunkWalkFindsFormatAndData) {
  WavChunk oddChunk = WavOtherChunk("junk", 7);
  WavChunk oddUnpadded = oddChunk;
  // Without the pad byte the next chunk starts one byte early. A walk that skips 7 + 1 bytes lands
  // on the second letter of "data", reads "ata" and 0x08 as the id and 0x64000000 as the size, and
  // so runs past the end of the file.
  oddUnpadded.padByte = false;
  WavChunk fmtNul = Pcm16MonoFmt();
  // The length is given because a string built from the literal alone would stop at the NUL and
  // hold three characters.
  fmtNul.id = std::string("fmt\0", 4);
  WavChunk fmtOther = Pcm16MonoFmt();
  fmtOther.id = "fmtx";
  WavChunk upperFmt = Pcm16MonoFmt();
  upperFmt.id = "FMT ";
  // Three bytes of 8-bit mono make three frames. The chunk is the last in the file, so its absent
  // pad byte must not count as missing data.
  WavChunk oddData = WavDataChunk(Bytes({0x80, 0x90, 0xA0}));
  oddData.padByte = false;

  struct Case {
    const char* name;
    std::vector<WavChunk> chunks;
    // False only where no data chunk is reached. A missing format still reads, but gives a clip
    // that cannot play.
    bool read;
    uint32_t frames;  // 0: loads but does not play
    // Zero when no format was read before the data. The walk ends at the first data chunk, so a
    // format placed after it is not seen. The empty data case keeps its 22050, as its format was
    // read.
    uint32_t rate;
  } cases[] = {
      {"fmt then data", {Pcm16MonoFmt(), FourFrameData()}, true, 4, 22050},
      {"LIST before fmt", {WavOtherChunk("LIST", 26), Pcm16MonoFmt(), FourFrameData()}, true, 4, 22050},
      {"odd chunk with its pad byte", {Pcm16MonoFmt(), oddChunk, FourFrameData()}, true, 4, 22050},
      {"odd chunk before fmt", {oddChunk, Pcm16MonoFmt(), FourFrameData()}, true, 4, 22050},
      {"odd chunk missing its pad byte", {Pcm16MonoFmt(), oddUnpadded, FourFrameData()}, false, 0, 0},
      {"fmt after data has a zeroed format", {FourFrameData(), Pcm16MonoFmt()}, true, 0, 0},
      {"no fmt at all", {FourFrameData()}, true, 0, 0},
      {"fmt with a NUL fourth character", {fmtNul, FourFrameData()}, true, 4, 22050},
      {"fmt with any fourth character", {fmtOther, FourFrameData()}, true, 4, 22050},
      {"upper-case FMT is another chunk", {upperFmt, FourFrameData()}, true, 0, 0},
      {"the first fmt counts",
       {WavFmtChunk(1, 1, 11025, 16), Pcm16MonoFmt(), FourFrameData()},
       true,
       4,
       11025},
      {"the first data counts", {Pcm16MonoFmt(), WavDataChunk({0, 0}), FourFrameData()}, true, 1, 22050},
      {"empty data", {Pcm16MonoFmt(), WavDataChunk({})}, true, 0, 22050},
      {"odd data at the end without a pad byte", {WavFmtChunk(1, 1, 8000, 8), oddData}, true, 3, 8000},
      {"no data", {Pcm16MonoFmt(), WavOtherChunk("LIST", 10)}, false, 0, 0},
      {"no chunks", {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundClip clip;
    // The checks that follow run for refused files as well: those must leave no frames and a rate
    // of 0.
    ASSERT_EQ(ReadExact(WriteWavChunks(c.chunks), clip), c.read);
    EXPECT_EQ(clip.frameCount, c.frames);
    EXPECT_EQ(SoundClipPlayable(clip), c.frames > 0);
    EXPECT_EQ(clip.format.samplesPerSecond, c.rate);
  }
}

TEST(WavReader, RequiresRiffAndWaveTags) {
  std::vector<WavChunk> chunks = {Pcm16MonoFmt(), FourFrameData()};
  // One clip serves all the calls. The first fills it with four frames, so the checks at the end
  // also prove that a refused read clears what an earlier one left.
  SoundClip clip;
  EXPECT_TRUE(ReadExact(WriteWavChunks(chunks), clip));
  EXPECT_FALSE(ReadExact(WriteWavChunks(chunks, "RIFX"), clip));
  EXPECT_FALSE(ReadExact(WriteWavChunks(chunks, "riff"), clip));
  EXPECT_FALSE(ReadExact(WriteWavChunks(chunks, "RIFF", "AVI "), clip));
  EXPECT_FALSE(ReadExact({}, clip));
  // Eleven bytes, one short of the 12 that hold the RIFF tag, the size and the WAVE tag.
  EXPECT_FALSE(ReadExact(Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}), clip));
  EXPECT_EQ(clip.frameCount, 0u);
  EXPECT_TRUE(clip.samples.empty());
}

TEST(WavReader, DecodesPcmSamplesToFloats) {
  // 8-bit samples are unsigned around 128, so 0x40 becomes (64 - 128) / 128 = -0.5. 16-bit samples
  // are signed and divided by 32768, so 16384 becomes 0.5. The lowest value reaches -1.0 exactly,
  // while the highest stops one step short of 1.0.
  struct Case {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    std::vector<uint8_t> data;
    std::vector<float> samples;
  } cases[] = {
      {"8-bit mono", 1, 8, Bytes({0x00, 0x80, 0xFF, 0x40}), {-1.0f, 0.0f, 127.0f / 128, -0.5f}},
      {"8-bit stereo", 2, 8, Bytes({0x00, 0xFF, 0xC0, 0x80}), {-1.0f, 127.0f / 128, 0.5f, 0.0f}},
      {"16-bit mono",
       1,
       16,
       Pcm16Bytes(std::vector<int16_t>{-32768, 32767, 0, 16384}),
       {-1.0f, 32767.0f / 32768, 0.0f, 0.5f}},
      {"16-bit stereo",
       2,
       16,
       Pcm16Bytes(std::vector<int16_t>{1, -1, -16384, 8192}),
       {1.0f / 32768, -1.0f / 32768, -0.5f, 0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundClip clip;
    ASSERT_TRUE(ReadExact(WriteWav(1, c.channels, 44100, c.bits, c.data), clip));
    EXPECT_EQ(clip.format.channels, c.channels);
    EXPECT_EQ(clip.format.bitsPerSample, c.bits);
    EXPECT_EQ(clip.dataSize, c.data.size());
    // Samples are interleaved, and a frame holds one per channel: the stereo rows have four
    // samples and two frames.
    EXPECT_EQ(clip.frameCount, c.samples.size() / c.channels);
    // Exact comparison works because dividing such small integers by a power of two loses nothing
    // in a float.
    EXPECT_EQ(clip.samples, c.samples);
  }
}

TEST(WavReader, FormatTagIsTakenAsPcmExceptForFloatData) {
  // An ADPCM tag with 16 bits, and tag 3 with 16 bits, are played as 16-bit PCM.
  for (uint16_t tag : {uint16_t{2}, uint16_t{3}, uint16_t{0}, uint16_t{0x55}}) {
    SoundClip clip;
    ASSERT_TRUE(ReadExact(WriteWav(tag, 1, 44100, 16, Pcm16Bytes(std::vector<int16_t>{16384})), clip));
    // The clip reports the format it was decoded as, not the tag stored in the file.
    EXPECT_EQ(clip.format.formatTag, WAV_FORMAT_PCM) << tag;
    EXPECT_EQ(clip.samples, std::vector<float>{0.5f}) << tag;
  }
}

TEST(WavReader, FloatDataIsDecodedAsFloats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> stored = {0.25f, -0.75f, 1.5f, -inf, nan, 1.0f};
  // Values are clamped to -1 to 1, so 1.5 becomes 1 and negative infinity becomes -1. NaN becomes
  // 0; left as NaN it would also make the vector comparison fail, since NaN is unequal to itself.
  std::vector<float> expected = {0.25f, -0.75f, 1.0f, -1.0f, 0.0f, 1.0f};

  SoundClip clip;
  ASSERT_TRUE(ReadExact(WriteWav(3, 2, 48000, 32, Float32Bytes(stored)), clip));
  EXPECT_EQ(clip.format.formatTag, WAV_FORMAT_FLOAT);
  EXPECT_EQ(clip.frameCount, 3u);
  EXPECT_EQ(clip.samples, expected);

  // The extensible format names float data in its sub-format.
  WavChunk extensible{"fmt ", testing::WavExtensibleFmtBody(2, 48000, 32, 3), std::nullopt, true};
  ASSERT_TRUE(ReadExact(WriteWavChunks({extensible, WavDataChunk(Float32Bytes(stored))}), clip));
  EXPECT_EQ(clip.format.formatTag, WAV_FORMAT_FLOAT);
  EXPECT_EQ(clip.samples, expected);

  // An extensible 16-bit PCM file is plain PCM.
  WavChunk extensiblePcm{"fmt ", testing::WavExtensibleFmtBody(1, 48000, 16, 1), std::nullopt, true};
  ASSERT_TRUE(ReadExact(
      WriteWavChunks({extensiblePcm, WavDataChunk(Pcm16Bytes(std::vector<int16_t>{-16384}))}), clip));
  EXPECT_EQ(clip.format.formatTag, WAV_FORMAT_PCM);
  EXPECT_EQ(clip.samples, std::vector<float>{-0.5f});
}

TEST(WavReader, FormatsThatLoadButDoNotPlay) {
  // 48 bytes give 24 frames both as 16-bit mono and as 8-bit stereo, which is where the 24s in the
  // table come from.
  std::vector<uint8_t> data(48, 0x10);
  struct Case {
    const char* name;
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t frames;
  } cases[] = {
      {"no channels", 1, 0, 44100, 16, 0},
      {"three channels", 1, 3, 44100, 16, 0},
      {"24-bit PCM", 1, 1, 44100, 24, 0},
      {"32-bit PCM", 1, 1, 44100, 32, 0},
      {"64-bit float", 3, 1, 44100, 64, 0},
      {"4-bit", 1, 1, 44100, 4, 0},
      {"rate 0", 1, 1, 0, 16, 0},
      {"rate below the range", 1, 1, SOUND_RATE_MIN - 1, 16, 0},
      {"rate above the range", 1, 1, SOUND_RATE_MAX + 1, 16, 0},
      {"lowest rate", 1, 1, SOUND_RATE_MIN, 16, 24},
      {"highest rate", 1, 1, SOUND_RATE_MAX, 16, 24},
      {"8 kHz stereo 8-bit", 1, 2, 8000, 8, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundClip clip;
    ASSERT_TRUE(ReadExact(WriteWav(c.tag, c.channels, c.rate, c.bits, data), clip));
    // The byte count is still reported for a format that cannot play; only the frames and the
    // decoded samples stay empty.
    EXPECT_EQ(clip.dataSize, data.size());
    EXPECT_EQ(clip.frameCount, c.frames);
    // Counts samples over all channels: the stereo row has 24 * 2 = 48. The row without channels
    // and the one with three both come to 0.
    EXPECT_EQ(clip.samples.size(), static_cast<size_t>(c.frames) * c.channels);
  }
}

TEST(WavReader, PartialLastFrameIsDropped) {
  SoundClip clip;
  // A 16-bit stereo frame takes four bytes, so seven bytes hold one frame and three spare bytes.
  // The spare part contains a whole left sample, 0x2000, which must be dropped too because its
  // right half is incomplete. The kept frame is 0x4000 and 0xC000, or 0.5 and -0.5.
  ASSERT_TRUE(ReadExact(WriteWav(1, 2, 44100, 16, Bytes({0, 0x40, 0, 0xC0, 0, 0x20, 0})), clip));
  EXPECT_EQ(clip.dataSize, 7u);
  EXPECT_EQ(clip.frameCount, 1u);
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
  EXPECT_EQ(clip.samples, (std::vector<float>{0.5f, -0.5f}));
}

TEST(WavReader, ShortFmtChunkKeepsTheMissingFieldsAtZero) {
  // A 14-byte format lacks the bits per sample; the next chunk's bytes are not taken for it.
  std::vector<uint8_t> body = testing::WavFmtBody(1, 1, 44100, 16);
  // The full 16 bytes end with two for the block alignment and two for the bits per sample;
  // cutting to 14 removes just the latter, so the alignment of 2 is still read.
  body.resize(14);
  SoundClip clip;
  ASSERT_TRUE(ReadExact(WriteWavChunks({WavChunk{"fmt ", body, std::nullopt, true}, FourFrameData()}), clip));
  EXPECT_EQ(clip.format.channels, 1);
  EXPECT_EQ(clip.format.samplesPerSecond, 44100u);
  EXPECT_EQ(clip.format.blockAlignment, 2);
  EXPECT_EQ(clip.format.bitsPerSample, 0);
  // With 0 bits per sample there is no way to decode the data, so the file reads but the clip does
  // not play.
  EXPECT_FALSE(SoundClipPlayable(clip));
}

TEST(WavReader, SizesRunningPastTheEndAreNotASound) {
  // Takes the chunk by value and changes only the size written in its header; the bytes that
  // follow stay as they were.
  auto withDeclared = [](WavChunk chunk, uint32_t size) {
    chunk.declaredSize = size;
    return chunk;
  };
  // The first row is one byte too long, 9 against 8. The wrapping rows target 32-bit sums:
  // 0xFFFFFFF8 plus an 8-byte header comes to 0, and so does 0xFFFFFFFF plus its pad byte, which
  // would make an overlong chunk seem to fit.
  struct Case {
    const char* name;
    std::vector<WavChunk> chunks;
  } cases[] = {
      {"data larger than the file", {Pcm16MonoFmt(), withDeclared(FourFrameData(), 9)}},
      {"data of 4 GB", {Pcm16MonoFmt(), withDeclared(FourFrameData(), 0xFFFFFFFF)}},
      {"data wrapping the offset", {Pcm16MonoFmt(), withDeclared(FourFrameData(), 0xFFFFFFF8)}},
      {"fmt larger than the file", {withDeclared(Pcm16MonoFmt(), 100), FourFrameData()}},
      {"skipped chunk larger than the file",
       {withDeclared(WavOtherChunk("LIST", 4), 0x7FFFFFFF), FourFrameData()}},
      {"skipped chunk wrapping the offset",
       {withDeclared(WavOtherChunk("LIST", 4), 0xFFFFFFFF), FourFrameData()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundClip clip;
    EXPECT_FALSE(ReadExact(WriteWavChunks(c.chunks), clip));
    EXPECT_TRUE(clip.samples.empty());
  }
}

TEST(WavReader, EveryTruncationIsSafe) {
  // The odd-sized LIST chunk and the extra chunk before the data make the cuts fall in tags,
  // sizes, bodies and a pad byte. The data chunk has to stay last, or some cuts would leave a
  // complete sound.
  std::vector<uint8_t> full =
      WriteWavChunks({WavOtherChunk("LIST", 5), Pcm16MonoFmt(), WavOtherChunk("fact", 4), FourFrameData()});
  SoundClip clip;
  EXPECT_TRUE(ReadExact(full, clip));
  EXPECT_EQ(clip.frameCount, 4u);
  // Cut anywhere, the data chunk no longer fits.
  for (size_t size = 0; size < full.size(); ++size) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    // ReadExact allocates just the cut length, so reading even one byte beyond it shows up under
    // the address sanitizer.
    EXPECT_FALSE(ReadExact(cut, clip)) << size;
  }
}

std::string SampleWavDir() { return std::string(KQ_SAMPLES_DIR) + "/wav"; }

TEST(WavReader, RealFiles) {
  // Checked first so that a missing sample folder is reported as such and not as a series of
  // failed reads.
  ASSERT_TRUE(std::filesystem::is_directory(SampleWavDir())) << "no sample WAV files at " << SampleWavDir();
  struct Case {
    const char* file;
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t frames;
    // May be shorter than the clip: one value stands for all 13619 frames of one file. For stereo,
    // two values are the left and right of the first frame. The 8-bit values are written from
    // their stored bytes, so 0x93 gives 19 / 128.
    std::vector<float> first;  // the first samples
  } cases[] = {
      {"hound_pcmwaveformat-16bit-44100Hz-mono-extra.wav",
       1,
       1,
       44100,
       16,
       4,
       {2.0f / 32768, -3.0f / 32768, 5.0f / 32768, -7.0f / 32768}},
      {"hound_pcmwaveformat-8bit-44100Hz-mono.wav",
       1,
       1,
       44100,
       8,
       4,
       {(0x93 - 128) / 128.0f, (0x4B - 128) / 128.0f, (0xD9 - 128) / 128.0f, (0x01 - 128) / 128.0f}},
      {"hound_waveformatex-16bit-44100Hz-stereo.wav", 1, 2, 44100, 16, 4, {2.0f / 32768, -3.0f / 32768}},
      // Stored as 2, 3, -16411 and 1019: beyond full scale, so clipped.
      {"hound_waveformatex-ieeefloat-44100Hz-mono.wav", 3, 1, 44100, 32, 4, {1.0f, 1.0f, -1.0f, 1.0f}},
      {"raylib_boom.wav", 1, 1, 22050, 8, 13619, {1.0f - 1.0f / 128}},
      {"wpf_ringin.wav", 1, 1, 11025, 8, 9981, {(0x7B - 128) / 128.0f, (0x30 - 128) / 128.0f}},
  };
  NativeFileSystem files(SampleWavDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(files.ReadFile(c.file, bytes));
    SoundClip clip;
    ASSERT_TRUE(ReadExact(bytes, clip));
    EXPECT_EQ(clip.format.formatTag, c.tag);
    EXPECT_EQ(clip.format.channels, c.channels);
    EXPECT_EQ(clip.format.samplesPerSecond, c.rate);
    EXPECT_EQ(clip.format.bitsPerSample, c.bits);
    EXPECT_EQ(clip.frameCount, c.frames);
    // Has to stop the test on failure, because the next line steps that many samples from the
    // start of the clip.
    ASSERT_GE(clip.samples.size(), c.first.size());
    EXPECT_EQ(std::vector<float>(clip.samples.begin(), clip.samples.begin() + c.first.size()), c.first);
  }
}

}  // namespace
}  // namespace kq
