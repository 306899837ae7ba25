// The FFmpeg module's entry: the programs load this shared object when a clip is first opened.
#include "ffmpeg/ffmpeg_video_decoder.h"

extern "C" __attribute__((visibility("default"))) kq::VideoDecoder* kq_create_video_decoder() {
  return new kq::FfmpegVideoDecoder();
}
