// Application state construction.
#include "app/app_state.h"

#include "anim2d/kqa_slot_table.h"
#include "formats/image_table.h"
#include "formats/kqb_model.h"
#include "formats/movie.h"
#include "formats/script_program.h"
#include "media/media_init.h"
#include "media/media_state.h"
#include "media/mixer.h"
#include "media/model_sounds.h"
#include "media/sound_slots.h"
#include "render/image_textures.h"
#include "render/kqb_textures.h"
#include "render/model_device_buffers.h"
#include "render/model_textures.h"
#include "render/slot_release.h"
#include "render/staging_buffer.h"
#include "render/text_font.h"
#include "render/video_frame_pass.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// A freed model slot's device objects go back to the device the player runs on at that moment.
// Buffers first, then textures: the order the device sees the releases in.
void ReleaseSlotOnDevice(void* context, int slot, SlotResources& resources) {
  // The context is the AppState that the constructor stored in the hook, so casting it back is
  // valid.
  AppState& app = *static_cast<AppState*>(context);
  ReleaseSlotResources(app.device, *app.modelBuffers, slot, resources);
  ReleaseModelTextures(app.device, *app.modelTextures, slot);
}

}  // namespace

// The tables made here are what lets the rest of the player dereference these pointers without a
// null check; of the owning pointers only program starts null. Members are initialised in the
// order the header declares them, not in the order of this list, so no initialiser may rely on a
// member declared after its own.
AppState::AppState(const Platform& platform)
    : clock(platform.clock),
      shell(platform.shell),
      files(platform.files),
      device(platform.device),
      windowMakesDevice(platform.windowMakesDevice),
      midiSynth(platform.midiSynth),
      videoDecoder(platform.videoDecoder),
      soundCardPullsMixer(platform.soundCardPullsMixer),
      executablePath(platform.executablePath),
      textFont(std::make_unique<TextFont>()),
      models(std::make_unique<ModelSlotTable>()),
      modelBuffers(std::make_unique<ModelDeviceBufferTable>()),
      images(std::make_unique<ImageTable>()),
      modelDrawing(std::make_unique<ModelDrawState>()),
      mixer(std::make_unique<Mixer>()),
      sounds(std::make_unique<SoundSlotTable>()),
      modelSounds(std::make_unique<ModelSoundTable>()),
      media(std::make_unique<MediaState>()),
      videoTexture(std::make_unique<VideoTextureCache>()),
      movie(std::make_unique<Movie>()),
      kqa(std::make_unique<KqaSlotTable>()),
      kqb(std::make_unique<KqbSlotTable>()),
      modelTextures(std::make_unique<ModelTextureTable>()),
      imageTextures(std::make_unique<ImageTextureTable>()),
      kqbTextures(std::make_unique<KqbTextureTable>()) {
  // The hook keeps a bare pointer to this object, which stays good because AppState can be neither
  // copied nor moved.
  models->releaseHook = SlotReleaseHook{ReleaseSlotOnDevice, this};
}

AppState::~AppState() {
  // The destructor body runs before any member is destroyed, so the media state and the mixer are
  // still whole here. The platform's video decoder is not owned and must outlive this object.
  if (media && mixer) ShutdownMedia(*media, *mixer, videoDecoder);
}

}  // namespace kq
