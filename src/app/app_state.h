// The one application state: every value and table of the player, and the platform services it
// was started with. Tests make as many independent players as they like.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_clock.h"
#include "base/key_table.h"
#include "display/display_state.h"
#include "scene/camera_light.h"
#include "scene/screen_text_table.h"

namespace kq {

class Clock;
class FileSystem;
class GraphicsDevice;
class Shell;
class Mixer;
class MidiSynth;
class VideoDecoder;
struct SoundSlotTable;
struct ModelSoundTable;
struct MediaState;
struct VideoTextureCache;
struct ScriptProgram;
struct ModelSlotTable;
struct ModelTextureTable;
struct ImageTable;
struct ImageTextureTable;
struct ModelDrawState;
struct ModelDeviceBufferTable;
struct Movie;
struct KqaSlotTable;
struct KqbSlotTable;
struct KqbTextureTable;
struct TextFont;

inline constexpr const char* DEFAULT_TITLE = " KQ Player 2005";

// What the player runs, chosen at start-up by the start file found.
enum RunMode : int32_t { RUN_NOTHING = 0, RUN_PROGRAM = 1, RUN_KQA = 3, RUN_MOVIE = 4 };

struct Platform {
  Clock* clock = nullptr;
  Shell* shell = nullptr;
  FileSystem* files = nullptr;
  GraphicsDevice* device = nullptr;      // none: the player runs without pictures
  // The main window makes the device (app.device) when it is created; start-up fails when it could
  // make none. Otherwise a missing device just means no pictures.
  bool windowMakesDevice = false;
  MidiSynth* midiSynth = nullptr;        // none: no music
  VideoDecoder* videoDecoder = nullptr;  // none: no video clips
  // A sound card pulls the mixer on its own thread, which must never wait for a soundfont: songs
  // wait for the synthesiser instead. Otherwise (a virtual clock) the mixer waits for it.
  bool soundCardPullsMixer = false;
  std::string executablePath;            // names the window title
};

struct AppState {
  explicit AppState(const Platform& platform);
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Platform services (not owned).
  Clock* clock;
  Shell* shell;
  FileSystem* files;
  GraphicsDevice* device;
  bool windowMakesDevice;
  MidiSynth* midiSynth;
  VideoDecoder* videoDecoder;
  bool soundCardPullsMixer;
  std::string executablePath;

  // Application values.
  int32_t runMode = RUN_NOTHING;
  int32_t movieState = 0;  // 0 none, 1 playing, 2 stop requested
  int32_t displayModeCode = 4;
  bool movieLoop = false;
  std::string rootDirectory;
  std::string dataDirectory;
  int32_t osVersionClass = 5;
  int32_t skinningLevel = 0;
  bool antialiasWish = false;
  bool antialiasing = false;
  std::string title = DEFAULT_TITLE;
  std::string lastDialogDirectory;
  int backBufferWidth = 640;
  int backBufferHeight = 480;
  bool videoPlaying = false;  // a video clip covers the scene and freezes it

  FrameClock frame;
  KeyTable keys;
  SceneLighting scene;
  ScreenTextTable text;
  std::unique_ptr<TextFont> textFont;  // the screen text's device font object and glyph atlases, never null
  DisplayState display;
  std::vector<ScreenTextEntry> lastFrameText;  // what the last frame's text pass drew
  // The last model file read, kept so that the next model load reads into memory already in use.
  std::vector<uint8_t> modelFileBytes;
  std::unique_ptr<ScriptProgram> program;
  std::unique_ptr<ModelSlotTable> models;        // the 64 model slots, never null
  std::unique_ptr<ModelDeviceBufferTable> modelBuffers;  // the model slots' device buffers, never null
  std::unique_ptr<ImageTable> images;            // the 1024 image entries and image slots, never null
  std::unique_ptr<ModelDrawState> modelDrawing;  // staging buffer and tessellation tables, never null
  // Sound and music, never null: the mixer everything sounds through, the 100 movie sound slots,
  // the model sounds, and the media window and music player.
  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<SoundSlotTable> sounds;
  std::unique_ptr<ModelSoundTable> modelSounds;
  std::unique_ptr<MediaState> media;
  std::unique_ptr<VideoTextureCache> videoTexture;  // the video picture on the device, never null
  std::unique_ptr<Movie> movie;  // the one real-time movie (the default movie until one loads), never null
  std::unique_ptr<KqaSlotTable> kqa;  // the 8 2D-animation slots, never null
  std::unique_ptr<KqbSlotTable> kqb;  // the 32 KQB model slots, never null
  // The device textures of the model slots, the image entries and the KQB slots, never null.
  std::unique_ptr<ModelTextureTable> modelTextures;
  std::unique_ptr<ImageTextureTable> imageTextures;
  std::unique_ptr<KqbTextureTable> kqbTextures;

  // Run bookkeeping.
  uint64_t stepCount = 0;   // steps started since start (the running step's number during a step)
  uint64_t frameCount = 0;  // frames presented since start
  bool quit = false;
  int exitCode = 0;

  // Called at the start of every step (after stepsRemaining is set); lets tests and tools watch.
  void (*stepObserver)(AppState& app, void* context) = nullptr;
  void* stepObserverContext = nullptr;
};

}  // namespace kq
