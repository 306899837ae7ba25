// KQP model file writer, version by version.
#include "support/kqp_writer.h"

#include <cstring>

namespace kq::testing {
namespace {

// Collects the file in `bytes`. Integers are split by shifting, lowest byte first, so the output
// is little-endian on any host.
class Out {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // Copies the bit pattern rather than converting the value: 1.0f is stored as 0x3F800000, not as
  // the integer 1.
  void F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  template <size_t N>
  void Floats(const std::array<float, N>& values) {
    for (float v : values) F32(v);
  }
  void String(const std::string& text) {
    I32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  void Zeros(size_t count) { bytes.insert(bytes.end(), count, 0); }

  std::vector<uint8_t> bytes;
};

// Size of a skin record: Short is 8 bytes, Full adds autoBind for 12, and None leaves the section
// out entirely.
enum class Skin { None, Short, Full };
// Selects which group fields are written and in which order; see Groups.
enum class GroupForm { Oldest, SidedFirst, Coloured, Current };

// Each ignored word becomes four zero bytes after the version, so ignoredWords = 2 moves the
// following data by 8 bytes.
void Header(Out& out, const KqpModel& m, int ignoredWords) {
  out.bytes.insert(out.bytes.end(), m.tag.begin(), m.tag.end());
  out.I32(m.version);
  out.Zeros(4 * static_cast<size_t>(ignoredWords));
}

// The four counts stand together ahead of the arrays, so Geometry must later write the arrays in
// this same order. Each holds at most 65535.
void Counts(Out& out, const KqpModel& m) {
  out.U16(static_cast<uint16_t>(m.positions.size()));
  out.U16(static_cast<uint16_t>(m.normals.size()));
  out.U16(static_cast<uint16_t>(m.colors.size()));
  out.U16(static_cast<uint16_t>(m.uvs.size()));
}

void Geometry(Out& out, const KqpModel& m) {
  for (const auto& p : m.positions) out.Floats(p);
  for (const auto& n : m.normals) out.Floats(n);
  for (const auto& c : m.colors) out.Floats(c);
  for (const auto& uv : m.uvs) out.Floats(uv);
}

// Writes one record per position, since the section has no count of its own; a short m.skin is
// filled up with defaults and a longer one is cut.
void SkinEntries(Out& out, const KqpModel& m, Skin form) {
  if (form == Skin::None) return;
  for (size_t v = 0; v < m.positions.size(); ++v) {
    KqpSkin skin = v < m.skin.size() ? m.skin[v] : KqpSkin{};
    out.U16(skin.bone1);
    out.U16(skin.bone2);
    out.F32(skin.weight);
    if (form == Skin::Full) out.I32(skin.autoBind);
  }
}

// Unused faces are written in full, unlike unused textures. A face with four corners takes 4 + 1 +
// 4 * 8 + 4 = 41 bytes.
void Faces(Out& out, const KqpModel& m) {
  out.U16(static_cast<uint16_t>(m.faces.size()));
  for (const KqpFace& face : m.faces) {
    out.I32(face.used);
    out.U8(static_cast<uint8_t>(face.corners.size()));
    for (const KqpCorner& c : face.corners) {
      out.U16(c.vertex);
      out.U16(c.normal);
      out.U16(c.color);
      out.U16(c.uv);
    }
    out.I32(face.group);
  }
}

// An unused texture keeps its slot and is reduced to its flag, so the entries after it keep their
// index.
void Textures(Out& out, const KqpModel& m) {
  out.U16(static_cast<uint16_t>(m.textures.size()));
  for (const KqpTexture& t : m.textures) {
    out.I32(t.used);
    if (t.used == 1) out.String(t.name);
  }
}

// The forms differ in order as well as in content: doubleSided is absent in Oldest, leads the
// record in SidedFirst, ends it in Coloured, and comes before reservedMode in Current. Cases must
// therefore not be merged just because they share fields.
void Groups(Out& out, const KqpModel& m, GroupForm form) {
  out.I32(static_cast<int32_t>(m.groups.size()));
  for (const KqpGroup& g : m.groups) {
    switch (form) {
      case GroupForm::Oldest:
        out.String(g.name);
        out.I32(g.textureIndex);
        out.U8(g.legacyParam);
        out.Floats(g.uvTransform);
        break;
      case GroupForm::SidedFirst:
        out.I32(g.doubleSided);
        out.String(g.name);
        out.I32(g.textureIndex);
        out.U8(g.legacyParam);
        out.Floats(g.uvTransform);
        break;
      case GroupForm::Coloured:
        out.String(g.name);
        out.I32(g.textureIndex);
        out.Floats(g.color);
        out.I32(g.displayMode);
        out.U8(g.legacyParam);
        out.Floats(g.uvTransform);
        out.I32(g.reservedMode);
        out.I32(g.mirror);
        out.I32(g.doubleSided);
        break;
      case GroupForm::Current:
        out.String(g.name);
        out.I32(g.textureIndex);
        out.Floats(g.color);
        out.I32(g.displayMode);
        out.U8(g.legacyParam);
        out.Floats(g.uvTransform);
        out.I32(g.doubleSided);
        out.I32(g.reservedMode);
        out.I32(g.mirror);
        out.I32(g.specularEnabled);
        for (int32_t c : g.specularColor) out.I32(c);
        break;
    }
  }
}

void DrawFlags(Out& out, const KqpModel& m) {
  out.I32(m.lightingEnabled);
  out.I32(m.useVertexColors);
  out.I32(m.outlineEnabled);
  out.F32(m.outlineWidth);
}

// With gapBeforeFrames, four zero bytes separate the name from the frame count. Unused motions
// consist of the flag alone and get no gap.
void Motions(Out& out, const KqpModel& m, bool gapBeforeFrames) {
  out.I32(static_cast<int32_t>(m.motions.size()));
  for (const KqpMotion& motion : m.motions) {
    out.I32(motion.used);
    if (motion.used != 1) continue;
    out.String(motion.name);
    if (gapBeforeFrames) out.Zeros(4);
    out.I32(motion.frameCount);
  }
}

// Each bone carries its rest pose and then one key list per model motion, including unused
// motions, because the number of lists is not stored. A key takes 4 + 12 + 16 + 12 = 44 bytes.
void Bones(Out& out, const KqpModel& m) {
  out.I32(static_cast<int32_t>(m.bones.size()));
  for (const KqpBone& bone : m.bones) {
    out.String(bone.name);
    out.I32(bone.parent);
    out.Floats(bone.restPosition);
    out.Floats(bone.restRotation);
    out.Floats(bone.restScale);
    for (size_t motion = 0; motion < m.motions.size(); ++motion) {
      static const std::vector<KqpKey> none;
      const std::vector<KqpKey>& keys = motion < bone.keyLists.size() ? bone.keyLists[motion] : none;
      out.I32(static_cast<int32_t>(keys.size()));
      for (const KqpKey& key : keys) {
        out.I32(key.frame);
        out.Floats(key.position);
        out.Floats(key.rotation);
        out.Floats(key.scale);
      }
    }
  }
}

// This layout has no skin, texture table or group table. The face count appears twice, once before
// the geometry and again at the start of Faces.
void Write2000080(Out& out, const KqpModel& m) {
  Header(out, m, 2);
  out.I32(m.textureFlag);
  out.Zeros(4);
  Counts(out, m);
  out.U16(static_cast<uint16_t>(m.faces.size()));
  Geometry(out, m);
  Faces(out, m);
  if (m.textureFlag == 1) {
    // A model without groups still needs these bytes once the flag is 1, so a default group
    // supplies them.
    KqpGroup group = m.groups.empty() ? KqpGroup{} : m.groups[0];
    out.String(m.flagTextureName);
    out.U8(group.legacyParam);
    out.Floats(group.uvTransform);
  }
}

// Shared by two skin record sizes: for four positions the section is 32 bytes with Short and 48
// with Full, and all else is identical.
void Write2001(Out& out, const KqpModel& m, Skin skin) {
  Header(out, m, 1);
  Counts(out, m);
  Geometry(out, m);
  SkinEntries(out, m, skin);
  Faces(out, m);
  Textures(out, m);
  Groups(out, m, GroupForm::Oldest);
  out.Floats(m.modelColor);
}

// Unlike Write2001, there is no ignored word after the version, and four zero bytes follow the
// model colour.
void Write2002(Out& out, const KqpModel& m, GroupForm groups) {
  Header(out, m, 0);
  Counts(out, m);
  Geometry(out, m);
  SkinEntries(out, m, Skin::Full);
  Faces(out, m);
  Textures(out, m);
  Groups(out, m, groups);
  out.Floats(m.modelColor);
  out.Zeros(4);
}

// Key frames are one list shared by all bones, so the bone records hold no counts of their own and
// depend on keyFrames.size() for their length.
void Write2003030(Out& out, const KqpModel& m) {
  Header(out, m, 0);
  Counts(out, m);
  Geometry(out, m);
  SkinEntries(out, m, Skin::Full);
  Faces(out, m);
  Textures(out, m);
  Groups(out, m, GroupForm::Current);
  out.Floats(m.modelColor);
  out.Zeros(4);
  out.I32(m.firstMotionFrames);
  out.I32(static_cast<int32_t>(m.keyFrames.size()));
  for (int32_t frame : m.keyFrames) out.I32(frame);
  out.I32(static_cast<int32_t>(m.bones.size()));
  for (const KqpBone& bone : m.bones) {
    out.Zeros(4);
    out.String(bone.name);
    out.I32(bone.parent);
    // Every bone reserves 36 zero bytes per shared key frame, for instance 108 for three;
    // bone.keyLists is not written in this layout.
    out.Zeros(36 * m.keyFrames.size());
  }
  // The rest poses form a second table after all bone records, in the same bone order. Twelve zero
  // bytes stand between position and scale, and restRotation is not written.
  for (const KqpBone& bone : m.bones) {
    out.Floats(bone.restPosition);
    out.Zeros(12);
    out.Floats(bone.restScale);
  }
  out.Zeros(12);
  Motions(out, m, true);
  out.I32(static_cast<int32_t>(m.sounds.size()));
  for (const std::string& sound : m.sounds) out.String(sound);
  // One zero word per key frame, without a count, so this too must stay in step with the list
  // above.
  out.Zeros(4 * m.keyFrames.size());
  DrawFlags(out, m);
}

// DrawFlags comes directly after the groups here, whereas Write2003030 puts it at the very end.
void WriteCurrent(Out& out, const KqpModel& m) {
  Header(out, m, 0);
  Counts(out, m);
  Geometry(out, m);
  SkinEntries(out, m, Skin::Full);
  Faces(out, m);
  Textures(out, m);
  Groups(out, m, GroupForm::Current);
  DrawFlags(out, m);
  Motions(out, m, false);
  Bones(out, m);
}

}  // namespace

// The version selects only the layout; Header stores model.version unchanged, so an unlisted
// number appears in the file in front of the current layout.
std::vector<uint8_t> WriteKqp(const KqpModel& model) {
  Out out;
  switch (model.version) {
    case 2000080:
      Write2000080(out, model);
      break;
    case 2001010:
    case 2001050:
      Write2001(out, model, Skin::Short);
      break;
    case 2001060:
      Write2001(out, model, Skin::Full);
      break;
    case 2002000:
    case 2002020:
      Write2002(out, model, GroupForm::SidedFirst);
      break;
    case 2002100:
      Write2002(out, model, GroupForm::Coloured);
      break;
    case 2003030:
      Write2003030(out, model);
      break;
    default:
      WriteCurrent(out, model);
      break;
  }
  return out.bytes;
}

// Leaves textures, motions, bones and skin empty; the skin section is still filled with one
// default record per position.
KqpModel MakeKqpQuad(int32_t version) {
  KqpModel model;
  model.version = version;
  model.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  model.normals = {{0, 0, -1}};
  model.colors = {{10, 20, 30, 255}};
  model.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  KqpFace face;
  // Corner v pairs position v with uv v, while all four share normal 0 and colour 0, the only
  // entries of those lists.
  for (uint16_t v = 0; v < 4; ++v) face.corners.push_back({v, 0, 0, v});
  model.faces = {face};
  KqpGroup group;
  group.name = "body";
  model.groups = {group};
  return model;
}

}  // namespace kq::testing
