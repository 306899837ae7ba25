// MIDI sequencing for the two music players (the media window's and the music player's): each
// plays one song on its own 16 channels of the synthesiser, timed to the output frame, repeating
// at the exact end of the song or playing once, and stopping at once or at the next beat. It is the
// mixer's MIDI source.
//
// Threads: Start, Stop and the queries come from the main thread, Render from the mixing thread;
// one mutex guards the players and every call into the synthesiser.
//
// A synthesiser that gets ready on a thread of its own (a soundfont loading) is opened by Render
// once it is: until then the messages for it are kept in order and the songs do not move, or, when
// the mixer runs on a virtual clock, the first Render waits for it. Either way the synthesiser hears
// the same messages on the same frames of its sound as one that was ready at the first Start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/midi_file.h"
#include "media/midi_synth.h"
#include "media/mixer.h"

namespace kq {

constexpr int MIDI_PLAYER_MEDIA = 0;  // the media window's MIDI, channels 0..15
constexpr int MIDI_PLAYER_MUSIC = 1;  // the music player, channels 16..31
constexpr int MIDI_PLAYERS = 2;

// A repeating song is at least this long (1/20 s), so that an empty song cannot spin.
constexpr int MIDI_MIN_LOOP_DIVISOR = 20;
// The synthesiser goes on rendering this long (seconds) after the last song stopped, for the tails.
constexpr int MIDI_TAIL_SECONDS = 5;
// Messages kept for a synthesiser that is not open yet; a few thousand starts' worth of resets.
constexpr size_t MIDI_QUEUE_CAPACITY = 1 << 16;

class MidiMusic final : public MixerSource {
 public:
  // `synth` (not owned) is opened at the first Start when it is ready then, else as said above.
  MidiMusic(MidiSynth* synth, int outputRate);

  // true (the default): Render waits for a synthesiser still getting ready, so that the sound does
  // not depend on how long it takes (a virtual clock). false: the songs wait instead, and Render
  // never blocks (a sound card's thread).
  void SetWaitForSynth(bool wait) { waitForSynth_ = wait; }
  MidiMusic(const MidiMusic&) = delete;
  MidiMusic& operator=(const MidiMusic&) = delete;

  // Plays `song` on `player` from its start. `repeat`: at its end it starts again at once, forever;
  // otherwise it plays once. `resetChannels`: the player's channels get their General MIDI defaults
  // first. `atNextBeat`: a song playing there goes on to its next beat, and the new one starts then.
  void Start(int player, std::shared_ptr<const MidiSong> song, bool repeat, bool resetChannels,
             bool atNextBeat);
  // Releases the player's notes now, or at the next beat of its song (a waiting song is dropped).
  void Stop(int player, bool atNextBeat);

  // True once after a song played once reached its end (not when it was stopped).
  bool TakeEnded(int player);
  // A song plays on the player, or waits for its start there.
  bool Playing(int player) const;
  // How often the player's song started again at its end.
  uint64_t Loops(int player) const;

  void Render(float* stereo, int frames) override;

 private:
  struct Prepared {
    std::shared_ptr<const MidiSong> song;
    std::vector<int64_t> eventFrames;  // output frame of each event
    int64_t endFrame = 1;
  };
  struct Player {
    std::shared_ptr<const Prepared> song;
    size_t next = 0;
    int64_t frame = 0;  // position in the current pass, in output frames
    bool playing = false;
    bool repeat = false;
    bool ended = false;
    int64_t stopIn = -1;  // frames until the stop at a beat; -1: none
    std::shared_ptr<const Prepared> pending;
    bool pendingRepeat = false;
    bool pendingReset = false;
    uint64_t loops = 0;
    std::shared_ptr<const Prepared> retired;  // freed by the main thread, not the mixing one
  };

  std::shared_ptr<const Prepared> Prepare(std::shared_ptr<const MidiSong> song, bool repeat) const;
  void Begin(int player, std::shared_ptr<const Prepared> song, bool repeat, bool reset);
  int64_t FramesToNextBeat(const Player& p) const;
  void Dispatch(int player, const MidiEvent& event);
  // Plays what is due at the player's position: a stop or a switch at a beat, the events, the end.
  void RunDue(int player);
  int64_t FramesToNextAction(const Player& p) const;
  // Into the synthesiser, or into the queue while it is not open.
  void Send(int channel, uint8_t command, uint8_t data1, uint8_t data2);
  void SendSystemExclusive(std::span<const uint8_t> data);
  // Opens a synthesiser that was asked for and is ready (or waits for it) and hands it the queue;
  // false while it stays closed.
  bool OpenWhenReady();
  void SendToChannels(int player, uint8_t command, uint8_t data1, uint8_t data2);
  void ResetChannels(int player);
  void ReleaseNotes(int player);

  MidiSynth* const synth_;
  const int outputRate_;
  mutable std::mutex mutex_;
  bool synthOpened_ = false;
  bool openAsked_ = false;  // a Start found the synthesiser not ready: Render opens it
  bool waitForSynth_ = true;
  struct QueuedMessage {
    int channel = 0;  // -1: system exclusive
    uint8_t command = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    std::vector<uint8_t> sysex;
  };
  std::vector<QueuedMessage> queued_;
  Player players_[MIDI_PLAYERS];
  int64_t tailFrames_ = 0;  // frames still to render after the last song stopped
};

}  // namespace kq
