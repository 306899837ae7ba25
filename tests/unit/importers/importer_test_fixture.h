// A player with a fixture folder for the importer tests, the fixtures and checks several importer
// tests share: the empty full-capacity model a refused file leaves, and a record whose indices stay
// inside its tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/loading/import_loading.h"
#include "app/loading/model_loading.h"
#include "base/file_system.h"
#include "formats/model_record.h"
#include "scene/model_slots.h"
#include "support/model_files.h"
#include "support/rok_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace kq::testing {

struct ImporterTest : ::testing::Test {
  ImporterTest() : player(dir.Path()) {}

  void Write(std::string_view name, std::string_view text) { dir.Write(name, text); }
  void Write(std::string_view name, std::span<const uint8_t> bytes) { dir.Write(name, bytes); }
  // The bytes of a file of the fixture folder, as a load reads them.
  std::vector<uint8_t> FileBytes(std::string_view name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(player.files.ReadFile(name, bytes)) << name;
    return bytes;
  }
  const ModelRecord& Record(int slot = 0) {
    const ModelRecord* record = SlotRecord(*player->models, slot);
    EXPECT_NE(record, nullptr);
    return *record;
  }

  TempDir dir;
  TestApp player;
};

// The bytes of a text fixture.
inline std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// What a refused or damaged file leaves in the slot: the fresh full-capacity record.
inline void ExpectEmptyFullCapacityModel(const ModelRecord& record) {
  EXPECT_EQ(record.faceCount, 0);
  EXPECT_EQ(record.vertexCount, 0);
  EXPECT_EQ(record.groupCount, 1);
  EXPECT_EQ(record.textureCount, 1);
  EXPECT_EQ(record.positions.size(), static_cast<size_t>(MAX_VERTICES));
  EXPECT_EQ(record.faces.size(), static_cast<size_t>(MAX_FACES));
  // Nothing a damaged file gave before its fault stays in the arrays.
  size_t written = 0;
  for (const Vec3& p : record.positions) written += (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f) ? 1 : 0;
  EXPECT_EQ(written, 0u) << "positions left from the refused file";
}

// Every count within its array and every live face's indices within the counts the importer set.
inline void ExpectIndicesInside(const ModelRecord& record) {
  ASSERT_LE(record.faceCount, static_cast<int32_t>(record.faces.size()));
  ASSERT_LE(record.vertexCount, record.positions.size());
  ASSERT_LE(record.colorCount, record.colors.size());
  ASSERT_LE(record.uvCount, record.uvs.size());
  ASSERT_LE(record.normalCount, record.normals.size());
  ASSERT_GE(record.groupCount, 0);
  ASSERT_LE(record.groupCount, MAX_GROUPS);
  ASSERT_GE(record.textureCount, 0);
  ASSERT_LE(record.textureCount, MAX_TEXTURES);
  for (int32_t f = 0; f < record.faceCount; ++f) {
    const Face& face = record.faces[f];
    ASSERT_LE(face.cornerCount, MAX_FACE_CORNERS) << "face " << f;
    ASSERT_GE(face.group, 0) << "face " << f;
    ASSERT_LT(face.group, MAX_GROUPS) << "face " << f;
    for (int k = 0; k < face.cornerCount; ++k) {
      ASSERT_LT(face.corners[k].vertex, record.vertexCount) << "face " << f << " corner " << k;
      ASSERT_LT(face.corners[k].uv, record.uvs.size()) << "face " << f;
      ASSERT_LT(face.corners[k].color, record.colors.size()) << "face " << f;
      ASSERT_LT(face.corners[k].normal, record.normals.size()) << "face " << f;
    }
  }
}

}  // namespace kq::testing
