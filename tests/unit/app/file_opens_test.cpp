// Every file a load needs is opened once: a movie with an image, a textured model with a sound, a
// sound slot and its music; a program loading a textured model; MIDI and clips in the media window.
// The content lives in a file system in memory that counts the opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/media_control.h"
#include "app/startup.h"
#include "formats/movie.h"
#include "media/media_state.h"
#include "support/kqp_writer.h"
#include "support/kqs_writer.h"
#include "support/kqv_writer.h"
#include "support/memory_player.h"
#include "support/midi_writer.h"
#include "support/wav_fixture.h"
#include "unit/formats/texture/image_files.h"

namespace kq {
namespace {

// Puts small game files into a player's in-memory file system, makes the player load them, and
// fails for each expected path whose open count is not one. Bmp, Wav and TexturedModel build the
// shared content, while the tests write the movie, program or playlist that refers to it. Files
// have to be added before StartApplication, which looks for the start file and may load content at
// once. The counts cover everything since the player was made, unless a test resets them.
constexpr int32_t OP_LOAD_MODEL = 9;
constexpr int32_t OP_WAIT = 22;
constexpr int32_t OP_JUMP = 21;

// Four pixels are enough for a real image. At 24 bits a row of two takes 6 bytes, which the BMP
// format pads to 8.
std::vector<uint8_t> Bmp() {
  testing::BmpFile bmp;
  bmp.width = 2;
  bmp.height = 2;
  bmp.pixelData =
      testing::PackBmpColourRows({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}, 2, 2, 24, false);
  return testing::WriteBmp(bmp);
}

// The 400 bytes hold 200 samples of 16 bits, about 9 ms at 22050 Hz.
std::vector<uint8_t> Wav() { return testing::WriteWav(1, 1, 22050, 16, std::vector<uint8_t>(400, 0x10)); }

// The quad in the layout that names sounds, with texture entry 1 naming "skin.bmp" and sound 1
// naming "step.wav".
std::vector<uint8_t> TexturedModel() {
  testing::KqpModel model = testing::MakeKqpQuad(2003030);
  model.textures = {{0, ""}, {1, "skin.bmp"}};
  // Points the group at entry 1, so the named texture is one that the model's geometry uses.
  model.groups[0].textureIndex = 1;
  model.sounds = {"", "step.wav"};
  return testing::WriteKqp(model);
}

using testing::MemoryPlayer;

// Start-up picks Movie.KQV by itself, and the whole load is expected to be over when
// StartApplication returns, so no loop iteration is run. The movie does not name skin.bmp or
// step.wav; they are reached through the quad model.
TEST(FileOpens, AMovieLoadOpensTheMovieAndEveryFileItNamesOnce) {
  MemoryPlayer player;
  testing::KqvMovie movie;
  testing::KqvObject image;
  image.kind = MOVIE_IMAGE;
  image.name = "picture";
  image.resourceFile = "picture.bmp";
  image.keys = {testing::KqvPlacementKey(0, 320, 240)};
  testing::KqvObject model;
  model.kind = MOVIE_MODEL;
  model.name = "quad";
  model.resourceFile = "quad.kqp";
  model.keys = {testing::KqvPlacementKey(0, 0, 0)};
  movie.objects = {image, model};
  movie.sounds = {{"beep", "beep.wav"}};
  movie.musicFlag = 1;
  movie.musicName = "song";
  movie.musicFile = "song.mid";
  player.files.AddFile("/game/Data/Movie.KQV", testing::WriteKqv(movie));
  player.files.AddFile("/game/Data/picture.bmp", Bmp());
  player.files.AddFile("/game/Data/quad.kqp", TexturedModel());
  player.files.AddFile("/game/Data/skin.bmp", Bmp());
  player.files.AddFile("/game/Data/step.wav", Wav());
  player.files.AddFile("/game/Data/beep.wav", Wav());
  player.files.AddFile("/game/Data/song.mid", testing::QuarterNoteSong(4));

  ASSERT_TRUE(StartApplication(*player.app));
  ASSERT_EQ(player.app->runMode, RUN_MOVIE);
  EXPECT_TRUE(player.app->media->playing);  // the music plays
  EXPECT_TRUE(player.shell.messages.empty());
  // A count of zero is as wrong as a count of two: the first means a needed file was skipped, the
  // second that it was read again.
  std::map<std::string, int> wrong = player.OpenedOtherThanOnce(
      {"/game/Data/Movie.KQV", "/game/Data/picture.bmp", "/game/Data/quad.kqp", "/game/Data/skin.bmp",
       "/game/Data/step.wav", "/game/Data/beep.wav", "/game/Data/song.mid"});
  for (const auto& [path, count] : wrong) ADD_FAILURE() << path << " opened " << count << " times";
}

// Unlike the movie, the program names its model in a command, so the main loop has to run before
// the model and the files it names are opened.
TEST(FileOpens, AProgramLoadingATexturedModelOpensEachFileOnce) {
  MemoryPlayer player;
  testing::KqsProgram program;
  testing::KqsProcedure main;
  testing::KqsCommand load;
  load.opcode = OP_LOAD_MODEL;
  load.lit[1] = 2;
  load.text = "quad.kqp";
  testing::KqsCommand wait;
  wait.opcode = OP_WAIT;
  testing::KqsCommand jump;
  jump.opcode = OP_JUMP;
  jump.lit[1] = 1;
  // The load comes first, so it is reached at the start of the run, and the wait and the jump
  // follow it.
  main.commands = {load, wait, jump};
  program.procedures = {main};
  player.files.AddFile("/game/Data/Program.KQS", testing::WriteKqs(program));
  player.files.AddFile("/game/Data/quad.kqp", TexturedModel());
  player.files.AddFile("/game/Data/skin.bmp", Bmp());
  player.files.AddFile("/game/Data/step.wav", Wav());

  ASSERT_TRUE(StartApplication(*player.app));
  ASSERT_EQ(player.app->runMode, RUN_PROGRAM);
  // Each pass advances the clock by exactly one step. Going on for three steps lets a repeated
  // load show up as a second open.
  for (int i = 0; i < 3; ++i) {
    player.clock.Advance(STEP_MICROSECONDS);
    MainLoopIteration(*player.app);
  }
  EXPECT_TRUE(player.shell.messages.empty());
  std::map<std::string, int> wrong = player.OpenedOtherThanOnce(
      {"/game/Data/Program.KQS", "/game/Data/quad.kqp", "/game/Data/skin.bmp", "/game/Data/step.wav"});
  for (const auto& [path, count] : wrong) ADD_FAILURE() << path << " opened " << count << " times";
}

// Each case asks for a name and lists the files that must be opened for it. The names differ in
// case from the stored files, as clip.AVI does from clip.avi, and the playlist needs two opens:
// itself and the clip it refers to.
TEST(FileOpens, TheMediaWindowOpensMidiClipsAndPlaylistsOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> opened;
  } cases[] = {
      {"song.mid", {"/game/Data/song.mid"}},
      {"clip.AVI", {"/game/Data/clip.avi"}},
      {"list.ASX", {"/game/Data/list.asx", "/game/Data/clip.avi"}},
  };
  for (const Case& c : cases) {
    // A new player for each case keeps open counts and playing media from carrying over to the
    // next.
    MemoryPlayer player;
    player.files.AddFile("/game/Data/song.mid", testing::QuarterNoteSong(4));
    player.files.AddFile("/game/Data/clip.avi", std::string(5000, 'c'));
    player.files.AddFile("/game/Data/list.asx",
                         "<asx version=\"3.0\"><entry><ref href=\"clip.avi\"/></entry></asx>");
    // Gives start-up a program to choose, so the player comes up in program mode rather than with
    // nothing started.
    player.files.AddFile("/game/Data/Program.KQS", testing::WriteKqs({}));
    ASSERT_TRUE(StartApplication(*player.app)) << c.name;
    // Start-up has already opened files such as Program.KQS; clearing the counts leaves only the
    // opens made by MediaPlay.
    player.files.ResetOpenCounts();
    ASSERT_TRUE(MediaPlay(*player.app, c.name, false)) << c.name;
    std::map<std::string, int> wrong = player.OpenedOtherThanOnce(c.opened);
    for (const auto& [path, count] : wrong) {
      ADD_FAILURE() << c.name << ": " << path << " opened " << count << " times";
    }
  }
}

}  // namespace
}  // namespace kq
