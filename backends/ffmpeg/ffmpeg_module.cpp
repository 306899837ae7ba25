// The FFmpeg module's entries: the programs load this shared object when a clip is first opened,
// kqheadless also when it writes a video file.
#include "ffmpeg/ffmpeg_video_decoder.h"
#include "ffmpeg/ffmpeg_video_encoder.h"

extern "C" __attribute__((visibility("default"))) kq::VideoDecoder* kq_create_video_decoder() {
  return new kq::FfmpegVideoDecoder();
}

extern "C" __attribute__((visibility("default"))) kq::VideoEncoder* kq_create_video_encoder() {
  return new kq::FfmpegVideoEncoder();
}
