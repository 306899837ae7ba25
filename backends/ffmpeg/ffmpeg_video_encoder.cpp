// FFmpeg video export: the container by extension, the codecs this FFmpeg has for it, the pictures
// converted (and scaled) with swscale, the sound resampled to the codec's rate and cut into its
// frames, and the packets interleaved into the file.
#include "ffmpeg/ffmpeg_video_encoder.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kq {
namespace {

// Turns RGBA pictures and 16-bit stereo sound into one video file. Open picks a container from the
// file extension and a codec pair from the table below, then fills an Output with the encoders,
// converters and file. After that, pictures go through the scaler and sound through the resampler
// and a queue, and both reach the file through Output::Send. Picture and sound calls may be mixed
// freely between Open and Finish, since the two streams keep separate time counters. Finish drains
// what is still held and writes the trailer; after it, or after a failed Send, further input is
// refused.
struct CodecPair {
  const char* video;
  const char* audio;
};

// An unused second choice is left empty, so its `video` is null and Open skips it. Earlier pairs
// are preferred.
struct Container {
  const char* extension;
  const char* muxer;
  CodecPair choices[2];  // the first pair this FFmpeg has both encoders of is used
  CodecPair losslessChoices[2];
};

constexpr Container CONTAINERS[] = {
    {".mp4", "mp4", {{"libx264", "aac"}, {}}, {{"libx264rgb", "aac"}, {}}},
    // Opus rather than AAC: Matroska records Opus's encoder delay, so the sound starts in step.
    {".mkv",
     "matroska",
     {{"libx264", "libopus"}, {"libvpx-vp9", "libopus"}},
     {{"libx264rgb", "libopus"}, {"libvpx-vp9", "libopus"}}},
    {".webm", "webm", {{"libvpx-vp9", "libopus"}, {}}, {{"libvpx-vp9", "libopus"}, {}}},
};

// Multiplied by the frame rate to give the longest gap between keyframes: 60 pictures a second
// gives 120.
constexpr int KEYFRAME_SECONDS = 2;
// Limit for each side of the encoded picture; the size of the pictures handed in is only checked
// to be positive.
constexpr int MAX_SIDE = 16384;
// Sound is handed to the encoder in pieces of this many frames where its frame size is free.
constexpr int FREE_FRAME_SIZE = 1024;

// Searching for a dot or a slash keeps a dot in a directory name from counting: "out.d/clip" stops
// at the slash and gives null, while "a.b.MP4" gives ".MP4" and matches without regard to case.
// The result points into the static table.
const Container* ContainerFor(const std::string& path) {
  size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return nullptr;
  for (const Container& container : CONTAINERS) {
    if (strcasecmp(path.c_str() + dot, container.extension) == 0) return &container;
  }
  return nullptr;
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Tells whether the codec is fed RGB. It must agree with PixelFormatFor, because OpenVideo sets
// the colour tags and Open decides on the even-size rule from this answer.
bool IsRgbCodec(const std::string& name, bool lossless) {
  return name == "libx264rgb" || (name == "libvpx-vp9" && lossless);
}

// The encoder's own settings: quality where the pictures may change, exactness where they may not.
void VideoCodecOptions(const std::string& name, bool lossless, AVDictionary** options) {
  if (name == "libx264" || name == "libx264rgb") {
    av_dict_set(options, "preset", "veryfast", 0);
    // For 8-bit x264 a quantiser of 0 is the lossless mode; crf is a quality target and changes
    // the pixels.
    if (lossless) {
      av_dict_set(options, "qp", "0", 0);
    } else {
      av_dict_set(options, "crf", "18", 0);
    }
  } else if (name == "libvpx-vp9") {
    av_dict_set(options, "deadline", "realtime", 0);
    av_dict_set(options, "cpu-used", "8", 0);
    av_dict_set(options, "row-mt", "1", 0);
    if (lossless) {
      av_dict_set(options, "lossless", "1", 0);
    } else {
      av_dict_set(options, "crf", "30", 0);
      // With libvpx, crf means constant quality only when the bit rate is zero; otherwise the bit
      // rate also limits the quality.
      av_dict_set(options, "b", "0", 0);
    }
  }
}

// RGB formats come back for exactly the cases where IsRgbCodec is true. The rest is 4:2:0, which
// stores colour at half the width and half the height.
AVPixelFormat PixelFormatFor(const std::string& name, bool lossless) {
  if (name == "libx264rgb") return AV_PIX_FMT_RGB24;
  if (name == "libvpx-vp9" && lossless) return AV_PIX_FMT_GBRP;
  return AV_PIX_FMT_YUV420P;
}

// The codec's rate nearest above `wanted` among those it takes (the rate itself where it can).
int SampleRateFor(const AVCodec* codec, int wanted) {
  if (codec->supported_samplerates == nullptr) return wanted;
  // The list ends with 0, and 0 in `best` means nothing found yet. With 48000, 24000 and 16000 on
  // offer, 44100 gives 48000, and 22050 first takes 48000 and then the closer 24000. A rate above
  // them all falls back to the first entry.
  int best = 0;
  for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate) {
    if (*rate == wanted) return wanted;
    if (*rate > wanted && (best == 0 || *rate < best)) best = *rate;
  }
  return best != 0 ? best : codec->supported_samplerates[0];
}

}  // namespace

// The returned text is a literal from the table, so the caller must not free it.
const char* VideoMuxerFor(const std::string& path) {
  const Container* container = ContainerFor(path);
  return container != nullptr ? container->muxer : nullptr;
}

// Owns everything for one file. Members start null and the destructor copes with that, so an
// Output abandoned halfway through Open is released correctly. The streams belong to `format` and
// are freed with it.
struct FfmpegVideoEncoder::Output {
  ~Output() {
    // The file handle hangs off `format`, so it is closed before the context is freed. After
    // Finish it is already null and this does nothing.
    if (format != nullptr && (format->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&format->pb);
    avformat_free_context(format);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_frame_free(&converted);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    swr_free(&resampler);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
  }

  bool OpenVideo(const AVCodec* codec, const VideoExportSettings& settings, std::string& error);
  bool OpenAudio(const AVCodec* codec, const VideoExportSettings& settings, std::string& error);
  bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string& error);
  bool SendSound(int frames, std::string& error);
  bool ReserveConverted(int frames);
  bool Convert(const int16_t* stereo, int frames, std::string& error);
  bool FlushSound(std::string& error);

  VideoExportSettings settings;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;      // one encoder frame of sound
  AVFrame* converted = nullptr;  // resampler output before it is cut into encoder frames
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  // Frames taken from the queue per encoder call; OpenAudio replaces it when the codec demands a
  // fixed size.
  int soundFrameSize = FREE_FRAME_SIZE;
  // Counts pictures in units of one frame time: at 60 a second, 90 stands for 1.5 seconds.
  int64_t picturePts = 0;
  // Counts sound frames at the encoder's rate, not at the rate of the sound handed in.
  int64_t soundPts = 0;
  bool headerWritten = false;
  bool finished = false;
  // Set when encoding or writing goes wrong while adding input. AddPicture and AddSound then
  // refuse, and Finish still closes the file but returns false.
  bool failed = false;
};

bool FfmpegVideoEncoder::Output::OpenVideo(const AVCodec* codec, const VideoExportSettings& s,
                                           std::string& error) {
  video = avcodec_alloc_context3(codec);
  if (video == nullptr) {
    error = "out of memory";
    return false;
  }
  const std::string name = codec->name;
  const bool rgb = IsRgbCodec(name, s.lossless);
  video->width = s.width;
  video->height = s.height;
  // One tick is one picture, so picturePts can simply count up by one.
  video->time_base = AVRational{1, s.framesPerSecond};
  video->framerate = AVRational{s.framesPerSecond, 1};
  video->gop_size = s.framesPerSecond * KEYFRAME_SECONDS;
  video->pix_fmt = PixelFormatFor(name, s.lossless);
  video->sample_aspect_ratio = AVRational{1, 1};
  // The pictures are sRGB; coded as YUV they take the usual standard-definition matrix and range.
  if (rgb) {
    video->colorspace = AVCOL_SPC_RGB;
    video->color_range = AVCOL_RANGE_JPEG;
  } else {
    video->colorspace = AVCOL_SPC_SMPTE170M;
    video->color_primaries = AVCOL_PRI_SMPTE170M;
    video->color_trc = AVCOL_TRC_SMPTE170M;
    video->color_range = AVCOL_RANGE_MPEG;
  }
  // Some containers keep the codec headers once in the file header instead of in the stream. The
  // flag must be set before avcodec_open2, which produces those headers.
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  VideoCodecOptions(name, s.lossless, &options);
  int result = avcodec_open2(video, codec, &options);
  // avcodec_open2 leaves the options it did not recognise in the dictionary, so it has to be freed
  // on success and on failure.
  av_dict_free(&options);
  if (result < 0) {
    error = "the " + name + " encoder refused " + std::to_string(s.width) + "x" + std::to_string(s.height) +
            ": " + ErrorText(result);
    return false;
  }
  picture = av_frame_alloc();
  if (picture == nullptr) {
    error = "out of memory";
    return false;
  }
  // av_frame_get_buffer works out the allocation from the format and size, so these are set first.
  picture->format = video->pix_fmt;
  picture->width = s.width;
  picture->height = s.height;
  if (av_frame_get_buffer(picture, 0) < 0) {
    error = "out of memory";
    return false;
  }
  const bool scaled = s.width != s.pictureWidth || s.height != s.pictureHeight;
  // Same-size conversions keep every pixel; a change of size is filtered.
  int flags = (scaled ? SWS_BICUBIC : SWS_POINT) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP;
  scaler = sws_getContext(s.pictureWidth, s.pictureHeight, AV_PIX_FMT_RGBA, s.width, s.height, video->pix_fmt,
                          flags, nullptr, nullptr, nullptr);
  if (scaler == nullptr) {
    error = "no picture conversion to " + std::string(av_get_pix_fmt_name(video->pix_fmt));
    return false;
  }
  videoStream = avformat_new_stream(format, nullptr);
  // The parameters are copied after the encoder is opened, because they include the header data it
  // made while opening.
  if (videoStream == nullptr || avcodec_parameters_from_context(videoStream->codecpar, video) < 0) {
    error = "out of memory";
    return false;
  }
  // Only a wish: writing the file header may change the stream's time base, which is why Send
  // rescales.
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;
  return true;
}

bool FfmpegVideoEncoder::Output::OpenAudio(const AVCodec* codec, const VideoExportSettings& s,
                                           std::string& error) {
  audio = avcodec_alloc_context3(codec);
  if (audio == nullptr) {
    error = "out of memory";
    return false;
  }
  const std::string name = codec->name;
  audio->sample_rate = SampleRateFor(codec, s.sampleRate);
  // Takes the first sample format the codec lists, or planar float if it lists none. The resampler
  // output, the queue and both sound frames all use this format.
  audio->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  av_channel_layout_copy(&audio->ch_layout, &stereo);
  audio->bit_rate = name == "aac" ? 192000 : 128000;
  audio->time_base = AVRational{1, audio->sample_rate};
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int result = avcodec_open2(audio, codec, nullptr);
  if (result < 0) {
    error = "the " + name + " encoder refused stereo at " + std::to_string(audio->sample_rate) +
            " Hz: " + ErrorText(result);
    return false;
  }
  // Read after avcodec_open2, which fills in frame_size. A codec with a fixed size, such as AAC
  // with 1024, must get exactly that many frames per call, except perhaps for the last.
  if ((codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) == 0 && audio->frame_size > 0) {
    soundFrameSize = audio->frame_size;
  }
  // Converts interleaved 16-bit stereo at the caller's rate to the encoder's format and rate, for
  // example 44100 to 48000.
  result = swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, audio->sample_rate, &stereo,
                               AV_SAMPLE_FMT_S16, s.sampleRate, 0, nullptr);
  if (result < 0 || swr_init(resampler) < 0) {
    error = "no sound conversion to " + std::to_string(audio->sample_rate) + " Hz";
    return false;
  }
  // A starting size only; av_audio_fifo_write enlarges the queue when more arrives.
  fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, soundFrameSize * 4);
  sound = av_frame_alloc();
  converted = av_frame_alloc();
  if (fifo == nullptr || sound == nullptr || converted == nullptr) {
    error = "out of memory";
    return false;
  }
  sound->format = audio->sample_fmt;
  sound->sample_rate = audio->sample_rate;
  // Sets how much the buffer can hold. SendSound later lowers this number when the last piece is
  // short.
  sound->nb_samples = soundFrameSize;
  av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
  if (av_frame_get_buffer(sound, 0) < 0) {
    error = "out of memory";
    return false;
  }
  audioStream = avformat_new_stream(format, nullptr);
  if (audioStream == nullptr || avcodec_parameters_from_context(audioStream->codecpar, audio) < 0) {
    error = "out of memory";
    return false;
  }
  audioStream->time_base = audio->time_base;
  return true;
}

// Sends one frame (null: the end) and writes every packet the encoder has ready.
bool FfmpegVideoEncoder::Output::Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame,
                                      std::string& error) {
  int result = avcodec_send_frame(codec, frame);
  if (result < 0) {
    error = std::string("the ") + codec->codec->name + " encoder failed: " + ErrorText(result);
    return false;
  }
  while (true) {
    result = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants more input, and EOF that it is drained after a null frame.
    // Reading until one of them comes leaves the encoder ready for the next frame.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      error = std::string("the ") + codec->codec->name + " encoder failed: " + ErrorText(result);
      return false;
    }
    // Encoder ticks become stream ticks: in a stream counting milliseconds, picture 3 at 60 a
    // second moves from 3 to 50.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Takes over the packet's data and leaves the packet blank, so the same one serves the next
    // round. The muxer may hold data back to put sound and pictures in time order.
    result = av_interleaved_write_frame(format, packet);
    if (result < 0) {
      error = "cannot write " + settings.path + ": " + ErrorText(result);
      return false;
    }
  }
}

// Encodes `frames` frames from the queue (fewer than an encoder frame only at the end).
bool FfmpegVideoEncoder::Output::SendSound(int frames, std::string& error) {
  // The encoder may still hold a reference to the previous contents; this gives the frame its own
  // buffer before it is overwritten.
  if (av_frame_make_writable(sound) < 0) {
    error = "out of memory";
    return false;
  }
  int read = av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), frames);
  if (read < 0) read = 0;
  int count = read;
  // Codecs that cannot take a short last frame get it filled up: with a frame size of 1024 and 300
  // read, 724 frames of silence follow at offset 300.
  if (read < soundFrameSize && (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0) {
    av_samples_set_silence(sound->data, read, soundFrameSize - read, 2, audio->sample_fmt);
    count = soundFrameSize;
  }
  sound->nb_samples = count;
  sound->pts = soundPts;
  // Advances by what was sent, padding included, so the next frame starts where this one ends.
  soundPts += count;
  return Send(audio, audioStream, sound, error);
}

// Makes room for `frames` frames of resampler output.
bool FfmpegVideoEncoder::Output::ReserveConverted(int frames) {
  // While the frame has a buffer, nb_samples is its capacity, as Convert leaves it alone. The
  // buffer is therefore replaced only when a larger one is needed.
  if (converted->data[0] != nullptr && frames <= converted->nb_samples) return true;
  av_frame_unref(converted);
  // av_frame_unref has reset these fields, so they are set again before the buffer is allocated.
  converted->format = audio->sample_fmt;
  converted->nb_samples = frames;
  av_channel_layout_copy(&converted->ch_layout, &audio->ch_layout);
  return av_frame_get_buffer(converted, 0) >= 0;
}

// Resamples `frames` frames (none: the resampler's tail) into the queue and encodes every whole
// encoder frame it then holds.
bool FfmpegVideoEncoder::Output::Convert(const int16_t* stereo, int frames, std::string& error) {
  // An upper bound that includes what the resampler holds back from earlier calls; swr_convert may
  // return less.
  const int room = swr_get_out_samples(resampler, frames);
  if (room <= 0) return true;
  if (!ReserveConverted(room)) {
    error = "out of memory";
    return false;
  }
  const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(stereo)};
  // Null input tells the resampler to give out its delayed samples.
  int got = swr_convert(resampler, converted->data, room, stereo != nullptr ? input : nullptr, frames);
  if (got < 0 ||
      (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted->data), got) < got)) {
    error = "the sound conversion failed";
    return false;
  }
  // What does not fill an encoder frame waits for the next call: with a size of 1024, 700 queued
  // and 2000 new frames make 2700, so two are sent and 652 stay.
  while (av_audio_fifo_size(fifo) >= soundFrameSize) {
    if (!SendSound(soundFrameSize, error)) return false;
  }
  return true;
}

// The resampler's tail and what the queue still holds.
bool FfmpegVideoEncoder::Output::FlushSound(std::string& error) {
  // The tail must enter the queue before the rest is emptied, or it would be missing from the end
  // of the sound.
  if (!Convert(nullptr, 0, error)) return false;
  while (av_audio_fifo_size(fifo) > 0) {
    if (!SendSound(std::min(av_audio_fifo_size(fifo), soundFrameSize), error)) return false;
  }
  return true;
}

// Constructor and destructor are defined here because unique_ptr needs the complete Output to
// delete it. Destroying the encoder without Finish closes the file but writes no trailer.
FfmpegVideoEncoder::FfmpegVideoEncoder() = default;
FfmpegVideoEncoder::~FfmpegVideoEncoder() = default;

bool FfmpegVideoEncoder::Open(const VideoExportSettings& settings, std::string& error) {
  // Drops a file still open from before, without finishing it. A new Output is stored only at the
  // very end, so a failed Open leaves the encoder closed.
  out_.reset();
  const Container* container = ContainerFor(settings.path);
  if (container == nullptr) {
    error = "unknown video file extension (use .mp4, .mkv or .webm): " + settings.path;
    return false;
  }
  if (settings.width <= 0 || settings.height <= 0 || settings.width > MAX_SIDE ||
      settings.height > MAX_SIDE || settings.pictureWidth <= 0 || settings.pictureHeight <= 0 ||
      settings.framesPerSecond <= 0 || settings.sampleRate <= 0) {
    error = "bad video settings";
    return false;
  }
  const CodecPair* chosen = nullptr;
  const AVCodec* videoCodec = nullptr;
  const AVCodec* audioCodec = nullptr;
  std::string wanted;
  for (const CodecPair& pair : settings.lossless ? container->losslessChoices : container->choices) {
    if (pair.video == nullptr) continue;
    // Collects the pairs tried for the error message, as in "libx264 and libopus or libvpx-vp9 and
    // libopus".
    if (!wanted.empty()) wanted += " or ";
    wanted += std::string(pair.video) + " and " + pair.audio;
    videoCodec = avcodec_find_encoder_by_name(pair.video);
    audioCodec = avcodec_find_encoder_by_name(pair.audio);
    // Both halves of a pair must exist; a video encoder without its sound encoder moves on to the
    // next pair.
    if (videoCodec != nullptr && audioCodec != nullptr) {
      chosen = &pair;
      break;
    }
  }
  if (chosen == nullptr) {
    error = "this FFmpeg has no encoders for " + std::string(container->extension) + " files (wants " +
            wanted + ")";
    return false;
  }
  // 4:2:0 colour covers blocks of two by two pixels, so 641x480 is refused. RGB has no such blocks
  // and takes odd sizes.
  if (!IsRgbCodec(videoCodec->name, settings.lossless) &&
      (settings.width % 2 != 0 || settings.height % 2 != 0)) {
    error = "the video size must be even: " + std::to_string(settings.width) + "x" +
            std::to_string(settings.height);
    return false;
  }
  // This level is global to FFmpeg in the process, not limited to this encoder.
  av_log_set_level(AV_LOG_FATAL);  // failures come back as results; the encoders' chatter is not wanted

  auto out = std::make_unique<Output>();
  out->settings = settings;
  int result = avformat_alloc_output_context2(&out->format, nullptr, container->muxer, settings.path.c_str());
  out->packet = av_packet_alloc();
  if (result < 0 || out->format == nullptr || out->packet == nullptr) {
    error = "no " + std::string(container->muxer) + " writer in this FFmpeg";
    return false;
  }
  // Both codecs are opened before avio_open, which would empty an existing file, so a refusal here
  // leaves that file as it was.
  if (!out->OpenVideo(videoCodec, settings, error) || !out->OpenAudio(audioCodec, settings, error))
    return false;
  result = avio_open(&out->format->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
  if (result < 0) {
    error = "cannot create the video file " + settings.path + ": " + ErrorText(result);
    return false;
  }
  AVDictionary* options = nullptr;
  // An MP4 file starts with its index, so it plays while it is still arriving.
  if (std::string(container->muxer) == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
  // Needs both streams in place, and settles the time bases that Send converts to.
  result = avformat_write_header(out->format, &options);
  av_dict_free(&options);
  if (result < 0) {
    error = "cannot write " + settings.path + ": " + ErrorText(result);
    // Closes the file before it is removed.
    out.reset();
    std::remove(settings.path.c_str());  // nothing usable was written
    return false;
  }
  out->headerWritten = true;
  out_ = std::move(out);
  return true;
}

bool FfmpegVideoEncoder::AddPicture(const uint8_t* rgba, int count, std::string& error) {
  if (out_ == nullptr || out_->finished || out_->failed) {
    error = "the video file is not open";
    return false;
  }
  Output& out = *out_;
  // The encoder may keep references to earlier pictures, so writing into a shared buffer could
  // change frames it has not coded yet.
  if (av_frame_make_writable(out.picture) < 0) {
    error = "out of memory";
    return false;
  }
  const uint8_t* planes[1] = {rgba};
  // Rows are tightly packed at four bytes a pixel: a width of 640 makes 2560 bytes.
  const int strides[1] = {out.settings.pictureWidth * 4};
  sws_scale(out.scaler, planes, strides, 0, out.settings.pictureHeight, out.picture->data,
            out.picture->linesize);
  // The picture is converted once and sent `count` times with rising times: after ten pictures, a
  // count of 3 gives 10, 11 and 12.
  for (int i = 0; i < count; ++i) {
    out.picture->pts = out.picturePts++;
    if (!out.Send(out.video, out.videoStream, out.picture, error)) {
      out.failed = true;
      return false;
    }
  }
  return true;
}

bool FfmpegVideoEncoder::AddSound(const int16_t* stereo, size_t frames, std::string& error) {
  if (out_ == nullptr || out_->finished || out_->failed) {
    error = "the video file is not open";
    return false;
  }
  Output& out = *out_;
  while (frames > 0) {
    // In pieces, so the conversion buffer stays small however much comes at once.
    const int piece = static_cast<int>(std::min<size_t>(frames, 16384));
    if (!out.Convert(stereo, piece, error)) {
      out.failed = true;
      return false;
    }
    // The pointer moves by single values, two for each stereo frame.
    stereo += 2 * static_cast<size_t>(piece);
    frames -= static_cast<size_t>(piece);
  }
  return true;
}

bool FfmpegVideoEncoder::Finish(std::string& error) {
  if (out_ == nullptr || out_->finished) {
    error = "the video file is not open";
    return false;
  }
  Output& out = *out_;
  // Set before the work starts, so a second Finish is refused even if this one fails.
  out.finished = true;
  if (out.failed) error = "the video file is incomplete";
  // The order matters: queued sound goes in before the null frame that ends the sound encoder,
  // since it takes nothing after that. The first failure skips the remaining steps.
  bool ok = !out.failed && out.FlushSound(error) && out.Send(out.audio, out.audioStream, nullptr, error) &&
            out.Send(out.video, out.videoStream, nullptr, error);
  // Runs even after a failure, but its error is reported only if nothing went wrong earlier, so
  // the first reason survives.
  int result = av_write_trailer(out.format);
  if (ok && result < 0) {
    error = "cannot write " + out.settings.path + ": " + ErrorText(result);
    ok = false;
  }
  // Write errors held back by buffering can first show up here. The handle becomes null, so the
  // destructor does not close it again.
  result = avio_closep(&out.format->pb);
  if (ok && result < 0) {
    error = "cannot write " + out.settings.path + ": " + ErrorText(result);
    ok = false;
  }
  return ok;
}

// Empty before a successful Open; still answers after Finish, because the Output is kept.
std::string FfmpegVideoEncoder::VideoCodecName() const {
  return out_ != nullptr && out_->video != nullptr ? out_->video->codec->name : "";
}

std::string FfmpegVideoEncoder::AudioCodecName() const {
  return out_ != nullptr && out_->audio != nullptr ? out_->audio->codec->name : "";
}

}  // namespace kq
