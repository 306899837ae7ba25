// Builds KQV movie files from plain structs: the object records with the key layout of their kind,
// the resource strings, music, sound and subtitle tables, the next movie and the object trailer.
// Strings are written as given (cp932 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kq::testing {

constexpr int32_t KQV_WRITER_VERSION = 2004050;

// One key; only the fields of the object's kind are written: kinds 0..4 position, rotation, scale
// and colour; kind 5 position (the eye) and target; kind 6 colour; other kinds frame and value only.
struct KqvKey {
  int32_t frame = 0;
  int32_t value = 0;
  std::array<float, 3> position = {};
  std::array<float, 3> rotation = {};
  std::array<float, 3> scale = {1.0f, 1.0f, 1.0f};
  std::array<float, 4> colour = {255.0f, 255.0f, 255.0f, 255.0f};
  std::array<float, 3> target = {};
};

struct KqvObject {
  std::string name;
  int32_t kind = 0;
  std::array<int32_t, 3> flags = {1, 1, 1};
  std::vector<KqvKey> keys;
  std::optional<int32_t> declaredKeyCount;  // written instead of keys.size()
  // Kinds 0..4 only: the resource strings and the scene role that follows them.
  std::string auxiliaryName1;
  std::string resourceFile;
  std::string auxiliaryName2;
  int32_t resourceSceneRole = 0;
  // The object trailer: a name (none: `name` again) and the scene role that replaces the one above.
  std::optional<std::string> trailerName;
  int32_t sceneRole = 0;
};

struct KqvSoundEntry {
  std::string name;
  std::string file;
};

struct KqvMovie {
  std::array<char, 3> magic = {'K', 'Q', 'V'};
  int32_t version = KQV_WRITER_VERSION;
  int32_t frameCount = 60;
  std::vector<KqvObject> objects;
  std::optional<int32_t> declaredObjectCount;  // written instead of objects.size()
  int32_t musicFlag = 0;                       // the music strings are written only when it is 1
  std::string musicName;
  std::string musicFile;
  std::vector<KqvSoundEntry> sounds;   // entries 1, 2, ...: the count written is sounds.size() + 1
  std::vector<std::string> subtitles;  // entries 1, 2, ...: the count written is subtitles.size() + 1
  int32_t reserved = 0;
  std::string nextMovie;
};

std::vector<uint8_t> WriteKqv(const KqvMovie& movie);

// A key of an image, 2D animation, KQB or model object at `frame`, with position (x, y, z).
KqvKey KqvPlacementKey(int32_t frame, float x, float y, float z = 0.0f, int32_t value = 0);
// A camera key at `frame`: eye and target.
KqvKey KqvCameraKey(int32_t frame, std::array<float, 3> eye, std::array<float, 3> target);
// A key of a sound or subtitle object: the value names the sound slot or the subtitle entry.
KqvKey KqvValueKey(int32_t frame, int32_t value);

}  // namespace kq::testing
