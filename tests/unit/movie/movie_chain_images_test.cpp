// Image-table entries across chained movies: each movie's entries (its image objects, its failed
// loads and the images its MX models load) are given back with their textures when the next movie
// replaces it, so a chain plays for ever; images a script loaded stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/movie_control.h"
#include "base/fixed_text.h"
#include "formats/image_slots.h"
#include "formats/image_table.h"
#include "formats/movie.h"
#include "app/loading/image_loading.h"
#include "app/loading/movie_loading.h"
#include "movie/movie_player.h"
#include "render/image_textures.h"
#include "render/movie_images.h"
#include "render/screen_primitives.h"
#include "scene/model_slots.h"
#include "support/kqi_writer.h"
#include "support/kqv_writer.h"
#include "support/mx_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

using testing::KqvMovie;
using testing::KqvObject;
using testing::KqvPlacementKey;

constexpr int IMAGES_PER_MOVIE = 8;
constexpr int ROUND_TRIPS = 300;  // A -> B -> A, 600 movie loads in all

KqvObject Resource(int32_t kind, std::string file) {
  KqvObject object;
  object.kind = kind;
  object.keys = {KqvPlacementKey(0, 100, 100)};
  object.resourceFile = std::move(file);
  return object;
}

// A one-frame movie that chains to `next`: it is replaced on every step.
KqvMovie Chaining(std::vector<KqvObject> objects, std::string next) {
  KqvMovie movie;
  movie.frameCount = 1;
  movie.objects = std::move(objects);
  movie.nextMovie = std::move(next);
  return movie;
}

struct MovieChainImagesTest : ::testing::Test {
  MovieChainImagesTest() : player(dir.Path()) {
    player->device = &device;
    device.keepCalls = false;
  }

  void WriteKqi(const std::string& name, int width) {
    dir.Write(name, testing::WriteKqi(testing::MakeKqiImage(width, 4, [](int, int) { return 0xFF808080u; })));
  }
  int EntriesInUse() {
    int used = 0;
    for (const ImageEntry& entry : player->images->entries) used += entry.inUse;
    return used;
  }
  // Entries holding a texture, and the device's textures that no entry holds (the text pass's
  // glyph atlas): a texture given back with its entry but not released would show in the second.
  int EntryTextures() {
    int held = 0;
    for (DeviceHandle texture : player->imageTextures->textures) held += texture != 0 ? 1 : 0;
    return held;
  }
  int OtherTextures() { return device.LiveTextureCount() - EntryTextures(); }
  float SlotWidth(int slot) {
    float width = 0.0f;
    float height = 0.0f;
    ImageSlotSize(*player->images, slot, width, height);
    return width;
  }

  testing::TempDir dir;
  RecordingDevice device;  // outlives the player
  testing::TestApp player;
};

TEST_F(MovieChainImagesTest, TwoMoviesChainingIntoEachOtherKeepShowingTheirImages) {
  // Image k of movie A is k + 1 pixels wide and of movie B k + 21, so the sizes tell who shows.
  std::vector<KqvObject> a;
  std::vector<KqvObject> b;
  for (int k = 0; k < IMAGES_PER_MOVIE; ++k) {
    WriteKqi("a" + std::to_string(k) + ".kqi", k + 1);
    WriteKqi("b" + std::to_string(k) + ".kqi", k + 21);
    a.push_back(Resource(MOVIE_IMAGE, "a" + std::to_string(k) + ".kqi"));
    b.push_back(Resource(MOVIE_IMAGE, "b" + std::to_string(k) + ".kqi"));
  }
  dir.Write("a.KQV", testing::WriteKqv(Chaining(a, "b.KQV")));
  dir.Write("b.KQV", testing::WriteKqv(Chaining(b, "a.KQV")));
  // A script's image, loaded before the movies: not theirs, so it stays.
  WriteKqi("script.kqi", 50);
  ASSERT_GE(LoadImageSlot(*player, 100, "script.kqi"), 0);
  DeviceHandle scriptTexture = ImageSlotTexture(*player->images, *player->imageTextures, 100);

  StartMovieFromOutside(*player, "a.KQV");
  RunStepBatch(*player, 1);  // frame 1 is the last: the next movie replaces this one
  const int others = OtherTextures();
  int mostEntries = EntriesInUse();
  int mostTextures = EntryTextures();
  int mostOthers = others;
  for (int step = 1; step < 2 * ROUND_TRIPS; ++step) {
    RunStepBatch(*player, 1);
    ASSERT_EQ(player->movieState, 1) << step;
    mostEntries = std::max(mostEntries, EntriesInUse());
    mostTextures = std::max(mostTextures, EntryTextures());
    mostOthers = std::max(mostOthers, OtherTextures());
  }
  // One movie's images and the script's are held, never more, and no texture is left behind.
  EXPECT_EQ(mostEntries, IMAGES_PER_MOVIE + 1);
  EXPECT_EQ(mostTextures, IMAGES_PER_MOVIE + 1);
  EXPECT_EQ(mostOthers, others);
  EXPECT_LE(others, 1);
  EXPECT_EQ(FieldText(player->movie->fileName), "a.KQV");
  for (int k = 0; k < IMAGES_PER_MOVIE; ++k) {
    EXPECT_EQ(SlotWidth(k), static_cast<float>(k + 1)) << k;
    EXPECT_NE(device.FindTexture(ImageSlotTexture(*player->images, *player->imageTextures, k)), nullptr) << k;
  }
  device.keepCalls = true;
  DrawMovieImages(*player->device, ScreenScaleOf(player->text), *player->images, *player->imageTextures,
                  *player->movie);
  EXPECT_EQ(device.CallsOf(DeviceOp::DrawPrimitiveUP).size(), static_cast<size_t>(IMAGES_PER_MOVIE));
  EXPECT_EQ(device.UnknownHandleUses(), 0);

  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 100), scriptTexture);
  EXPECT_EQ(SlotWidth(100), 50.0f);
  EXPECT_NE(device.FindTexture(scriptTexture), nullptr);
}

TEST_F(MovieChainImagesTest, FailedLoadsAndTheImagesOfAMoviesMxModelsAreGivenBackToo) {
  testing::MxModel mx;
  mx.quads = {testing::MakeMxQuad(0), testing::MakeMxQuad(1)};
  mx.names = {"wood", "stone"};
  dir.Write("box.mx", testing::WriteMx(mx));
  WriteKqi("wood.bmp", 1);  // not a BMP: a failed load, as is the missing stone.bmp
  WriteKqi("pic.kqi", 8);
  // Object 0 shows a picture, object 1 names a missing one, object 3 is the MX model, whose two
  // material images go into image slots 1 and 2.
  std::vector<KqvObject> objects = {Resource(MOVIE_IMAGE, "pic.kqi"), Resource(MOVIE_IMAGE, "gone.kqi"),
                                    Resource(3, ""), Resource(MOVIE_MODEL, "box.mx")};
  dir.Write("c.KQV", testing::WriteKqv(Chaining(objects, "d.KQV")));
  dir.Write("d.KQV", testing::WriteKqv(Chaining(objects, "c.KQV")));

  StartMovieFromOutside(*player, "c.KQV");
  const int perMovie = EntriesInUse();
  EXPECT_EQ(perMovie, 4);  // the picture, the missing picture and the two material images
  // 300 loads of 4 entries would fill the table 1.2 times over (model loads are slow: no more).
  int mostEntries = 0;
  for (int step = 0; step < 300; ++step) {
    RunStepBatch(*player, 1);
    mostEntries = std::max(mostEntries, EntriesInUse());
  }
  EXPECT_EQ(mostEntries, perMovie);
  EXPECT_EQ(SlotWidth(0), 8.0f);
  EXPECT_NE(SlotRecord(*player->models, 3), nullptr);
  // The picture alone: the MX materials make no texture here (no BMP), the failed loads none.
  EXPECT_EQ(EntryTextures(), 1);
  EXPECT_LE(OtherTextures(), 1);
}

TEST_F(MovieChainImagesTest, ReplacingAMovieFromOutsideGivesBackItsImagesButStoppingKeepsThem) {
  WriteKqi("pic.kqi", 8);
  KqvMovie movie;
  movie.objects = {Resource(MOVIE_IMAGE, "pic.kqi")};
  dir.Write("one.KQV", testing::WriteKqv(movie));
  dir.Write("empty.KQV", testing::WriteKqv(KqvMovie{}));

  StartMovieFromOutside(*player, "one.KQV");
  DeviceHandle texture = ImageSlotTexture(*player->images, *player->imageTextures, 0);
  ASSERT_NE(texture, 0u);
  StopMovie(*player);
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 0), texture);
  EXPECT_EQ(EntriesInUse(), 1);

  StartMovieFromOutside(*player, "empty.KQV");
  EXPECT_EQ(ImageSlotTexture(*player->images, *player->imageTextures, 0), 0u);
  EXPECT_EQ(SlotWidth(0), 0.0f);
  EXPECT_EQ(EntriesInUse(), 0);
  EXPECT_EQ(device.FindTexture(texture), nullptr);
  EXPECT_EQ(device.LiveTextureCount(), 0);

  // A movie that cannot be opened replaces the one before it all the same.
  StartMovieFromOutside(*player, "one.KQV");
  ASSERT_NE(ImageSlotTexture(*player->images, *player->imageTextures, 0), 0u);
  LoadMovie(*player, "missing.KQV");
  EXPECT_EQ(EntriesInUse(), 0);
  EXPECT_EQ(device.LiveTextureCount(), 0);
}

}  // namespace
}  // namespace kq
