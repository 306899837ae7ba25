// The sound and media tables of a player without the player: a file system on a folder, a virtual
// clock, the mixer and the media state, shut down on destruction as the player shuts them down.
#pragma once

#include <memory>
#include <string>

#include "base/clock.h"
#include "base/native_file_system.h"
#include "media/media_init.h"
#include "media/media_player.h"
#include "media/media_state.h"
#include "media/mixer.h"

namespace kq::testing {

struct MediaTables {
  // The files are those of `directory` (an absolute path). The backends are not owned and must
  // outlive the tables; InitialiseMedia is left to the test.
  explicit MediaTables(const std::string& directory, MidiSynth* synth = nullptr,
                       VideoDecoder* decoder = nullptr)
      : files(directory), midiSynth(synth), videoDecoder(decoder) {}
  ~MediaTables() { ShutdownMedia(*media, *mixer, videoDecoder); }
  MediaTables(const MediaTables&) = delete;
  MediaTables& operator=(const MediaTables&) = delete;

  // The media window's context; its flag changes are mirrored into videoPlaying, as the player
  // mirrors them.
  MediaContext Context() {
    return MediaContext{*media, *mixer, files, clock, videoDecoder, [this] { videoPlaying = media->video; }};
  }

  VirtualClock clock;
  NativeFileSystem files;
  MidiSynth* midiSynth;
  VideoDecoder* videoDecoder;
  std::unique_ptr<Mixer> mixer = std::make_unique<Mixer>();
  std::unique_ptr<MediaState> media = std::make_unique<MediaState>();
  bool videoPlaying = false;
};

}  // namespace kq::testing
