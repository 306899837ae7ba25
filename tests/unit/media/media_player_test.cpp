// The media window: the video-flag rule and the frozen scene, looping by the stop notification for
// clips and MIDI files, files that cannot be played, ASX playlists, and the two MIDI menu commands.
#include "media/media_player.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/media_control.h"
#include "app/shell.h"
#include "app/window_events.h"
#include "app/loading/model_loading.h"
#include "media/media_init.h"
#include "media/media_state.h"
#include "media/mixer.h"
#include "media/music_player.h"
#include "scene/model_slots.h"
#include "support/kqp_writer.h"
#include "support/midi_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/null_media.h"

namespace kq {
namespace {

using testing::TempDir;
using testing::TestApp;

// Drives the media window through MediaPlay, shell events and menu commands, with a synthesiser
// that records its messages and a decoder that counts its opens. Both are handed to the player
// before InitialiseMedia receives them, and test files are written to the temporary folder the
// player runs in. Time moves in two ways: clips end as player.clock advances, MIDI songs end as
// Mix pulls frames. In both cases the end takes effect on the window at the next UpdateMedia,
// which either closes it or plays the file again.
struct MediaTest : ::testing::Test {
  MediaTest() : player(dir.Path()) {
    player->midiSynth = &synth;
    player->videoDecoder = &decoder;
    InitialiseMedia(*player->media, *player->mixer, player->midiSynth, player->videoDecoder);
  }
  // The sound is thrown away; pulling frames is what moves a MIDI song forward, 44100 of them to a
  // second.
  void Mix(int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames));
    player->mixer->Mix(out.data(), frames);
  }
  std::string File(const std::string& name) { return dir.File(name); }
  const MediaState& Media() { return *player->media; }

  // Members are built in this order and destroyed in reverse: dir has to exist before player takes
  // its path, and synth and decoder have to outlive the player that holds their addresses.
  TempDir dir;
  NullMidiSynth synth;
  NullVideoDecoder decoder;
  TestApp player;
};

TEST(VideoName, OnlyTheFourUpperCaseExtensionsMarkAVideo) {
  struct Case {
    const char* name;
    bool video;
  };
  // Case matters, and the extension has to be the very end of the name, so a trailing space or a
  // later path part spoils it. Without a dot, XAVI counts while AVI and CLIPAVI do not, as if the
  // first character stood in the dot's place.
  const Case cases[] = {
      {"clip.AVI", true},  {"clip.MPG", true},    {"clip.WMV", true},   {"list.ASX", true},
      {"clip.avi", false}, {"clip.Avi", false},   {"clip.MPEG", false}, {"song.MID", false},
      {"a.b.WMV", true},   {"dir.AVI\\x", false}, {"XAVI", true},       {"AVI", false},
      {"CLIPAVI", false},  {".WMV", true},        {"", false},          {"clip.AVI ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsVideoName(c.name), c.video) << '"' << c.name << '"';
}

TEST_F(MediaTest, AnUpperCaseVideoFreezesTheSceneUntilItEndsALowerCaseOneDoesNot) {
  dir.Write("clip.AVI", "not empty");
  dir.Write("clip.avi", "not empty");
  decoder.clipMicroseconds = 500000;
  ASSERT_TRUE(MediaPlay(*player, "clip.AVI", false));
  EXPECT_TRUE(player->videoPlaying);
  EXPECT_TRUE(Media().playing);
  EXPECT_EQ(Media().frame.width, 2);  // the window shows the clip's picture
  player.clock.Advance(400000);
  UpdateMedia(*player);
  EXPECT_TRUE(player->videoPlaying);
  // 400000 + 100000 reaches the clip's 500000 microseconds exactly, so the end counts at its
  // length, not one step past it.
  player.clock.Advance(100000);
  UpdateMedia(*player);  // the clip ended: without the loop flag the window closes
  EXPECT_FALSE(player->videoPlaying);
  EXPECT_FALSE(Media().playing);
  EXPECT_EQ(Media().frame.width, 0);

  // Decoder and contents are the same as before, so the missing flag comes from the spelling of
  // the name alone.
  ASSERT_TRUE(MediaPlay(*player, "clip.avi", false));
  EXPECT_FALSE(player->videoPlaying);
  EXPECT_FALSE(Media().video);
  EXPECT_TRUE(Media().playing);
  EXPECT_EQ(Media().frame.width, 2);
}

TEST_F(MediaTest, TheSceneStandsStillBehindAnUpperCaseVideoOnly) {
  testing::KqpModel model = testing::MakeKqpQuad();
  model.motions = {testing::KqpMotion{1, "a", 500}, testing::KqpMotion{1, "b", 500}};
  dir.Write("model.kqp", testing::WriteKqp(model));
  player->skinningLevel = 6;
  Model3_Init(*player->models, 0);
  ASSERT_TRUE(LoadModelFile(*player, 0, "model.kqp"));
  // A model without animation would stand still behind any clip and make the frozen case pass for
  // nothing.
  ASSERT_EQ(SlotRecord(*player->models, 0)->animated, 1);
  dir.Write("clip.AVI", "x");
  dir.Write("clip.avi", "x");
  // Ten steps of 16666 microseconds use up half of this length, so the clip is still playing when
  // the frames are counted.
  decoder.clipMicroseconds = 20 * 16666;
  // Plays the clip from its start, then counts how far the model's motion moves in ten main loop
  // steps: 0 when the scene is frozen, 10 when it runs at one motion frame a step.
  auto framesAdvancedInTenSteps = [&](const char* clip) {
    EXPECT_TRUE(MediaPlay(*player, clip, false));
    int32_t before = SlotRecord(*player->models, 0)->currentFrame;
    for (int i = 0; i < 10; ++i) {
      player.clock.Advance(16666);
      MainLoopIteration(*player);
    }
    return SlotRecord(*player->models, 0)->currentFrame - before;
  };
  EXPECT_EQ(framesAdvancedInTenSteps("clip.AVI"), 0);
  EXPECT_TRUE(player->videoPlaying);
  EXPECT_EQ(framesAdvancedInTenSteps("clip.AVI") + framesAdvancedInTenSteps("clip.avi"), 10);
  EXPECT_FALSE(player->videoPlaying);
}

TEST_F(MediaTest, ALoopingClipIsOpenedAgainAtEveryStop) {
  dir.Write("clip.WMV", "not empty");
  decoder.clipMicroseconds = 300000;
  ASSERT_TRUE(MediaPlay(*player, "clip.WMV", true));
  for (int i = 0; i < 3; ++i) {
    player.clock.Advance(300000);
    UpdateMedia(*player);
  }
  // One open comes from MediaPlay and one from each of the three stops, since every round advances
  // the clock by exactly one clip length.
  EXPECT_EQ(decoder.openCount, 4);
  EXPECT_TRUE(Media().playing);
  EXPECT_TRUE(player->videoPlaying);
  EXPECT_EQ(decoder.lastPath, File("clip.WMV"));
}

TEST_F(MediaTest, AMidiFilePlaysOnTheMediaChannelsAndLoopsByTheStopNotification) {
  dir.Write("song.mid", testing::QuarterNoteSong(2));
  ASSERT_TRUE(MediaPlay(*player, "song.mid", true));
  EXPECT_FALSE(player->videoPlaying);
  EXPECT_EQ(Media().content, MediaContent::Midi);
  Mix(44100 + 10);  // the song is one second long
  // The sequencer has already finished here, while the window learns of it only from the
  // UpdateMedia below.
  EXPECT_FALSE(Media().midi->Playing(MIDI_PLAYER_MEDIA));
  UpdateMedia(*player);  // the stop notification: played again from the start
  EXPECT_TRUE(Media().playing);
  Mix(100);
  std::vector<SynthMessage> notes = synth.NoteOns();
  // Two notes belong to the first pass; the third is the first note of the repeat, which 100
  // frames are enough to reach.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[2].data1, 60);
  EXPECT_EQ(notes[2].channel, 0);

  // Without the loop flag the notification closes the window.
  ASSERT_TRUE(MediaPlay(*player, "song.mid", false));
  Mix(44100 + 10);
  UpdateMedia(*player);
  EXPECT_FALSE(Media().playing);
  EXPECT_FALSE(Media().windowOpen);
}

TEST_F(MediaTest, AStopNotificationWithoutAWindowChangesNothing) {
  ShellEvent event;
  event.kind = ShellEventKind::MediaStopped;
  HandleShellEvent(*player, event);
  EXPECT_FALSE(Media().windowOpen);
  // With no MediaPlay before it, the notification has no file to repeat, so the decoder must not
  // be asked for one.
  EXPECT_EQ(decoder.openCount, 0);
}

TEST_F(MediaTest, FilesThatCannotPlayCloseTheWindowAndReturnFalse) {
  std::ifstream in(std::string(KQ_SAMPLES_DIR) + "/mid/jazzsoft_test-corrupt-file-missing-byte.mid",
                   std::ios::binary);
  std::vector<uint8_t> corrupt((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(corrupt.empty()) << "MIDI file missing under " << KQ_SAMPLES_DIR;
  std::vector<uint8_t> song = testing::QuarterNoteSong(4);
  dir.Write("corrupt.mid", corrupt);
  // Dropping the last five bytes leaves the track shorter than the length its header declares.
  dir.Write("cut.mid", std::span(song).first(song.size() - 5));
  dir.Write("empty.AVI", "");
  dir.MakeDir("folder.AVI");
  dir.Write("clip.AVI", "not empty");
  // A looping clip is already playing, so the first failure in the loop below also has to close a
  // window in use.
  ASSERT_TRUE(MediaPlay(*player, "clip.AVI", true));
  for (const char* name : {"corrupt.mid", "cut.mid", "missing.AVI", "empty.AVI", "folder.AVI"}) {
    EXPECT_FALSE(MediaPlay(*player, name, true)) << name;
    EXPECT_FALSE(Media().windowOpen) << name;
    EXPECT_FALSE(Media().playing) << name;
    EXPECT_FALSE(player->videoPlaying) << name;
    // The failed name stays recorded even though nothing plays.
    EXPECT_STREQ(Media().file, name);
  }
  EXPECT_FALSE(decoder.open);  // the clip playing before was closed
}

TEST_F(MediaTest, AnAsxPlaylistPlaysItsFirstEntryFromItsOwnFolder) {
  dir.Write("media/first.wmv", "one");
  dir.Write("media/second.wmv", "two");
  // The commented-out entry names second.wmv, so a reader that overlooks the comment opens the
  // wrong file. Tags and attributes come in mixed case, and FIRST.WMV has to find first.wmv on
  // disk.
  dir.Write("media/list.ASX",
            "<ASX version=\"3.0\">\n<!-- <entry><ref href=\"second.wmv\"/></entry> -->\n"
            "<Entry><Ref HREF=\"FIRST.WMV\" /></Entry>\n<entry><ref href=\"second.wmv\"/></entry>\n</ASX>\n");
  ASSERT_TRUE(MediaPlay(*player, "media\\list.ASX", true));
  EXPECT_EQ(decoder.lastPath, File("media/first.wmv"));
  EXPECT_TRUE(player->videoPlaying);
  // The window keeps the name of the playlist, not of the entry it led to.
  EXPECT_STREQ(Media().file, "media\\list.ASX");

  dir.Write("self.asx", "<asx><entry><ref href=\"self.asx\"/></entry></asx>");
  // This entry names the playlist that has just played, so it is refused for being a playlist and
  // not for a missing file.
  dir.Write("nested.asx", "<asx><entry><ref href=\"media/list.ASX\"/></entry></asx>");
  dir.Write("gone.asx", "<asx><entry><ref href=\"gone.wmv\"/></entry></asx>");
  dir.Write("remote.asx", "<asx><entry><ref href=\"http://example.invalid/a.wmv\"/></entry></asx>");
  dir.Write("empty.asx", "<asx></asx>");
  int opens = decoder.openCount;
  for (const char* name : {"self.asx", "nested.asx", "gone.asx", "remote.asx", "empty.asx"}) {
    EXPECT_FALSE(MediaPlay(*player, name, true)) << name;
    EXPECT_FALSE(Media().windowOpen) << name;
  }
  // An unchanged count shows that these lists were turned down before the decoder was asked to
  // open anything.
  EXPECT_EQ(decoder.openCount, opens);
}

TEST_F(MediaTest, AnAsxEntryNamingAMidiFilePlaysIt) {
  dir.Write("song.mid", testing::QuarterNoteSong(2));
  // Single quotes and a separate closing tag are accepted as well as the double-quoted,
  // self-closing form.
  dir.Write("list.ASX", "<asx><entry><ref href='song.mid'></ref></entry></asx>");
  ASSERT_TRUE(MediaPlay(*player, "list.ASX", false));
  EXPECT_EQ(Media().content, MediaContent::Midi);
  EXPECT_TRUE(Media().video);  // the flag goes by the name
}

TEST_F(MediaTest, TheMidiMenuCommandsChooseTheirPlayer) {
  dir.Write("a.mid", testing::QuarterNoteSong(2));
  dir.Write("b.mid", testing::QuarterNoteSong(2));
  // Each command takes one answer in order. Three answers for four commands leave the last dialog
  // without one, which counts as cancelled. The answers are full paths, yet the names recorded
  // below are relative to the player's folder.
  player.shell.dialogAnswers = {File("a.mid"), File("b.mid"), File("a.mid")};
  RunMenuCommand(*player, MENU_MIDI_DIRECT);
  EXPECT_STREQ(Media().musicFile, "a.mid");
  EXPECT_TRUE(Media().midi->Playing(MIDI_PLAYER_MUSIC));
  EXPECT_FALSE(Media().windowOpen);

  RunMenuCommand(*player, MENU_MIDI_MEDIA);  // the music stops, the media window plays with looping
  EXPECT_STREQ(Media().musicFile, "");
  EXPECT_TRUE(Media().windowOpen);
  EXPECT_TRUE(Media().loop);
  EXPECT_STREQ(Media().file, "b.mid");
  ASSERT_EQ(player.shell.dialogs.size(), 2u);
  EXPECT_EQ(player.shell.dialogs[1].title, "読み込む MIDI ファイルを選択して下さい");
  EXPECT_EQ(player.shell.dialogs[1].extension, "MID");

  RunMenuCommand(*player, MENU_MIDI_DIRECT);  // the media window closes
  EXPECT_FALSE(Media().windowOpen);
  EXPECT_FALSE(Media().midi->Playing(MIDI_PLAYER_MEDIA));
  EXPECT_STREQ(Media().musicFile, "a.mid");

  RunMenuCommand(*player, MENU_MIDI_MEDIA);  // cancelled: nothing changes
  EXPECT_STREQ(Media().musicFile, "a.mid");
  EXPECT_FALSE(Media().windowOpen);
}

TEST(MediaWithoutBackends, NothingPlaysAndNothingBreaks) {
  TempDir dir;
  dir.Write("song.mid", testing::QuarterNoteSong(2));
  dir.Write("clip.AVI", "x");
  TestApp player(dir.Path());
  // The fixture is not used here: both backends are passed just as TestApp leaves them.
  InitialiseMedia(*player->media, *player->mixer, player->midiSynth, player->videoDecoder);
  EXPECT_FALSE(MediaPlay(*player, "song.mid", true));
  EXPECT_FALSE(MediaPlay(*player, "clip.AVI", true));
  EXPECT_FALSE(player->videoPlaying);
  MusicPlay(*player->media, *player->files, "song.mid", true);
  // MusicPlay's result is not looked at, so the empty name is what shows that no music was
  // started.
  EXPECT_STREQ(player->media->musicFile, "");
  UpdateMedia(*player);
}

}  // namespace
}  // namespace kq
