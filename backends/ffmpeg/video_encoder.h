// A video file writer: pictures at a fixed frame rate and 16-bit stereo sound into a clip. The
// FFmpeg module makes them; the headless runner loads it for --video only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kq {

struct VideoExportSettings {
  std::string path;      // the extension picks the container: .mp4, .mkv or .webm
  int pictureWidth = 0;  // the pictures handed in
  int pictureHeight = 0;
  int width = 0;  // the file's pictures (scaled when it differs)
  int height = 0;
  int framesPerSecond = 60;
  int sampleRate = 44100;  // of the sound handed in
  // Pictures kept exactly (RGB coded losslessly); the sound stays lossy.
  bool lossless = false;
};

class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;

  // Picks the codecs, opens them and creates the file; false with the reason (the file is not
  // created when a codec is missing or refuses the settings).
  virtual bool Open(const VideoExportSettings& settings, std::string& error) = 0;
  // Adds `count` frames showing one picture (pictureWidth x pictureHeight RGBA, top row first).
  virtual bool AddPicture(const uint8_t* rgba, int count, std::string& error) = 0;
  // Adds interleaved stereo sound at the settings' rate.
  virtual bool AddSound(const int16_t* stereo, size_t frames, std::string& error) = 0;
  // Encodes what is still held and ends the file; false with the reason.
  virtual bool Finish(std::string& error) = 0;
};

}  // namespace kq
