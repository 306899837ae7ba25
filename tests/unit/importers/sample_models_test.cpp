// The DXF, LWO and MQO files written by other tools: each loads into a slot the way a script loads
// it, or is refused cleanly, leaving a record whose indices stay inside its tables.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "app/loading/model_loading.h"
#include "scene/model_slots.h"
#include "unit/importers/importer_test_fixture.h"

namespace kq {
namespace {

struct SampleCase {
  const char* file;  // under tests/data
  bool loads;
  int faceCount;  // with polygons of more than four corners split into a fan
  int vertexCount;
  int groupCount;
};

class SampleModelTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleModelTest, LoadsOrIsRefusedCleanly) {
  const SampleCase& c = GetParam();
  std::filesystem::path path = std::filesystem::path(KQ_SAMPLES_DIR) / c.file;
  ASSERT_TRUE(std::filesystem::exists(path)) << "sample file not present: " << path;
  testing::TestApp player(path.parent_path().string());
  Model3_Init(*player->models, 3);
  ASSERT_TRUE(LoadModelFile(*player, 3, path.filename().string()));
  EXPECT_TRUE(player.shell.messages.empty());
  const ModelRecord* record = SlotRecord(*player->models, 3);
  ASSERT_NE(record, nullptr);
  testing::ExpectIndicesInside(*record);
  if (!c.loads) {
    testing::ExpectEmptyFullCapacityModel(*record);
    return;
  }
  EXPECT_EQ(record->faceCount, c.faceCount);
  EXPECT_EQ(record->vertexCount, c.vertexCount);
  EXPECT_EQ(record->groupCount, c.groupCount);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleModelTest,
    ::testing::Values(SampleCase{"dxf/assimp_lineTest.dxf", true, 2, 8, 1},
                      SampleCase{"dxf/ezdxf_Minimal_DXF_AC1006.dxf", true, 2, 8, 1},
                      // 44 faces in the drawing and 2 in its blocks: every 3DFACE counts.
                      SampleCase{"dxf/ezdxf_3dface.dxf", true, 46, 184, 1},
                      SampleCase{"lwo/LWOB_box0.5.lwo", true, 6, 8, 1},
                      SampleCase{"lwo/LWOB_box1.5.lwo", true, 6, 8, 6},
                      // One polygon of 24 corners: eleven quadrilaterals from its first corner.
                      SampleCase{"lwo/LWOB_formatDetection.lwo", true, 11, 24, 1},
                      SampleCase{"lwo/LWO2_boxuv.lwo", false, 0, 0, 0},
                      // Format version 1.1 is not the version the importer reads.
                      SampleCase{"mqo/jsmacro_csg_test.mqo", false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SampleCase>& info) {
      std::string name = std::filesystem::path(info.param.file).stem().string();
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace kq
