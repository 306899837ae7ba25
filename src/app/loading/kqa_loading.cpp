// Loading a KQA file: the file read once, the reader's messages, the slot reset, the images through
// the library loader and the anchors the older versions take from the image sizes.
#include "app/loading/kqa_loading.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "anim2d/kqa_slots.h"
#include "app/app_state.h"
#include "app/loading/content_file.h"
#include "app/loading/texture_loading.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/kqa_reader.h"

namespace kq {
namespace {

constexpr int32_t KQA_FAILED_IMAGE_SIDE = 32;

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_KQA_SLOTS; }

void ShowMessages(AppState& app, const Messages& messages) {
  for (const Message& message : messages) ShowMessage(app, message.text);
}

}  // namespace

void LoadKqaImage(AppState& app, int slot, int index, std::string_view fileName) {
  if (!ValidSlot(slot) || index < 0 || index >= MAX_KQA_IMAGES) return;
  KqaSlot& s = app.kqa->slots[slot];
  KqaImageEntry& entry = s.images[index];
  CopyToField(entry.name, fileName);
  if (s.animation) CopyToField(s.animation->imageNames[index], fileName);
  if (LoadLibraryTexture(app, s.textures[index], fileName, entry.width, entry.height)) {
    if (index == 0) s.imageZeroLoaded = true;
  } else {
    entry.width = KQA_FAILED_IMAGE_SIDE;
    entry.height = KQA_FAILED_IMAGE_SIDE;
  }
}

bool LoadKqa(AppState& app, int slot, std::string_view fileName) {
  if (!ValidSlot(slot)) return false;
  std::vector<uint8_t> bytes;
  if (!ReadContentFile(app, fileName, bytes)) return false;
  const std::string name = Cp932ToUtf8(fileName);
  KqaReadResult read = ReadKqa(bytes, name);
  if (read.status == KqaReadStatus::NotKqa) {
    ShowMessages(app, read.messages);
    return false;
  }
  // A refused version still replaces the slot's animation with an empty one.
  ResetKqaSlot(*app.kqa, slot);
  ShowMessages(app, read.messages);
  if (read.status != KqaReadStatus::Read) return false;

  KqaSlot& s = app.kqa->slots[slot];
  s.animation = std::move(read.animation);  // a short file keeps the defaults for what it lacks
  KqaAnimation& animation = *s.animation;
  s.active = 1;
  animation.playing = 1;
  CopyToField(animation.filePath, fileName);
  for (int32_t i = 0; i < animation.imageCount && i < MAX_KQA_IMAGES; ++i) {
    // Copied first: loading stores the name into imageNames[i] again.
    const std::string imageName(FieldText(animation.imageNames[i]));
    LoadKqaImage(app, slot, i, imageName);
  }
  if (animation.version == KQA_V2003000 || animation.version == KQA_V2004000) {
    for (int32_t i = 0; i < animation.imageCount && i < MAX_KQA_IMAGES; ++i) {
      animation.anchorX[i] = static_cast<int32_t>(static_cast<float>(s.images[i].width) * 0.5f);
      animation.anchorY[i] = static_cast<int32_t>(static_cast<float>(s.images[i].height) * 0.5f);
    }
  }
  if (app.clock != nullptr) RestartFrameClock(app.frame, *app.clock);
  return true;
}

}  // namespace kq
