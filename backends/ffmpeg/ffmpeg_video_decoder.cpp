// FFmpeg video decoding: opening a clip (read from a file stream, containers from a fixed list), the
// demuxing with sound read ahead and picture packets queued, the pictures converted to RGBA when
// they fall due, and the sound resampled to the mixer's rate.
#include "ffmpeg/ffmpeg_video_decoder.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "base/file_system.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kq {
namespace {

// Containers a clip may come in; other demuxers (playlists, image sequences, devices) are refused.
constexpr const char* FORMAT_WHITELIST =
    "avi,mpeg,mpegts,mpegvideo,m4v,asf,asf_o,mov,mp4,matroska,webm,wav,mp3,ogg,flac,aiff,h264,hevc";
// Reading ahead for sound also collects picture packets; once this many wait, ReadPacket discards
// further ones, which bounds the memory they hold.
constexpr size_t MAX_QUEUED_PACKETS = 4096;
constexpr int MAX_PICTURE_SIDE = 8192;
// 25 pictures a second, kept when the stream states no usable rate. It spaces pictures without a
// timestamp and sets how long the last one stays.
constexpr int64_t DEFAULT_FRAME_MICROSECONDS = 40000;
constexpr int MAX_SOUND_RATE = 192000;
constexpr int IO_BUFFER_BYTES = 32768;

// FFmpeg reads the clip through the file stream.
int ReadStream(void* opaque, uint8_t* buffer, int size) {
  int64_t n = static_cast<FileStream*>(opaque)->Read(buffer, static_cast<size_t>(std::max(size, 0)));
  if (n < 0) return AVERROR(EIO);
  // FFmpeg expects the end of the file as AVERROR_EOF, not as a count of zero.
  return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
  FileStream& file = *static_cast<FileStream*>(opaque);
  int64_t size = static_cast<int64_t>(file.Size());
  // AVSEEK_SIZE is a question about the length, so the stream's position must stay where it is.
  if ((whence & AVSEEK_SIZE) != 0) return size;
  // AVSEEK_FORCE is a flag added to the origin; left in, it would make the comparisons with
  // SEEK_SET and SEEK_END fail.
  whence &= ~AVSEEK_FORCE;
  // FFmpeg's own buffer keeps the position for SEEK_CUR, so only absolute and end-relative seeks come.
  int64_t target = whence == SEEK_SET ? offset : whence == SEEK_END ? size + offset : -1;
  // The -1 of an unsupported origin is refused here together with targets before the start of the
  // file.
  if (target < 0 || !file.Seek(static_cast<uint64_t>(target))) return AVERROR(EINVAL);
  return target;
}

void QuietLogs() {
  static bool done = false;
  if (done) return;
  done = true;
  // The log level belongs to the whole process, hence a single setting on the first clip.
  av_log_set_level(AV_LOG_FATAL);
}

}  // namespace

// Everything one open clip owns. Open fills it as a local object and moves it into clip_ only on
// success, so each early return there releases whatever was made so far; the destructor must
// therefore cope with members that are still null.
struct FfmpegVideoDecoder::Clip {
  explicit Clip(SoundQueue& queue, int rate) : sound(queue), outputRate(rate) {}
  ~Clip() {
    for (AVPacket* queued : videoPackets) av_packet_free(&queued);
    av_packet_free(&packet);
    av_frame_free(&decoded);
    av_frame_free(&next);
    av_frame_free(&shown);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    // FFmpeg may have replaced the buffer given at creation, so the one to free is taken from the
    // context. With custom input, closing the format leaves both to us. The file member is
    // destroyed after this body, so it outlives the context that reads it.
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  SoundQueue& sound;
  const int outputRate;
  std::unique_ptr<FileStream> file;
  AVIOContext* io = nullptr;  // reads `file`
  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  // The container's own start, subtracted from picture timestamps so that clip time begins at
  // zero.
  int64_t startMicroseconds = 0;
  bool demuxDone = false;

  // Pictures: `next` is decoded and waits for its time.
  int videoStream = -1;
  AVCodecContext* video = nullptr;
  SwsContext* scaler = nullptr;
  std::deque<AVPacket*> videoPackets;
  AVFrame* next = nullptr;
  AVFrame* shown = nullptr;
  bool haveNext = false;
  int64_t nextTime = 0;
  // Time of the picture last taken as shown, from which PictureTime estimates a missing timestamp.
  int64_t lastTime = 0;
  int64_t frameMicroseconds = DEFAULT_FRAME_MICROSECONDS;
  // When the last picture shown so far has had its full duration; Advance keeps the clip running
  // until then.
  int64_t pictureEnd = 0;
  // Flushed means the decoder has been told that no packets follow; it may still hold delayed
  // pictures. Done means it has no more to give.
  bool videoFlushed = false;
  bool videoDone = false;

  // Sound: frames at the output rate queued since the start.
  int audioStream = -1;
  AVCodecContext* audio = nullptr;
  SwrContext* resampler = nullptr;
  int resamplerRate = 0;
  int resamplerFormat = -1;
  AVChannelLayout resamplerLayout = {};
  int64_t soundFrames = 0;
  bool audioDone = false;
  std::vector<float> scratch;

  // Length of the sound queued so far, not the position being heard: 24000 frames at 48000 a
  // second give 500000.
  int64_t SoundTime() const { return soundFrames * 1000000 / outputRate; }

  bool OpenDecoder(AVMediaType type, int& stream, AVCodecContext*& context) {
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr) return false;
    AVStream* s = format->streams[index];
    // Cover art in a sound file appears as a video stream holding one still picture; it does not
    // count as video.
    if (type == AVMEDIA_TYPE_VIDEO && (s->disposition & AV_DISPOSITION_ATTACHED_PIC)) return false;
    context = avcodec_alloc_context3(codec);
    if (context == nullptr) return false;
    // Decoding with several frame threads would hold pictures back by some packets.
    context->thread_count = 1;
    if (avcodec_parameters_to_context(context, s->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
      avcodec_free_context(&context);
      return false;
    }
    // Set only on success: a stream that did not open keeps -1, which matches no packet in
    // ReadPacket.
    stream = index;
    return true;
  }

  bool ResamplerFits(const AVFrame* frame) const {
    return resampler != nullptr && frame->sample_rate == resamplerRate && frame->format == resamplerFormat &&
           av_channel_layout_compare(&frame->ch_layout, &resamplerLayout) == 0;
  }

  // Converts a decoded frame to interleaved stereo floats at the output rate and queues it. The
  // resampler is built on the first frame and again whenever rate, sample format or channel layout
  // changes within the stream.
  void QueueSound(const AVFrame* frame) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->sample_rate > MAX_SOUND_RATE) return;
    if (!ResamplerFits(frame)) {
      swr_free(&resampler);
      av_channel_layout_uninit(&resamplerLayout);
      AVChannelLayout input = {};
      // A frame may carry a channel count without saying which channels they are; the usual layout
      // for that count is assumed, and mono when there is no count.
      if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
        av_channel_layout_default(&input,
                                  frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1);
      } else {
        av_channel_layout_copy(&input, &frame->ch_layout);
      }
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      int made =
          swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, outputRate, &input,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&input);
      if (made < 0 || swr_init(resampler) < 0) {
        swr_free(&resampler);
        return;
      }
      resamplerRate = frame->sample_rate;
      resamplerFormat = frame->format;
      // The frame's own layout is remembered, not the assumed one. Otherwise the next frame with
      // an unspecified layout would not compare equal and the resampler would be rebuilt for every
      // frame.
      av_channel_layout_copy(&resamplerLayout, &frame->ch_layout);
    }
    // An upper bound that includes samples the resampler still holds, so it can exceed what this
    // frame alone would give.
    int capacity = swr_get_out_samples(resampler, frame->nb_samples);
    if (capacity <= 0) return;
    scratch.resize(2 * static_cast<size_t>(capacity));
    uint8_t* out = reinterpret_cast<uint8_t*>(scratch.data());
    int made = swr_convert(resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                           frame->nb_samples);
    if (made <= 0) return;
    sound.Push(scratch.data(), static_cast<size_t>(made));
    soundFrames += made;
  }

  // Sends a sound packet (null: the end) and queues every frame that comes out.
  void DecodeSound(const AVPacket* input) {
    if (audio == nullptr || audioDone) return;
    avcodec_send_packet(audio, input);  // a damaged packet is skipped
    // One packet can yield several frames or none, so the decoder is emptied until it asks for
    // more input.
    while (true) {
      int result = avcodec_receive_frame(audio, decoded);
      if (result == AVERROR(EAGAIN)) return;
      if (result < 0) {
        // Other errors end only this packet's decoding; the track stays open and the next packet
        // is tried.
        if (result == AVERROR_EOF) audioDone = true;
        return;
      }
      QueueSound(decoded);
      av_frame_unref(decoded);
    }
  }

  // Reads one packet: sound is decoded at once, pictures wait in their queue. False at the end.
  bool ReadPacket() {
    if (demuxDone) return false;
    if (av_read_frame(format, packet) < 0) {
      demuxDone = true;
      DecodeSound(nullptr);
      // Set even if draining stopped on an error; otherwise Advance would go on reporting sound
      // left after the file has ended.
      audioDone = true;
      return false;
    }
    if (packet->stream_index == audioStream) {
      DecodeSound(packet);
    } else if (packet->stream_index == videoStream && videoPackets.size() < MAX_QUEUED_PACKETS) {
      // The queue needs its own reference, since the shared packet is released below and reused
      // for the next read.
      videoPackets.push_back(av_packet_clone(packet));
    }
    av_packet_unref(packet);
    return true;
  }

  // Reads packets until the queued sound reaches the given clip time or runs out. ReadPacket
  // stands last in the condition so that nothing is read when the sound is already far enough;
  // picture packets met on the way are queued.
  void FillSound(int64_t until) {
    while (audio != nullptr && !audioDone && SoundTime() < until && ReadPacket()) {
    }
  }

  // Converts a timestamp from the stream's units to clip time. With a time base of 1/90000 and a
  // start of 1400000, stamp 183000 becomes 2033333 and then 633333 microseconds.
  int64_t PictureTime(const AVFrame* frame) const {
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return lastTime + frameMicroseconds;
    AVRational base = format->streams[videoStream]->time_base;
    return av_rescale_q(stamp, base, AV_TIME_BASE_Q) - startMicroseconds;
  }

  // Decodes the next picture into `next`; false when there is none left.
  bool DecodePicture() {
    // Each round first asks the decoder for a picture and feeds it only when it wants input: from
    // the queue, else by reading the file. A read that brought only sound simply leads to another
    // round.
    while (!videoDone) {
      int result = avcodec_receive_frame(video, next);
      if (result == 0) {
        nextTime = PictureTime(next);
        return true;
      }
      if (result != AVERROR(EAGAIN)) {
        videoDone = true;
        break;
      }
      if (!videoPackets.empty()) {
        AVPacket* input = videoPackets.front();
        videoPackets.pop_front();
        avcodec_send_packet(video, input);  // a damaged packet is skipped
        av_packet_free(&input);
      } else if (!ReadPacket() && videoPackets.empty()) {
        // At the end of the file the first pass sends the end marker, and the loop then collects
        // the delayed pictures. Arriving here again means that none came.
        if (videoFlushed) {
          videoDone = true;
        } else {
          avcodec_send_packet(video, nullptr);
          videoFlushed = true;
        }
      }
    }
    return false;
  }

  bool Convert(const AVFrame* picture, VideoFrame& frame) {
    int width = picture->width;
    int height = picture->height;
    // Checked before the buffer is sized; the largest picture allowed takes 8192 * 8192 * 4 =
    // 268435456 bytes.
    if (width <= 0 || height <= 0 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) return false;
    // The context is reused while size and format stay the same and replaced when the stream
    // changes them. Source and target sizes are equal, so only the pixel format is converted.
    scaler = sws_getCachedContext(scaler, width, height, static_cast<AVPixelFormat>(picture->format), width,
                                  height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (scaler == nullptr) return false;
    frame.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* planes[4] = {frame.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    sws_scale(scaler, picture->data, picture->linesize, 0, height, planes, strides);
    frame.width = width;
    frame.height = height;
    frame.serial++;
    return true;
  }

  // Shows the last picture due at `time`.
  void AdvancePictures(int64_t time, VideoFrame& frame) {
    bool changed = false;
    // Overdue pictures are passed over without conversion. With pictures every 40000 and a time of
    // 100000, those at 0, 40000 and 80000 are taken, only the last is converted, and the one at
    // 120000 waits in next.
    while (haveNext && nextTime <= time) {
      av_frame_unref(shown);
      // Moving the reference avoids copying the picture. The target must be empty first, hence the
      // unref above, or its old buffers would leak.
      av_frame_move_ref(shown, next);
      // Must be set before DecodePicture runs below, which may estimate the following picture's
      // time from it.
      lastTime = nextTime;
      // The maximum keeps the end from moving back when timestamps are out of order.
      pictureEnd = std::max(pictureEnd, nextTime + frameMicroseconds);
      changed = true;
      haveNext = DecodePicture();
    }
    if (changed) Convert(shown, frame);
  }
};

FfmpegVideoDecoder::FfmpegVideoDecoder() : sound_(static_cast<size_t>(VIDEO_SOUND_QUEUE_SECONDS) * 48000) {}

FfmpegVideoDecoder::~FfmpegVideoDecoder() { Close(); }

bool FfmpegVideoDecoder::HasPicture() const { return clip_ && clip_->video != nullptr; }
bool FfmpegVideoDecoder::HasSound() const { return clip_ && clip_->audio != nullptr; }

void FfmpegVideoDecoder::Close() {
  // The clip refers to sound_ and is the one filling it, so it goes before the queue is emptied.
  clip_.reset();
  sound_.Clear();
}

bool FfmpegVideoDecoder::Open(std::unique_ptr<FileStream> file, const std::string& name, int outputRate) {
  Close();
  QuietLogs();
  if (outputRate <= 0 || !file) return false;
  auto clip = std::make_unique<Clip>(sound_, outputRate);
  clip->file = std::move(file);
  auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_BYTES));
  if (buffer == nullptr) return false;
  clip->io =
      avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, clip->file.get(), ReadStream, nullptr, SeekStream);
  if (clip->io == nullptr) {
    // Until the context exists the buffer has no other owner; afterwards the clip's destructor
    // frees it.
    av_free(buffer);
    return false;
  }
  clip->format = avformat_alloc_context();
  if (clip->format == nullptr) return false;
  clip->format->pb = clip->io;
  clip->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", FORMAT_WHITELIST, 0);
  // The name only helps tell the container by its extension; nothing is opened by it.
  std::string url = "file:" + name;
  // On failure FFmpeg frees the format context and nulls the pointer, so the destructor does not
  // free it twice.
  int opened = avformat_open_input(&clip->format, url.c_str(), nullptr, &options);
  // Opening leaves the options it did not use in the dictionary, which still has to be freed.
  av_dict_free(&options);
  if (opened < 0 || avformat_find_stream_info(clip->format, nullptr) < 0) return false;
  if (clip->format->start_time != AV_NOPTS_VALUE) clip->startMicroseconds = clip->format->start_time;
  clip->packet = av_packet_alloc();
  clip->decoded = av_frame_alloc();
  clip->next = av_frame_alloc();
  clip->shown = av_frame_alloc();
  if (!clip->packet || !clip->decoded || !clip->next || !clip->shown) return false;

  if (clip->OpenDecoder(AVMEDIA_TYPE_VIDEO, clip->videoStream, clip->video)) {
    AVRational rate = clip->format->streams[clip->videoStream]->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = clip->format->streams[clip->videoStream]->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      // A rate of 30000/1001 gives 33367 microseconds. The clamp keeps absurd rates between a
      // thousandth of a second and a whole one.
      clip->frameMicroseconds = std::clamp<int64_t>(av_rescale(1000000, rate.den, rate.num), 1000, 1000000);
    }
  }
  clip->OpenDecoder(AVMEDIA_TYPE_AUDIO, clip->audioStream, clip->audio);
  if (clip->video == nullptr && clip->audio == nullptr) return false;

  // The clip plays when its first picture (or, without pictures, its first sound) decodes.
  if (clip->video != nullptr) {
    clip->haveNext = clip->DecodePicture();
    if (!clip->haveNext) {
      // A video stream without a single decodable picture is dropped, so that the clip can still
      // play as sound alone and HasPicture answers false.
      avcodec_free_context(&clip->video);
      clip->videoStream = -1;
    }
  }
  clip->FillSound(VIDEO_SOUND_LEAD_MICROSECONDS);
  // The same for a sound track that ended without yielding a frame.
  if (clip->audio != nullptr && clip->soundFrames == 0 && clip->audioDone) {
    avcodec_free_context(&clip->audio);
    clip->audioStream = -1;
  }
  if (clip->video == nullptr && clip->audio == nullptr) {
    sound_.Clear();
    return false;
  }
  clip_ = std::move(clip);
  return true;
}

bool FfmpegVideoDecoder::Advance(int64_t clipMicroseconds, VideoFrame& frame) {
  if (!clip_) return false;
  Clip& clip = *clip_;
  // Sound is filled ahead of the clip time before pictures are handled, so that picture decoding
  // does not delay the queue.
  clip.FillSound(clipMicroseconds + VIDEO_SOUND_LEAD_MICROSECONDS);
  if (clip.video != nullptr) clip.AdvancePictures(clipMicroseconds, frame);
  bool picturesLeft = clip.video != nullptr && (clip.haveNext || !clip.videoDone);
  bool soundLeft = clip.audio != nullptr && !clip.audioDone;
  if (picturesLeft || soundLeft) return true;
  // With everything decoded, the clip still runs until the longer of the two has played out:
  // pictures ending at 2000000 and sound at 2100000 keep it going until 2100000.
  return clipMicroseconds < std::max(clip.pictureEnd, clip.SoundTime());
}

}  // namespace kq
