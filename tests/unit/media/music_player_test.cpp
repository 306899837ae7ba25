// The music player: the same file asked for again keeps playing, a file that cannot be read is
// still remembered, repeat or once, the standard-MIDI name rule, and stopping.
#include "media/music_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "media/media_init.h"
#include "media/media_state.h"
#include "media/mixer.h"
#include "support/media_tables.h"
#include "support/midi_writer.h"
#include "support/temp_dir.h"
#include "testing/null_media.h"

namespace kq {
namespace {

using testing::TempDir;
using testing::MediaTables;

// Checks the music player against a MIDI synth that only records what it is sent. Time moves by
// mixing frames, so each test asks for a file, mixes a chosen stretch and then looks at the
// recorded messages, the player's state or the remembered file name. That name decides whether a
// request counts as new, which is why the order of play and stop calls matters.
constexpr int SECOND = 44100;

struct MusicTest : ::testing::Test {
  MusicTest() : tables(dir.Path(), &synth) {
    InitialiseMedia(*tables.media, *tables.mixer, tables.midiSynth, tables.videoDecoder);
  }
  void Mix(int frames) {
    // Two floats per frame, left and right.
    std::vector<float> out(2 * static_cast<size_t>(frames));
    tables.mixer->Mix(out.data(), frames);
  }
  MidiMusic& Midi() { return *tables.media->midi; }

  // The directory and the synth come before the tables, which are built from both and are
  // destroyed first.
  TempDir dir;
  NullMidiSynth synth;
  MediaTables tables;
};

TEST_F(MusicTest, TheSameFileAskedForAgainDoesNotRestart) {
  dir.Write("song.mid", testing::QuarterNoteSong(8));  // four seconds
  MusicPlay(*tables.media, tables.files, "song.mid", true);
  // The 100 extra frames carry the mix past the beat at one second, so the notes at 0, 0.5 and 1
  // second have sounded before the second request. A restart would show up as note 60 again.
  Mix(SECOND + 100);
  MusicPlay(*tables.media, tables.files, "song.mid", true);
  Mix(SECOND);
  std::vector<SynthMessage> notes = synth.NoteOns();
  ASSERT_EQ(notes.size(), 5u);  // every half second, in order
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].data1, 60 + static_cast<int>(i));
}

TEST_F(MusicTest, AnUnreadableFileIsRememberedAndAskingAgainDoesNothing) {
  MusicPlay(*tables.media, tables.files, "later.mid", true);
  EXPECT_STREQ(tables.media->musicFile, "later.mid");
  EXPECT_FALSE(Midi().Playing(MIDI_PLAYER_MUSIC));
  dir.Write("later.mid", testing::QuarterNoteSong(2));
  // The file exists now, but its name equals the remembered one, so the request is dropped before
  // any reading.
  MusicPlay(*tables.media, tables.files, "later.mid", true);
  EXPECT_FALSE(Midi().Playing(MIDI_PLAYER_MUSIC));
  // Another name first, then it plays.
  MusicStop(*tables.media);
  // The stop emptied the remembered name, so the same name counts as a new request.
  MusicPlay(*tables.media, tables.files, "later.mid", true);
  EXPECT_TRUE(Midi().Playing(MIDI_PLAYER_MUSIC));
}

TEST_F(MusicTest, RepeatsForeverOrPlaysOnce) {
  dir.Write("song.mid", testing::QuarterNoteSong(2));  // one second
  dir.Write("once.mid", testing::QuarterNoteSong(2));
  MusicPlay(*tables.media, tables.files, "song.mid", true);
  Mix(3 * SECOND + 10);
  EXPECT_EQ(Midi().Loops(MIDI_PLAYER_MUSIC), 3u);
  MusicPlay(*tables.media, tables.files, "once.mid", false);  // starts at the next beat of the one playing
  // Long enough for the wait of at most half a second plus the one-second song.
  Mix(3 * SECOND);
  EXPECT_FALSE(Midi().Playing(MIDI_PLAYER_MUSIC));
  EXPECT_STREQ(tables.media->musicFile, "once.mid");
}

TEST_F(MusicTest, StopForgetsTheFileAndStopsAtTheNextBeat) {
  dir.Write("song.mid", testing::QuarterNoteSong(8));
  MusicPlay(*tables.media, tables.files, "song.mid", true);
  Mix(SECOND / 4);
  MusicStop(*tables.media);
  EXPECT_STREQ(tables.media->musicFile, "");
  EXPECT_TRUE(Midi().Playing(MIDI_PLAYER_MUSIC));
  // The stop came at frame 11025 and the next beat is at 22050; mixing to 33075 crosses it, and
  // the second note must not sound.
  Mix(SECOND / 2);
  EXPECT_FALSE(Midi().Playing(MIDI_PLAYER_MUSIC));
  EXPECT_EQ(synth.NoteOns().size(), 1u);
}

TEST(StandardMidiName, LowerCaseMidOrRmiAnywhere) {
  EXPECT_TRUE(IsStandardMidiName("song.mid"));
  EXPECT_TRUE(IsStandardMidiName("song.rmi"));
  // Matches because ".mid" occurs inside the name, not at its end.
  EXPECT_TRUE(IsStandardMidiName("a.midi.bin"));
  EXPECT_FALSE(IsStandardMidiName("SONG.MID"));
  EXPECT_FALSE(IsStandardMidiName("song"));
}

TEST_F(MusicTest, ANonStandardNameKeepsTheChannelsAsTheyWere) {
  dir.Write("SONG.MID", testing::QuarterNoteSong(2));
  MusicPlay(*tables.media, tables.files, "SONG.MID", false);
  for (const SynthMessage& m : synth.messages) EXPECT_FALSE(m.command == 0xB0 && m.data1 == 121);
  dir.Write("song.mid", testing::QuarterNoteSong(2));
  MusicPlay(*tables.media, tables.files, "song.mid", false);
  // The new song waits for a beat of the one playing, so its controller resets appear only after
  // mixing.
  Mix(SECOND);
  int resets = 0;
  for (const SynthMessage& m : synth.messages)
    resets += m.command == 0xB0 && m.data1 == 121 && m.channel >= 16;
  EXPECT_EQ(resets, 16);
}

}  // namespace
}  // namespace kq
