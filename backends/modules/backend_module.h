// Loadable backend modules: the FluidSynth, FFmpeg and libarchive backends are shared objects loaded
// when first needed, so that the programs start without linking their libraries.
#pragma once

#include <string>

namespace kq {

// File names of the modules, looked for next to the executable (the build tree), then in the
// module folder of an installation relative to the executable's, then at its configured path.
constexpr const char* FLUIDSYNTH_MODULE = "kq_fluidsynth.so";
constexpr const char* FFMPEG_MODULE = "kq_ffmpeg.so";
constexpr const char* ARCHIVE_MODULE = "kq_archive.so";

// The entry points each module exports (extern "C"): a new backend object, owned by the caller.
constexpr const char* FLUIDSYNTH_MODULE_ENTRY = "kq_create_midi_synth";
constexpr const char* FFMPEG_MODULE_ENTRY = "kq_create_video_decoder";
constexpr const char* FFMPEG_ENCODER_ENTRY = "kq_create_video_encoder";
// The archive module's: a new file system over the archive at a path, owned by the caller, or null
// with the reason in the string.
constexpr const char* ARCHIVE_MODULE_ENTRY = "kq_open_archive";

// Loads the module `fileName` and returns its entry `entry`; null with the loader's reason in
// `error` when either is missing. A loaded module stays loaded until the process ends.
void* LoadModuleEntry(const char* fileName, const char* entry, std::string& error);

}  // namespace kq
