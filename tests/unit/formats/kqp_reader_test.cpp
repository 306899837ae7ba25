// The KQP reader: every version read or refused, the layout differences of the old versions, the
// fixes applied after reading, key lists and the animation flag.
#include "formats/kqp_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/cp932.h"
#include "base/fixed_text.h"
#include "app/loading/kqp_loading.h"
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

// Strings in a record are CP932 in fixed-size fields. Converting them here lets the tests compare
// against the UTF-8 literals of this source.
template <size_t N>
std::string Utf8(const char (&field)[N]) {
  return Cp932ToUtf8(FieldText(field));
}

struct KqpTest : ::testing::Test {
  // dir must be declared before player, because its path is handed to the player's constructor.
  KqpTest() : player(dir.Path()) { player->skinningLevel = 6; }

  // Writes the model as `name` and loads it into slot 0 the way a script does.
  const ModelRecord& Load(const KqpModel& model, const std::string& name = "model.kqp") {
    dir.Write(name, testing::WriteKqp(model));
    // Slot 0 is initialised anew for each load, so one test can load several models in turn. The
    // returned reference is meant to be used before the next call.
    Model3_Init(*player->models, 0);
    EXPECT_TRUE(LoadModelFile(*player, 0, name));
    return *SlotRecord(*player->models, 0);
  }
  // Messages pile up across loads. A test that loads in a loop has to clear them before each round
  // if it counts them.
  const std::vector<std::string>& Messages() { return player.shell.messages; }

  testing::TempDir dir;
  testing::TestApp player;
};

// A group whose every field differs from both the zero record and the defaults.
KqpGroup MarkedGroup() {
  KqpGroup g;
  g.name = "skin";
  g.textureIndex = 0;
  g.color = {11, 12, 13, 14};
  g.displayMode = 5;
  g.legacyParam = 3;
  g.uvTransform = {0.5f, 0.25f, 2, 3};
  g.doubleSided = 1;
  g.reservedMode = 7;
  g.mirror = 1;
  g.specularEnabled = 1;
  g.specularColor = {1, 2, 3};
  return g;
}

KqpModel MarkedModel(int32_t version) {
  KqpModel m = testing::MakeKqpQuad(version);
  m.skin.assign(4, testing::KqpSkin{1, 0, 0.75f, 1});
  m.groups = {MarkedGroup(), MarkedGroup()};
  // These are the opposite of what a record has when the file does not supply them: white model
  // colour, lighting and vertex colours on, outline off with width 1. A skipped field therefore
  // cannot pass for one that was read.
  m.modelColor = {100, 110, 120, 130};
  m.lightingEnabled = 0;
  m.useVertexColors = 0;
  m.outlineEnabled = 1;
  m.outlineWidth = 2.5f;
  return m;
}

// What each version keeps of MarkedModel.
struct LayoutCase {
  // The flags drive the expectations of the test below. Each tells whether the marked value or the
  // fallback must be found, so a new version needs just one more row unless its fallback differs.
  int32_t version;
  bool groupsRead;       // group name and uv transform come from the file
  bool groupColourRead;  // colour, display mode, mirror, reserved mode
  bool groupTailRead;    // specular fields
  bool sidedRead;
  bool modelColourRead;
  bool flagsRead;  // lighting, vertex colours, outline
  bool autoBindRead;
  // The file stores 5. Versions that do not read it end up with 4 for the groups they have.
  int32_t displayMode;  // of group 0 after loading
  // The file stores 3. Versions up to 2002020 do not read it and get 10.
  int32_t legacyParam;
};

class KqpLayouts : public KqpTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(KqpLayouts, ReadsTheFieldsOfItsVersion) {
  const LayoutCase& c = GetParam();
  // The same marked model is written in every version, so whatever differs between the rows comes
  // from the layout and from the fixes made after reading.
  const ModelRecord& r = Load(MarkedModel(c.version));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(r.version, static_cast<uint32_t>(c.version));
  EXPECT_EQ(Utf8(r.fileName), "model.kqp");
  EXPECT_EQ(r.fillMode, 2);
  ASSERT_EQ(r.vertexCount, 4);
  ASSERT_EQ(r.positions.size(), 4u);
  EXPECT_EQ(r.positions[2].x, 1.0f);
  EXPECT_EQ(r.positions[2].y, 1.0f);
  EXPECT_EQ(r.normalCount, 1);
  EXPECT_EQ(r.colors[0].g, 20.0f);
  EXPECT_EQ(r.uvs[1].v, 1.0f);
  ASSERT_EQ(r.faceCount, 1);
  EXPECT_EQ(r.faces[0].cornerCount, 4);
  EXPECT_EQ(r.faces[0].corners[3].uv, 3);
  EXPECT_FLOAT_EQ(r.faces[0].normal.z, -1.0f);  // normals computed after reading
  EXPECT_EQ(r.deformedPositions.size(), 4u);
  EXPECT_EQ(r.vertexNormals.size(), 4u);

  // Skin: 2000080 has none (weight 1), 2001010/50 have no autoBind.
  if (c.version == 2000080) {
    EXPECT_EQ(r.skin[0].weight, 1.0f);
    EXPECT_EQ(r.skin[0].autoBind, 0);
  } else {
    // The file's weight is 0.75. Where autoBind is read as 1 the weight is raised to 1.0, so 0.75
    // survives just in 2001010 and 2001050, which carry a weight but no autoBind.
    EXPECT_EQ(r.skin[0].weight, c.autoBindRead ? 1.0f : 0.75f);  // auto-bound vertices get 1.0
    EXPECT_EQ(r.skin[0].autoBind, c.autoBindRead ? 1 : 0);
  }

  const Group& g = r.groups[0];
  EXPECT_EQ(Utf8(g.name), c.groupsRead ? "skin" : "");
  EXPECT_EQ(g.uvTransform[3], c.groupsRead ? 3.0f : 0.0f);
  EXPECT_EQ(g.color[1], c.groupColourRead ? 12.0f : 0.0f);
  EXPECT_EQ(g.mirror, c.groupColourRead ? 1 : 0);
  EXPECT_EQ(g.reservedMode, c.groupColourRead ? 7 : 0);
  EXPECT_EQ(g.specularColor[2], c.groupTailRead ? 3 : 0);
  EXPECT_EQ(g.specularEnabled, c.groupTailRead ? 1 : 0);
  EXPECT_EQ(g.doubleSided, c.sidedRead ? 1 : 0);
  EXPECT_EQ(g.displayMode, c.displayMode);
  // Version 2000080 knows a single group, so group 1 stays a zero record there. In the other
  // versions the fallback of 4, or the stored 5, reaches it too.
  EXPECT_EQ(r.groups[1].displayMode, c.version == 2000080 ? 0 : c.displayMode);
  EXPECT_EQ(g.legacyParam, c.legacyParam);
  // The fallback of 10 is written to the whole group table, not just to the counted groups; entry
  // 127 is its far end.
  EXPECT_EQ(r.groups[127].legacyParam, c.version <= 2002020 ? 10 : 0);
  EXPECT_EQ(r.groupCount, c.version == 2000080 ? 1 : 2);

  EXPECT_EQ(r.modelColor[2], c.modelColourRead ? 120.0f : 255.0f);
  EXPECT_EQ(r.lightingEnabled, c.flagsRead ? 0 : 1);
  EXPECT_EQ(r.outlineEnabled, c.flagsRead ? 1 : 0);
  EXPECT_EQ(r.outlineWidth, c.flagsRead ? 2.5f : 1.0f);
  // This does not follow flagsRead. Version 2002100 reads no draw flags, so lighting stays 1, yet
  // vertex colours come out as 0; the versions before it get 1, and the later ones read the stored
  // 0.
  EXPECT_EQ(r.useVertexColors, c.version < 2002100 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(EveryReadVersion, KqpLayouts,
                         ::testing::Values(
                             // version   groups colour tail   sided  mColour flags  autoBind mode legacy
                             LayoutCase{2000080, false, false, false, false, false, false, false, 4, 10},
                             LayoutCase{2001010, true, false, false, false, true, false, false, 4, 10},
                             LayoutCase{2001050, true, false, false, false, true, false, false, 4, 10},
                             LayoutCase{2001060, true, false, false, false, true, false, true, 4, 10},
                             LayoutCase{2002000, true, false, false, true, true, false, true, 4, 10},
                             LayoutCase{2002020, true, false, false, true, true, false, true, 4, 10},
                             LayoutCase{2002100, true, true, false, true, true, false, true, 5, 3},
                             LayoutCase{2003030, true, true, true, true, true, true, true, 5, 3},
                             LayoutCase{2004002, true, true, true, true, false, true, true, 5, 3},
                             LayoutCase{2005000, true, true, true, true, false, true, true, 5, 3}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           // Test names may not begin their suffix with anything but letters,
                           // digits or underscores and must be unique; the version number meets
                           // both.
                           return "V" + std::to_string(info.param.version);
                         });

TEST_F(KqpTest, RefusedVersionsShowTheirMessageAndLeaveAnEmptyRecord) {
  struct Case {
    int32_t version;
    const char* message;
  };
  const Case cases[] = {
      {2000079, "ＫＱＰ形式のバージョンが古いので\n読み込むことができません。\n\nold.kqp"},
      {-5, "ＫＱＰ形式のバージョンが古いので\n読み込むことができません。\n\nold.kqp"},
      {2004000, "old.kqp ( Ver 2004.000 )\nこのバージョンは、開発中のバージョンのため\n対応していません。"},
      {2004001, "old.kqp ( Ver 2004.001 )\nこのバージョンは、開発中のバージョンのため\n対応していません。"},
      {2005001,
       "ＫＱＰ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
       "\n\nold.kqp"},
      {2100000,
       "ＫＱＰ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
       "\n\nold.kqp"},
  };
  // The values surround the accepted range: 2000079 is one below the oldest version read and
  // 2005001 one above the newest. 2004000 and 2004001 lie inside it but are refused with a message
  // of their own.
  for (const Case& c : cases) {
    player.shell.messages.clear();
    const ModelRecord& r = Load(MarkedModel(c.version), "old.kqp");
    ASSERT_EQ(Messages().size(), 1u) << c.version;
    EXPECT_EQ(Messages()[0], c.message);
    EXPECT_EQ(r.vertexCount, 0);
    // A refused file does not pass its name on; the record keeps the name a new model has.
    EXPECT_EQ(Utf8(r.fileName), "新規.KQP");
    EXPECT_EQ(r.slotIndex, 0);
    // The two loaders differ here: LoadModelFile returned true inside Load although the file was
    // refused, while LoadKqpModel returns false. Code that must know about a refusal cannot rely
    // on the first.
    EXPECT_FALSE(LoadKqpModel(*player, 0, "old.kqp", testing::WriteKqp(MarkedModel(c.version))));
  }
}

TEST_F(KqpTest, UnknownIntermediateVersionLoadsAnEmptyModelNamedAfterTheFile) {
  // These numbers lie between versions that are read but have no layout of their own. They are
  // neither refused nor reported: the geometry stays empty and both loaders return true.
  for (int32_t version : {2003000, 2000081, 2004999}) {
    const ModelRecord& r = Load(MarkedModel(version), "mid.kqp");
    EXPECT_EQ(r.vertexCount, 0);
    EXPECT_EQ(Utf8(r.fileName), "mid.kqp");
    // The record keeps the current version number, not the one in the file.
    EXPECT_EQ(r.version, 2005000u);
    EXPECT_TRUE(LoadKqpModel(*player, 0, "mid.kqp", testing::WriteKqp(MarkedModel(version))));
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(KqpTest, FileTooShortForAVersionLoadsAnEmptyModel) {
  // The length is passed explicitly to write exactly four bytes: the tag and a single byte of the
  // version. Such a file is accepted as an empty model under its own name, not refused as too old.
  dir.Write("tiny.kqp", std::string("KQP\x01", 4));
  Model3_Init(*player->models, 0);
  EXPECT_TRUE(LoadModelFile(*player, 0, "tiny.kqp"));
  EXPECT_EQ(Utf8(SlotRecord(*player->models, 0)->fileName), "tiny.kqp");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(KqpTest, FaceOfMoreThanFourCornersKeepsFourAndOldVersionsReportIt) {
  for (int32_t version : {2000080, 2001010, 2001060, 2002000, 2005000}) {
    KqpModel m = testing::MakeKqpQuad(version);
    // The quad has four vertices; two more give the hexagon's corners 4 and 5 something valid to
    // name.
    m.positions.resize(6, {2, 2, 2});
    testing::KqpFace hexagon;
    for (uint16_t v = 0; v < 6; ++v) hexagon.corners.push_back({v, 0, 0, 0});
    hexagon.group = 0;
    testing::KqpFace after;
    // The corner order 5, 4, 3 appears in no other face, so it shows whether the reader came out
    // of both hexagons at the right byte.
    after.corners = {{5, 0, 0, 0}, {4, 0, 0, 0}, {3, 0, 0, 0}};
    m.faces = {hexagon, hexagon, after};
    player.shell.messages.clear();
    const ModelRecord& r = Load(m, "hex.kqp");
    ASSERT_EQ(r.faceCount, 3) << version;
    EXPECT_EQ(r.faces[0].cornerCount, 4);
    EXPECT_EQ(r.faces[0].corners[3].vertex, 3);
    // The corners past the fourth were read: the next face is in place.
    EXPECT_EQ(r.faces[2].cornerCount, 3);
    EXPECT_EQ(r.faces[2].corners[0].vertex, 5);
    EXPECT_EQ(r.faces[2].corners[2].vertex, 3);
    if (version <= 2001060) {
      // One message covers the whole file. It carries the number of faces that were cut, here 2,
      // not one message for each.
      ASSERT_EQ(Messages().size(), 1u) << version;
      EXPECT_EQ(Messages()[0],
                "ファイル名 : hex.kqp\n５角形以上のポリゴンが 2 "
                "枚ありました。\n５頂点目以降は、読み込むことができません。");
    } else {
      EXPECT_TRUE(Messages().empty()) << version;
    }
  }
}

TEST_F(KqpTest, TexturedFacesOfOldVersionsGetWhiteCornerColours) {
  KqpModel m = testing::MakeKqpQuad(2001010);
  // The plain face uses colours 0, 1 and 2 and the textured face uses colour 0 three times. So
  // entry 0 is the one that must turn white, while 1 and 2 must keep their stored values.
  m.colors = {{10, 20, 30, 40}, {50, 60, 70, 80}, {1, 2, 3, 4}};
  m.textures = {{0, ""}, {1, "wood.kqi"}};
  KqpGroup plain;
  KqpGroup textured;
  // Group plain keeps texture index 0, which counts as having no texture; index 1 makes the other
  // group textured.
  textured.textureIndex = 1;
  m.groups = {plain, textured};
  testing::KqpFace texturedFace;
  texturedFace.group = 1;
  texturedFace.corners = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  testing::KqpFace plainFace;
  plainFace.group = 0;
  plainFace.corners = {{0, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 2, 0}};
  m.faces = {plainFace, texturedFace};
  const ModelRecord& r = Load(m);
  EXPECT_EQ(r.textureCount, 2);
  EXPECT_EQ(Utf8(r.textures[1].name), "wood.kqi");
  // Entry 0 is shared with the untextured face and still turns white.
  EXPECT_EQ(r.colors[0].r, 255.0f);
  EXPECT_EQ(r.colors[0].a, 255.0f);
  EXPECT_EQ(r.colors[1].r, 50.0f);
  EXPECT_EQ(r.colors[2].b, 3.0f);

  // From 2002000 on the colours stay as stored.
  m.version = 2002020;
  // The same model with 2002020 keeps red at 10, so the whitening depends on the version and not
  // on the texture.
  EXPECT_EQ(Load(m).colors[0].r, 10.0f);
}

TEST_F(KqpTest, Version2000080ReadsItsTextureFlagIntoTextureOneAndGroupZero) {
  KqpModel m = testing::MakeKqpQuad(2000080);
  // This version has no texture list. A flag and one name stand in for it, and the reader turns
  // them into texture entry 1.
  m.textureFlag = 1;
  m.flagTextureName = "face.bmp";
  m.groups[0].uvTransform = {1, 2, 3, 4};
  const ModelRecord& r = Load(m);
  EXPECT_EQ(r.textures[1].used, 1);
  EXPECT_EQ(Utf8(r.textures[1].name), "face.bmp");
  EXPECT_EQ(r.groups[0].textureIndex, 1);
  EXPECT_EQ(r.groups[0].uvTransform[2], 3.0f);
  // The count is 2 for a single texture, because it covers entry 0 as well as the used entry 1.
  EXPECT_EQ(r.textureCount, 2);
  // The face is textured: its corner colour is white.
  EXPECT_EQ(r.colors[0].g, 255.0f);
}

TEST_F(KqpTest, Version2001SetsEveryBoneName) {
  // The marked model has no bones, so the names at both ends of the 128-entry table show that the
  // reader fills it whatever the bone count is.
  const ModelRecord& r = Load(MarkedModel(2001050));
  EXPECT_EQ(Utf8(r.bones[0].name), "ボーン");
  EXPECT_EQ(Utf8(r.bones[127].name), "ボーン");
}

KqpBone BoneWithKeys(int32_t parent, std::vector<std::vector<KqpKey>> lists) {
  KqpBone bone;
  bone.parent = parent;
  bone.keyLists = std::move(lists);
  return bone;
}

KqpKey Key(int32_t frame, float x) {
  KqpKey key;
  key.frame = frame;
  key.position = {x, 0, 0};
  // Rotation and scale differ from the identity on purpose, so a test can tell a key taken from
  // the file from one the reader has reset.
  key.rotation = {0, 0.5f, 0, 0.5f};
  key.scale = {2, 2, 2};
  return key;
}

TEST_F(KqpTest, AnimatedFlagFollowsMotionsAndTheFirstBonesKeys) {
  struct Case {
    int motions;
    int keysOfBoneOne;
    int animated;
  };
  // The flag is 0 only for exactly one motion with at most one key in bone 1. With one motion, two
  // keys give 1 and one key gives 0; two motions give 1 even without keys, and so does a file with
  // no motion at all.
  const Case cases[] = {{1, 2, 1}, {1, 1, 0}, {2, 1, 1}, {2, 0, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    KqpModel m = testing::MakeKqpQuad(2005000);
    m.motions.assign(static_cast<size_t>(c.motions), KqpMotion{1, "m", 40});
    std::vector<KqpKey> keys;
    for (int k = 0; k < c.keysOfBoneOne; ++k) keys.push_back(Key(10 * k, 1.0f));
    // The keys go to the bone with index 1. Bone 0 has none, so the result cannot come from it.
    m.bones = {BoneWithKeys(0, {}), BoneWithKeys(0, {keys})};
    const ModelRecord& r = Load(m);
    EXPECT_EQ(r.animated, c.animated) << c.motions << " motions, " << c.keysOfBoneOne << " keys";
  }
}

TEST_F(KqpTest, CurrentVersionKeepsKeyListsPerMotion) {
  KqpModel m = testing::MakeKqpQuad(2005000);
  // The unused motion in the middle keeps its place. Lists are matched to motions by index, so the
  // keys of "run" must arrive in list 2 and list 1 must stay empty.
  m.motions = {KqpMotion{1, "walk", 30}, KqpMotion{0, "", 0}, KqpMotion{1, "run", 20}};
  KqpBone root = BoneWithKeys(0, {{Key(0, 0)}, {}, {}});
  root.name = "root";
  KqpBone arm = BoneWithKeys(0, {{Key(0, 1), Key(15, 2)}, {}, {Key(5, 3), Key(10, 4), Key(19, 5)}});
  arm.name = "arm";
  arm.restPosition = {1, 2, 3};
  arm.restRotation = {0, 0, 0.6f, 0.8f};
  arm.restScale = {1, 1, 2};
  m.bones = {root, arm};
  const ModelRecord& r = Load(m);
  EXPECT_EQ(r.motionCount, 3);
  EXPECT_EQ(Utf8(r.motions[0].name), "walk");
  EXPECT_EQ(r.motions[2].frameCount, 20);
  EXPECT_EQ(r.motions[1].used, 0);
  EXPECT_EQ(r.boneCount, 2);
  EXPECT_EQ(r.keyListLength, 3);
  const Bone& b = r.bones[1];
  EXPECT_EQ(Utf8(b.name), "arm");
  EXPECT_EQ(r.boneRest[1].rotation.z, 0.6f);
  EXPECT_EQ(r.boneRest[1].scale.z, 2.0f);
  ASSERT_EQ(b.keyLists.size(), 3u);
  EXPECT_EQ(b.keyLists[1].count, 0);
  ASSERT_EQ(b.keyLists[2].count, 3);
  // The capacity equals the keys read, with no spare room, unlike version 2003030 where a list
  // holds 16.
  EXPECT_EQ(b.keyLists[2].capacity, 3);
  EXPECT_EQ(b.keyLists[2].keys[2].frame, 19);
  EXPECT_EQ(b.keyLists[2].keys[2].position.x, 5.0f);
  EXPECT_EQ(b.keyLists[2].keys[1].rotation.y, 0.5f);
  EXPECT_EQ(b.keyLists[0].keys[1].scale.x, 2.0f);
  EXPECT_EQ(r.animated, 1);
}

TEST_F(KqpTest, Version2004002KeepsOneIdentityKeyPerList) {
  KqpModel m = testing::MakeKqpQuad(2004002);
  m.motions = {KqpMotion{1, "walk", 30}};
  // The arm has two keys, at frames 4 and 15. Just the first is kept, and of it just the frame:
  // position, rotation and scale are reset to the identity.
  m.bones = {BoneWithKeys(0, {{Key(0, 0)}}), BoneWithKeys(0, {{Key(4, 1), Key(15, 2)}})};
  const ModelRecord& r = Load(m);
  const MotionKeyList& list = r.bones[1].keyLists[0];
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.keys[0].frame, 4);
  EXPECT_EQ(list.keys[0].position.x, 0.0f);
  EXPECT_EQ(list.keys[0].rotation.y, 0.0f);
  EXPECT_EQ(list.keys[0].rotation.w, 1.0f);
  EXPECT_EQ(list.keys[0].scale.x, 1.0f);
  // One motion and a single remaining key in bone 1 make the model count as not animated, although
  // the file held two keys.
  EXPECT_EQ(r.animated, 0);
}

TEST_F(KqpTest, Version2003030ReadsBonesRestPosesAndSoundsButKeepsNoAnimation) {
  KqpModel m = MarkedModel(2003030);
  // 90 differs from the 45 frames of the first motion below, which shows that the motion's own
  // entry decides the length.
  m.firstMotionFrames = 90;
  m.keyFrames = {0, 10, 20};
  KqpBone root;
  root.name = "root";
  KqpBone arm;
  arm.name = "arm";
  arm.parent = 0;
  arm.restPosition = {4, 5, 6};
  arm.restScale = {1, 3, 1};
  KqpBone hand;
  hand.name = "hand";
  hand.parent = 1;
  m.bones = {root, arm, hand};
  m.motions = {KqpMotion{1, "idle", 45}, KqpMotion{1, "wave", 12}};
  m.sounds = {"none", "step.wav", "clap.wav"};
  const ModelRecord& r = Load(m);
  EXPECT_EQ(r.boneCount, 3);
  EXPECT_EQ(Utf8(r.bones[2].name), "hand");
  EXPECT_EQ(r.bones[2].parent, 1);
  EXPECT_EQ(r.boneRest[1].position.y, 5.0f);
  EXPECT_EQ(r.boneRest[1].scale.y, 3.0f);
  EXPECT_EQ(r.boneRest[1].rotation.w, 1.0f);
  // The count is 1 although two motions are in the file. The name of the second is still stored in
  // the table, so entries beyond motionCount may hold data.
  EXPECT_EQ(r.motionCount, 1);
  EXPECT_EQ(r.motions[0].frameCount, 45);
  EXPECT_EQ(Utf8(r.motions[1].name), "wave");
  EXPECT_EQ(r.keyListLength, 100);
  // Each bone gets the full 100 lists, however few motions the file has.
  ASSERT_EQ(r.bones[0].keyLists.size(), 100u);
  EXPECT_EQ(r.bones[0].keyLists[0].count, 1);
  // The list counts one key, yet its storage of 16 is already filled with the file's frames and
  // identity poses. Reading key 2 is therefore valid here although count is 1.
  EXPECT_EQ(r.bones[0].keyLists[0].keys[2].frame, 20);
  EXPECT_EQ(r.bones[1].keyLists[0].keys[2].rotation.w, 1.0f);
  EXPECT_EQ(r.bones[1].keyLists[0].capacity, 16);
  EXPECT_EQ(r.soundCount, 3);
  EXPECT_EQ(Utf8(r.soundNames[0]), "none");
  EXPECT_EQ(Utf8(r.soundNames[2]), "clap.wav");
  // The draw flags come last in this version: everything before them was in place.
  EXPECT_EQ(r.outlineWidth, 2.5f);
  EXPECT_EQ(r.lightingEnabled, 0);
  EXPECT_EQ(r.animated, 0);
}

TEST_F(KqpTest, LoadRestartsTheFrameClock) {
  // Any value other than 0 would do; the load has to put it back to 0.
  player->frame.accumulatedMicroseconds = 50000;
  Load(testing::MakeKqpQuad());
  EXPECT_EQ(player->frame.accumulatedMicroseconds, 0);
}

TEST_F(KqpTest, FullCapacityFlagSetBeforeALoadSizesTheRecordRead) {
  // Version 2003000 has no layout, so the reader puts no geometry into the record. The size seen
  // below is then the one the record was made with.
  dir.Write("mid.kqp", testing::WriteKqp(MarkedModel(2003000)));
  Model3_Init(*player->models, 0);
  // Set after slot 0 was initialised, so the large arrays can come only from the load. Slot 1,
  // initialised afterwards, gets empty ones.
  SetFullCapacityFlag(*player->models);
  EXPECT_TRUE(LoadModelFile(*player, 0, "mid.kqp"));
  EXPECT_EQ(SlotRecord(*player->models, 0)->positions.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(Utf8(SlotRecord(*player->models, 0)->fileName), "mid.kqp");
  // The load spent the flag.
  Model3_Init(*player->models, 1);
  EXPECT_TRUE(SlotRecord(*player->models, 1)->positions.empty());
}

// The reader alone, with no player: the messages it returns instead of showing them, the refusal
// flag and the record it made.
TEST(KqpRead, MessagesAreReturnedAsPlainValues) {
  struct Case {
    int32_t version;
    bool refused;
    const char* message;  // null: none
  };
  const Case cases[] = {
      {2000079, true, "ＫＱＰ形式のバージョンが古いので\n読み込むことができません。\n\nhex.kqp"},
      {2004001, true,
       "hex.kqp ( Ver 2004.001 )\nこのバージョンは、開発中のバージョンのため\n対応していません。"},
      {2001060, false,
       "ファイル名 : hex.kqp\n５角形以上のポリゴンが 1 "
       "枚ありました。\n５頂点目以降は、読み込むことができません。"},
      {2005000, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    KqpModel m = testing::MakeKqpQuad(c.version);
    // One vertex is added to the quad's four, so that all five corners of the pentagon name an
    // existing one.
    m.positions.resize(5, {2, 2, 2});
    testing::KqpFace pentagon;
    for (uint16_t v = 0; v < 5; ++v) pentagon.corners.push_back({v, 0, 0, 0});
    m.faces = {pentagon};
    KqpReadResult read = ReadKqp(testing::WriteKqp(m), "hex.kqp", RecordMode::Plain);
    EXPECT_EQ(read.refused, c.refused);
    // A record is returned for refused files too, so the caller gets something to put in the slot.
    ASSERT_NE(read.record, nullptr);
    if (c.message == nullptr) {
      EXPECT_TRUE(read.messages.empty());
    } else {
      ASSERT_EQ(read.messages.size(), 1u);
      EXPECT_EQ(read.messages[0].text, c.message);
      EXPECT_EQ(read.messages[0].kind, MessageKind::Plain);
    }
    // A refused file leaves the fresh record; a read one is named after the file.
    EXPECT_EQ(Utf8(read.record->fileName), c.refused ? "新規.KQP" : "hex.kqp");
    // The pentagon is kept with four corners rather than dropped, so the read versions have one
    // face with or without the message.
    EXPECT_EQ(read.record->faceCount, c.refused ? 0 : 1);
  }
}

TEST(KqpRead, RecordIsMadeInTheModeAsked) {
  // An accepted version without a layout leaves the arrays at the size they were made with, so the
  // same bytes give MAX_VERTICES positions in one mode and none in the other.
  std::vector<uint8_t> bytes = testing::WriteKqp(MarkedModel(2003000));
  KqpReadResult full = ReadKqp(bytes, "mid.kqp", RecordMode::FullCapacity);
  ASSERT_NE(full.record, nullptr);
  EXPECT_EQ(full.record->positions.size(), size_t{MAX_VERTICES});
  EXPECT_EQ(Utf8(full.record->fileName), "mid.kqp");
  KqpReadResult plain = ReadKqp(bytes, "mid.kqp", RecordMode::Plain);
  ASSERT_NE(plain.record, nullptr);
  EXPECT_TRUE(plain.record->positions.empty());
  EXPECT_FALSE(full.refused || plain.refused);
}

}  // namespace
}  // namespace kq
