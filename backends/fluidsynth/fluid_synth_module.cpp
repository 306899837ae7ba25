// The FluidSynth module's entry: the programs load this shared object when music is first needed.
#include "fluidsynth/fluid_midi_synth.h"

extern "C" __attribute__((visibility("default"))) kq::MidiSynth* kq_create_midi_synth() {
  return new kq::FluidMidiSynth();
}
