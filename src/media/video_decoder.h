// The video decoder behind the media window: opens a clip, brings its picture up to a time on the
// clip's own clock and hands its sound to the mixer. The FFmpeg backend decodes; NullVideoDecoder
// (testing/null_media.h) stands in for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kq {

class FileStream;
class MixerSource;

// One picture of a clip: width x height pixels, 4 bytes each (R, G, B, A = 255), top row first.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  uint64_t serial = 0;  // bumped whenever the picture changes
};

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;

  // Opens the clip read from `file` (at its start; kept until the clip is closed), closing any clip
  // open before; `name` is the file's path, whose extension may help tell the container. Its sound
  // is made at `outputRate` frames per second. False when nothing in it can be played (not a clip,
  // damaged, no stream that decodes); nothing is then open.
  virtual bool Open(std::unique_ptr<FileStream> file, const std::string& name, int outputRate) = 0;

  // Brings the clip to `clipMicroseconds` after its start: the picture due then is put in `frame`
  // (left as it is while it stays current; a clip without pictures leaves it empty) and the sound up
  // to a little past that time is queued for the mixer. Returns false once the clip has played to
  // its end (and when none is open).
  virtual bool Advance(int64_t clipMicroseconds, VideoFrame& frame) = 0;

  // Closes the clip; its sound stops at once.
  virtual void Close() = 0;

  // The sound of the open clip, for the mixer's video source; silence when none is open. Lives as
  // long as the decoder.
  virtual MixerSource* Sound() = 0;
};

}  // namespace kq
