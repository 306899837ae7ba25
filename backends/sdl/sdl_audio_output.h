// The sound card: an SDL2 audio device that pulls 16-bit stereo from the mixer on SDL's audio
// thread, or plays silence while there is no mixer to pull from.
#pragma once

#include <cstdint>
#include <thread>

#include "media/audio_sink.h"

namespace kq {

class SdlAudioOutput final : public AudioSink {
 public:
  SdlAudioOutput() = default;
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Opens the default output device at `rate` frames per second and starts it. Without a device
  // it says so in one line on stderr and returns false; the player then runs silently.
  bool Open(Mixer* mixer, int rate) override;
  // Open on a thread of its own, so that the sound system's set-up holds nothing else up.
  void OpenInBackground(Mixer* mixer, int rate);
  // Waits for an open in the background first.
  void Close() override;
  bool IsOpen() const { return device_ != 0; }

 private:
  static void Fill(void* userdata, uint8_t* stream, int length);
  void CloseDevice();

  std::thread opener_;
  Mixer* mixer_ = nullptr;
  uint32_t device_ = 0;
  bool audioInitialised_ = false;
};

}  // namespace kq
