// The media window: opening a file by its content (MIDI, ASX playlist, or a clip for the video
// decoder), the flags, closing, and the stop notification.
#include "media/media_player.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/asx_playlist.h"
#include "formats/midi_file.h"
#include "media/media_state.h"
#include "media/mixer.h"

namespace kq {
namespace {

constexpr size_t HEAD_BYTES = 64;

std::vector<uint8_t> ReadHead(const std::string& nativePath) {
  std::vector<uint8_t> head(HEAD_BYTES);
  std::ifstream in(nativePath, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(in ? head.size() : static_cast<size_t>(in.gcount()));
  return head;
}

bool OpenMidi(AppState& app, const std::string& nativePath) {
  MediaState& media = *app.media;
  if (!media.midi) return false;
  std::error_code error;
  if (std::filesystem::file_size(nativePath, error) > MIDI_MAX_FILE_BYTES || error) return false;
  std::vector<uint8_t> bytes;
  auto song = std::make_shared<MidiSong>();
  if (!app.files->ReadFile(nativePath, bytes) || !ReadMidiFile(bytes, *song)) return false;
  media.midi->Start(MIDI_PLAYER_MEDIA, std::move(song), false, true, false);
  media.content = MediaContent::Midi;
  return true;
}

bool OpenClip(AppState& app, const std::string& nativePath) {
  MediaState& media = *app.media;
  if (app.videoDecoder == nullptr || !app.videoDecoder->Open(nativePath, app.mixer->OutputRate()))
    return false;
  media.content = MediaContent::Video;
  media.clipStartMicroseconds = app.clock->NowMicroseconds();
  // The serial keeps counting across clips, so that a picture drawn before is never taken for the new one.
  uint64_t serial = media.frame.serial;
  media.frame = VideoFrame{};
  media.frame.serial = serial + 1;
  if (!app.videoDecoder->Advance(0, media.frame)) {
    app.videoDecoder->Close();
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

bool OpenFile(AppState& app, const std::string& nativePath, bool allowPlaylist);

// A playlist plays the first entry's reference, resolved against the playlist's folder. A reference
// to a playlist (itself included) or to an address plays nothing.
bool OpenPlaylist(AppState& app, const std::string& nativePath) {
  std::error_code error;
  auto size = std::filesystem::file_size(nativePath, error);
  if (error || size > ASX_MAX_BYTES) return false;
  std::vector<uint8_t> bytes;
  if (!app.files->ReadFile(nativePath, bytes)) return false;
  std::string reference =
      FirstAsxReference(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (reference.empty() || reference.find("://") != std::string::npos) return false;
  std::string folder = nativePath.substr(0, nativePath.find_last_of('/') + 1);
  std::string candidate = IsAbsoluteReference(reference) ? reference : folder + reference;
  if (!app.files->FileExists(candidate)) return false;
  std::string target = app.files->Resolve(candidate);
  if (target.empty() || target == nativePath) return false;
  return OpenFile(app, target, false);
}

bool OpenFile(AppState& app, const std::string& nativePath, bool allowPlaylist) {
  std::vector<uint8_t> head = ReadHead(nativePath);
  if (head.empty()) return false;
  if (LooksLikeMidi(head)) return OpenMidi(app, nativePath);
  if (LooksLikeAsx(head)) return allowPlaylist && OpenPlaylist(app, nativePath);
  return OpenClip(app, nativePath);
}

void CloseWindow(AppState& app) {
  MediaState& media = *app.media;
  if (media.content == MediaContent::Midi && media.midi) media.midi->Stop(MIDI_PLAYER_MEDIA, false);
  if (media.content == MediaContent::Video && app.videoDecoder != nullptr) app.videoDecoder->Close();
  media.content = MediaContent::None;
  media.windowOpen = false;
  uint64_t serial = media.frame.serial;
  media.frame = VideoFrame{};
  media.frame.serial = serial + 1;
}

void ClearFlags(AppState& app) {
  app.media->playing = false;
  app.media->video = false;
  app.videoPlaying = false;
  RestartFrameClock(app.frame, *app.clock);
}

}  // namespace

bool IsVideoName(std::string_view file) {
  size_t dot = file.rfind('.');
  std::string_view extension =
      dot == std::string_view::npos ? file.substr(file.empty() ? 0 : 1) : file.substr(dot + 1);
  return extension == "ASX" || extension == "AVI" || extension == "MPG" || extension == "WMV";
}

bool MediaPlay(AppState& app, std::string_view file, bool loop) {
  MediaState& media = *app.media;
  std::string name(file);  // `file` may be the window's own file name, rewritten below
  if (media.windowOpen) {
    CloseWindow(app);
    ClearFlags(app);
  }
  media.windowOpen = true;
  CopyToField(media.file, name);
  std::string_view kept = FieldText(media.file);
  std::string nativePath = app.files->FileExists(kept) ? app.files->Resolve(kept) : std::string();
  if (!nativePath.empty() && OpenFile(app, nativePath, true)) {
    media.video = IsVideoName(kept);
    app.videoPlaying = media.video;
    media.loop = loop;
    media.playing = true;
    RestartFrameClock(app.frame, *app.clock);
    return true;
  }
  CloseWindow(app);
  ClearFlags(app);
  return false;
}

bool MediaShowsClip(const AppState& app) {
  return app.media->windowOpen && app.media->content == MediaContent::Video;
}

void MediaClose(AppState& app) {
  if (app.media->windowOpen) CloseWindow(app);
  ClearFlags(app);
}

void HandleMediaStopped(AppState& app) {
  MediaState& media = *app.media;
  if (!media.windowOpen) return;
  if (media.loop) {
    MediaPlay(app, FieldText(media.file), true);
  } else {
    MediaClose(app);
  }
}

void UpdateMedia(AppState& app) {
  MediaState& media = *app.media;
  if (!media.windowOpen) return;
  bool stopped = false;
  if (media.content == MediaContent::Video) {
    uint64_t now = app.clock->NowMicroseconds();
    int64_t time =
        now > media.clipStartMicroseconds ? static_cast<int64_t>(now - media.clipStartMicroseconds) : 0;
    stopped = !app.videoDecoder->Advance(time, media.frame);
  } else if (media.content == MediaContent::Midi) {
    stopped = media.midi->TakeEnded(MIDI_PLAYER_MEDIA);
  }
  if (stopped) HandleMediaStopped(app);
}

}  // namespace kq
