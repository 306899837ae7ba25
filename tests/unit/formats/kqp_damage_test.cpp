// Damaged KQP files: cut at every length, counts beyond the tables, counts far beyond the bytes,
// indices outside their arrays and over-long strings. Nothing may be read or written outside a
// table, and what the reader keeps must stay within the record's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include <string>

#include "app/app_state.h"
#include "base/cp932.h"
#include "base/fixed_text.h"
#include "formats/kqp_reader.h"
#include "app/loading/model_loading.h"
#include "scene/model_slots.h"
#include "support/kqp_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq {
namespace {

using testing::KqpBone;
using testing::KqpGroup;
using testing::KqpKey;
using testing::KqpModel;
using testing::KqpMotion;

// N is deduced from the array, so the search for the terminator stops at the end of the field. A
// field with no zero byte gives strnlen == N and fails, without a read beyond the array.
template <size_t N>
bool Terminated(const char (&field)[N]) {
  return strnlen(field, N) < N;
}

// Every count within its array or table and every index within what it indexes.
void ExpectWithinTables(const ModelRecord& r, const std::string& context) {
  SCOPED_TRACE(context);
  EXPECT_LE(r.vertexCount, r.positions.size());
  EXPECT_LE(r.vertexCount, r.skin.size());
  EXPECT_LE(r.vertexCount, r.deformedPositions.size());
  EXPECT_LE(r.vertexCount, r.vertexNormals.size());
  EXPECT_LE(r.normalCount, r.normals.size());
  EXPECT_LE(r.colorCount, r.colors.size());
  EXPECT_LE(r.uvCount, r.uvs.size());
  // These two are asserted because the loop below indexes faces up to faceCount. The sign is
  // checked first: a negative count cast to size_t would become a huge number.
  ASSERT_GE(r.faceCount, 0);
  ASSERT_LE(static_cast<size_t>(r.faceCount), r.faces.size());
  for (int32_t f = 0; f < r.faceCount; ++f) {
    const Face& face = r.faces[f];
    EXPECT_LE(face.cornerCount, MAX_FACE_CORNERS);
    // Every stored corner is checked, including those past cornerCount. The comparison is strict,
    // so as soon as there is one face, each of these arrays must hold at least one entry for index
    // 0 to name.
    for (const FaceCorner& c : face.corners) {
      EXPECT_LT(c.vertex, r.positions.size());
      EXPECT_LT(c.vertex, r.skin.size());
      EXPECT_LT(c.vertex, r.vertexNormals.size());
      EXPECT_LT(c.normal, r.normals.size());
      EXPECT_LT(c.color, r.colors.size());
      EXPECT_LT(c.uv, r.uvs.size());
    }
    EXPECT_GE(face.group, 0);
    EXPECT_LT(face.group, MAX_GROUPS);
  }
  EXPECT_GE(r.textureCount, 0);
  EXPECT_LE(r.textureCount, MAX_TEXTURES);
  EXPECT_GE(r.groupCount, 0);
  EXPECT_LE(r.groupCount, MAX_GROUPS);
  EXPECT_GE(r.motionCount, 0);
  EXPECT_LE(r.motionCount, MAX_MOTIONS);
  EXPECT_GE(r.boneCount, 0);
  EXPECT_LE(r.boneCount, MAX_BONES);
  EXPECT_GE(r.soundCount, 0);
  EXPECT_LE(r.soundCount, MAX_SOUNDS);
  EXPECT_TRUE(Terminated(r.fileName));
  // From here on the loops walk whole tables, not just the counted entries, so a bad name or index
  // left in an entry beyond the count is found as well.
  for (const TextureEntry& t : r.textures) EXPECT_TRUE(Terminated(t.name));
  for (const Group& g : r.groups) {
    EXPECT_TRUE(Terminated(g.name));
    EXPECT_GE(g.textureIndex, 0);
    EXPECT_LT(g.textureIndex, MAX_TEXTURES);
  }
  for (const MotionEntry& m : r.motions) EXPECT_TRUE(Terminated(m.name));
  for (const auto& s : r.soundNames) EXPECT_TRUE(Terminated(s));
  for (const Bone& b : r.bones) {
    EXPECT_TRUE(Terminated(b.name));
    EXPECT_GE(b.parent, 0);
    EXPECT_LT(b.parent, MAX_BONES);
    EXPECT_LE(b.keyLists.size(), size_t{MAX_MOTIONS});
    // The key count may be smaller than the number of keys stored, but the capacity has to match
    // it exactly, since code that trusts the capacity would otherwise index past the vector.
    for (const MotionKeyList& list : b.keyLists) {
      EXPECT_GE(list.count, 0);
      EXPECT_LE(static_cast<size_t>(list.count), list.keys.size());
      EXPECT_EQ(static_cast<size_t>(list.capacity), list.keys.size());
    }
  }
}

struct KqpDamageTest : ::testing::Test {
  // The player is built from the directory's path, so dir has to stay declared before player:
  // members are initialised in the order of their declaration.
  KqpDamageTest() : player(dir.Path()) { player->skinningLevel = 6; }

  // Writes the bytes to disk and loads them through LoadModelFile, which must report success even
  // for damaged content. Every call reuses slot 0, so finish with the returned record before
  // calling this again.
  const ModelRecord& LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "bad.kqp") {
    dir.Write(name, bytes);
    player->files->ForgetListings();
    Model3_Init(*player->models, 0);
    EXPECT_TRUE(LoadModelFile(*player, 0, name));
    return *SlotRecord(*player->models, 0);
  }

  testing::TempDir dir;
  testing::TestApp player;
};

// Rotation and scale keep the defaults of KqpKey; the tests of this fixture tell keys apart by
// frame alone.
KqpKey Key(int32_t frame) {
  KqpKey key;
  key.frame = frame;
  key.position = {1, 2, 3};
  return key;
}

// A model that uses every part of its version's layout.
KqpModel RichModel(int32_t version) {
  KqpModel m = testing::MakeKqpQuad(version);
  // One skin entry for each of the quad's four vertices.
  m.skin.assign(4, testing::KqpSkin{1, 2, 0.5f, 0});
  m.textures = {{0, ""}, {1, "tex.kqi"}};
  KqpGroup g;
  g.name = "group";
  g.textureIndex = 1;
  m.groups = {g, g};
  m.motions = {KqpMotion{1, "walk", 30}, KqpMotion{1, "run", 20}};
  KqpBone root;
  root.name = "root";
  root.keyLists = {{Key(0)}, {Key(0), Key(5)}};
  KqpBone arm;
  arm.name = "arm";
  arm.restPosition = {0, 1, 0};
  // The last list of the last bone is empty on purpose: a version 2005000 file then ends with that
  // list's zero key count, right after the three keys of the list before. The test that cuts
  // inside the third key depends on this order.
  arm.keyLists = {{Key(0), Key(10), Key(20)}, {}};
  m.bones = {root, arm};
  // The texture flag and its name serve version 2000080, the shared key frames and the sounds
  // version 2003030. Setting them all lets one model be written in any version under test.
  m.textureFlag = 1;
  m.flagTextureName = "flag.bmp";
  m.keyFrames = {0, 15};
  m.sounds = {"none", "hit.wav"};
  return m;
}

TEST_F(KqpDamageTest, FileCutAtAnyLengthStaysWithinTheTables) {
  struct Case {
    int32_t version;
    size_t stride;  // 2003030 makes 100 key lists per bone on every load: test fewer cuts
  };
  for (Case c : {Case{2005000, 1}, Case{2004002, 3}, Case{2003030, 9}, Case{2002100, 3}, Case{2002000, 3},
                 Case{2001060, 3}, Case{2001010, 3}, Case{2000080, 1}}) {
    std::vector<uint8_t> whole = testing::WriteKqp(RichModel(c.version));
    // Starts at length 0, the empty file, and stops short of the whole one. With a stride of 3 the
    // lengths are 0, 3, 6 and so on; with a stride of 1 no cut is left out.
    for (size_t length = 0; length < whole.size(); length += c.stride) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      const ModelRecord& r = LoadBytes(cut);
      ExpectWithinTables(r, std::to_string(c.version) + " cut at " + std::to_string(length));
      // An ASSERT inside ExpectWithinTables leaves just that function, so the failure has to be
      // asked for here. Stopping at the first one keeps the report to a single version and length
      // instead of thousands of repeats.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Leaves freed heap blocks of many sizes full of non-zero bytes for the next allocations to take.
void DirtyHeap() {
  // The blocks are collected and freed together at the end. Freeing each one at once would let
  // malloc hand the same block out again, and few addresses would be dirtied. The loops make 128
  // sizes of four blocks each, 512 in all.
  std::vector<void*> blocks;
  for (size_t bytes = 8; bytes <= 1024; bytes += 8) {
    for (int k = 0; k < 4; ++k) {
      void* block = std::malloc(bytes);
      std::memset(block, 0xA5, bytes);
      blocks.push_back(block);
    }
  }
  for (void* block : blocks) std::free(block);
}

// Every field of a record's geometry, skin and faces, as raw bits.
std::vector<std::vector<uint32_t>> GeometryFields(const ModelRecord& r) {
  // Bits are compared because float comparison would hide leftovers: the heap pattern 0xA5A5A5A5
  // read as a float is about -2.9e-16, which looks like zero to any tolerance, and -0.0 equals
  // 0.0.
  auto bits = [](float value) {
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
  };
  // One row per array, in the order positions, normals, colours, texture coordinates, skin, faces.
  // The caller compares rows by index, so both records must be flattened in the same order.
  std::vector<std::vector<uint32_t>> fields(6);
  for (const Vec3& p : r.positions) fields[0].insert(fields[0].end(), {bits(p.x), bits(p.y), bits(p.z)});
  for (const Vec3& n : r.normals) fields[1].insert(fields[1].end(), {bits(n.x), bits(n.y), bits(n.z)});
  for (const Color4& c : r.colors) fields[2].insert(fields[2].end(), {bits(c.r), bits(c.g), bits(c.b), bits(c.a)});
  for (const TexCoord& t : r.uvs) fields[3].insert(fields[3].end(), {bits(t.u), bits(t.v)});
  for (const VertexSkin& k : r.skin) {
    fields[4].insert(fields[4].end(), {k.bone1, k.bone2, bits(k.weight), static_cast<uint32_t>(k.autoBind)});
  }
  for (const Face& f : r.faces) {
    // The used flag and corner count open each face, then come all stored corners, then the group
    // and the face normal. Unused corners are included so that stale memory in them shows up too.
    fields[5].insert(fields[5].end(), {static_cast<uint32_t>(f.used), f.cornerCount});
    for (const FaceCorner& c : f.corners) fields[5].insert(fields[5].end(), {c.vertex, c.normal, c.color, c.uv});
    fields[5].insert(fields[5].end(),
                     {static_cast<uint32_t>(f.group), bits(f.normal.x), bits(f.normal.y), bits(f.normal.z)});
  }
  return fields;
}

TEST(KqpCut, EveryArrayFieldIsTheWholeFilesOrZeroWhateverTheHeapHeld) {
  for (int32_t version : {2005000, 2004002, 2003030, 2002100, 2002000, 2001060, 2001010, 2000080}) {
    KqpModel m = testing::MakeKqpQuad(version);
    // The stored values avoid zero where they can, so that a zero in a cut record means the field
    // was not reached.
    m.normals = {{0.5f, 0.25f, -1.0f}, {1, 2, 3}};
    m.colors = {{10, 20, 30, 255}, {1, 2, 3, 4}};
    m.skin.assign(4, testing::KqpSkin{1, 2, 0.5f, 1});
    testing::KqpFace triangle;
    triangle.corners = {{1, 1, 1, 1}, {2, 1, 1, 2}, {3, 1, 1, 3}};
    testing::KqpFace hexagon;
    // Six corners over the quad's four vertices: c % 4 gives 0, 1, 2, 3, 0, 1. The two surplus
    // corners make the reader skip bytes, which adds cut positions inside skipped data.
    for (uint16_t c = 0; c < 6; ++c) hexagon.corners.push_back({static_cast<uint16_t>(c % 4), 1, 1, 1});
    m.faces.push_back(triangle);
    m.faces.push_back(hexagon);
    const std::vector<uint8_t> bytes = testing::WriteKqp(m);
    KqpReadResult whole = ReadKqp(bytes, "whole.kqp", RecordMode::Plain);
    ASSERT_TRUE(whole.record);
    const auto wholeFields = GeometryFields(*whole.record);
    ASSERT_EQ(whole.record->faces.size(), 3u);
    // The full length is included, so the last round reads the undamaged file over a dirty heap
    // and must match as well.
    for (size_t length = 0; length <= bytes.size(); ++length) {
      SCOPED_TRACE(std::to_string(version) + " cut at " + std::to_string(length));
      // Repeated before every read, because the previous round has used and released some of the
      // dirtied blocks.
      DirtyHeap();
      KqpReadResult cut = ReadKqp(std::span<const uint8_t>(bytes.data(), length), "cut.kqp", RecordMode::Plain);
      ASSERT_TRUE(cut.record);
      const auto cutFields = GeometryFields(*cut.record);
      for (size_t a = 0; a < cutFields.size(); ++a) {
        // An array is either not made at all or made at the full size its count asks for. The size
        // must not depend on where inside the array the bytes run out.
        ASSERT_TRUE(cutFields[a].empty() || cutFields[a].size() == wholeFields[a].size()) << "array " << a;
        for (size_t i = 0; i < cutFields[a].size(); ++i) {
          // A field cut in the middle must be zero, not a mix of file bytes and filler. For a
          // value of four bytes with two present, neither the half value nor the heap's 0xA5 may
          // show.
          ASSERT_TRUE(cutFields[a][i] == 0 || cutFields[a][i] == wholeFields[a][i]) << "array " << a << " field " << i;
        }
      }
    }
  }
}

TEST_F(KqpDamageTest, CutFileKeepsWhatWasReadBeforeTheCut) {
  KqpModel m = RichModel(2005000);
  // Taking 4 bytes off the end removes the zero key count of the arm's empty second list. The next
  // 20 bytes come out of the third key of the first list, which is longer than that, so this key
  // is incomplete and is dropped while frames 0 and 10 stay.
  std::vector<uint8_t> whole = testing::WriteKqp(m);
  // Cut inside the last key of the arm's first list: two of its three keys are there.
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 4 - 20);
  const ModelRecord& r = LoadBytes(cut);
  EXPECT_EQ(r.vertexCount, 4);
  EXPECT_EQ(r.faceCount, 1);
  EXPECT_EQ(r.groupCount, 2);
  EXPECT_EQ(r.motionCount, 2);
  ASSERT_EQ(r.boneCount, 2);
  ASSERT_EQ(r.bones[1].keyLists.size(), 2u);
  EXPECT_EQ(r.bones[1].keyLists[0].count, 2);
  EXPECT_EQ(r.bones[1].keyLists[0].keys[1].frame, 10);
  EXPECT_EQ(r.bones[1].keyLists[1].count, 0);
  EXPECT_EQ(Cp932ToUtf8(FieldText(r.fileName)), "bad.kqp");
}

TEST_F(KqpDamageTest, CutInsideAnArrayKeepsEveryWholeValueBeforeTheCut) {
  KqpModel m;
  m.positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  // 12345.5 occurs once in the model, so its byte pattern can be searched for in the written file
  // without working out offsets.
  m.normals = {{10, 11, 12}, {13, 12345.5f, 15}, {16, 17, 18}};
  m.colors = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  m.uvs = {{1, 2}, {3, 4}, {5, 6}};
  std::vector<uint8_t> whole = testing::WriteKqp(m);
  const float marker = 12345.5f;
  auto at = std::search(whole.begin(), whole.end(), reinterpret_cast<const uint8_t*>(&marker),
                        reinterpret_cast<const uint8_t*>(&marker) + sizeof marker);
  // The cut below computes at + 2, which is valid only if the marker was found. Two of its four
  // bytes are kept.
  ASSERT_NE(at, whole.end());
  // Cut in the middle of the second normal's y.
  std::vector<uint8_t> cut(whole.begin(), at + 2);
  const ModelRecord& r = LoadBytes(cut);
  ASSERT_EQ(r.positions.size(), 3u);
  // The arrays keep all three entries although the data stops in the second normal: the counts
  // were read ahead of the cut, and what is missing stays zero.
  ASSERT_EQ(r.normals.size(), 3u);
  EXPECT_EQ(r.positions[2].z, 9.0f);
  EXPECT_EQ(r.normals[0].z, 12.0f);
  EXPECT_EQ(r.normals[1].x, 13.0f);
  EXPECT_EQ(r.normals[1].y, 0.0f);
  EXPECT_EQ(r.normals[2].x, 0.0f);
  ASSERT_EQ(r.colors.size(), 3u);
  EXPECT_EQ(r.colors[0].r, 0.0f);
  EXPECT_EQ(r.uvs[2].v, 0.0f);
  EXPECT_EQ(r.skin[0].weight, 0.0f);
}

TEST_F(KqpDamageTest, CountsBeyondTheTablesAreCutAndTheFieldsAfterThemStayInPlace) {
  KqpModel m = testing::MakeKqpQuad(2005000);
  // The tables hold 128 textures, 128 groups, 100 motions and 128 bones, and each list here goes
  // past its limit. The surplus has to be read and thrown away, or all later fields would be taken
  // from the wrong bytes.
  for (int i = 0; i < 200; ++i) m.textures.push_back({1, "t" + std::to_string(i)});
  KqpGroup g;
  for (int i = 0; i < 130; ++i) {
    g.name = "g" + std::to_string(i);
    m.groups.push_back(g);
  }
  // Neither value is the default, so finding both after the load shows that the three surplus
  // groups were skipped over exactly.
  m.lightingEnabled = 0;
  m.outlineWidth = 4.0f;
  for (int i = 0; i < 105; ++i) m.motions.push_back(KqpMotion{1, "m" + std::to_string(i), 10 + i});
  for (int b = 0; b < 130; ++b) {
    KqpBone bone;
    bone.name = "b" + std::to_string(b);
    bone.keyLists.assign(105, {});
    // List 99 is the last one kept and list 104 lies beyond the table. The two keys in list 104
    // must still be consumed, or the next bone would start in the wrong place; bone 127 arriving
    // with its own name and key frame 127 proves that they were.
    bone.keyLists[99] = {Key(b)};
    bone.keyLists[104] = {Key(1), Key(2)};
    m.bones.push_back(bone);
  }
  const ModelRecord& r = LoadBytes(testing::WriteKqp(m));
  ExpectWithinTables(r, "over capacity");
  EXPECT_EQ(r.textureCount, 128);
  EXPECT_EQ(Cp932ToUtf8(FieldText(r.textures[127].name)), "t127");
  EXPECT_EQ(r.groupCount, 128);
  EXPECT_EQ(Cp932ToUtf8(FieldText(r.groups[127].name)), "g126");  // group 0 is the quad's own
  EXPECT_EQ(r.lightingEnabled, 0);
  EXPECT_EQ(r.outlineWidth, 4.0f);
  EXPECT_EQ(r.motionCount, 100);
  // Motion i has 10 + i frames, so motion 99 has 109.
  EXPECT_EQ(r.motions[99].frameCount, 109);
  EXPECT_EQ(r.boneCount, 128);
  EXPECT_EQ(r.keyListLength, 100);
  EXPECT_EQ(Cp932ToUtf8(FieldText(r.bones[127].name)), "b127");
  ASSERT_EQ(r.bones[127].keyLists[99].count, 1);
  EXPECT_EQ(r.bones[127].keyLists[99].keys[0].frame, 127);
}

TEST_F(KqpDamageTest, Version2003030SoundsAndKeyFramesBeyondTheirTables) {
  KqpModel m = RichModel(2003030);
  m.sounds.clear();
  for (int i = 0; i < 150; ++i) m.sounds.push_back("s" + std::to_string(i));
  m.keyFrames.clear();
  // Key frame i is i * 3, so the sixteenth, index 15, is frame 45. It is the last that fits the 16
  // keys a list of this version holds.
  for (int i = 0; i < 40; ++i) m.keyFrames.push_back(i * 3);
  m.outlineWidth = 6.0f;
  const ModelRecord& r = LoadBytes(testing::WriteKqp(m));
  ExpectWithinTables(r, "2003030 over capacity");
  EXPECT_EQ(r.soundCount, 100);
  EXPECT_EQ(Cp932ToUtf8(FieldText(r.soundNames[99])), "s99");
  EXPECT_EQ(r.bones[0].keyLists[0].keys[15].frame, 45);
  // The draw flags follow the sounds and key frames in this version, so the width is right only if
  // all the surplus entries were consumed.
  EXPECT_EQ(r.outlineWidth, 6.0f);
}

// Uses memcpy because the offset need not be aligned; byte 19 is not. There is no range check, so
// the caller must make sure that offset + 4 stays within the bytes.
void PutI32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  std::memcpy(bytes.data() + offset, &value, 4);
}

TEST_F(KqpDamageTest, HugeOrNegativeCountsInAShortFileReadNothingMore) {
  // No geometry, no textures: the group count is at byte 19.
  KqpModel m;
  m.version = 2005000;
  std::vector<uint8_t> bytes = testing::WriteKqp(m);
  // Bytes 19 to 22 are overwritten below, hence at least 23.
  ASSERT_GE(bytes.size(), 23u);
  for (int32_t count : {0x7FFFFFFF, -1, static_cast<int32_t>(0x80000000)}) {
    PutI32(bytes, 19, count);
    const ModelRecord& r = LoadBytes(bytes);
    ExpectWithinTables(r, "group count " + std::to_string(count));
    // A positive count is limited to the table size even when no bytes stand behind it, which
    // leaves 128 zero groups. A negative count becomes 0.
    EXPECT_EQ(r.groupCount, count > 0 ? 128 : 0);
  }

  // One motion, one unnamed bone with an empty key list: the key count is the last word.
  m.motions = {KqpMotion{1, "m", 10}};
  m.bones = {KqpBone{}};
  bytes = testing::WriteKqp(m);
  PutI32(bytes, bytes.size() - 4, 0x7FFFFFFF);
  const ModelRecord& r = LoadBytes(bytes);
  ExpectWithinTables(r, "key count");
  ASSERT_EQ(r.bones[0].keyLists.size(), 1u);
  // The file claims 2147483647 keys and ends there. The list keeps the number of keys really read,
  // so the claimed count must drive neither the allocation nor the result.
  EXPECT_EQ(r.bones[0].keyLists[0].count, 0);
}

TEST_F(KqpDamageTest, IndicesOutsideTheirArraysAreBroughtWithin) {
  KqpModel m = testing::MakeKqpQuad(2005000);
  // Each index goes to a different array and each value differs. Out of range indices become 0 one
  // by one; the rest of the face is kept.
  m.faces[0].corners[1] = {900, 901, 902, 903};
  m.faces[0].group = 500;
  testing::KqpFace negativeGroup;
  negativeGroup.corners = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  negativeGroup.group = -4;
  m.faces.push_back(negativeGroup);
  m.groups[0].textureIndex = 999;
  m.motions = {KqpMotion{1, "m", 10}};
  KqpBone bad;
  // A parent below zero and one beyond the bone table are both replaced by bone 0.
  bad.parent = -3;
  KqpBone far;
  far.parent = 500;
  m.bones = {KqpBone{}, bad, far};
  const ModelRecord& r = LoadBytes(testing::WriteKqp(m));
  ExpectWithinTables(r, "indices");
  EXPECT_EQ(r.faces[0].corners[1].vertex, 0);
  EXPECT_EQ(r.faces[0].corners[2].vertex, 2);  // indices in range are kept
  EXPECT_EQ(r.faces[0].group, 0);
  EXPECT_EQ(r.groups[0].textureIndex, 0);
  EXPECT_EQ(r.bones[1].parent, 0);

  // Faces naming vertices of a file without any: every array gets one entry to name.
  KqpModel empty = testing::MakeKqpQuad(2005000);
  empty.positions.clear();
  empty.normals.clear();
  empty.colors.clear();
  empty.uvs.clear();
  const ModelRecord& bare = LoadBytes(testing::WriteKqp(empty));
  ExpectWithinTables(bare, "no arrays");
  // The count stays 0 although the array has an entry, so loops over vertexCount skip the
  // placeholder while the face still has something to index.
  EXPECT_EQ(bare.vertexCount, 0);
  EXPECT_EQ(bare.faceCount, 1);
}

TEST_F(KqpDamageTest, OverlongStringsAreCutTo255BytesAndTheFileStaysInStep) {
  KqpModel m = testing::MakeKqpQuad(2005000);
  m.groups[0].name = std::string(300, 'a');
  // These two fields follow the name in the file. They come out right only if the 45 bytes beyond
  // the field were read and discarded.
  m.groups[0].textureIndex = 3;
  m.groups[0].displayMode = 2;
  const ModelRecord& r = LoadBytes(testing::WriteKqp(m));
  EXPECT_EQ(FieldText(r.groups[0].name), std::string(255, 'a'));
  EXPECT_EQ(r.groups[0].textureIndex, 3);
  EXPECT_EQ(r.groups[0].displayMode, 2);

  // A file name longer than the field is cut the same way.
  std::string longName;
  // Each folder part has 10 characters, since 100 + i keeps three digits. Thirty of them make 300,
  // well over the 255 that fit.
  for (int i = 0; i < 30; ++i) longName += "folder" + std::to_string(100 + i) + "/";
  const ModelRecord& named = LoadBytes(testing::WriteKqp(testing::MakeKqpQuad()), longName + "m.kqp");
  EXPECT_EQ(FieldText(named.fileName).size(), 255u);
  EXPECT_EQ(named.vertexCount, 4);
}

}  // namespace
}  // namespace kq
