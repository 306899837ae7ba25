// Full-capacity records made on storage another record used and wrote, and key-list tables that
// stand for many copies of one list until an entry is written.
#include "formats/record_storage.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "formats/model_record.h"

namespace kq {
namespace {

// Writes something other than the defaults into every entry of every array and key list.
void Scribble(ModelRecord& r) {
  for (Vec3& p : r.positions) p = {1, 2, 3};
  for (Vec3& n : r.normals) n = {4, 5, 6};
  for (Color4& c : r.colors) c = {7, 8, 9, 10};
  for (TexCoord& t : r.uvs) t = {11, 12};
  for (VertexSkin& s : r.skin) s = {3, 4, 0.5f, 0};
  for (Vec3& p : r.deformedPositions) p = {13, 14, 15};
  for (Vec3& n : r.vertexNormals) n = {16, 17, 18};
  for (Face& f : r.faces) {
    f.used = 1;
    f.cornerCount = 3;
    f.corners[2] = {1, 2, 3, 4};
    f.group = 5;
    f.normal = {0, 1, 0};
  }
  for (Bone& bone : r.bones) {
    for (MotionKeyList& list : bone.keyLists) {
      list.count = 7;
      list.keys[3].frame = 99;
      list.keys[3].rotation.w = -1.0f;
    }
  }
}

template <class T>
bool AllBytesAre(const RecordArray<T>& array, const T& value) {
  for (const T& entry : array) {
    if (std::memcmp(&entry, &value, sizeof(T)) != 0) return false;
  }
  return true;
}

// Every array of a new full-capacity record holds its defaults in every entry.
void ExpectFreshFullCapacity(const ModelRecord& r) {
  ASSERT_EQ(r.positions.size(), size_t{MAX_VERTICES});
  ASSERT_EQ(r.faces.size(), size_t{MAX_FACES});
  EXPECT_TRUE(AllBytesAre(r.positions, Vec3{}));
  EXPECT_TRUE(AllBytesAre(r.normals, Vec3{}));
  EXPECT_TRUE(AllBytesAre(r.colors, Color4{}));
  EXPECT_TRUE(AllBytesAre(r.uvs, TexCoord{}));
  EXPECT_TRUE(AllBytesAre(r.deformedPositions, Vec3{}));
  EXPECT_TRUE(AllBytesAre(r.vertexNormals, Vec3{}));
  VertexSkin bound;
  bound.autoBind = 1;
  EXPECT_TRUE(AllBytesAre(r.skin, bound));
  bool facesClear = true;
  for (const Face& f : r.faces) {
    facesClear = facesClear && f.used == 0 && f.cornerCount == 0 && f.group == 0 && f.corners[2].uv == 0 &&
                 f.normal.y == 0.0f;
  }
  EXPECT_TRUE(facesClear);
  bool keysIdentity = true;
  for (const Bone& bone : r.bones) {
    if (bone.keyLists.size() != size_t{FULL_KEY_LIST_LENGTH}) keysIdentity = false;
    for (const MotionKeyList& list : bone.keyLists) {
      keysIdentity = keysIdentity && list.count == 1 && list.capacity == FULL_KEY_CAPACITY &&
                     list.keys.size() == size_t{FULL_KEY_CAPACITY} && list.keys[3].frame == 0 &&
                     list.keys[3].rotation.w == 1.0f && list.keys[15].scale.x == 1.0f;
    }
  }
  EXPECT_TRUE(keysIdentity);
}

TEST(RecordStorage, NewFullCapacityRecordsHoldTheirDefaultsAfterOthersWereWrittenAndFreed) {
  // Several at once and in turn, so that storage is both made new and taken back from freed records.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<ModelRecord>> records;
    for (int i = 0; i < 3; ++i) {
      records.push_back(CreateModelRecord(RecordMode::FullCapacity));
      ASSERT_NE(records.back(), nullptr);
      ExpectFreshFullCapacity(*records.back());
    }
    for (auto& r : records) Scribble(*r);
    EXPECT_EQ(records[1]->skin[MAX_VERTICES - 1].autoBind, 0);
  }
}

// Writes one entry of every array at `index`, counted back from the end when negative.
void ScribbleAt(ModelRecord& r, int index) {
  auto at = [index](size_t size) { return index >= 0 ? static_cast<size_t>(index) : size - static_cast<size_t>(-index); };
  r.positions[at(r.positions.size())] = {1, 2, 3};
  r.normals[at(r.normals.size())] = {4, 5, 6};
  r.colors[at(r.colors.size())] = {7, 8, 9, 10};
  r.uvs[at(r.uvs.size())] = {11, 12};
  r.skin[at(r.skin.size())] = {3, 4, 0.5f, 0};
  r.deformedPositions[at(r.deformedPositions.size())] = {13, 14, 15};
  r.vertexNormals[at(r.vertexNormals.size())] = {16, 17, 18};
  Face& f = r.faces[at(r.faces.size())];
  f.used = 1;
  f.group = 5;
}

TEST(RecordStorage, NewFullCapacityRecordsHoldTheirDefaultsAfterOthersWroteAFewEntries) {
  // Small models write only the first entries; others write a few far apart: the first and last
  // page after an array's first, one in the middle, the very last entry, or several of these.
  const std::vector<std::vector<int>> cases = {
      {0, 5}, {700}, {1200, -1}, {9000}, {-1}, {-700}, {700, 9000, -1}, {0, 3000, 9999}};
  for (const std::vector<int>& indices : cases) {
    SCOPED_TRACE("first index " + std::to_string(indices.front()) + " of " + std::to_string(indices.size()));
    {
      auto written = CreateModelRecord(RecordMode::FullCapacity);
      ASSERT_NE(written, nullptr);
      for (int index : indices) ScribbleAt(*written, index);
    }
    auto fresh = CreateModelRecord(RecordMode::FullCapacity);
    ASSERT_NE(fresh, nullptr);
    ExpectFreshFullCapacity(*fresh);
  }
}

TEST(RecordStorage, AForkedChildResetsTheRecordsItFreesByItsOwnPages) {
  // The parent has freed a written record before the fork, so it has looked at its pages already.
  std::unique_ptr<ModelRecord> before = CreateModelRecord(RecordMode::FullCapacity);
  ASSERT_NE(before, nullptr);
  Scribble(*before);
  before.reset();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Entries past each array's first page, written in the child only, on every block the pool has.
    int fault = 0;
    for (int round = 0; round < 3 && fault == 0; ++round) {
      std::unique_ptr<ModelRecord> written[2] = {CreateModelRecord(RecordMode::FullCapacity),
                                                 CreateModelRecord(RecordMode::FullCapacity)};
      for (auto& record : written) {
        if (!record) _exit(2);
        record->positions[30000] = {4, 5, 6};
        record->skin[30000].weight = 0.5f;
        record->faces[9000].used = 1;
      }
      written[0].reset();
      written[1].reset();
      std::unique_ptr<ModelRecord> fresh[2] = {CreateModelRecord(RecordMode::FullCapacity),
                                               CreateModelRecord(RecordMode::FullCapacity)};
      for (auto& record : fresh) {
        if (!record) _exit(2);
        if (record->positions[30000].x != 0.0f || record->skin[30000].weight != 0.0f ||
            record->skin[30000].autoBind != 1 || record->faces[9000].used != 0) {
          fault = 1;
        }
      }
    }
    _exit(fault);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a new record in the child held what a freed one wrote";
}

TEST(RecordStorage, ArraysOutsideARecordsCreationStartZeroedAndGrowLikeVectors) {
  // Storage taken back from a written record, then used for arrays of other sizes and contents.
  {
    auto written = CreateModelRecord(RecordMode::FullCapacity);
    Scribble(*written);
  }
  RecordArray<Vec3> large(MAX_VERTICES);
  EXPECT_TRUE(AllBytesAre(large, Vec3{}));
  RecordArray<VertexSkin> skins;
  skins.resize(MAX_VERTICES);
  EXPECT_TRUE(AllBytesAre(skins, VertexSkin{}));
  RecordArray<Vec3> grown{{1, 2, 3}};
  grown.resize(3);
  grown.push_back({4, 5, 6});
  ASSERT_EQ(grown.size(), 4u);
  EXPECT_EQ(grown[0].z, 3.0f);
  EXPECT_EQ(grown[2].x, 0.0f);
  EXPECT_EQ(grown[3].y, 5.0f);
}

MotionKeyList ListOf(std::vector<int32_t> frames) {
  MotionKeyList list;
  for (int32_t frame : frames) {
    BoneKey key;
    key.frame = frame;
    list.keys.push_back(key);
  }
  list.count = list.capacity = static_cast<int32_t>(frames.size());
  return list;
}

TEST(KeyListTable, WritingOneEntryOfASharedTableChangesThatEntryOnly) {
  const MotionKeyList shared = ListOf({0, 10});
  KeyListTable a;
  a.Share(shared, 5);
  KeyListTable b = a;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(std::as_const(a)[4].keys[1].frame, 10);

  a[2].keys[1].frame = 77;
  a[3].count = 0;
  EXPECT_EQ(a.size(), 5u);
  EXPECT_EQ(std::as_const(a)[2].keys[1].frame, 77);
  EXPECT_EQ(std::as_const(a)[3].count, 0);
  EXPECT_EQ(std::as_const(a)[1].keys[1].frame, 10);
  EXPECT_EQ(std::as_const(a)[4].count, 2);
  // The copy and the list shared by both stay as they were.
  EXPECT_EQ(std::as_const(b)[2].keys[1].frame, 10);
  EXPECT_EQ(std::as_const(b)[3].count, 2);
  EXPECT_EQ(shared.keys[1].frame, 10);

  int seen = 0;
  for (const MotionKeyList& list : std::as_const(b)) seen += list.count;
  EXPECT_EQ(seen, 10);
}

TEST(KeyListTable, AssignResizeAndListsReplaceASharedTable) {
  const MotionKeyList shared = ListOf({0, 10});
  KeyListTable t;
  t.Share(shared, 3);
  t.assign(2, std::as_const(t)[0]);  // from one of its own entries
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(std::as_const(t)[1].keys[1].frame, 10);

  t.Share(shared, 3);
  t.resize(4);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(std::as_const(t)[2].count, 2);
  EXPECT_EQ(std::as_const(t)[3].count, 0);
  EXPECT_TRUE(std::as_const(t)[3].keys.empty());

  t.Share(shared, 3);
  t = {ListOf({1}), ListOf({2, 3, 4})};
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(std::as_const(t)[1].keys[2].frame, 4);

  t.Share(shared, 3);
  t.clear();
  EXPECT_TRUE(t.empty());
}

TEST(KeyListTable, CopiesOfAWrittenFullCapacityRecordAreIndependent) {
  auto r = CreateModelRecord(RecordMode::FullCapacity);
  ASSERT_NE(r, nullptr);
  ModelRecord copy = *r;
  r->bones[3].keyLists[50].keys[0].frame = 12;
  EXPECT_EQ(std::as_const(copy.bones[3].keyLists)[50].keys[0].frame, 0);
  auto other = CreateModelRecord(RecordMode::FullCapacity);
  EXPECT_EQ(std::as_const(other->bones[3].keyLists)[50].keys[0].frame, 0);
  EXPECT_EQ(std::as_const(r->bones[3].keyLists)[49].keys[0].frame, 0);
}

}  // namespace
}  // namespace kq
