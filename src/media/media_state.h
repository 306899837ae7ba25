// State of the two music players: the media window (MIDI music and video clips, the picture of the
// clip it shows) and the music player (MIDI only), and the MIDI sequencing they share.
#pragma once

#include <cstdint>
#include <memory>

#include "media/midi_music.h"
#include "media/video_decoder.h"

namespace kq {

constexpr size_t MEDIA_NAME_CAPACITY = 256;

// What the media window has open.
enum class MediaContent : uint8_t { None, Midi, Video };

struct MediaState {
  // The media window: it exists from a media play until a media close.
  bool windowOpen = false;
  char file[MEDIA_NAME_CAPACITY] = {};  // the file last opened in it (cp932)
  bool playing = false;
  bool loop = false;   // play the file again when it stops
  bool video = false;  // the file's name marks a video: the scene stands still (app.videoPlaying)
  MediaContent content = MediaContent::None;
  uint64_t clipStartMicroseconds = 0;  // clock time the open clip started at
  // The picture of the clip the window shows, drawn over the whole client area; empty (0 x 0) when it
  // shows none.
  VideoFrame frame;

  // The music player: the file it was last asked to play, empty when it was stopped.
  char musicFile[MEDIA_NAME_CAPACITY] = {};

  // Sequencing for both players' MIDI and the mixer's MIDI source; null without a synthesiser.
  std::unique_ptr<MidiMusic> midi;
  bool initialised = false;
};

}  // namespace kq
