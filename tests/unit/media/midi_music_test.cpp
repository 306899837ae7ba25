// MIDI sequencing on a recording synthesiser: events land on their exact output frame, a repeating
// song starts again on the frame it ends, a song played once ends, stops and switches wait for the
// next beat, and each player keeps to its own channels.
#include "media/midi_music.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/midi_writer.h"
#include "testing/null_media.h"

namespace kq {
namespace {

constexpr int RATE = 44100;
constexpr uint64_t QUARTER = RATE / 2;  // 120 quarters a minute

std::shared_ptr<const MidiSong> Song(const std::vector<uint8_t>& bytes) {
  auto song = std::make_shared<MidiSong>();
  EXPECT_TRUE(ReadMidiFile(bytes, *song));
  return song;
}

// Renders `frames` frames in blocks of an odd size, so that events fall inside blocks.
void RenderFrames(MidiMusic& music, uint64_t frames) {
  std::vector<float> block(2 * 997);
  while (frames > 0) {
    int count = static_cast<int>(std::min<uint64_t>(frames, 997));
    music.Render(block.data(), count);
    frames -= static_cast<uint64_t>(count);
  }
}

std::vector<uint64_t> Frames(const std::vector<SynthMessage>& messages) {
  std::vector<uint64_t> frames;
  for (const SynthMessage& message : messages) frames.push_back(message.frame);
  return frames;
}

// Frames at which notes-off (controller 123) reached channel `channel`.
std::vector<uint64_t> NotesOffFrames(const NullMidiSynth& synth, int channel) {
  std::vector<uint64_t> frames;
  for (const SynthMessage& m : synth.messages) {
    if (m.channel == channel && m.command == 0xB0 && m.data1 == 123) frames.push_back(m.frame);
  }
  return frames;
}

TEST(MidiMusic, EventsLandOnTheirFrameAndARepeatingSongStartsAgainOnItsLastFrame) {
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MUSIC, Song(testing::QuarterNoteSong(2)), true, true, false);
  EXPECT_EQ(synth.outputRate, RATE);
  RenderFrames(music, 5 * QUARTER - 1);
  // Two quarters long: the third pass starts at frame 4 quarters.
  EXPECT_EQ(Frames(synth.NoteOns()),
            (std::vector<uint64_t>{0, QUARTER, 2 * QUARTER, 3 * QUARTER, 4 * QUARTER}));
  for (const SynthMessage& note : synth.NoteOns())
    EXPECT_EQ(note.channel, 16);  // the music player's channel 0
  EXPECT_EQ(music.Loops(MIDI_PLAYER_MUSIC), 2u);
  EXPECT_TRUE(music.Playing(MIDI_PLAYER_MUSIC));
  EXPECT_FALSE(music.TakeEnded(MIDI_PLAYER_MUSIC));
}

TEST(MidiMusic, ASongPlayedOnceEndsAndSaysSoOnce) {
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MEDIA, Song(testing::QuarterNoteSong(2, 3)), false, true, false);
  RenderFrames(music, 2 * QUARTER - 1);
  EXPECT_TRUE(music.Playing(MIDI_PLAYER_MEDIA));
  EXPECT_FALSE(music.TakeEnded(MIDI_PLAYER_MEDIA));
  RenderFrames(music, 2);
  EXPECT_FALSE(music.Playing(MIDI_PLAYER_MEDIA));
  EXPECT_TRUE(music.TakeEnded(MIDI_PLAYER_MEDIA));
  EXPECT_FALSE(music.TakeEnded(MIDI_PLAYER_MEDIA));
  RenderFrames(music, 4 * QUARTER);
  EXPECT_EQ(synth.NoteOns().size(), 2u);
  EXPECT_EQ(synth.NoteOns()[0].channel, 3);
}

TEST(MidiMusic, StopAtTheNextBeatLetsTheBeatInProgressFinish) {
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MUSIC, Song(testing::QuarterNoteSong(8)), true, true, false);
  RenderFrames(music, QUARTER + 100);
  music.Stop(MIDI_PLAYER_MUSIC, true);
  EXPECT_TRUE(music.Playing(MIDI_PLAYER_MUSIC));
  RenderFrames(music, 3 * QUARTER);
  EXPECT_FALSE(music.Playing(MIDI_PLAYER_MUSIC));
  EXPECT_EQ(Frames(synth.NoteOns()), (std::vector<uint64_t>{0, QUARTER}));
  std::vector<uint64_t> off = NotesOffFrames(synth, 16);
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(off.back(), 2 * QUARTER);
  EXPECT_FALSE(music.TakeEnded(MIDI_PLAYER_MUSIC));  // stopped, not ended
}

TEST(MidiMusic, ASongAskedForAtTheNextBeatReplacesTheOnePlayingThere) {
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MUSIC, Song(testing::QuarterNoteSong(8, 0)), true, true,
              true);  // nothing plays: at once
  RenderFrames(music, QUARTER / 2);
  music.Start(MIDI_PLAYER_MUSIC, Song(testing::QuarterNoteSong(8, 5)), true, true, true);
  RenderFrames(music, 2 * QUARTER);
  std::vector<SynthMessage> notes = synth.NoteOns();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].channel, 16);
  EXPECT_EQ(notes[1].channel, 21);
  EXPECT_EQ(notes[1].frame, QUARTER);
  EXPECT_EQ(notes[1].data1, 60);  // from the new song's start
  EXPECT_EQ(notes[2].frame, 2 * QUARTER);
}

TEST(MidiMusic, AnImmediateStopReleasesOnlyThatPlayersChannels) {
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MEDIA, Song(testing::QuarterNoteSong(8)), false, true, false);
  music.Start(MIDI_PLAYER_MUSIC, Song(testing::QuarterNoteSong(8)), false, true, false);
  RenderFrames(music, 100);
  synth.messages.clear();
  music.Stop(MIDI_PLAYER_MEDIA, false);
  EXPECT_FALSE(music.Playing(MIDI_PLAYER_MEDIA));
  EXPECT_TRUE(music.Playing(MIDI_PLAYER_MUSIC));
  ASSERT_FALSE(synth.messages.empty());
  for (const SynthMessage& m : synth.messages) EXPECT_LT(m.channel, 16);
  RenderFrames(music, 2 * QUARTER);
  for (const SynthMessage& note : synth.NoteOns()) EXPECT_EQ(note.channel, 16);
}

TEST(MidiMusic, AResetMessageInTheSongResetsOnlyItsPlayer) {
  testing::MidiTrack track;
  const uint8_t gmOn[] = {0x7E, 0x7F, 0x09, 0x01};
  const uint8_t other[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x7F, 0x3D};
  track.events = {{0, testing::MidiSysex(gmOn)}, {0, testing::MidiSysex(other)}};
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  music.Start(MIDI_PLAYER_MEDIA, Song(testing::WriteMidiFile(0, 96, {track})), false, false, false);
  RenderFrames(music, 10);
  EXPECT_EQ(synth.sysexCount, 1u);  // the reset became channel messages
  int resets = 0;
  for (const SynthMessage& m : synth.messages) {
    EXPECT_LT(m.channel, 16);
    resets += m.command == 0xB0 && m.data1 == 121;  // reset all controllers
  }
  EXPECT_EQ(resets, 16);
}

bool SameMessages(const std::vector<SynthMessage>& a, const std::vector<SynthMessage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].frame != b[i].frame || a[i].channel != b[i].channel || a[i].command != b[i].command ||
        a[i].data1 != b[i].data1 || a[i].data2 != b[i].data2)
      return false;
  }
  return true;
}

// Two starts and a stop, with `synth` ready or not; renders `frames` before it becomes ready
// (none when it is ready from the start), then plays on for a while.
void PlayScene(NullMidiSynth& synth, bool waitForSynth, uint64_t framesBeforeReady) {
  MidiMusic music(&synth, RATE);
  music.SetWaitForSynth(waitForSynth);
  music.Start(MIDI_PLAYER_MEDIA, Song(testing::QuarterNoteSong(3, 2)), true, true, false);
  music.Start(MIDI_PLAYER_MUSIC, Song(testing::QuarterNoteSong(4)), false, true, false);
  music.Stop(MIDI_PLAYER_MEDIA, false);
  music.Start(MIDI_PLAYER_MEDIA, Song(testing::QuarterNoteSong(2, 5)), true, false, false);
  RenderFrames(music, framesBeforeReady);
  EXPECT_TRUE(music.Playing(MIDI_PLAYER_MEDIA));
  EXPECT_TRUE(music.Playing(MIDI_PLAYER_MUSIC));
  synth.ready = true;
  RenderFrames(music, 5 * QUARTER + 17);
  EXPECT_FALSE(music.Playing(MIDI_PLAYER_MUSIC));
  EXPECT_TRUE(music.TakeEnded(MIDI_PLAYER_MUSIC));
}

// A synthesiser still loading its soundfont hears, once open, exactly what a ready one heard: the
// messages sent before it was open in their order, then the songs from their first frame. Songs
// that wait for it start late, by the frames rendered before it was ready; a render that waits
// for it leaves the sound as it would have been.
TEST(MidiMusic, ASynthesiserThatGetsReadyLaterHearsWhatAReadyOneHears) {
  struct Case {
    const char* name;
    bool wait;
    uint64_t framesBeforeReady;
  };
  const Case cases[] = {
      {"the songs wait while it loads", false, 3 * QUARTER + 5},
      {"the first render waits for it", true, 3 * QUARTER + 5},
      {"ready before the first render", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NullMidiSynth reference;
    PlayScene(reference, true, c.wait ? c.framesBeforeReady : 0);
    ASSERT_EQ(reference.openCount, 1);
    ASSERT_FALSE(reference.NoteOns().empty());
    NullMidiSynth synth;
    synth.ready = false;
    PlayScene(synth, c.wait, c.framesBeforeReady);
    EXPECT_GE(synth.prepareCount, 1);
    EXPECT_EQ(synth.openCount, 1);
    EXPECT_EQ(synth.outputRate, RATE);
    EXPECT_TRUE(SameMessages(synth.messages, reference.messages));
    EXPECT_EQ(synth.renderedFrames, reference.renderedFrames);
  }
}

// Nothing is opened or rendered before a song asks for the synthesiser.
TEST(MidiMusic, TheSynthesiserIsLeftAloneUntilTheFirstSong) {
  NullMidiSynth synth;
  MidiMusic music(&synth, RATE);
  RenderFrames(music, QUARTER);
  EXPECT_EQ(synth.prepareCount, 0);
  EXPECT_EQ(synth.openCount, 0);
  EXPECT_EQ(synth.renderedFrames, 0u);
}

}  // namespace
}  // namespace kq
