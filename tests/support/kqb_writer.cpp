// KQB file writer for tests.
#include "support/kqb_writer.h"

namespace kq::testing {
namespace {

// Copies n bytes exactly as they lie in memory, so multi-byte values reach the file in the byte
// order of the machine running the tests.
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
// The type argument fixes the field's width in the file, which is why the calls spell it out:
// deducing it from a struct member would let a change to that member shift everything behind it.
template <typename T>
void Put(std::vector<uint8_t>& out, T v) {
  PutBytes(out, &v, sizeof(v));
}
// The prefix counts bytes, not characters, and no terminator follows; an empty string is just four
// zero bytes.
void PutString(std::vector<uint8_t>& out, const std::string& s) {
  Put<int32_t>(out, static_cast<int32_t>(s.size()));
  PutBytes(out, s.data(), s.size());
}

}  // namespace

// Sections follow one another without offsets or markers, so a reader finds each one only by
// consuming the one before; the order of the statements is the format.
std::vector<uint8_t> WriteKqb(const KqbFile& f) {
  std::vector<uint8_t> out;
  PutBytes(out, f.tag, 3);
  Put<uint32_t>(out, f.version);
  // These counts are 16 bits wide, so count and data agree only up to 65535 entries per list.
  Put<uint16_t>(out, static_cast<uint16_t>(f.points.size()));
  Put<uint16_t>(out, static_cast<uint16_t>(f.colors.size()));
  Put<uint16_t>(out, static_cast<uint16_t>(f.uvs.size()));
  for (const auto& p : f.points) PutBytes(out, p.data(), 8);
  for (const auto& c : f.colors) PutBytes(out, c.data(), 16);
  for (const auto& uv : f.uvs) PutBytes(out, uv.data(), 8);
  // Driven by the points, not by f.skin: three points with one skin entry give three 12-byte
  // records, the last two with default values, and surplus skin entries are dropped.
  for (size_t i = 0; i < f.points.size(); ++i) {
    KqbFileSkin s = i < f.skin.size() ? f.skin[i] : KqbFileSkin{};
    Put<uint16_t>(out, s.bone1);
    Put<uint16_t>(out, s.bone2);
    Put<float>(out, s.weight);
    Put<int32_t>(out, 0);
  }
  Put<uint16_t>(out, static_cast<uint16_t>(f.faces.size()));
  for (const KqbFileFace& face : f.faces) {
    Put<int32_t>(out, face.used);
    // One byte holds the corner count, so a face can describe at most 255 corners.
    Put<uint8_t>(out, static_cast<uint8_t>(face.corners.size()));
    for (const KqbFileCorner& c : face.corners) {
      Put<uint16_t>(out, c.point);
      Put<uint16_t>(out, c.color);
      Put<uint16_t>(out, c.uv);
      Put<uint16_t>(out, 0);
    }
    Put<int32_t>(out, face.group);
  }
  Put<uint16_t>(out, static_cast<uint16_t>(f.textures.size()));
  for (const KqbFileTexture& t : f.textures) {
    Put<int32_t>(out, t.used);
    if (t.used == 1) PutString(out, t.name);
  }
  Put<int32_t>(out, static_cast<int32_t>(f.groups.size()));
  for (const KqbFileGroup& g : f.groups) {
    PutString(out, g.name);
    Put<int32_t>(out, g.textureIndex);
    PutBytes(out, g.color.data(), 16);
    Put<int32_t>(out, g.displayMode);
    Put<uint8_t>(out, 0);
    for (int i = 0; i < 4; ++i) Put<float>(out, 0.0f);
  }
  Put<int32_t>(out, f.lighting);
  Put<int32_t>(out, f.vertexColors);
  Put<int32_t>(out, f.outline);
  Put<float>(out, f.outlineWidth);
  Put<int32_t>(out, static_cast<int32_t>(f.motions.size()));
  for (const KqbFileMotion& m : f.motions) {
    Put<int32_t>(out, m.used);
    // A motion that is not in use still counts in the total above and still gets a key list in
    // each bone below; only its name and frame count are left out.
    if (m.used != 1) continue;
    PutString(out, m.name);
    Put<int32_t>(out, m.frameCount);
  }
  Put<int32_t>(out, static_cast<int32_t>(f.bones.size()));
  for (const KqbFileBone& b : f.bones) {
    PutString(out, b.name);
    Put<int32_t>(out, b.parent);
    Put<float>(out, b.restX);
    Put<float>(out, b.restY);
    Put<float>(out, b.restRotation);
    Put<float>(out, b.restScaleX);
    Put<float>(out, b.restScaleY);
    // Looping over the motions keeps the number of lists per bone equal to the motion count,
    // whatever size b.keys has.
    for (size_t m = 0; m < f.motions.size(); ++m) {
      const std::vector<KqbFileKey> none;
      const std::vector<KqbFileKey>& keys = m < b.keys.size() ? b.keys[m] : none;
      Put<int32_t>(out, static_cast<int32_t>(keys.size()));
      // The struct's six 4-byte members are copied as one 24-byte block, so their declaration
      // order is the file layout.
      for (const KqbFileKey& k : keys) PutBytes(out, &k, sizeof(k));
    }
  }
  return out;
}

}  // namespace kq::testing
