// Dumps of the 3D model formats: KQP, X and the imported MQO, LWO, DXF, ROK and MX files, all read
// into the model record the player draws from.
#include <memory>
#include <string>
#include <vector>

#include "formats/kqp_reader.h"
#include "formats/model_record.h"
#include "formats/x_file_reader.h"
#include "formats/x_loader.h"
#include "importers/dxf_importer.h"
#include "importers/lwo_importer.h"
#include "importers/mqo_importer.h"
#include "importers/mx_importer.h"
#include "importers/rok_importer.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

// Reads a model file through the reader for its format and writes the resulting record as JSON
// fields of the output. DumpKqp, DumpX and DumpImport each call their reader, set the refused flag
// when no usable record came back, and otherwise hand the record to ModelJson. ModelJson writes
// counts, settings, tables and geometry, with BoneJson supplying the entry for each bone. The
// record pointer is dereferenced for ModelJson, so the null checks have to come before that call.
Json Colour(const Color4& c) { return Json::array({Number(c.r), Number(c.g), Number(c.b), Number(c.a)}); }

// Joins two parallel arrays, the bone and its rest placement, under the same index. The index is
// not checked here; ModelJson passes indices below its held bone count.
Json BoneJson(const ModelRecord& m, int b, const DumpOptions& options) {
  const Bone& bone = m.bones[b];
  const BoneRest& rest = m.boneRest[b];
  const int32_t motions = Held(m.motionCount, MAX_MOTIONS);
  // Key lists are indexed by motion number. Both the length of the bone's own vector and the held
  // motion count go into this bound, since either can be the shorter one.
  const int32_t lists = Held(static_cast<int64_t>(bone.keyLists.size()), motions);
  // A list's stored count is held against the number of keys its vector really has, because the
  // key lambda below indexes that vector directly. The same lambda feeds keyCounts, so both
  // outputs agree.
  auto count = [&](size_t i) { return Held(bone.keyLists[i].count, static_cast<int64_t>(bone.keyLists[i].keys.size())); };
  Json keys = Json::array();
  for (int32_t i = 0; i < lists; ++i) {
    const MotionKeyList& list = bone.keyLists[static_cast<size_t>(i)];
    // Motions without keys get no entry in "keys", which is why each entry carries its motion
    // number. Counts of 4, 0 and 2 give entries for motions 0 and 2, while keyCounts still has a
    // place for motion 1.
    if (count(static_cast<size_t>(i)) == 0) continue;
    keys.push_back({{"motion", i}, {"keys", Array(count(static_cast<size_t>(i)), options, [&](size_t k) {
                      const BoneKey& key = list.keys[k];
                      return Json{{"frame", key.frame},
                                  {"position", Vector(key.position)},
                                  {"rotation", Rotation(key.rotation)},
                                  {"scale", Vector(key.scale)}};
                    })}});
  }
  return Json{{"index", b},
              {"name", Field(bone.name)},
              {"parent", bone.parent},
              {"rest", {{"position", Vector(rest.position)}, {"rotation", Rotation(rest.rotation)}, {"scale", Vector(rest.scale)}}},
              {"keyCounts", Array(lists, options, [&](size_t i) { return count(i); })},
              {"keys", std::move(keys)}};
}

// The record as the reader left it: counts, tables, then the geometry arrays up to their counts.
Json ModelJson(const ModelRecord& m, const DumpOptions& options) {
  // Positions and skin are both read with this one count, so its limit is the size of the shorter
  // array. With 100 positions and 90 skin entries the limit is 90.
  const int32_t vertices = Held(m.vertexCount, static_cast<int64_t>(std::min(m.positions.size(), m.skin.size())));
  const int32_t normals = Held(m.normalCount, static_cast<int64_t>(m.normals.size()));
  const int32_t colors = Held(m.colorCount, static_cast<int64_t>(m.colors.size()));
  const int32_t uvs = Held(m.uvCount, static_cast<int64_t>(m.uvs.size()));
  const int32_t faces = Held(m.faceCount, static_cast<int64_t>(m.faces.size()));
  // The tables from here on are bounded by their MAX constants, where the geometry arrays above
  // are bounded by the vector sizes.
  const int32_t textures = Held(m.textureCount, MAX_TEXTURES);
  const int32_t groups = Held(m.groupCount, MAX_GROUPS);
  const int32_t motions = Held(m.motionCount, MAX_MOTIONS);
  const int32_t bones = Held(m.boneCount, MAX_BONES);
  const int32_t sounds = Held(m.soundCount, MAX_SOUNDS);
  Json json;
  json["version"] = m.version;
  json["fileName"] = Field(m.fileName);
  // These are the counts as stored in the record, not the held ones. A count larger than its array
  // therefore stays visible here, while the arrays below use the held values.
  json["counts"] = {{"vertices", m.vertexCount}, {"normals", m.normalCount}, {"colors", m.colorCount},
                    {"uvs", m.uvCount},          {"faces", m.faceCount},     {"textures", m.textureCount},
                    {"groups", m.groupCount},    {"motions", m.motionCount}, {"bones", m.boneCount},
                    {"sounds", m.soundCount},    {"keyListLength", m.keyListLength}};
  json["lightingEnabled"] = m.lightingEnabled;
  json["useVertexColors"] = m.useVertexColors;
  json["outlineEnabled"] = m.outlineEnabled;
  json["outlineWidth"] = Number(m.outlineWidth);
  json["modelColor"] = Floats(m.modelColor, 4);
  json["fillMode"] = m.fillMode;
  json["animated"] = m.animated;
  // Unused entries are written too, with their used flag, so that the index is the position in the
  // record's texture table.
  json["textures"] = Array(textures, options, [&](size_t i) {
    const TextureEntry& t = m.textures[i];
    return Json{{"index", i}, {"used", t.used}, {"name", Field(t.name)}};
  });
  json["groups"] = Array(groups, options, [&](size_t i) {
    const Group& g = m.groups[i];
    return Json{{"index", i},
                {"name", Field(g.name)},
                {"textureIndex", g.textureIndex},
                {"color", Floats(g.color, 4)},
                {"displayMode", g.displayMode},
                {"legacyParam", g.legacyParam},
                {"uvTransform", Floats(g.uvTransform, 4)},
                {"doubleSided", g.doubleSided},
                {"reservedMode", g.reservedMode},
                {"mirror", g.mirror},
                {"specularEnabled", g.specularEnabled},
                {"specularColor", Ints(g.specularColor, 3)}};
  });
  json["motions"] = Array(motions, options, [&](size_t i) {
    const MotionEntry& e = m.motions[i];
    return Json{{"index", i}, {"used", e.used}, {"name", Field(e.name)}, {"frameCount", e.frameCount}};
  });
  json["bones"] = Array(bones, options, [&](size_t i) { return BoneJson(m, static_cast<int>(i), options); });
  // Entry 0 stands for no sound.
  json["sounds"] = Array(sounds - 1, options, [&](size_t i) {
    // The array starts at entry 1 of the table, so the lambda's index is one behind. A sound count
    // of 4 asks for three rows, with indices 1, 2 and 3.
    return Json{{"index", i + 1}, {"name", Field(m.soundNames[i + 1])}};
  });
  json["positions"] = Array(vertices, options, [&](size_t i) { return Vector(m.positions[i]); });
  json["normals"] = Array(normals, options, [&](size_t i) { return Vector(m.normals[i]); });
  json["colors"] = Array(colors, options, [&](size_t i) { return Colour(m.colors[i]); });
  json["uvs"] = Array(uvs, options, [&](size_t i) { return Json::array({Number(m.uvs[i].u), Number(m.uvs[i].v)}); });
  // Row i belongs to position i: skin and positions share the vertex count and are written in the
  // same order.
  json["skin"] = Array(vertices, options, [&](size_t i) {
    const VertexSkin& s = m.skin[i];
    return Json{{"bone1", s.bone1}, {"bone2", s.bone2}, {"weight", Number(s.weight)}, {"autoBind", s.autoBind}};
  });
  json["faces"] = Array(faces, options, [&](size_t i) {
    const Face& f = m.faces[i];
    // The corner count comes from the face itself, so it is held to MAX_FACE_CORNERS before it is
    // used to index the corners.
    Json corners = Array(Held(f.cornerCount, MAX_FACE_CORNERS), options, [&](size_t c) {
      const FaceCorner& corner = f.corners[c];
      // Each corner has separate indices for vertex, normal, colour and texture coordinate. They
      // are written without keys, so whoever reads the dump depends on this order.
      return Json::array({corner.vertex, corner.normal, corner.color, corner.uv});
    });
    // Faces whose used flag is off are written as well, so a row's place in the array is still the
    // face number.
    return Json{{"used", f.used}, {"group", f.group}, {"corners", std::move(corners)}};
  });
  return json;
}

}  // namespace

void DumpKqp(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  // A model loads into a plain record unless the program asked for full capacity first.
  KqpReadResult read = ReadKqp(bytes, name.cp932, RecordMode::Plain);
  // The messages are taken over before any check, so a refused file still reports what the reader
  // said.
  out.messages = std::move(read.messages);
  out.refused = read.refused;
  // A missing record is reported as lack of memory and has to be caught before the record is
  // dereferenced. A refusal that does come with a record sets no reason here; the messages are
  // what the reader gives for it.
  if (!read.record) {
    out.refused = true;
    out.reason = "out of memory";
    return;
  }
  if (!read.refused) out.fields["model"] = ModelJson(*read.record, options);
}

namespace {

const char* XResultName(XReadResult result) {
  switch (result) {
    case XReadResult::Ok:
      return "ok";
    case XReadResult::NotXFile:
      return "not an X file: no \"xof \" header";
    case XReadResult::UnsupportedFormat:
      return "an X format, version or float size that is not read";
    case XReadResult::Damaged:
      return "damaged: truncated, unbalanced, too deep, counts beyond the bytes or bad indices";
    case XReadResult::TooLarge:
      return "too large: more vertices than 16-bit indices reach, or a body too large to inflate";
    case XReadResult::NoMesh:
      return "no triangle anywhere";
  }
  // Reached only by a value that none of the cases above names.
  return "unknown";
}

}  // namespace

// Reads the same bytes twice: ReadXFile fills a bare mesh for the summary, and ReadXModel makes
// the record for the full dump. The refusal rests on the second read, while the first supplies the
// result name.
void DumpX(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  XMesh mesh;
  XReadResult file = ReadXFile(bytes, mesh);
  // Written before the refusal check, so a refused file still shows its read result and what the
  // mesh holds. Three indices make a triangle: 36 indices are reported as 12.
  out.fields["mesh"] = {
      {"result", file == XReadResult::Ok ? "ok" : XResultName(file)},
      {"vertices", mesh.vertices.size()},
      {"triangles", mesh.indices.size() / 3},
      {"materials", Array(static_cast<int64_t>(mesh.materials.size()), options, [&](size_t i) {
         const XMaterial& material = mesh.materials[i];
         return Json{{"diffuse", Floats(material.diffuse, 4)},
                     {"power", Number(material.power)},
                     {"specular", Floats(material.specular, 3)},
                     {"emissive", Floats(material.emissive, 3)},
                     {"texture", Text(material.textureFileName)}};
       })}};
  XModelReadResult read = ReadXModel(bytes, name.cp932);
  // Past this check the record is known to be present, which the ModelJson call at the end relies
  // on.
  out.refused = read.refused || !read.record;
  if (out.refused) {
    out.reason = read.record ? XResultName(file) : "out of memory";
    if (file == XReadResult::Ok) out.reason = "no mesh that can be loaded";
    return;
  }
  out.fields["model"] = ModelJson(*read.record, options);
}

// The kind picks the reader. MX has a path of its own because its result has another type and
// needs a finishing step; the other importers share one result type and so one check and one
// output.
void DumpImport(std::string_view kind, std::span<const uint8_t> bytes, const DumpName& name,
                const DumpOptions& options, DumpOutput& out) {
  if (kind == "mx") {
    MxReadResult read = ReadMx(bytes, name.cp932);
    // Two failures are told apart by the record: without one it is memory, with one the header was
    // not recognised.
    if (!read.record || !read.read) {
      out.refused = true;
      out.reason = read.record ? "no MX header" : "out of memory";
      return;
    }
    out.fields["quads"] = read.file.quads.size();
    out.fields["images"] = Array(static_cast<int64_t>(read.images.size()), options, [&](size_t i) {
      const MxImageLoad& image = read.images[i];
      return Json{{"slot", image.imageSlot}, {"fileName", Text(image.fileName)}, {"material", image.material}};
    });
    // The texture coordinates are divided by the sizes of the material images, which the player
    // loads around the reader; kqdump loads none, so they read as 0 here.
    out.fields["note"] = "texture coordinates are 0: the material images are not loaded";
    // Has to run before ModelJson, so that the dump shows the record as this step leaves it. It
    // also returns the texture list written next.
    std::vector<ImportTexture> textures = FinishMx(*read.record, read.file, read.sizes);
    out.fields["textures"] = Array(static_cast<int64_t>(textures.size()), options, [&](size_t i) {
      return Json{{"index", textures[i].index}, {"fileName", Text(textures[i].fileName)}};
    });
    out.fields["model"] = ModelJson(*read.record, options);
    return;
  }
  ImportResult read;
  if (kind == "mqo") {
    read = ReadMqo(bytes, name.cp932);
  } else if (kind == "lwo") {
    read = ReadLwo(bytes, name.cp932);
  } else if (kind == "dxf") {
    read = ReadDxf(bytes, name.cp932);
  } else {
    // Takes every kind not named above, so a new format needs its own branch before this one.
    read = ReadRok(bytes, name.cp932);
  }
  if (!read.record || !read.read) {
    out.refused = true;
    out.reason = read.record ? "the importer does not read the file" : "out of memory";
    return;
  }
  out.fields["textures"] = Array(static_cast<int64_t>(read.textures.size()), options, [&](size_t i) {
    // The index comes from the importer's entry, not from the row number, so the two may differ.
    return Json{{"index", read.textures[i].index}, {"fileName", Text(read.textures[i].fileName)}};
  });
  out.fields["model"] = ModelJson(*read.record, options);
}

}  // namespace kq::dump
