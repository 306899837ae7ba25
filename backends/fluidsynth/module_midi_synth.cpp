// Loading the FluidSynth module and its soundfont off the main thread.
#include "fluidsynth/module_midi_synth.h"

#include <cstdio>
#include <string>

#include "modules/backend_module.h"

namespace kq {

// Runs a synthesiser from a loadable module behind the same interface, doing the slow loading on a
// thread. Prepare starts that thread once; Open starts it if needed, joins it and reports the
// result. The message and render calls are forwarded only if `opened_` is set, and they read it
// without a lock, so they belong after Open. Destruction joins too, because the thread uses this
// object.
ModuleMidiSynth::~ModuleMidiSynth() { Join(); }

void ModuleMidiSynth::Prepare(int outputRate) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (started_) return;
  started_ = true;
  loader_ = std::thread([this, outputRate] { Load(outputRate); });
}

void ModuleMidiSynth::Load(int outputRate) {
  std::string error;
  using Create = MidiSynth* (*)();
  Create create =
      reinterpret_cast<Create>(LoadModuleEntry(FLUIDSYNTH_MODULE, FLUIDSYNTH_MODULE_ENTRY, error));
  if (create == nullptr) {
    std::fprintf(stderr, "kq: cannot load the MIDI synthesiser (%s); music is silent\n", error.c_str());
  } else {
    synth_.reset(create());
    opened_ = synth_ != nullptr && synth_->Open(outputRate);
  }
  // Stored on failure as well: ready means that loading has ended, not that it worked. The release
  // order publishes `synth_` and `opened_` to a thread that sees true.
  ready_.store(true, std::memory_order_release);
}

void ModuleMidiSynth::Join() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A joined thread is no longer joinable, so Open and then the destructor can both come here.
  if (loader_.joinable()) loader_.join();
}

bool ModuleMidiSynth::Open(int outputRate) {
  Prepare(outputRate);
  Join();
  return opened_;
}

void ModuleMidiSynth::ChannelMessage(int channel, uint8_t command, uint8_t data1, uint8_t data2) {
  if (opened_) synth_->ChannelMessage(channel, command, data1, data2);
}

void ModuleMidiSynth::SystemExclusive(std::span<const uint8_t> data) {
  if (opened_) synth_->SystemExclusive(data);
}

void ModuleMidiSynth::Render(float* stereo, int frames) {
  if (opened_) synth_->Render(stereo, frames);
}

}  // namespace kq
