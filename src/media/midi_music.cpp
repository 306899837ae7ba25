// MIDI sequencing: songs turned into output frames, the render loop cut at every event, the end of
// a song (repeat or end), stops and switches at a beat, and the channel resets.
#include "media/midi_music.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kq {
namespace {

// Plays prepared songs by cutting each output buffer at the next event, stop or song end, so that
// MIDI messages reach the synthesiser between rendered chunks, on their own frame. Start converts
// a song's times to frames and hands it to a player. Render then drives RunDue, which dispatches
// events, repeats or ends the song and carries out delayed stops and switches. Player state, the
// message queue and the opened flag are shared under one mutex, which the helpers that do not lock
// it themselves expect to be held.
constexpr uint8_t CONTROL_CHANGE = 0xB0;
constexpr uint8_t PROGRAM_CHANGE = 0xC0;
constexpr uint8_t PITCH_BEND = 0xE0;
constexpr uint8_t CC_BANK_MSB = 0;
constexpr uint8_t CC_DATA_ENTRY = 6;
constexpr uint8_t CC_VOLUME = 7;
constexpr uint8_t CC_PAN = 10;
constexpr uint8_t CC_BANK_LSB = 32;
constexpr uint8_t CC_DATA_ENTRY_LSB = 38;
constexpr uint8_t CC_SUSTAIN = 64;
constexpr uint8_t CC_RPN_LSB = 100;
constexpr uint8_t CC_RPN_MSB = 101;
constexpr uint8_t CC_ALL_SOUND_OFF = 120;
constexpr uint8_t CC_RESET_CONTROLLERS = 121;
constexpr uint8_t CC_ALL_NOTES_OFF = 123;
constexpr int CHANNELS_PER_PLAYER = 16;

// A negative pattern entry matches any byte. The lengths must be equal, so a longer message with
// the same beginning does not match.
bool Matches(std::span<const uint8_t> data, std::initializer_list<int> pattern) {
  if (data.size() != pattern.size()) return false;
  size_t i = 0;
  for (int expected : pattern) {
    if (expected >= 0 && data[i] != expected) return false;
    ++i;
  }
  return true;
}

// General MIDI, GS and XG resets (any device number). They reset the whole synthesiser, so the
// player resets its own channels instead.
bool IsResetMessage(std::span<const uint8_t> data) {
  return Matches(data, {0x7E, -1, 0x09, 0x01}) || Matches(data, {0x7E, -1, 0x09, 0x03}) ||
         Matches(data, {0x41, -1, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41}) ||
         Matches(data, {0x43, -1, 0x4C, 0x00, 0x00, 0x7E, 0x00});
}

}  // namespace

MidiMusic::MidiMusic(MidiSynth* synth, int outputRate)
    : synth_(synth), outputRate_(outputRate > 0 ? outputRate : MIXER_DEFAULT_RATE) {}

// Times become absolute frames, and the running maximum keeps the list from going backwards, as
// RunDue walks it in order. At 48000 frames per second an event at 250000 microseconds lands on
// frame 12000.
std::shared_ptr<const MidiMusic::Prepared> MidiMusic::Prepare(std::shared_ptr<const MidiSong> song,
                                                              bool repeat) const {
  auto prepared = std::make_shared<Prepared>();
  const double framesPerMicrosecond = outputRate_ / 1e6;
  prepared->eventFrames.reserve(song->events.size());
  int64_t last = 0;
  for (const MidiEvent& event : song->events) {
    last = std::max(last, static_cast<int64_t>(std::llround(event.microseconds * framesPerMicrosecond)));
    prepared->eventFrames.push_back(last);
  }
  int64_t end = std::max<int64_t>(std::llround(song->endMicroseconds * framesPerMicrosecond), last);
  // RunDue restarts a repeating song in place, so an end at frame 0 would keep it looping there
  // without rendering anything.
  if (end < 1) end = 1;
  if (repeat) end = std::max<int64_t>(end, outputRate_ / MIDI_MIN_LOOP_DIVISOR);
  prepared->endFrame = end;
  prepared->song = std::move(song);
  return prepared;
}

// Messages sent before the synthesiser is open wait for OpenWhenReady to replay them in order;
// once the queue is full, further ones are dropped.
void MidiMusic::Send(int channel, uint8_t command, uint8_t data1, uint8_t data2) {
  if (synthOpened_) {
    synth_->ChannelMessage(channel, command, data1, data2);
  } else if (queued_.size() < MIDI_QUEUE_CAPACITY) {
    queued_.push_back({channel, command, data1, data2, {}});
  }
}

void MidiMusic::SendSystemExclusive(std::span<const uint8_t> data) {
  if (synthOpened_) {
    synth_->SystemExclusive(data);
  } else if (queued_.size() < MIDI_QUEUE_CAPACITY) {
    queued_.push_back({-1, 0, 0, 0, std::vector<uint8_t>(data.begin(), data.end())});
  }
}

bool MidiMusic::OpenWhenReady() {
  if (synthOpened_) return true;
  // Nothing opens before a Start has asked for it. With waitForSynth_ set, Ready is not consulted
  // and Open is called straight away.
  if (!openAsked_ || (!waitForSynth_ && !synth_->Ready())) return false;
  synth_->Open(outputRate_);
  synthOpened_ = true;
  for (const QueuedMessage& m : queued_) {
    if (m.channel < 0) {
      synth_->SystemExclusive(m.sysex);
    } else {
      synth_->ChannelMessage(m.channel, m.command, m.data1, m.data2);
    }
  }
  // Swapping with an empty vector gives back the storage too, which clear() would keep.
  std::vector<QueuedMessage>().swap(queued_);
  return true;
}

void MidiMusic::SendToChannels(int player, uint8_t command, uint8_t data1, uint8_t data2) {
  for (int c = 0; c < CHANNELS_PER_PLAYER; ++c) Send(player * CHANNELS_PER_PLAYER + c, command, data1, data2);
}

void MidiMusic::ResetChannels(int player) {
  SendToChannels(player, CONTROL_CHANGE, CC_ALL_SOUND_OFF, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_RESET_CONTROLLERS, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_BANK_MSB, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_BANK_LSB, 0);
  SendToChannels(player, PROGRAM_CHANGE, 0, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_VOLUME, 100);
  SendToChannels(player, CONTROL_CHANGE, CC_PAN, 64);
  // The low seven bits come first: 0x40 * 128 + 0 = 8192, the centre of the 14-bit bend range.
  SendToChannels(player, PITCH_BEND, 0x00, 0x40);
  // Pitch-bend range back to two semitones, then no parameter selected.
  SendToChannels(player, CONTROL_CHANGE, CC_RPN_MSB, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_RPN_LSB, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_DATA_ENTRY, 2);
  SendToChannels(player, CONTROL_CHANGE, CC_DATA_ENTRY_LSB, 0);
  // With 127/127 selected, a stray data entry in the song cannot change the bend range just set.
  SendToChannels(player, CONTROL_CHANGE, CC_RPN_MSB, 127);
  SendToChannels(player, CONTROL_CHANGE, CC_RPN_LSB, 127);
}

void MidiMusic::ReleaseNotes(int player) {
  // Sustain goes off first, because a held pedal would keep notes sounding after the all-notes-off
  // message.
  SendToChannels(player, CONTROL_CHANGE, CC_SUSTAIN, 0);
  SendToChannels(player, CONTROL_CHANGE, CC_ALL_NOTES_OFF, 0);
}

void MidiMusic::Begin(int player, std::shared_ptr<const Prepared> song, bool repeat, bool reset) {
  Player& p = players_[player];
  if (p.playing) ReleaseNotes(player);
  if (reset) ResetChannels(player);
  // The outgoing song is parked instead of released, since Begin can run inside Render; the next
  // Start or TakeEnded takes it out.
  if (p.song) p.retired = std::move(p.song);
  p.song = std::move(song);
  p.next = 0;
  p.frame = 0;
  p.playing = true;
  p.repeat = repeat;
  p.ended = false;
  p.stopIn = -1;
}

void MidiMusic::Start(int player, std::shared_ptr<const MidiSong> song, bool repeat, bool resetChannels,
                      bool atNextBeat) {
  if (player < 0 || player >= MIDI_PLAYERS || !song) return;
  std::shared_ptr<const Prepared> prepared = Prepare(std::move(song), repeat);
  synth_->Prepare(outputRate_);
  bool openHere = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once openAsked_ is set, opening is left to Render, even if the synthesiser has become ready
    // by the next Start; otherwise both could open it.
    openHere = !synthOpened_ && !openAsked_ && synth_->Ready();
    if (!synthOpened_ && !openHere) openAsked_ = true;
  }
  // A ready synthesiser is opened here, outside the lock, which Render needs; Render leaves it
  // alone until it is marked opened. One still getting ready is opened by Render. Without sound the
  // songs still run.
  if (openHere) synth_->Open(outputRate_);
  // Declared before the lock, so it is destroyed after the unlock and a song still held in it is
  // freed without keeping Render waiting.
  std::shared_ptr<const Prepared> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  if (openHere) synthOpened_ = true;
  Player& p = players_[player];
  dropped = std::move(p.retired);
  if (atNextBeat && p.playing && p.song) {
    dropped = std::move(p.pending);
    p.pending = std::move(prepared);
    p.pendingRepeat = repeat;
    p.pendingReset = resetChannels;
    int64_t beat = FramesToNextBeat(p);
    // stopIn counts the frames left until the stop or switch, and -1 means none. An earlier one is
    // kept, so asking again cannot postpone it.
    if (p.stopIn < 0 || beat < p.stopIn) p.stopIn = beat;
    return;
  }
  if (p.pending) dropped = std::move(p.pending);
  Begin(player, std::move(prepared), repeat, resetChannels);
}

void MidiMusic::Stop(int player, bool atNextBeat) {
  if (player < 0 || player >= MIDI_PLAYERS) return;
  std::shared_ptr<const Prepared> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  Player& p = players_[player];
  // A waiting switch is cancelled even when nothing plays. With pending empty, a stop at the beat
  // ends the player in RunDue instead of starting another song.
  dropped = std::move(p.pending);
  if (!p.playing) return;
  if (atNextBeat) {
    int64_t beat = FramesToNextBeat(p);
    if (p.stopIn < 0 || beat < p.stopIn) p.stopIn = beat;
    return;
  }
  ReleaseNotes(player);
  // ended stays false here, so TakeEnded reports songs that ran out, not ones that were stopped.
  p.playing = false;
  p.stopIn = -1;
}

bool MidiMusic::TakeEnded(int player) {
  if (player < 0 || player >= MIDI_PLAYERS) return false;
  std::shared_ptr<const Prepared> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  Player& p = players_[player];
  dropped = std::move(p.retired);
  bool ended = p.ended;
  p.ended = false;
  return ended;
}

bool MidiMusic::Playing(int player) const {
  if (player < 0 || player >= MIDI_PLAYERS) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  return players_[player].playing;
}

uint64_t MidiMusic::Loops(int player) const {
  if (player < 0 || player >= MIDI_PLAYERS) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return players_[player].loops;
}

int64_t MidiMusic::FramesToNextBeat(const Player& p) const {
  double now = static_cast<double>(p.frame) * 1e6 / outputRate_;
  // The player must have a song. At 48000 frames per second, frame 24000 is 500000 microseconds; a
  // next beat at 750000 is frame 36000, so the result is 12000.
  double beat = MidiNextBeatTime(*p.song->song, now);
  int64_t frame = std::llround(beat * outputRate_ / 1e6);
  // A beat past the end falls on the end (where a repeating song starts again).
  frame = std::clamp(frame, p.frame, p.song->endFrame);
  return frame - p.frame;
}

void MidiMusic::Dispatch(int player, const MidiEvent& event) {
  const MidiSong& song = *players_[player].song->song;
  if (event.status == MIDI_SYSEX) {
    if (static_cast<size_t>(event.sysexOffset) + event.sysexLength > song.sysexBytes.size()) return;
    std::span<const uint8_t> data(song.sysexBytes.data() + event.sysexOffset, event.sysexLength);
    if (IsResetMessage(data)) {
      ResetChannels(player);
    } else {
      SendSystemExclusive(data);
    }
    return;
  }
  // Status 0x93 from player 1 goes to channel 1 * 16 + 3 = 19 with command 0x90.
  Send(player * CHANNELS_PER_PLAYER + (event.status & 0x0F), event.status & 0xF0, event.data1, event.data2);
}

void MidiMusic::RunDue(int player) {
  Player& p = players_[player];
  while (p.playing) {
    // Tested before the events, so a stop or switch wins over events, and over a repeat, due on
    // the same frame. After a switch the loop goes round again, and the new song's first events go
    // out without delay.
    if (p.stopIn == 0) {
      p.stopIn = -1;
      if (p.pending) {
        Begin(player, std::move(p.pending), p.pendingRepeat, p.pendingReset);
        continue;
      }
      ReleaseNotes(player);
      p.playing = false;
      return;
    }
    const std::vector<MidiEvent>& events = p.song->song->events;
    while (p.next < events.size() && p.song->eventFrames[p.next] <= p.frame)
      Dispatch(player, events[p.next++]);
    if (p.next < events.size() || p.frame < p.song->endFrame) return;
    if (!p.repeat) {
      p.playing = false;
      p.ended = true;
      return;
    }
    // The exact end of the song: it starts again on this very frame.
    ReleaseNotes(player);
    // Unlike Begin, a repeat does not reset the channels: programs and controllers carry over from
    // the end of the song.
    p.frame = 0;
    p.next = 0;
    p.loops++;
  }
}

int64_t MidiMusic::FramesToNextAction(const Player& p) const {
  int64_t next = p.song->endFrame - p.frame;
  if (p.next < p.song->eventFrames.size()) next = std::min(next, p.song->eventFrames[p.next] - p.frame);
  if (p.stopIn >= 0) next = std::min(next, p.stopIn);
  return next;
}

void MidiMusic::Render(float* stereo, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!OpenWhenReady()) return;
  int done = 0;
  while (true) {
    bool any = false;
    for (int player = 0; player < MIDI_PLAYERS; ++player) {
      // This also runs once more after the last chunk, so events and song ends that fall exactly
      // on the buffer's end are handled before returning.
      RunDue(player);
      any = any || players_[player].playing;
    }
    if (done >= frames) break;
    // With 512 frames wanted and the next event 200 away, the synthesiser renders 200, the event
    // is dispatched, and the other 312 follow if nothing else is due.
    int64_t chunk = frames - done;
    for (const Player& p : players_) {
      if (p.playing) chunk = std::min(chunk, std::max<int64_t>(FramesToNextAction(p), 1));
    }
    if (any) {
      // The tail allowance is refilled while any player runs and counts down once all are silent;
      // at zero, Render returns without calling the synthesiser.
      tailFrames_ = static_cast<int64_t>(outputRate_) * MIDI_TAIL_SECONDS;
    } else {
      // Only the tails of the last notes are left to render.
      if (tailFrames_ <= 0) return;
      chunk = std::min(chunk, tailFrames_);
      tailFrames_ -= chunk;
    }
    synth_->Render(stereo + 2 * static_cast<size_t>(done), static_cast<int>(chunk));
    for (Player& p : players_) {
      if (!p.playing) continue;
      p.frame += chunk;
      // The chunk was never longer than stopIn, so the count lands exactly on the 0 that RunDue
      // tests for and cannot skip past it.
      if (p.stopIn > 0) p.stopIn -= chunk;
    }
    done += static_cast<int>(chunk);
  }
}

}  // namespace kq
