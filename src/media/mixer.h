// The software mixer: eight sound-effect channels (channel 0 for looping plays, one-shot plays
// rotating over 1..7) and the pulled sources (MIDI synthesis, video sound), mixed to stereo at one
// output rate.
//
// Threads: Play, Stop, SetSource and the queries may be called from any thread (the main thread in
// practice) while Mix runs on the audio thread. Channel state is guarded by one mutex and the source
// table by another; Mix takes them one after the other, never both, and never allocates or frees.
// A channel holds a reference to the clip it plays, so a clip its slot replaces or frees lives on
// until the channel lets go; that happens only in Play and Stop, whose callers' thread then frees
// the clip when it was the last reference, outside the lock. Mix and MixInt16 must not be called
// from two threads at once.
#pragma once

#include <cstdint>
#include <mutex>

#include "formats/sound_clip.h"

namespace kq {

constexpr int MIXER_CHANNELS = 8;
constexpr int MIXER_LOOP_CHANNEL = 0;
constexpr int MIXER_FIRST_ONE_SHOT_CHANNEL = 1;
constexpr int MIXER_LAST_ONE_SHOT_CHANNEL = 7;
constexpr int MIXER_DEFAULT_RATE = 44100;

// Slots of the pulled sources.
constexpr int MIXER_SOURCE_MIDI = 0;
constexpr int MIXER_SOURCE_VIDEO = 1;
constexpr int MAX_MIXER_SOURCES = 2;

// Sound made elsewhere and pulled by the mixer at its output rate.
class MixerSource {
 public:
  virtual ~MixerSource() = default;
  // Writes `frames` interleaved stereo frames (2 * frames floats, nominally -1..1) into `stereo`.
  // Called on the thread that runs Mix, with the mixer's source lock held.
  virtual void Render(float* stereo, int frames) = 0;
};

class Mixer {
 public:
  explicit Mixer(int outputRate = MIXER_DEFAULT_RATE);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int OutputRate() const { return outputRate_; }

  // Advances the channel counter (2, 3, ..., 7, 1, 2, ...), stops whatever that channel holds and
  // starts `clip` there from its first frame, once, at full volume and centre pan. The channel
  // shares the clip (its samples are not copied). An unplayable or null clip leaves the channel
  // silent. Returns the channel.
  int PlayOnce(SharedSoundClip clip);
  // Starts `clip` looping on channel 0, replacing what played there.
  void PlayLooping(SharedSoundClip clip);
  // Silences one channel (ignored outside 0..7), or all of them.
  void Stop(int channel);
  void StopAll();

  // True while the channel holds a clip that has not played to its end.
  bool ChannelPlaying(int channel) const;
  // The last channel a one-shot play used; 1 before the first.
  int ChannelCounter() const;
  // The clip a channel holds (also once it has played to its end, until the channel is reused or
  // stopped); null for a silent channel or one outside 0..7.
  SharedSoundClip ChannelClip(int channel) const;

  // Puts `source` (or nothing) in one of the MAX_MIXER_SOURCES slots. Once this returns, the source
  // previously in the slot is no longer called and may be destroyed.
  void SetSource(int slot, MixerSource* source);

  // Fills `stereo` with `frames` interleaved stereo frames: every channel and source added, clipped
  // to -1..1. Each playing channel advances by the frames mixed.
  void Mix(float* stereo, int frames);
  // The same as 16-bit integers.
  void MixInt16(int16_t* stereo, int frames);

 private:
  struct Channel {
    SharedSoundClip clip;            // keeps `samples` alive while the channel holds it
    const float* samples = nullptr;  // the clip's, interleaved, `channels` per frame
    uint32_t frameCount = 0;
    int channels = 0;
    // Position in source frames: the whole frame, and the fraction in units of 1 / output rate.
    // Each output frame adds the clip's rate in those units, so the conversion never drifts.
    uint32_t frame = 0;
    uint32_t fraction = 0;
    uint32_t stepFrames = 0;
    uint32_t stepFraction = 0;
    bool looping = false;
    bool playing = false;
  };

  // Replaces the channel's clip under the lock; the old clip's reference is dropped by the
  // caller's thread, after the lock.
  void Start(int channel, SharedSoundClip clip, bool looping);
  void MixChannels(float* stereo, int frames);
  void MixSources(float* stereo, int frames);

  const int outputRate_;
  mutable std::mutex channelMutex_;
  Channel channels_[MIXER_CHANNELS];
  int channelCounter_ = MIXER_FIRST_ONE_SHOT_CHANNEL;
  std::mutex sourceMutex_;
  MixerSource* sources_[MAX_MIXER_SOURCES] = {};
};

}  // namespace kq
