// The movie's drawing on a recording device: image corners placed by scale, turn and move, colours
// clamped, the inset texture coordinates, index order and the objects left out; and the subtitles
// the text pass draws while a movie is loaded; the image values come from the movie step, also when
// several steps run before one frame.
#include "render/movie_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/display_control.h"
#include "app/main_loop.h"
#include "app/movie_control.h"
#include "formats/image_slots.h"
#include "formats/movie.h"
#include "movie/movie_player.h"
#include "render/image_textures.h"
#include "render/screen_primitives.h"
#include "render/screen_text.h"
#include "render/text_font.h"
#include "render/text_pass.h"
#include "support/kqi_writer.h"
#include "support/kqv_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

using testing::KqvMovie;
using testing::KqvObject;
using testing::KqvPlacementKey;

// One key makes the values constant over the whole movie. The kind can be overridden so that a
// test can give a valid image file to an object that is not an image.
KqvObject Image(std::string file, testing::KqvKey key, int32_t kind = MOVIE_IMAGE) {
  KqvObject object;
  object.kind = kind;
  object.keys = {key};
  object.resourceFile = std::move(file);
  return object;
}

// Plays a movie from a temporary directory on a recording device and reads back the vertices. The
// sizes of the two images set the expected corners: half of 100 by 50 is 50 and 25, half of 10 by
// 10 is 5.
struct MovieImagesTest : ::testing::Test {
  MovieImagesTest() : player(dir.Path()) {
    player->device = &device;
    dir.Write("wide.kqi",
              testing::WriteKqi(testing::MakeKqiImage(100, 50, [](int, int) { return 0xFF808080u; })));
    dir.Write("small.kqi",
              testing::WriteKqi(testing::MakeKqiImage(10, 10, [](int, int) { return 0xFF808080u; })));
  }

  // The quads drawn, as their screen vertices.
  std::vector<std::vector<ScreenVertex>> Quads() {
    std::vector<std::vector<ScreenVertex>> quads;
    // Each draw call becomes one inner vector, so the outer size counts the quads and its order is
    // the drawing order.
    for (const DeviceCall* call : device.CallsOf(DeviceOp::DrawPrimitiveUP)) {
      quads.push_back(call->VerticesAs<ScreenVertex>());
    }
    return quads;
  }

  // Writes the movie, starts it as if chosen by the user and then empties the recording, so that
  // calls made while starting are not counted by Quads(). No step has run yet: the objects hold
  // the values evaluated at the load.
  void Play(const KqvMovie& movie) {
    dir.Write("images.KQV", testing::WriteKqv(movie));
    StartMovieFromOutside(*player, "images.KQV");
    device.ClearCalls();
  }

  // Declared before the player, which takes its path, so the directory is also destroyed after it.
  testing::TempDir dir;
  RecordingDevice device;  // outlives the player
  testing::TestApp player;
};

TEST_F(MovieImagesTest, CornersAreScaledTurnedAndMovedAndColoursClamped) {
  testing::KqvKey key = KqvPlacementKey(0, 320, 240);
  key.scale = {2, 2, 1};
  // Red 300 clamps to 255, green -5 to 0, and blue 128.9 loses its fraction to become 128 (0x80).
  // With alpha 255 that is the diffuse 0xFFFF0080 expected below.
  key.colour = {300, -5, 128.9f, 255};
  KqvMovie movie;
  movie.objects.push_back(Image("wide.kqi", key));
  Play(movie);
  DrawMovieImages(*player->device, ScreenScaleOf(player->text), *player->images, *player->imageTextures,
                  *player->movie);
  auto quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  // Half the size times the scale gives 100 and 50 around the centre (320, 240): left 220, right
  // 420, top 190, bottom 290. The order is clockwise from the top left.
  const std::vector<std::pair<float, float>> corners = {{220, 190}, {420, 190}, {420, 290}, {220, 290}};
  const std::vector<std::pair<float, float>> uvs = {
      {0.01f, 0.01f}, {0.99f, 0.01f}, {0.99f, 0.99f}, {0.01f, 0.99f}};
  ASSERT_EQ(quads[0].size(), 4u);
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(quads[0][c].x, corners[c].first) << c;
    EXPECT_EQ(quads[0][c].y, corners[c].second) << c;
    EXPECT_EQ(quads[0][c].u, uvs[c].first);
    EXPECT_EQ(quads[0][c].v, uvs[c].second);
    EXPECT_EQ(quads[0][c].diffuse, 0xFFFF0080u);
  }
  const DeviceCall* draw = device.CallsOf(DeviceOp::DrawPrimitiveUP)[0];
  // The image slot has the index of the object, here 0, and its texture must be the one bound at
  // the time of the draw.
  EXPECT_EQ(draw->state.texture, ImageSlotTexture(*player->images, *player->imageTextures, 0));
}

TEST_F(MovieImagesTest, TheAngleTurnsClockwiseOnTheScreen) {
  testing::KqvKey key = KqvPlacementKey(0, 100, 100);
  key.rotation = {0, 0, 90};
  KqvMovie movie;
  movie.objects.push_back(Image("wide.kqi", key));
  Play(movie);
  DrawMovieImages(*player->device, ScreenScaleOf(player->text), *player->images, *player->imageTextures,
                  *player->movie);
  auto quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  // The corner (-50, -25) turned by 90 degrees lands at (25, -50), truncated toward zero.
  EXPECT_EQ(quads[0][0].x, 125.0f);
  // A turn the other way would take the corner to (-25, 50), that is (75, 150) on the screen, so
  // the two values together pin the direction.
  EXPECT_EQ(quads[0][0].y, 50.0f);
}

TEST_F(MovieImagesTest, OnlyImageObjectsWithATextureAreDrawnInIndexOrder) {
  KqvMovie movie;
  // Half of 10 is 5, so the left edge lies at 10 - 5 = 5.
  movie.objects.push_back(Image("small.kqi", KqvPlacementKey(0, 10, 10)));
  movie.objects.push_back(Image("missing.kqi", KqvPlacementKey(0, 20, 20)));          // no texture
  movie.objects.push_back(Image("wide.kqi", KqvPlacementKey(0, 30, 30), MOVIE_KQA));  // not an image
  // Its left edge is 400 - 50 = 350. Being drawn second shows that the two skipped objects before
  // it do not end the pass.
  movie.objects.push_back(Image("wide.kqi", KqvPlacementKey(0, 400, 300)));
  Play(movie);
  DrawMovieImages(*player->device, ScreenScaleOf(player->text), *player->images, *player->imageTextures,
                  *player->movie);
  auto quads = Quads();
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0][0].x, 5.0f);
  EXPECT_EQ(quads[1][0].x, 350.0f);
}

// An image moving from x 0 at frame 0 to x 100 at frame 10; its corners are 50 either side.
KqvMovie MovingImage() {
  KqvMovie movie;
  KqvObject image = Image("wide.kqi", KqvPlacementKey(0, 0, 240));
  image.keys.push_back(KqvPlacementKey(10, 100, 240));
  movie.objects.push_back(image);
  return movie;
}

TEST_F(MovieImagesTest, TheMovieStepEvaluatesTheImagesWithoutAFrameBeingDrawn) {
  Play(MovingImage());
  player->device = nullptr;                                           // no frame draws anything
  EXPECT_EQ(player->movie->objects[0].values[MOVIE_POSITION], 0.0f);  // from the load
  // With no device, the new position can only come from the movie step. Frame 5 lies half way
  // between the keys at 0 and 10, which gives 50.
  RunStepBatch(*player, 5);
  EXPECT_EQ(player->movie->currentFrame, 5);
  EXPECT_FLOAT_EQ(player->movie->objects[0].values[MOVIE_POSITION], 50.0f);
}

TEST_F(MovieImagesTest, TheImagePassDrawsTheStoredValuesAndChangesNothing) {
  Play(MovingImage());
  MovieObject& object = player->movie->objects[0];
  // No key gives 200. Had the pass evaluated the keys itself, x would be 0 and the left edge -50
  // instead of 200 - 50 = 150.
  object.values[MOVIE_POSITION] = 200.0f;
  // A copy taken after the change, so the loop at the end compares against the values the pass was
  // given.
  const MovieObject before = object;
  DrawMovieImages(*player->device, ScreenScaleOf(player->text), *player->images, *player->imageTextures,
                  *player->movie);
  auto quads = Quads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0][0].x, 150.0f);
  for (int v = 0; v < MOVIE_VALUE_COUNT; ++v) EXPECT_EQ(object.values[v], before.values[v]) << v;
}

TEST_F(MovieImagesTest, ABatchOfStepsDrawsTheImageWhereTheLastStepLeftIt) {
  Play(MovingImage());
  // The calls are read only after the batch has returned, so the device must keep them; the loop
  // clears them itself before each case.
  device.keepCalls = true;
  const struct {
    int steps;
    // The movie runs on from case to case, so the steps add up. At frame 1 the spline through 0,
    // 0, 100, 100 at t = 0.1 gives 6.4; the left edge 6.4 - 50 = -43.6 is truncated toward zero to
    // -43. Frame 5 gives 50 - 50 = 0 and frame 10 gives 100 - 50 = 50.
    float left;                                      // the first corner's x in the frame after the batch
  } cases[] = {{1, -43.0f}, {4, 0.0f}, {5, 50.0f}};  // frames 1, 5 and 10
  const DeviceHandle texture = ImageSlotTexture(*player->images, *player->imageTextures, 0);
  for (const auto& c : cases) {
    device.ClearCalls();
    RunStepBatch(*player, c.steps);
    std::vector<std::vector<ScreenVertex>> images;
    for (const DeviceCall* call : device.CallsOf(DeviceOp::DrawPrimitiveUP)) {
      // The frame may hold other draws as well, so the image is picked out by its texture.
      if (call->state.texture == texture) images.push_back(call->VerticesAs<ScreenVertex>());
    }
    // One quad per batch, however many steps it ran: the steps in between are not drawn.
    ASSERT_EQ(images.size(), 1u) << c.steps;
    EXPECT_EQ(images[0][0].x, c.left) << c.steps;
  }
}

TEST_F(MovieImagesTest, SubtitleObjectsSwitchTheTextPassToTheSubtitleFontWhileTheMovieIsLoaded) {
  KqvMovie movie;
  KqvObject subtitle;
  subtitle.kind = MOVIE_SUBTITLE;
  // Entry 1 names the subtitle "hello"; entry 40 lies outside the table and is used further down.
  subtitle.keys = {testing::KqvValueKey(0, 1), testing::KqvValueKey(5, 40)};
  movie.objects.push_back(subtitle);
  movie.subtitles = {"hello"};
  Play(movie);
  // Sets a known size first, so that the change to the subtitle size can be seen.
  CreateTextFont(*player, 1.0f);
  DrawTextTable(TextTargetOf(*player), *player->movie, player->lastFrameText);
  EXPECT_EQ(player->text.currentFontSize, SUBTITLE_FONT_SIZE);

  // An entry outside the table shows nothing; neither does a movie that is no longer loaded.
  player->movie->objects[0].currentKey = 1;
  // Without a new font the subtitle size of the first draw would remain and hide the result.
  CreateTextFont(*player, 1.0f);
  DrawTextTable(TextTargetOf(*player), *player->movie, player->lastFrameText);
  EXPECT_EQ(player->text.currentFontSize, 1.0f);
  // Back to the key with a valid entry, so that the stop alone accounts for the missing subtitle.
  player->movie->objects[0].currentKey = 0;
  StopMovie(*player);
  DrawTextTable(TextTargetOf(*player), *player->movie, player->lastFrameText);
  EXPECT_EQ(player->text.currentFontSize, 1.0f);
}

}  // namespace
}  // namespace kq
