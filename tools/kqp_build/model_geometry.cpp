// Tube meshes and the rest of a KQP model from its description, and the images it names. Faces are
// wound clockwise as seen from outside, the side the player draws.
#include "model_geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/cp932.h"
#include "formats/texture_image.h"

namespace kq::tools {
namespace {

constexpr size_t MAX_KQP_COUNT = 65535;   // vertex, uv and face counts are 16 bits
constexpr size_t MAX_KQP_TEXTURES = 128;  // texture entries the player loads
constexpr float TWO_PI = 6.28318530717959f;

struct V3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

V3 Make(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalize(V3 a) {
  const float length = std::sqrt(Dot(a, a));
  return length > 0.0f ? Scale(a, 1.0f / length) : V3{};
}
std::array<float, 3> Array(V3 a) { return {a.x, a.y, a.z}; }

// The ring colour at `s` (0 at the first ring, 1 at the last), blended between the listed colours.
std::array<float, 4> ColorAt(const std::vector<std::array<float, 4>>& colors, float s) {
  if (colors.empty()) return {255.0f, 255.0f, 255.0f, 255.0f};
  if (colors.size() == 1) return colors[0];
  const float x = s * static_cast<float>(colors.size() - 1);
  const size_t k = std::min(static_cast<size_t>(x), colors.size() - 2);
  const float f = x - static_cast<float>(k);
  std::array<float, 4> out;
  for (int c = 0; c < 4; ++c) out[c] = colors[k][c] + f * (colors[k + 1][c] - colors[k][c]);
  return out;
}

// The skin of a point at `s` along a tube whose n bones have their centres at (k + 0.5) / n: the
// two bones whose centres it lies between, weighted by nearness; past the first or last centre,
// that bone alone.
testing::KqpSkin SkinAt(const std::vector<int>& bones, float s) {
  testing::KqpSkin skin;
  const float x = s * static_cast<float>(bones.size()) - 0.5f;
  if (x <= 0.0f || bones.size() == 1) {
    skin.bone1 = skin.bone2 = static_cast<uint16_t>(bones.front());
  } else if (x >= static_cast<float>(bones.size() - 1)) {
    skin.bone1 = skin.bone2 = static_cast<uint16_t>(bones.back());
  } else {
    const auto k = static_cast<size_t>(x);
    skin.bone1 = static_cast<uint16_t>(bones[k]);
    skin.bone2 = static_cast<uint16_t>(bones[k + 1]);
    skin.weight = 1.0f - (x - static_cast<float>(k));
  }
  skin.autoBind = 0;
  return skin;
}

// A vertex with its own normal and colour entry (uvs are kept apart: a vertex on a seam has
// one uv per side of it).
uint16_t AddVertex(testing::KqpModel& model, V3 position, V3 normal, const std::array<float, 4>& color,
                   const testing::KqpSkin& skin) {
  const auto index = static_cast<uint16_t>(model.positions.size());
  model.positions.push_back(Array(position));
  model.normals.push_back(Array(normal));
  model.colors.push_back(color);
  model.skin.push_back(skin);
  return index;
}

uint16_t AddUv(testing::KqpModel& model, float u, float v) {
  const auto index = static_cast<uint16_t>(model.uvs.size());
  model.uvs.push_back({u, v});
  return index;
}

struct CornerRef {
  uint16_t vertex;
  uint16_t uv;
};

void AddFace(testing::KqpModel& model, int group, std::initializer_list<CornerRef> corners) {
  testing::KqpFace face;
  face.group = group;
  for (CornerRef c : corners) face.corners.push_back({c.vertex, c.vertex, c.vertex, c.uv});
  model.faces.push_back(face);
}

bool AddTube(const SourceTube& tube, const std::string& sourceName, testing::KqpModel& model,
             std::vector<std::string>& errors) {
  const V3 from = Make(tube.from);
  const V3 axis = Add(Make(tube.to), Scale(from, -1.0f));
  const V3 along = Normalize(axis);
  if (Dot(along, along) == 0.0f) {
    errors.push_back(sourceName + ":" + std::to_string(tube.line) + ": a tube's ends must lie apart");
    return false;
  }
  const size_t vertices = static_cast<size_t>(tube.rings) * tube.sides + 2;
  const size_t faces = static_cast<size_t>(tube.rings - 1) * tube.sides + 2 * static_cast<size_t>(tube.sides);
  const size_t uvs = static_cast<size_t>(tube.rings) * (tube.sides + 1) + 1 + tube.sides;
  if (model.positions.size() + vertices > MAX_KQP_COUNT || model.faces.size() + faces > MAX_KQP_COUNT ||
      model.uvs.size() + uvs > MAX_KQP_COUNT) {
    errors.push_back(sourceName + ":" + std::to_string(tube.line) + ": more than 65535 vertices or faces");
    return false;
  }
  // e1 and e2 span the ring; e1 x e2 points against the axis, so rings run clockwise seen from
  // outside as the angle grows.
  const V3 helper = std::fabs(along.x) < 0.9f ? V3{1, 0, 0} : V3{0, 0, 1};
  const V3 e1 = Normalize(Add(helper, Scale(along, -Dot(helper, along))));
  const V3 e2 = Cross(e1, along);

  const uint16_t first = static_cast<uint16_t>(model.positions.size());
  const uint16_t firstUv = static_cast<uint16_t>(model.uvs.size());
  // Side `sides` is side 0 again, with its own uv column at u = around so the seam does not run
  // the image backwards across the last quad.
  auto ringCorner = [&](int ring, int side) {
    return CornerRef{static_cast<uint16_t>(first + ring * tube.sides + (side % tube.sides)),
                     static_cast<uint16_t>(firstUv + ring * (tube.sides + 1) + side)};
  };
  for (int ring = 0; ring < tube.rings; ++ring) {
    const float s = static_cast<float>(ring) / static_cast<float>(tube.rings - 1);
    const V3 centre = Add(from, Scale(axis, s));
    const std::array<float, 4> color = ColorAt(tube.colors, s);
    const testing::KqpSkin skin = SkinAt(tube.bones, s);
    for (int side = 0; side < tube.sides; ++side) {
      const float angle = TWO_PI * static_cast<float>(side) / static_cast<float>(tube.sides);
      const V3 out = Add(Scale(e1, std::cos(angle)), Scale(e2, std::sin(angle)));
      AddVertex(model, Add(centre, Scale(out, tube.radius)), out, color, skin);
    }
    for (int side = 0; side <= tube.sides; ++side)
      AddUv(model, tube.around * static_cast<float>(side) / static_cast<float>(tube.sides), tube.along * s);
  }
  const uint16_t startCap =
      AddVertex(model, from, Scale(along, -1.0f), ColorAt(tube.colors, 0.0f), SkinAt(tube.bones, 0.0f));
  const uint16_t endCap =
      AddVertex(model, Make(tube.to), along, ColorAt(tube.colors, 1.0f), SkinAt(tube.bones, 1.0f));
  // Both caps show the image's unit square laid over the disc: its centre in the middle.
  const uint16_t capCentreUv = AddUv(model, 0.5f, 0.5f);
  const uint16_t firstRimUv = static_cast<uint16_t>(model.uvs.size());
  for (int side = 0; side < tube.sides; ++side) {
    const float angle = TWO_PI * static_cast<float>(side) / static_cast<float>(tube.sides);
    AddUv(model, 0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle));
  }
  auto capCorner = [&](int ring, int side) {
    return CornerRef{ringCorner(ring, side).vertex, static_cast<uint16_t>(firstRimUv + side % tube.sides)};
  };
  for (int ring = 0; ring + 1 < tube.rings; ++ring) {
    for (int side = 0; side < tube.sides; ++side) {
      AddFace(model, tube.group,
              {ringCorner(ring, side), ringCorner(ring + 1, side), ringCorner(ring + 1, side + 1),
               ringCorner(ring, side + 1)});
    }
  }
  const int last = tube.rings - 1;
  for (int side = 0; side < tube.sides; ++side) {
    AddFace(model, tube.group, {{startCap, capCentreUv}, capCorner(0, side), capCorner(0, side + 1)});
    AddFace(model, tube.group, {{endCap, capCentreUv}, capCorner(last, side + 1), capCorner(last, side)});
  }
  return true;
}

}  // namespace

bool BuildKqpModel(const ModelSource& source, const std::string& sourceName, testing::KqpModel& model,
                   std::vector<std::string>& errors) {
  model = testing::KqpModel{};
  model.lightingEnabled = source.lighting;
  model.useVertexColors = source.vertexColors;
  // Texture entries from 1 on, one per distinct file name (entry 0, which no group draws, is left
  // unused); a model without textures has no entries.
  for (const SourceGroup& group : source.groups) {
    testing::KqpGroup out;
    out.name = Utf8ToCp932(group.name);
    out.color = group.color;
    if (!group.texture.empty()) {
      const std::string name = Utf8ToCp932(group.texture);
      if (model.textures.empty()) model.textures.push_back({0, {}});
      size_t entry = 1;
      while (entry < model.textures.size() && model.textures[entry].name != name) ++entry;
      if (entry == model.textures.size()) model.textures.push_back({1, name});
      out.textureIndex = static_cast<int32_t>(entry);
    }
    model.groups.push_back(out);
  }
  if (model.textures.size() > MAX_KQP_TEXTURES) {
    errors.push_back(sourceName + ": more than 127 texture files");
    return false;
  }
  bool ok = true;
  for (const SourceTube& tube : source.tubes) ok = AddTube(tube, sourceName, model, errors) && ok;
  for (const SourceMotion& motion : source.motions)
    model.motions.push_back({1, Utf8ToCp932(motion.name), motion.frames});
  for (size_t b = 0; b < source.bones.size(); ++b) {
    const SourceBone& bone = source.bones[b];
    testing::KqpBone out;
    out.name = Utf8ToCp932(bone.name);
    out.parent = bone.parent;
    out.restPosition = bone.offset;
    // One list per motion, keys in frame order; a bone without keys holds its rest pose.
    for (const SourceMotion& motion : source.motions) {
      std::vector<testing::KqpKey> keys;
      for (const SourceKey& key : motion.keys) {
        if (key.bone != static_cast<int>(b)) continue;
        keys.push_back({key.frame, key.move, key.rotation, key.scale});
      }
      std::stable_sort(keys.begin(), keys.end(),
                       [](const testing::KqpKey& a, const testing::KqpKey& c) { return a.frame < c.frame; });
      if (keys.empty()) keys.push_back({});
      out.keyLists.push_back(std::move(keys));
    }
    model.bones.push_back(std::move(out));
  }
  return ok;
}

testing::KqiImage BuildImage(const SourceImage& image) {
  auto pack = [](const std::array<float, 4>& c) {
    return PackArgb(static_cast<uint32_t>(c[3]), static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]),
                    static_cast<uint32_t>(c[2]));
  };
  const uint32_t first = pack(image.first);
  const uint32_t second = pack(image.second);
  return testing::MakeKqiImage(image.width, image.height, [&](int32_t x, int32_t y) {
    const int band =
        image.pattern == ImagePattern::Checker ? x / image.cell + y / image.cell : y / image.cell;
    return band % 2 == 0 ? first : second;
  });
}

}  // namespace kq::tools
