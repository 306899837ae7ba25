// The content targets' player: resources written once by the test writers, a fresh player per
// input.
#include "content_player.h"

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/startup.h"
#include "formats/image_table.h"
#include "support/kqa_writer.h"
#include "support/kqb_writer.h"
#include "support/kqp_writer.h"
#include "support/midi_writer.h"
#include "support/mqo_writer.h"
#include "support/rok_writer.h"
#include "support/wav_fixture.h"
#include "support/x_writer.h"

namespace kq::fuzz {
namespace {

// Puts one fuzz input next to a fixed set of small resources in a file system in memory and plays
// it within set limits. The resources are built on first use and serve every later player in the
// process. The app reaches its files through BudgetFileSystem, which counts the requests and
// refuses reads past its limit; Run looks at that count between batches and ends the run. The
// constructor only wires things up, and Run starts the application before it steps it.
struct Resource {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// A 40 x 40 square in one colour whose first bone moves, turns and stretches between two keys.
// KqbFile must come with that bone, as none is added here.
std::vector<uint8_t> SmallKqb() {
  testing::KqbFile file;
  file.points = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  file.colors = {{255, 0, 0, 255}};
  file.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  file.faces = {{1, {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}}, 0}};
  file.bones[0].keys = {{{0, 0, 0, 0, 1, 1}, {30, 10, 5, 45, 2, 1}}};
  return testing::WriteKqb(file);
}

std::vector<uint8_t> SmallKqa() {
  testing::KqaTree tree;
  tree.images = {{"image.bmp", 4, 4}};
  testing::KqaFileKey first;
  testing::KqaFileKey last;
  last.frame = 30;
  last.x = 20.0f;
  last.rotation = 90.0f;
  tree.parts = {{1, "p", 0, {{first, last}}}};
  return testing::WriteKqaTree(tree);
}

// Once every image entry is taken, each further image load only walks the full table: a program
// doing that on every pass of every step is slow under the sanitizers and tells nothing new.
bool ImageTableFull(const ImageTable& table) {
  for (const ImageEntry& entry : table.entries) {
    if (entry.inUse == 0) return false;
  }
  return true;
}

const std::vector<Resource>& Resources() {
  static const std::vector<Resource> resources = [] {
    std::vector<Resource> out;
    testing::KqpModel kqp = testing::MakeKqpQuad(2005000);
    out.push_back({"model.kqp", testing::WriteKqp(kqp)});
    out.push_back({"model.kqb", SmallKqb()});
    out.push_back({"anim.kqa", SmallKqa()});
    out.push_back({"image.bmp", testing::WriteSolidBmp(8, 8, 0x336699)});
    out.push_back({"sound.wav", testing::WriteWav(1, 1, 22050, 16, std::vector<uint8_t>(200, 0x10))});
    out.push_back({"song.mid", testing::QuarterNoteSong(2)});
    testing::XWriterFile x;
    x.meshes = {testing::MakeXCube(1.0f)};
    out.push_back({"model.x", TextBytes(testing::WriteXText(x))});
    testing::MqoDocument mqo;
    mqo.materials = {testing::MqoMaterial{}};
    mqo.objects = {testing::MakeMqoCube(1.0f)};
    out.push_back({"model.mqo", TextBytes(testing::WriteMqo(mqo))});
    out.push_back({"model.rok", TextBytes(testing::WriteRok(testing::MakeRokTriangle()))});
    return out;
  }();
  return resources;
}

}  // namespace

bool BudgetFileSystem::ReadFile(std::string_view name, std::vector<uint8_t>& out) const {
  out.clear();
  ++queries_;
  // The count drops before the file is looked up, so a missing file costs a read too. With a
  // budget of 2 the count goes to 1, then 0, and the third read is refused. Holding it at -1 keeps
  // Spent true and stops it from running down further.
  if (--readsLeft_ < 0) {
    readsLeft_ = -1;
    return false;
  }
  return files_.ReadFile(name, out);
}

std::unique_ptr<FileStream> BudgetFileSystem::OpenFile(std::string_view name) const {
  ++queries_;
  if (--readsLeft_ < 0) {
    readsLeft_ = -1;
    return nullptr;
  }
  return files_.OpenFile(name);
}

void AddContentResources(MemoryFileSystem& files) {
  for (const Resource& r : Resources()) files.AddFile(std::string("/game/Data/") + r.name, r.bytes);
}

ContentPlayer::ContentPlayer(std::string_view startFile, std::span<const uint8_t> bytes, int reads)
    : files("/game"), budget(files, reads) {
  AddContentResources(files);
  files.AddFile(std::string("/game/Data/") + std::string(startFile), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  Platform platform;
  platform.clock = &clock;
  platform.shell = &shell;
  // The app gets the budgeted view, not the files behind it; otherwise its reads would go
  // uncounted and Spent would stay false.
  platform.files = &budget;
  platform.device = &device;
  platform.midiSynth = &synth;
  platform.videoDecoder = &decoder;
  platform.executablePath = "/usr/bin/kqfuzz";
  app = std::make_unique<AppState>(platform);
}

void ContentPlayer::Run(int steps, int batch, bool untilMovieEnds) {
  if (!StartApplication(*app)) return;
  // The limits are tested only between batches, so a batch that has begun is finished: 10 steps in
  // batches of 4 would run 12.
  for (int done = 0; done < steps && !app->quit && !budget.Spent() && shell.messages.size() <= 64 &&
                     !ImageTableFull(*app->images);
       done += batch) {
    if (untilMovieEnds && app->runMode != RUN_MOVIE) break;
    RunStepBatch(*app, batch);
    // Without this the recorded calls would pile up over the whole run.
    device.ClearCalls();
  }
}

}  // namespace kq::fuzz
