// Dump of KQB flat bone models: the header, the reader's messages, and the model it fills.
#include <cstring>
#include <memory>
#include <string>

#include "formats/kqb_model.h"
#include "formats/kqb_reader.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

// The tag and version the header holds.
constexpr size_t KQB_HEADER_BYTES = 7;

Json Point(const KqbPoint& p) { return Json::array({Number(p.x), Number(p.y)}); }

// Describes bone b from two parallel arrays, kqbBones and kqbBoneRest, so b must be valid in both.
// The caller keeps it below the bone count clamped to MAX_KQB_BONES.
Json BoneJson(const KqbModel& m, int b, const DumpOptions& options) {
  const KqbBone& bone = m.kqbBones[b];
  const KqbBoneRest& rest = m.kqbBoneRest[b];
  // The inner clamp holds the motion count to 0..MAX_KQB_MOTIONS, the outer one holds the number
  // of key lists to that. With 3 lists and 5 motions the result is 3; with 3 lists and a motion
  // count of -1 it is 0. Neither the list index nor the motion number can then run past its end.
  const int32_t lists = Held(static_cast<int64_t>(bone.keyLists.size()), Held(m.kqbMotionCount, MAX_KQB_MOTIONS));
  Json keys = Json::array();
  for (int32_t i = 0; i < lists; ++i) {
    const std::vector<KqbKey>& list = bone.keyLists[static_cast<size_t>(i)].keys;
    // Empty lists are skipped, so the motion number is stored with each entry. With keys only in
    // motion 2, "keys" has one entry, whose "motion" is 2.
    if (list.empty()) continue;
    keys.push_back({{"motion", i}, {"keys", Array(static_cast<int64_t>(list.size()), options, [&](size_t k) {
                      const KqbKey& key = list[k];
                      return Json{{"frame", key.frame},     {"x", Number(key.x)},
                                  {"y", Number(key.y)},     {"rotation", Number(key.rotation)},
                                  {"scaleX", Number(key.scaleX)}, {"scaleY", Number(key.scaleY)}};
                    })}});
  }
  return Json{{"index", b},
              {"name", Field(bone.name)},
              {"parent", bone.parent},
              {"rest",
               {{"x", Number(rest.x)},
                {"y", Number(rest.y)},
                {"rotation", Number(rest.rotation)},
                {"scaleX", Number(rest.scaleX)},
                {"scaleY", Number(rest.scaleY)}}},
              {"keyCounts", Array(lists, options, [&](size_t i) { return bone.keyLists[i].keys.size(); })},
              {"keys", std::move(keys)}};
}

// Lists the model's tables in one object. Tables with a stored count are clamped to their
// capacity, while colors, uvs and skin go by the size of their own vectors and need no clamp.
Json KqbJson(const KqbModel& m, const DumpOptions& options) {
  // This number bounds the "points" listing, so kqbPoints must hold at least that many entries.
  const int32_t points = m.VertexCount();
  // The smaller of the stored count and the faces really held, and never negative. With a count of
  // 10 and 4 faces in the vector, 4 are listed while "counts" still says 10.
  const int32_t faces = Held(m.kqbFaceCount, static_cast<int64_t>(m.kqbFaces.size()));
  Json json;
  json["version"] = m.version;
  // Apart from the points, these are the stored counts or the vector sizes, unclamped and not cut
  // by the limit, so they can differ from the lengths of the arrays below.
  json["counts"] = {{"points", points},
                    {"colors", m.kqbColors.size()},
                    {"uvs", m.kqbUvs.size()},
                    {"faces", m.kqbFaceCount},
                    {"textures", m.textureCount},
                    {"groups", m.kqbGroupCount},
                    {"motions", m.kqbMotionCount},
                    {"bones", m.kqbBoneCount},
                    {"sounds", m.soundCount}};
  json["lightingEnabled"] = m.lightingEnabled;
  json["useVertexColors"] = m.useVertexColors;
  json["outlineEnabled"] = m.outlineEnabled;
  json["outlineWidth"] = Number(m.outlineWidth);
  json["modelColor"] = Floats(m.modelColor, 4);
  json["textures"] = Array(Held(m.textureCount, MAX_KQB_TEXTURES), options, [&](size_t i) {
    const KqbTextureEntry& t = m.textures[i];
    return Json{{"index", i}, {"used", t.used}, {"name", Field(t.name)}};
  });
  json["groups"] = Array(Held(m.kqbGroupCount, MAX_KQB_GROUPS), options, [&](size_t i) {
    const KqbGroup& g = m.kqbGroups[i];
    return Json{{"index", i},
                {"name", Field(g.name)},
                {"textureIndex", g.textureIndex},
                {"color", Floats(g.color, 4)},
                {"displayMode", g.displayMode},
                {"legacyParam", g.legacyParam},
                {"uvTransform", Floats(g.uvTransform, 4)}};
  });
  json["motions"] = Array(Held(m.kqbMotionCount, MAX_KQB_MOTIONS), options, [&](size_t i) {
    const KqbMotionEntry& e = m.kqbMotions[i];
    return Json{{"index", i}, {"used", e.used}, {"name", Field(e.name)}, {"frameCount", e.frameCount}};
  });
  // BoneJson gets the options as well, because the limit also applies to the key lists inside each
  // bone.
  json["bones"] = Array(Held(m.kqbBoneCount, MAX_KQB_BONES), options,
                        [&](size_t i) { return BoneJson(m, static_cast<int>(i), options); });
  json["points"] = Array(points, options, [&](size_t i) { return Point(m.kqbPoints[i]); });
  json["colors"] = Array(static_cast<int64_t>(m.kqbColors.size()), options, [&](size_t i) {
    const KqbColor& c = m.kqbColors[i];
    return Json::array({Number(c.r), Number(c.g), Number(c.b), Number(c.a)});
  });
  json["uvs"] = Array(static_cast<int64_t>(m.kqbUvs.size()), options, [&](size_t i) { return Point(m.kqbUvs[i]); });
  json["skin"] = Array(static_cast<int64_t>(m.kqbSkin.size()), options, [&](size_t i) {
    const KqbSkin& s = m.kqbSkin[i];
    return Json{{"bone1", s.bone1}, {"bone2", s.bone2}, {"weight", Number(s.weight)}, {"autoBind", s.autoBind}};
  });
  json["faces"] = Array(faces, options, [&](size_t i) {
    const KqbFace& f = m.kqbFaces[i];
    // The corner count comes from the record, so it is held to MAX_KQB_CORNERS before it indexes
    // f.corners. The limit applies here too: with a limit of 2, a face with 3 corners shows 2.
    Json corners = Array(Held(f.cornerCount, MAX_KQB_CORNERS), options, [&](size_t c) {
      // Each corner is a point, color, uv triple, printed as stored and not checked against the
      // lengths of those lists.
      return Json::array({f.corners[c].point, f.corners[c].color, f.corners[c].uv});
    });
    return Json{{"used", f.used}, {"group", f.group}, {"corners", std::move(corners)}};
  });
  return json;
}

}  // namespace

// Takes the version straight from the header before ReadKqb runs, so that it is reported even when
// the reader makes no model. After that come the messages, the refusal for a version without a
// layout, and the model itself.
void DumpKqb(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  // A file that ends within the version counts as the oldest version.
  if (bytes.size() >= 3 && bytes[0] == 'K' && bytes[1] == 'Q' && bytes[2] == 'B') {
    uint32_t version = 0;
    // The version sits at offset 3, which is not aligned for a 32-bit read, so its four bytes are
    // copied. A file of 5 bytes that starts with the tag skips the copy and reports version 0.
    if (bytes.size() >= KQB_HEADER_BYTES) std::memcpy(&version, bytes.data() + 3, 4);
    out.fields["version"] = version;
  }
  KqbReadResult result = ReadKqb(bytes, name.utf8);
  for (Message& message : result.messages) out.messages.push_back(std::move(message));
  // This branch does not return; the status check below ends the dump.
  if (result.status == KqbReadStatus::NoLayout) {
    out.refused = true;
    out.reason = "a version between the known ones: nothing is read";
  }
  // For any other status than Read, refused stays unset here, and DumpFile goes by whether the
  // reader left messages.
  if (result.status != KqbReadStatus::Read || !result.model) return;
  // A short file keeps the defaults for what it lacks, and loads all the same.
  out.fields["complete"] = result.complete;
  out.fields["model"] = KqbJson(*result.model, options);
}

}  // namespace kq::dump
