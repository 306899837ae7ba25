// SDL2 audio output.
#include "sdl/sdl_audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "media/mixer.h"

namespace kq {
namespace {

constexpr int OUTPUT_CHANNELS = 2;
constexpr int BUFFER_FRAMES = 256;  // about 5.8 ms at 44.1 kHz: a play reaches the output within one buffer

// ALSA prints each failure of its configuration to stderr on its own. While SDL looks for a device
// those go to a handler that drops them, so a machine without sound gets the player's one line.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void DropAlsaError(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsa {
 public:
  QuietAlsa() {
    library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (library_ != nullptr) {
      setHandler_ = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library_, "snd_lib_error_set_handler"));
    }
    if (setHandler_ != nullptr) setHandler_(DropAlsaError);
  }
  ~QuietAlsa() {
    if (setHandler_ != nullptr) setHandler_(nullptr);
    if (library_ != nullptr) dlclose(library_);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

 private:
  void* library_ = nullptr;
  AlsaSetErrorHandler setHandler_ = nullptr;
};

}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

void SdlAudioOutput::Fill(void* userdata, uint8_t* stream, int length) {
  SdlAudioOutput* output = static_cast<SdlAudioOutput*>(userdata);
  int frames = length / static_cast<int>(OUTPUT_CHANNELS * sizeof(int16_t));
  if (output->mixer_ != nullptr && frames > 0) {
    output->mixer_->MixInt16(reinterpret_cast<int16_t*>(stream), frames);
    int used = frames * static_cast<int>(OUTPUT_CHANNELS * sizeof(int16_t));
    if (used < length) std::memset(stream + used, 0, static_cast<size_t>(length - used));
  } else {
    std::memset(stream, 0, static_cast<size_t>(length));
  }
}

bool SdlAudioOutput::Open(Mixer* mixer, int rate) {
  CloseDevice();
  // The window belongs to GTK: SDL is asked for sound only, and must leave Ctrl+C and SIGTERM alone.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietAlsa quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "kqplayer: no sound output (%s); playing silently\n", SDL_GetError());
    return false;
  }
  audioInitialised_ = true;
  mixer_ = mixer;
  SDL_AudioSpec wanted = {};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = OUTPUT_CHANNELS;
  wanted.samples = BUFFER_FRAMES;
  wanted.callback = Fill;
  wanted.userdata = this;
  SDL_AudioSpec obtained = {};
  // No changes allowed: SDL converts to what the device takes, so the mixer keeps its one rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "kqplayer: no sound output (%s); playing silently\n", SDL_GetError());
    CloseDevice();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::OpenInBackground(Mixer* mixer, int rate) {
  Close();
  opener_ = std::thread([this, mixer, rate] { Open(mixer, rate); });
}

void SdlAudioOutput::Close() {
  if (opener_.joinable()) opener_.join();
  CloseDevice();
}

void SdlAudioOutput::CloseDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  device_ = 0;
  mixer_ = nullptr;
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = false;
}

}  // namespace kq
