// KQV file builder.
#include "support/kqv_writer.h"

#include <cstring>

namespace kq::testing {
namespace {

// Little-endian byte collector; floats go through I32 as bit patterns, and strings get a byte
// count in front.
class Out {
 public:
  void I32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void F32(float v) {
    int32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    I32(bits);
  }
  template <size_t N>
  void Floats(const std::array<float, N>& values) {
    for (float v : values) F32(v);
  }
  void String(const std::string& text) {
    I32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }

  std::vector<uint8_t> bytes;
};

// Decides both the long key layout in Key and which objects appear in the resource table, so
// changing the range alters two sections of the file.
bool HasResource(int32_t kind) { return kind >= 0 && kind <= 4; }

// The kind is not repeated in the key, so a reader needs the object's kind to know the key size:
// 60 bytes for kinds 0 to 4, 32 for kind 5, 24 for kind 6 and 8 for others.
void Key(Out& out, int32_t kind, const KqvKey& key) {
  out.I32(key.frame);
  out.I32(key.value);
  if (HasResource(kind)) {
    out.Floats(key.position);
    out.Floats(key.rotation);
    out.Floats(key.scale);
    out.Floats(key.colour);
  } else if (kind == 5) {
    out.Floats(key.position);
    out.Floats(key.target);
  } else if (kind == 6) {
    out.Floats(key.colour);
  }
}

}  // namespace

std::vector<uint8_t> WriteKqv(const KqvMovie& movie) {
  Out out;
  out.bytes.insert(out.bytes.end(), movie.magic.begin(), movie.magic.end());
  out.I32(movie.version);
  out.I32(movie.frameCount);
  // An override changes just the stored number; the loop below still writes every object. The key
  // count works the same way.
  out.I32(movie.declaredObjectCount.value_or(static_cast<int32_t>(movie.objects.size())));
  for (const KqvObject& object : movie.objects) {
    out.String(object.name);
    out.I32(object.declaredKeyCount.value_or(static_cast<int32_t>(object.keys.size())));
    out.I32(object.kind);
    for (int32_t flag : object.flags) out.I32(flag);
    for (const KqvKey& key : object.keys) Key(out, object.kind, key);
  }
  for (const KqvObject& object : movie.objects) {
    // Skipped objects leave no placeholder, so resource entries match up with objects only by
    // walking the list in order and testing the kind.
    if (!HasResource(object.kind)) continue;
    out.String(object.auxiliaryName1);
    out.String(object.resourceFile);
    out.String(object.auxiliaryName2);
    out.I32(object.resourceSceneRole);
  }
  out.I32(movie.musicFlag);
  if (movie.musicFlag == 1) {
    out.String(movie.musicName);
    out.String(movie.musicFile);
  }
  // The stored count is one higher than the number of entries written: two sounds give 3.
  // Subtitles follow the same rule, and empty tables store 1.
  out.I32(static_cast<int32_t>(movie.sounds.size()) + 1);
  for (const KqvSoundEntry& sound : movie.sounds) {
    out.String(sound.name);
    out.String(sound.file);
  }
  out.I32(static_cast<int32_t>(movie.subtitles.size()) + 1);
  for (const std::string& subtitle : movie.subtitles) out.String(subtitle);
  out.I32(movie.reserved);
  out.String(movie.nextMovie);
  // A third pass over the objects, this time without a kind test, so the trailer has one entry per
  // object.
  for (const KqvObject& object : movie.objects) {
    out.String(object.trailerName.value_or(object.name));
    out.I32(object.sceneRole);
  }
  return out.bytes;
}

// Rotation, scale and colour keep the KqvKey defaults: no rotation, unit scale and 255 in each
// colour channel.
KqvKey KqvPlacementKey(int32_t frame, float x, float y, float z, int32_t value) {
  KqvKey key;
  key.frame = frame;
  key.value = value;
  key.position = {x, y, z};
  return key;
}

// The eye goes into `position`, which Key writes ahead of `target` for kind 5; `value` stays 0.
KqvKey KqvCameraKey(int32_t frame, std::array<float, 3> eye, std::array<float, 3> target) {
  KqvKey key;
  key.frame = frame;
  key.position = eye;
  key.target = target;
  return key;
}

// Other fields keep their defaults and reach the file only if the object's kind writes them.
KqvKey KqvValueKey(int32_t frame, int32_t value) {
  KqvKey key;
  key.frame = frame;
  key.value = value;
  return key;
}

}  // namespace kq::testing
