// The MIDI synthesiser the programs use: the FluidSynth module, loaded with its soundfont on a
// thread of its own, so that nothing waits for it before music is needed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "media/midi_synth.h"

namespace kq {

class ModuleMidiSynth final : public MidiSynth {
 public:
  ModuleMidiSynth() = default;
  ~ModuleMidiSynth() override;
  ModuleMidiSynth(const ModuleMidiSynth&) = delete;
  ModuleMidiSynth& operator=(const ModuleMidiSynth&) = delete;

  // Loads the module and opens its synthesiser (the soundfont) on the loading thread.
  void Prepare(int outputRate) override;
  bool Ready() const override { return ready_.load(std::memory_order_acquire); }
  // Waits for the loading thread. Without the module one line goes to stderr and music is silent.
  bool Open(int outputRate) override;
  void ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) override;
  void SystemExclusive(std::span<const uint8_t> data) override;
  void Render(float* stereo, int frames) override;

 private:
  void Load(int outputRate);
  void Join();

  std::mutex mutex_;  // guards the thread's start and join
  std::thread loader_;
  bool started_ = false;
  std::atomic<bool> ready_{false};
  // Written by the loading thread before ready_, read after the join.
  std::unique_ptr<MidiSynth> synth_;
  bool opened_ = false;
};

}  // namespace kq
