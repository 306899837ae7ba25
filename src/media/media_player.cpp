// The media window: opening a file by its content (MIDI, ASX playlist, or a clip for the video
// decoder), the flags, closing, and the stop notification.
#include "media/media_player.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/asx_playlist.h"
#include "formats/midi_file.h"
#include "media/media_state.h"
#include "media/mixer.h"

namespace kq {
namespace {

constexpr size_t HEAD_BYTES = 64;

// The first bytes of the file (fewer when it is shorter); empty when none can be read.
std::vector<uint8_t> ReadHead(FileStream& file) {
  std::vector<uint8_t> head(HEAD_BYTES);
  size_t got = 0;
  while (got < head.size()) {
    int64_t n = file.Read(head.data() + got, head.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  return head;
}

// The whole file, read from its start; false when it is larger than `limit` or cannot be read.
bool ReadWhole(FileStream& file, uint64_t limit, std::vector<uint8_t>& bytes) {
  return file.Size() <= limit && file.Seek(0) && ReadRest(file, bytes);
}

bool OpenMidi(MediaContext& context, FileStream& file) {
  MediaState& media = context.media;
  if (!media.midi) return false;
  std::vector<uint8_t> bytes;
  auto song = std::make_shared<MidiSong>();
  if (!ReadWhole(file, MIDI_MAX_FILE_BYTES, bytes) || !ReadMidiFile(bytes, *song)) return false;
  media.midi->Start(MIDI_PLAYER_MEDIA, std::move(song), false, true, false);
  media.content = MediaContent::Midi;
  return true;
}

bool OpenClip(MediaContext& context, std::unique_ptr<FileStream> file, const std::string& path) {
  MediaState& media = context.media;
  if (context.videoDecoder == nullptr || !file->Seek(0) ||
      !context.videoDecoder->Open(std::move(file), path, context.mixer.OutputRate()))
    return false;
  media.content = MediaContent::Video;
  media.clipStartMicroseconds = context.clock.NowMicroseconds();
  // The serial keeps counting across clips, so that a picture drawn before is never taken for the new one.
  uint64_t serial = media.frame.serial;
  media.frame = VideoFrame{};
  media.frame.serial = serial + 1;
  if (!context.videoDecoder->Advance(0, media.frame)) {
    context.videoDecoder->Close();
    media.content = MediaContent::None;
    return false;
  }
  return true;
}

// A reference is absolute with a leading separator or a drive prefix.
bool IsAbsoluteReference(std::string_view reference) {
  if (!reference.empty() && (reference[0] == '\\' || reference[0] == '/')) return true;
  return reference.size() >= 2 && reference[1] == ':';
}

bool OpenFile(MediaContext& context, const std::string& path, bool allowPlaylist);

// A playlist plays the first entry's reference, resolved against the playlist's folder. A reference
// to a playlist (itself included) or to an address plays nothing.
bool OpenPlaylist(MediaContext& context, FileStream& file, const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(file, ASX_MAX_BYTES, bytes)) return false;
  std::string reference =
      FirstAsxReference(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (reference.empty() || reference.find("://") != std::string::npos) return false;
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  std::string candidate = IsAbsoluteReference(reference) ? reference : folder + reference;
  if (!context.files.FileExists(candidate)) return false;
  std::string target = context.files.Resolve(candidate);
  if (target.empty() || target == path) return false;
  return OpenFile(context, target, false);
}

// Opens `path` (resolved by the file system) once and gives it to the player its first bytes call for.
bool OpenFile(MediaContext& context, const std::string& path, bool allowPlaylist) {
  std::unique_ptr<FileStream> file = context.files.OpenFile(path);
  if (!file) return false;
  std::vector<uint8_t> head = ReadHead(*file);
  if (head.empty()) return false;
  if (LooksLikeMidi(head)) return OpenMidi(context, *file);
  if (LooksLikeAsx(head)) return allowPlaylist && OpenPlaylist(context, *file, path);
  return OpenClip(context, std::move(file), path);
}

void CloseWindow(MediaContext& context) {
  MediaState& media = context.media;
  if (media.content == MediaContent::Midi && media.midi) media.midi->Stop(MIDI_PLAYER_MEDIA, false);
  if (media.content == MediaContent::Video && context.videoDecoder != nullptr) context.videoDecoder->Close();
  media.content = MediaContent::None;
  media.windowOpen = false;
  uint64_t serial = media.frame.serial;
  media.frame = VideoFrame{};
  media.frame.serial = serial + 1;
}

void ClearFlags(MediaContext& context) {
  context.media.playing = false;
  context.media.video = false;
  if (context.flagsChanged) context.flagsChanged();
}

}  // namespace

bool IsVideoName(std::string_view file) {
  size_t dot = file.rfind('.');
  std::string_view extension =
      dot == std::string_view::npos ? file.substr(file.empty() ? 0 : 1) : file.substr(dot + 1);
  return extension == "ASX" || extension == "AVI" || extension == "MPG" || extension == "WMV";
}

bool MediaPlay(MediaContext& context, std::string_view file, bool loop) {
  MediaState& media = context.media;
  std::string name(file);  // `file` may be the window's own file name, rewritten below
  if (media.windowOpen) {
    CloseWindow(context);
    ClearFlags(context);
  }
  media.windowOpen = true;
  CopyToField(media.file, name);
  std::string_view kept = FieldText(media.file);
  std::string path = context.files.FileExists(kept) ? context.files.Resolve(kept) : std::string();
  if (!path.empty() && OpenFile(context, path, true)) {
    media.video = IsVideoName(kept);
    media.loop = loop;
    media.playing = true;
    if (context.flagsChanged) context.flagsChanged();
    return true;
  }
  CloseWindow(context);
  ClearFlags(context);
  return false;
}

bool MediaShowsClip(const MediaState& media) {
  return media.windowOpen && media.content == MediaContent::Video;
}

void MediaClose(MediaContext& context) {
  if (context.media.windowOpen) CloseWindow(context);
  ClearFlags(context);
}

void HandleMediaStopped(MediaContext& context) {
  MediaState& media = context.media;
  if (!media.windowOpen) return;
  if (media.loop) {
    MediaPlay(context, FieldText(media.file), true);
  } else {
    MediaClose(context);
  }
}

void UpdateMedia(MediaContext& context) {
  MediaState& media = context.media;
  if (!media.windowOpen) return;
  bool stopped = false;
  if (media.content == MediaContent::Video) {
    uint64_t now = context.clock.NowMicroseconds();
    int64_t time =
        now > media.clipStartMicroseconds ? static_cast<int64_t>(now - media.clipStartMicroseconds) : 0;
    stopped = !context.videoDecoder->Advance(time, media.frame);
  } else if (media.content == MediaContent::Midi) {
    stopped = media.midi->TakeEnded(MIDI_PLAYER_MEDIA);
  }
  if (stopped) HandleMediaStopped(context);
}

}  // namespace kq
