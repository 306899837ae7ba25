// kqheadless --png on the demo program: real frames drawn through the GL device, of the --size,
// with the grey background, the screen text, and the fade of the step they were taken after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/kqv_writer.h"
#include "support/png_picture.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"
#include "support/video_clip.h"

namespace kq {
namespace {

using Picture = testing::RgbPicture;

// Pixels of the rectangle much brighter than the grey background: the white text.
int BrightPixels(const Picture& picture, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += picture.At(x, y)[0] > 200 && picture.At(x, y)[2] > 200 ? 1 : 0;
  }
  return count;
}

bool UsableGl(const testing::HeadlessResult& result) {
  return result.standardError.find("no OpenGL device") == std::string::npos;
}

class PngFrameTest : public ::testing::Test {
 protected:
  std::string demo = std::string(KQ_DEMO_DIR) + "/program";
  testing::TempDir out;
};

TEST_F(PngFrameTest, FramesOfTheDemoAtTwoSizes) {
  struct Case {
    int width, height;
    int textX0, textY0, textX1, textY1;  // where "kqplayer demo program" lands
  };
  const Case cases[] = {{640, 480, 16, 16, 16 + 21 * 8, 32}, {800, 600, 20, 20, 20 + 21 * 10, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::string early = out.File(size + "-10.png");
    std::string late = out.File(size + "-60.png");
    auto result = testing::RunHeadless(
        {"--steps", "60", "--size", size, "--png", "10=" + early, "--png", "60=" + late, demo});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    if (!UsableGl(result)) GTEST_SKIP() << "no offscreen OpenGL here: " << result.standardError;

    Picture picture;
    ASSERT_TRUE(testing::ReadRgbPng(late, picture));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    // The background after the fade-in: grey 128 in the corners and left of the model in the middle.
    for (auto [x, y] : {std::pair{2, c.height - 3}, {c.width - 3, 2}, {c.width / 8, c.height / 2}}) {
      const uint8_t* p = picture.At(x, y);
      EXPECT_EQ(p[0], 128);
      EXPECT_EQ(p[1], 128);
      EXPECT_EQ(p[2], 128);
    }
    // The first line of text is drawn in white where the report puts it, and nothing above it.
    EXPECT_GT(BrightPixels(picture, c.textX0, c.textY0, c.textX1, c.textY1), 60);
    EXPECT_EQ(BrightPixels(picture, 0, 0, c.width, c.textY0), 0);
    ASSERT_FALSE(result.report["text"].empty());
    EXPECT_EQ(result.report["text"][0]["x"], 16);

    // Step 10 is still fading in: the grey is darkened by the overlay (fade 0.3: alpha 179).
    Picture fading;
    ASSERT_TRUE(testing::ReadRgbPng(early, fading));
    const uint8_t* p = fading.At(c.width / 8, c.height / 2);
    EXPECT_NEAR(p[0], 38, 4);
  }
}

// After the first step the fade overlay (alpha 248) darkens every pixel of the frame to at most
// 255 x 7 / 255, below 640 x 480 as above it. The overlay's top and left edges run through the
// centres of the first row and column, which multisampling covers only in part.
TEST_F(PngFrameTest, TheFadeCoversTheWholeFrameAtEverySize) {
  for (const char* size : {"320x240", "1024x768", "640x200"}) {
    SCOPED_TRACE(size);
    std::string file = out.File(std::string(size) + "-fade.png");
    auto result = testing::RunHeadless({"--steps", "1", "--size", size, "--png", "1=" + file, demo});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    if (!UsableGl(result)) GTEST_SKIP() << "no offscreen OpenGL here";
    Picture picture;
    ASSERT_TRUE(testing::ReadRgbPng(file, picture));
    int bright = 0;
    int edge = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* p = picture.At(x, y);
        int level = std::max({p[0], p[1], p[2]});
        if (x == 0 || y == 0) {
          edge += level < 100 ? 0 : 1;  // the grey 128, at least a quarter faded
        } else {
          bright += level > 8 ? 1 : 0;
        }
      }
    }
    EXPECT_EQ(bright, 0);
    EXPECT_EQ(edge, 0);
    EXPECT_GT(picture.At(picture.width - 1, picture.height - 1)[0], 0);  // the grey, darkened
  }
}

TEST_F(PngFrameTest, FramesAreTakenAfterTheirBatch) {
  std::string file = out.File("batch.png");
  // Step 5 runs in the batch of steps 4..6; the frame drawn after that batch is written.
  auto result = testing::RunHeadless({"--steps", "9", "--batch", "3", "--png", "5=" + file, demo});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  if (!UsableGl(result)) GTEST_SKIP() << "no offscreen OpenGL here";
  Picture picture;
  ASSERT_TRUE(testing::ReadRgbPng(file, picture));
  EXPECT_EQ(picture.width, 640);
  // Fade 0.18 after step 6: overlay alpha 210, grey 128 x 45 / 255 (steps 3 and 9 give 11 and 34).
  EXPECT_NEAR(picture.At(80, 240)[0], 23, 3);
}

TEST_F(PngFrameTest, MissingFramesAndNoDeviceAreReported) {
  std::string file = out.File("never.png");
  auto early = testing::RunHeadless({"--steps", "20", "--png", "50=" + file, demo}, false);
  EXPECT_EQ(early.exitCode, 1);
  EXPECT_NE(early.standardError.find("not written"), std::string::npos);

  auto noGl = testing::RunHeadless({"--no-gl", "--steps", "5", "--png", "2=" + file, demo}, false);
  EXPECT_EQ(noGl.exitCode, 0);
  EXPECT_NE(noGl.standardError.find("--png frames are not written"), std::string::npos);

  auto bad = testing::RunHeadless({"--png", "x", demo}, false);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.standardError.find("--png STEP=FILE"), std::string::npos);
}

// While an upper-case AVI plays, the frame is the clip's picture over the whole back buffer: no
// pixel keeps the grey scene background, and the picture is not black.
TEST(VideoFrameTest, AVideoClipCoversTheWholeFrame) {
  if (!KQ_HAVE_FFMPEG) GTEST_SKIP() << "built without FFmpeg";
  if (!testing::HaveFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is not installed";
  testing::TempDir dir;
  dir.MakeDir("Data");
  ASSERT_TRUE(testing::MakeClip(dir.File("Data/CLIP.AVI"), {"mpeg4", "", 64, 48, 10, 2.0, 440}));
  auto result = testing::RunHeadless({"--steps", "30", "--menu", "1=40013=" + dir.File("Data/CLIP.AVI"),
                                      "--png", "30=" + dir.File("video.png"), "--png", "1=" + dir.File("first.png"),
                                      dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  if (!UsableGl(result)) GTEST_SKIP() << "no OpenGL device on this machine";
  ASSERT_EQ(result.report["media"]["video"], true);
  Picture picture;
  ASSERT_TRUE(testing::ReadRgbPng(dir.File("video.png"), picture));
  ASSERT_EQ(picture.width, 640);
  int grey = 0;
  int dark = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      grey += p[0] == 128 && p[1] == 128 && p[2] == 128 ? 1 : 0;
      dark += p[0] < 16 && p[1] < 16 && p[2] < 16 ? 1 : 0;
    }
  }
  const int total = picture.width * picture.height;
  EXPECT_LT(grey, total / 100);
  EXPECT_LT(dark, total / 2);
}

// The media window covers the client area for every clip; only an upper-case extension freezes the
// scene behind it. A movie counts the steps the scene takes, and the frame during the fade-in shows
// the clip's picture, unfaded and the same for both names.
TEST(VideoFrameTest, EveryClipCoversTheFrameAndOnlyAnUpperCaseNameFreezesTheScene) {
  if (!KQ_HAVE_FFMPEG) GTEST_SKIP() << "built without FFmpeg";
  if (!testing::HaveFfmpegProgram()) GTEST_SKIP() << "the ffmpeg program is not installed";
  struct Case {
    const char* name;
    bool frozen;
  };
  const Case cases[] = {{"CLIP.AVI", true}, {"clip.avi", false}};
  std::vector<Picture> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    dir.MakeDir("Data");
    testing::KqvMovie movie;
    movie.frameCount = 180;
    testing::KqvObject camera;
    camera.kind = 5;
    camera.keys = {testing::KqvCameraKey(0, {0, 10, -100}, {0, 0, 0})};
    movie.objects.push_back(camera);
    dir.Write("Data/Movie.KQV", testing::WriteKqv(movie));
    std::string clip = dir.File(std::string("Data/") + c.name);
    ASSERT_TRUE(testing::MakeClip(clip, {"mpeg4", "", 64, 48, 10, 2.0, 440}));
    // The clip opens before step 6; steps 1..5 play movie frames 1..5.
    auto result = testing::RunHeadless(
        {"--steps", "30", "--menu", "6=40013=" + clip, "--png", "10=" + dir.File("video.png"), dir.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    if (!UsableGl(result)) GTEST_SKIP() << "no OpenGL device on this machine";
    EXPECT_EQ(result.report["media"]["playing"], true);
    EXPECT_EQ(result.report["media"]["video"], c.frozen);
    EXPECT_EQ(result.report["movie"]["currentFrame"], c.frozen ? 5 : 30);

    Picture picture;
    ASSERT_TRUE(testing::ReadRgbPng(dir.File("video.png"), picture));
    ASSERT_EQ(picture.width, 640);
    // Fade 0.3 at step 10 would darken the grey scene to 38: the picture is neither scene nor faded.
    int scene = 0;
    int dark = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* p = picture.At(x, y);
        bool grey = p[0] == p[1] && p[1] == p[2];
        scene += grey && (p[0] == 128 || p[0] < 48) ? 1 : 0;
        dark += p[0] < 16 && p[1] < 16 && p[2] < 16 ? 1 : 0;
      }
    }
    const int total = picture.width * picture.height;
    EXPECT_LT(scene, total / 4);
    EXPECT_LT(dark, total / 2);
    pictures.push_back(std::move(picture));
  }
  ASSERT_EQ(pictures.size(), 2u);
  int differing = 0;
  for (size_t i = 0; i < pictures[0].rgb.size(); ++i) {
    differing += std::abs(int{pictures[0].rgb[i]} - int{pictures[1].rgb[i]}) > 2 ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace kq
