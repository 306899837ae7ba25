// 2D-animation slots: the default animation, loading a KQA file with its images, and the slot
// operations of start-up and movies.
#include "anim2d/kqa_slots.h"

#include <cstring>
#include <vector>

#include "anim2d/kqa_reader.h"
#include "app/app_state.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/library_texture.h"

namespace kq {
namespace {

constexpr int32_t KQA_OLDEST_REFUSED = 2002999;
constexpr int32_t KQA_NEWEST_REFUSED = 2004051;  // this version and every later one are refused
constexpr int32_t KQA_FAILED_IMAGE_SIDE = 32;

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_KQA_SLOTS; }

}  // namespace

KqaAnimation::KqaAnimation() {
  motions[0].used = 1;
  CopyToField(motions[0].name, "モーション名");
  for (KqaPart& part : parts) {
    for (KqaKeyList& list : part.keyLists) {
      list.keys.reserve(KQA_KEY_LIST_CAPACITY);
      list.keys.push_back(KqaKey{});
    }
  }
}

KqaAnimation* KqaAnimationOf(AppState& app, int slot) {
  return ValidSlot(slot) ? app.kqa->slots[slot].animation.get() : nullptr;
}

const KqaAnimation* KqaAnimationOf(const AppState& app, int slot) {
  return ValidSlot(slot) ? app.kqa->slots[slot].animation.get() : nullptr;
}

void ResetKqaSlot(AppState& app, int slot) {
  if (!ValidSlot(slot)) return;
  KqaSlot& s = app.kqa->slots[slot];
  if (s.animation) s.animation->playing = 0;
  s.animation = std::make_unique<KqaAnimation>();
  s.active = 1;
}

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
  if (fileName.empty()) {
    ShowMessage(app, "ファイル名が指定されていません。");
    return false;
  }
  const std::string name = Cp932ToUtf8(fileName);
  std::vector<uint8_t> bytes;
  if (app.files == nullptr || !app.files->ReadFile(fileName, bytes)) {
    ShowMessage(app, FormatMessage("%s を開くことができませんでした。", name.c_str()));
    return false;
  }
  if (bytes.size() < 3 || bytes[0] != 'K' || bytes[1] != 'Q' || bytes[2] != 'A') {
    ShowMessage(app, FormatMessage("%s は、ＫＱＡ形式ではありません。", name.c_str()));
    return false;
  }
  // A file that ends within the version counts as the oldest version.
  int32_t version = 0;
  if (bytes.size() >= 7) std::memcpy(&version, bytes.data() + 3, 4);

  ResetKqaSlot(app, slot);
  KqaSlot& s = app.kqa->slots[slot];
  KqaAnimation& animation = *s.animation;
  if (version <= KQA_OLDEST_REFUSED) {
    ShowMessage(app, FormatMessage("ＫＱＡ形式のバージョンが古いので\n読み込むことができません。\n\n%s",
                                   name.c_str()));
    return false;
  }
  if (version >= KQA_NEWEST_REFUSED) {
    ShowMessage(app, FormatMessage("ＫＱＡ形式のバージョンが新しいので\n読み込むことができません。\n最新版へ"
                                   "バージョンアップして下さい。\n\n%s",
                                   name.c_str()));
    return false;
  }
  ReadKqaBody(bytes, version, animation);  // a short file keeps the defaults for what it lacks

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

bool SetKqaPosition(AppState& app, int slot, float x, float y) {
  KqaAnimation* animation = KqaAnimationOf(app, slot);
  if (animation == nullptr) return false;
  animation->kqaPositionX = x;
  animation->kqaPositionY = y;
  return true;
}

void HideAllKqa(AppState& app) {
  for (KqaSlot& s : app.kqa->slots) {
    if (s.animation) s.animation->playing = 0;
  }
}

bool KqaSlotInUse(const AppState& app, int slot) { return KqaAnimationOf(app, slot) != nullptr; }

void SetKqaFrame(AppState& app, int slot, int frame) {
  if (KqaAnimation* animation = KqaAnimationOf(app, slot)) animation->currentFrame = frame;
}

int KqaMotionFrameCount(const AppState& app, int slot) {
  const KqaAnimation* animation = KqaAnimationOf(app, slot);
  if (animation == nullptr) return 0;
  const int motion = animation->currentMotion;
  if (motion < 0 || motion >= MAX_KQA_MOTIONS) return 0;
  return animation->motions[motion].frameCount;
}

}  // namespace kq
