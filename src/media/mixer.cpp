// The software mixer: channel rotation, rate conversion by linear interpolation, the pulled
// sources, and the final clipping to float or 16-bit output.
#include "media/mixer.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace kq {
namespace {

// Sources and 16-bit output are worked in blocks of this many frames, on the stack.
constexpr int BLOCK_FRAMES = 256;

float Clipped(float value) {
  if (std::isnan(value)) return 0.0f;
  return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

}  // namespace

Mixer::Mixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : MIXER_DEFAULT_RATE) {}

void Mixer::Start(int channel, SharedSoundClip clip, bool looping) {
  Channel fresh;
  if (clip != nullptr && SoundClipPlayable(*clip)) {
    fresh.samples = clip->samples.data();
    fresh.frameCount = clip->frameCount;
    fresh.channels = clip->format.channels;
    uint32_t rate = clip->format.samplesPerSecond;
    uint32_t out = static_cast<uint32_t>(outputRate_);
    fresh.stepFrames = rate / out;
    fresh.stepFraction = rate % out;
    fresh.looping = looping;
    fresh.playing = true;
    fresh.clip = std::move(clip);
  }
  {
    std::lock_guard<std::mutex> lock(channelMutex_);
    std::swap(channels_[channel], fresh);
  }
  // `fresh` now holds the old clip and drops it here, outside the lock: when no slot holds it any
  // more it is freed on this thread, never on the audio thread.
}

int Mixer::PlayOnce(SharedSoundClip clip) {
  int channel = 0;
  {
    std::lock_guard<std::mutex> lock(channelMutex_);
    channelCounter_ =
        channelCounter_ >= MIXER_LAST_ONE_SHOT_CHANNEL ? MIXER_FIRST_ONE_SHOT_CHANNEL : channelCounter_ + 1;
    channel = channelCounter_;
  }
  Start(channel, std::move(clip), false);
  return channel;
}

void Mixer::PlayLooping(SharedSoundClip clip) { Start(MIXER_LOOP_CHANNEL, std::move(clip), true); }

void Mixer::Stop(int channel) {
  if (channel < 0 || channel >= MIXER_CHANNELS) return;
  Start(channel, nullptr, false);
}

void Mixer::StopAll() {
  for (int channel = 0; channel < MIXER_CHANNELS; ++channel) Stop(channel);
}

bool Mixer::ChannelPlaying(int channel) const {
  if (channel < 0 || channel >= MIXER_CHANNELS) return false;
  std::lock_guard<std::mutex> lock(channelMutex_);
  return channels_[channel].playing;
}

int Mixer::ChannelCounter() const {
  std::lock_guard<std::mutex> lock(channelMutex_);
  return channelCounter_;
}

SharedSoundClip Mixer::ChannelClip(int channel) const {
  if (channel < 0 || channel >= MIXER_CHANNELS) return nullptr;
  std::lock_guard<std::mutex> lock(channelMutex_);
  return channels_[channel].clip;
}

void Mixer::SetSource(int slot, MixerSource* source) {
  if (slot < 0 || slot >= MAX_MIXER_SOURCES) return;
  std::lock_guard<std::mutex> lock(sourceMutex_);
  sources_[slot] = source;
}

void Mixer::MixChannels(float* stereo, int frames) {
  std::lock_guard<std::mutex> lock(channelMutex_);
  const uint32_t out = static_cast<uint32_t>(outputRate_);
  const float fractionScale = 1.0f / static_cast<float>(out);
  for (Channel& channel : channels_) {
    if (!channel.playing) continue;
    const float* samples = channel.samples;
    const uint32_t last = channel.frameCount - 1;
    for (int i = 0; i < frames; ++i) {
      uint32_t index = channel.frame;
      // The frame after the last is the first again when looping; a one-shot holds its last frame.
      uint32_t next = index < last ? index + 1 : channel.looping ? 0 : last;
      float fraction = static_cast<float>(channel.fraction) * fractionScale;
      float left = 0.0f;
      float right = 0.0f;
      if (channel.channels == 1) {
        left = samples[index] + (samples[next] - samples[index]) * fraction;
        right = left;
      } else {
        const float* a = samples + 2 * static_cast<size_t>(index);
        const float* b = samples + 2 * static_cast<size_t>(next);
        left = a[0] + (b[0] - a[0]) * fraction;
        right = a[1] + (b[1] - a[1]) * fraction;
      }
      stereo[2 * i] += left;
      stereo[2 * i + 1] += right;

      // Both parts stay below 2^31, so these sums cannot wrap.
      channel.fraction += channel.stepFraction;
      uint32_t advance = channel.stepFrames;
      if (channel.fraction >= out) {
        channel.fraction -= out;
        ++advance;
      }
      if (advance >= channel.frameCount - channel.frame) {
        if (!channel.looping) {
          channel.playing = false;
          break;
        }
        channel.frame = static_cast<uint32_t>((uint64_t{channel.frame} + advance) % channel.frameCount);
      } else {
        channel.frame += advance;
      }
    }
  }
}

void Mixer::MixSources(float* stereo, int frames) {
  std::lock_guard<std::mutex> lock(sourceMutex_);
  float block[2 * BLOCK_FRAMES];
  for (MixerSource* source : sources_) {
    if (source == nullptr) continue;
    for (int done = 0; done < frames; done += BLOCK_FRAMES) {
      int count = frames - done < BLOCK_FRAMES ? frames - done : BLOCK_FRAMES;
      std::memset(block, 0, sizeof(float) * 2 * static_cast<size_t>(count));
      source->Render(block, count);
      float* out = stereo + 2 * static_cast<size_t>(done);
      for (int i = 0; i < 2 * count; ++i) out[i] += block[i];
    }
  }
}

void Mixer::Mix(float* stereo, int frames) {
  if (frames <= 0) return;
  std::memset(stereo, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  MixChannels(stereo, frames);
  MixSources(stereo, frames);
  for (int i = 0; i < 2 * frames; ++i) stereo[i] = Clipped(stereo[i]);
}

void Mixer::MixInt16(int16_t* stereo, int frames) {
  float block[2 * BLOCK_FRAMES];
  for (int done = 0; done < frames; done += BLOCK_FRAMES) {
    int count = frames - done < BLOCK_FRAMES ? frames - done : BLOCK_FRAMES;
    Mix(block, count);
    int16_t* out = stereo + 2 * static_cast<size_t>(done);
    // Scaled by 32768 so that 16-bit clips come out exactly as they went in; +1.0 clips to 32767.
    for (int i = 0; i < 2 * count; ++i) {
      float scaled = std::nearbyint(block[i] * 32768.0f);
      out[i] = static_cast<int16_t>(scaled > 32767.0f ? 32767.0f : scaled);
    }
  }
}

}  // namespace kq
