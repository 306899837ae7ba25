// MIDI file reader: real files from other tools, the RMID wrapping, the tempo map and beats,
// running status, and damaged files (every truncation of a real file is refused).
#include "formats/midi_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/midi_writer.h"

namespace kq {
namespace {

using testing::MidiNoteOff;
using testing::MidiNoteOn;
using testing::MidiTempoEvent;
using testing::MidiTrack;
using testing::WriteMidiFile;

// A file that can't be opened gives an empty vector and no error, so callers check for empty
// before they read the result as MIDI. Binary mode keeps the bytes unchanged on platforms that
// translate line ends.
std::vector<uint8_t> ReadSample(const std::string& name) {
  std::ifstream in(std::string(KQ_SAMPLES_DIR) + "/mid/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

size_t NoteOns(const MidiSong& song) {
  size_t count = 0;
  // The mask drops the channel, so 0x91 counts like 0x90. A note-on with velocity 0 is a note-off
  // in MIDI and is left out, and each true comparison adds one.
  for (const MidiEvent& event : song.events) count += (event.status & 0xF0) == 0x90 && event.data2 > 0;
  return count;
}

TEST(MidiFile, ReadsTheSampleFilesWithTheirNotes) {
  struct Case {
    const char* file;
    size_t noteOns;
    uint16_t tracks;
  };
  const Case cases[] = {{"jazzsoft_test-c-major-scale.mid", 8, 1},
                        {"jazzsoft_test-2-tracks-type-1.mid", 16, 2},
                        {"jazzsoft_test-running-status-metaevent.mid", 8, 1},
                        {"tonejs_bach_format0.mid", 415, 1}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = ReadSample(c.file);
    // Without this check a missing sample folder would look like a reader that refuses good files.
    ASSERT_FALSE(bytes.empty()) << c.file << " missing under " << KQ_SAMPLES_DIR;
    MidiSong song;
    ASSERT_TRUE(ReadMidiFile(bytes, song)) << c.file;
    EXPECT_EQ(NoteOns(song), c.noteOns) << c.file;
    EXPECT_EQ(song.trackCount, c.tracks) << c.file;
    EXPECT_EQ(song.ticksPerQuarter, 96u) << c.file;
    EXPECT_GT(song.endMicroseconds, 0.0) << c.file;
    // Equal ticks are allowed, since notes of a chord share one; only a step backwards fails.
    for (size_t i = 1; i < song.events.size(); ++i) ASSERT_LE(song.events[i - 1].tick, song.events[i].tick);
  }
}

TEST(MidiFile, RefusesTheCorruptSampleAndEveryTruncation) {
  std::vector<uint8_t> corrupt = ReadSample("jazzsoft_test-corrupt-file-missing-byte.mid");
  std::vector<uint8_t> good = ReadSample("jazzsoft_test-c-major-scale.mid");
  ASSERT_FALSE(corrupt.empty() || good.empty()) << "MIDI files missing under " << KQ_SAMPLES_DIR;
  MidiSong song;
  EXPECT_FALSE(ReadMidiFile(corrupt, song));
  // A refused file must leave no events behind from the part that was read before the damage.
  EXPECT_TRUE(song.events.empty());
  for (size_t size = 0; size < good.size(); ++size) {
    // The span shortens the view without copying the file, and size 0 covers the empty input.
    EXPECT_FALSE(ReadMidiFile(std::span(good).first(size), song)) << "cut at " << size;
  }
}

TEST(MidiFile, ReadsTheRmidWrapping) {
  std::vector<uint8_t> smf = testing::QuarterNoteSong(3);
  MidiSong plain;
  MidiSong wrapped;
  ASSERT_TRUE(ReadMidiFile(smf, plain));
  ASSERT_TRUE(ReadMidiFile(testing::WrapRmid(smf), wrapped));
  EXPECT_EQ(wrapped.events.size(), plain.events.size());
  EXPECT_EQ(wrapped.endTick, plain.endTick);
  EXPECT_TRUE(LooksLikeMidi(testing::WrapRmid(smf)));
  // A RIFF file of another kind is no MIDI file.
  std::vector<uint8_t> wave = testing::WrapRmid(smf);
  // The form type of a RIFF file sits at byte 8, after the four letters and the 4-byte size. Only
  // those four bytes change, so the MIDI data inside is still intact and the type alone must cause
  // the refusal.
  std::copy_n("WAVE", 4, wave.begin() + 8);
  EXPECT_FALSE(LooksLikeMidi(wave));
  EXPECT_FALSE(ReadMidiFile(wave, wrapped));
}

TEST(MidiFile, TimesFollowTheTempoMapAndBeatsFallOnQuarters) {
  // A quarter at 0.5 s, then from tick 192 a quarter at 0.25 s.
  MidiTrack track;
  // The first number of each event is the distance in ticks from the event before it, so these
  // fall on ticks 0, 192, 192 and 288.
  track.events = {{0, MidiNoteOn(0, 60, 100)},
                  {192, MidiTempoEvent(250000)},
                  {0, MidiNoteOn(0, 62, 100)},
                  {96, MidiNoteOff(0, 62)}};
  MidiSong song;
  ASSERT_TRUE(ReadMidiFile(WriteMidiFile(0, 96, {track}), song));
  // Four events are written and three come back, because the tempo goes into the tempo map and not
  // into the event list.
  ASSERT_EQ(song.events.size(), 3u);
  EXPECT_DOUBLE_EQ(song.events[0].microseconds, 0.0);
  // With 96 ticks to a quarter, tick 192 is two quarters at the starting 500000 microseconds,
  // which is 1000000. The last 96 ticks run at the new tempo and add 250000.
  EXPECT_DOUBLE_EQ(song.events[1].microseconds, 1000000.0);
  EXPECT_DOUBLE_EQ(song.events[2].microseconds, 1250000.0);
  EXPECT_EQ(song.endTick, 288u);
  EXPECT_DOUBLE_EQ(song.endMicroseconds, 1250000.0);
  // A time exactly on a beat returns itself, while one microsecond later the answer is the
  // following beat at 500000.
  EXPECT_DOUBLE_EQ(MidiNextBeatTime(song, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(MidiNextBeatTime(song, 1.0), 500000.0);
  EXPECT_DOUBLE_EQ(MidiNextBeatTime(song, 700000.0), 1000000.0);
  EXPECT_DOUBLE_EQ(MidiNextBeatTime(song, 1100000.0), 1250000.0);  // the faster tempo's quarter
  // 125000 microseconds past the tempo change is half of a 250000 quarter, so 48 ticks are added
  // to 192.
  EXPECT_DOUBLE_EQ(MidiTimeTick(song, 1125000.0), 240.0);
}

TEST(MidiFile, MergesTracksInTimeOrderAndKeepsRunningStatusAcrossMeta) {
  MidiTrack first;
  // The last event has no status byte and must reuse 0x90 from before the text event. The MIDI
  // file standard lets a meta event cancel running status, so the reader is more lenient here than
  // it has to be.
  first.events = {
      {0, MidiNoteOn(0, 60, 100)}, {10, {0xFF, 0x01, 0x01, 'x'}}, {10, {61, 90}}};  // running status
  MidiTrack second;
  second.events = {{5, MidiNoteOn(1, 70, 100)}, {0, MidiTempoEvent(400000)}};
  MidiSong song;
  ASSERT_TRUE(ReadMidiFile(WriteMidiFile(1, 96, {first, second}), song));
  // The distances add up within each track, giving ticks 0 and 20 for the notes of the first and 5
  // for the second, so the merged order takes the second track's note in the middle.
  ASSERT_EQ(song.events.size(), 3u);
  EXPECT_EQ(song.events[0].data1, 60);
  EXPECT_EQ(song.events[1].status, 0x91);
  EXPECT_EQ(song.events[2].status, 0x90);
  EXPECT_EQ(song.events[2].data1, 61);
  EXPECT_EQ(song.events[2].tick, 20u);
  // One tempo event is written but two entries are expected: entry 0 is the starting tempo and
  // entry 1 is the one from the file.
  ASSERT_EQ(song.tempos.size(), 2u);  // a tempo in a later track applies to all
  EXPECT_EQ(song.tempos[1].tick, 5u);
}

TEST(MidiFile, KeepsSysexBodiesWithoutTheirCloseAndEmptyOnesAsEmpty) {
  const uint8_t body[] = {0x7E, 0x7F, 0x09, 0x01};
  MidiTrack track;
  // An empty sysex first (nothing stored yet), then a full one, then an escape that is not kept.
  track.events = {{0, {0xF0, 0x00}}, {5, testing::MidiSysex(body)}, {5, {0xF7, 0x01, 0x42}}};
  MidiSong song;
  ASSERT_TRUE(ReadMidiFile(WriteMidiFile(0, 96, {track}), song));
  // The escape lies at tick 10 and would be a third event if it were kept.
  ASSERT_EQ(song.events.size(), 2u);
  EXPECT_EQ(song.events[0].status, MIDI_SYSEX);
  EXPECT_EQ(song.events[0].sysexLength, 0u);
  EXPECT_EQ(song.events[1].tick, 5u);
  ASSERT_EQ(song.events[1].sysexLength, 4u);
  // Events hold an offset and a length into the bytes shared by the whole song, so the body is cut
  // out of sysexBytes. The length check above must come first, or this range could run past the
  // end.
  EXPECT_EQ(std::vector<uint8_t>(song.sysexBytes.begin() + song.events[1].sysexOffset,
                                 song.sysexBytes.begin() + song.events[1].sysexOffset + 4),
            std::vector<uint8_t>(std::begin(body), std::end(body)));
}

TEST(MidiFile, RefusesDamagedStructure) {
  MidiTrack good;
  good.events = {{0, MidiNoteOn(0, 60, 100)}};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  MidiTrack dataWithoutStatus;
  // These are the first bytes of the track, so there is no earlier status for them to reuse.
  dataWithoutStatus.events = {{0, {60, 100}}};
  MidiTrack systemMessage;
  systemMessage.events = {{0, {0xF2, 0x00, 0x00}}};
  MidiTrack longSize = good;
  longSize.declaredSize = 100;
  MidiTrack dataByteHigh;
  dataByteHigh.events = {{0, {0x90, 0x80, 0x10}}};
  std::vector<uint8_t> zeroDivision = WriteMidiFile(0, 96, {good});
  // Bytes 12 and 13 are the division: the header chunk has 4 letters, a 4-byte length, then 2
  // bytes each for format and track count. Zero ticks per quarter would leave tick times without a
  // meaning.
  zeroDivision[12] = 0;
  zeroDivision[13] = 0;
  // The last argument of WriteMidiFile, where given, is the declared track count, so one case
  // promises 2 tracks and supplies 1. The other cases break a single thing in an otherwise plain
  // file, so each refusal has one cause.
  const Case cases[] = {
      {"data byte without a status", WriteMidiFile(0, 96, {dataWithoutStatus})},
      {"system message in a track", WriteMidiFile(0, 96, {systemMessage})},
      {"chunk longer than the file", WriteMidiFile(0, 96, {longSize})},
      {"data byte with the top bit", WriteMidiFile(0, 96, {dataByteHigh})},
      {"fewer tracks than declared", WriteMidiFile(1, 96, {good}, 2)},
      {"no tracks", WriteMidiFile(1, 96, {}, 0)},
      {"division 0", zeroDivision},
  };
  for (const Case& c : cases) {
    MidiSong song;
    EXPECT_FALSE(ReadMidiFile(c.bytes, song)) << c.what;
  }
  // A track whose end-of-track event is missing ends with its last event.
  MidiTrack open = good;
  open.endOfTrack = false;
  // The note-off comes 50 ticks after the note-on at 0, which makes 50 the end tick when no end
  // event supplies one.
  open.events.push_back({50, MidiNoteOff(0, 60)});
  MidiSong song;
  ASSERT_TRUE(ReadMidiFile(WriteMidiFile(0, 96, {open}), song));
  EXPECT_EQ(song.endTick, 50u);
}

}  // namespace
}  // namespace kq
