// Every kind of slot loaded and freed a thousand times: each round gives back what the one before
// took (device textures and buffers, table entries), so the counts after the last round are those
// after the first; under the sanitizers the leak checker sees the heap the same way at exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/loading/image_loading.h"
#include "app/loading/kqa_loading.h"
#include "app/loading/kqb_loading.h"
#include "app/loading/kqs_loading.h"
#include "app/loading/model_loading.h"
#include "app/loading/movie_loading.h"
#include "app/media_control.h"
#include "app/movie_control.h"
#include "app/startup.h"
#include "formats/image_table.h"
#include "media/media_state.h"
#include "media/sound_slots.h"
#include "scene/model_slots.h"
#include "support/memory_player.h"
#include "support/model_files.h"

namespace kq {
namespace {

constexpr int ROUNDS = 1000;

std::vector<uint8_t> DemoFile(const std::string& demo, const std::string& name) {
  std::ifstream in(std::string(KQ_DEMO_DIR) + "/" + demo + "/Data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A player on the demo content's files (and one model of each reader) in memory.
struct ReloadPlayer : testing::MemoryPlayer {
  ReloadPlayer() {
    device.keepCalls = false;
    for (const char* name : {"Movie.KQV", "Second.KQV", "arm.kqb", "banner.kqi", "blip.wav", "chime.wav",
                             "figure.kqp", "frame.kqi", "leaf.bmp", "spinner.kqi", "star.kqi", "swing.kqa",
                             "tune.mid"}) {
      files.AddFile(std::string("/game/Data/") + name, DemoFile("movie", name));
    }
    for (const char* name : {"arm.kqi", "arm.kqp"}) {
      files.AddFile(std::string("/game/Data/") + name, DemoFile("program", name));
    }
    files.AddFile("/game/Data/Program.KQS", DemoFile("program", "Program.KQS"));
    for (const testing::ModelFileCase& model : testing::ModelFileOfEachReader()) {
      files.AddFile(std::string("/game/Data/") + model.fileName, model.make());
    }
  }

  int ImageEntriesInUse() const {
    int used = 0;
    for (const ImageEntry& entry : app->images->entries) used += entry.inUse;
    return used;
  }
};

struct ReloadCase {
  const char* name;
  void (*load)(AppState& app, int round);
  void (*free)(AppState& app);
  // The images an MX model's materials load stay in the image table for the program's life (like a
  // script's): a thousand loads fill the table, and later loads find it full.
  bool fillsImageTable = false;
};

void PrintTo(const ReloadCase& c, std::ostream* out) { *out << c.name; }

void NoFree(AppState&) {}

template <const char* File>
void LoadModel(AppState& app, int) {
  Model3_Init(*app.models, 7);
  EXPECT_TRUE(LoadModelFile(app, 7, File));
}
void FreeModel(AppState& app) { FreeModelSlot(*app.models, 7); }

constexpr char TEXTURED_KQP[] = "arm.kqp";
constexpr char KQP[] = "model.kqp";
constexpr char X[] = "model.x";
constexpr char MQO[] = "model.mqo";
constexpr char LWO[] = "model.lwo";
constexpr char DXF[] = "model.dxf";
constexpr char ROK[] = "model.rok";
constexpr char MX[] = "model.mx";

const ReloadCase CASES[] = {
    {"TexturedKqpModel", LoadModel<TEXTURED_KQP>, FreeModel},
    {"KqpModel", LoadModel<KQP>, FreeModel},
    {"XModel", LoadModel<X>, FreeModel},
    {"MqoModel", LoadModel<MQO>, FreeModel},
    {"LwoModel", LoadModel<LWO>, FreeModel},
    {"DxfModel", LoadModel<DXF>, FreeModel},
    {"RokModel", LoadModel<ROK>, FreeModel},
    {"MxModel", LoadModel<MX>, FreeModel, true},
    {"KqbModel", [](AppState& app, int) { EXPECT_TRUE(LoadKqb(app, 3, "arm.kqb")); }, FreeAllKqbSlots},
    {"KqaAnimation", [](AppState& app, int) { EXPECT_TRUE(LoadKqa(app, 2, "swing.kqa")); }, NoFree},
    {"SoundSlot",
     [](AppState& app, int round) {
       EXPECT_TRUE(LoadSound(*app.sounds, *app.files, 4, round % 2 == 0 ? "chime.wav" : "blip.wav"));
       PlaySound(*app.sounds, *app.mixer, app.stepCount, 4);
     },
     NoFree},
    // Each movie replaces the one before it with its images, models, KQB and 2D animations.
    {"Movie", [](AppState& app, int round) { LoadMovie(app, round % 2 == 0 ? "Movie.KQV" : "Second.KQV"); },
     StopMovie},
    {"Music", [](AppState& app, int) { EXPECT_TRUE(MediaPlay(app, "tune.mid", true)); }, MediaClose},
    {"Program", [](AppState& app, int) { ReadProgramFile(app); }, NoFree},
};

class ReloadSlotsTest : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(ReloadSlotsTest, AThousandLoadsAndFreesHoldWhatOneRoundHolds) {
  ReloadPlayer player;
  ASSERT_TRUE(StartApplication(*player.app));
  AppState& app = *player.app;
  const ReloadCase& c = GetParam();
  c.load(app, 0);
  c.free(app);
  const int textures = player.device.LiveTextureCount();
  const int buffers = player.device.LiveBufferCount();
  const int entries = player.ImageEntriesInUse();
  for (int round = 1; round <= ROUNDS; ++round) {
    c.load(app, round);
    c.free(app);
    if (HasFailure()) return;
  }
  EXPECT_EQ(player.device.LiveTextureCount(), textures);
  EXPECT_EQ(player.device.LiveBufferCount(), buffers);
  EXPECT_EQ(player.ImageEntriesInUse(), c.fillsImageTable ? MAX_IMAGE_ENTRIES : entries);
  EXPECT_TRUE(player.shell.messages.empty()) << player.shell.messages.front();
}

INSTANTIATE_TEST_SUITE_P(EverySlotKind, ReloadSlotsTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kq
