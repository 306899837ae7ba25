// kqdump run as a process: every sample file, a fixture of every kind written by the writers (the
// JSON gives back the fields written), refused files (exit 1 with the message or the reason), the
// limit, and the usage errors (exit 2).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "support/dxf_writer.h"
#include "support/kqa_writer.h"
#include "support/kqb_writer.h"
#include "support/kqi_writer.h"
#include "support/kqp_writer.h"
#include "support/kqs_writer.h"
#include "support/kqv_writer.h"
#include "support/lwo_writer.h"
#include "support/midi_writer.h"
#include "support/mqo_writer.h"
#include "support/mx_writer.h"
#include "support/psd_writer.h"
#include "support/rok_writer.h"
#include "support/run_kqdump.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"
#include "support/x_writer.h"

namespace kq {
namespace {

using nlohmann::json;
using Bytes = std::vector<uint8_t>;

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// JSON numbers are held as doubles. Narrowing back to float lets a value such as 0.1f, which has
// no exact binary form, be compared with the float that was written.
float F(const json& value) { return value.get<float>(); }

// The sample files under tests/data, by path below it, with the exit status and kind expected.
struct SampleCase {
  const char* path;
  int exitCode;
  // Empty for exit status 2, where no JSON is printed that could name a kind.
  const char* kind;
};

// The exit status tells three outcomes apart: 0 is a file that was read, 1 a file of a known kind
// that is refused but still described in JSON, and 2 a file kqdump does not take at all. A sample
// added to or removed from the folder needs the same change here, because the test below checks
// both directions.
const SampleCase SAMPLES[] = {
    {"bmp/dxsdk_tiger.bmp", 0, "image"},
    {"bmp/imagers_Info_8_Bit_Top_Down.bmp", 0, "image"},
    {"bmp/imagers_pal8rle.bmp", 0, "image"},
    {"bmp/imagers_rgb24.bmp", 0, "image"},
    {"bmp/imagers_rgba32.bmp", 0, "image"},
    {"dds/dxsdk_Misc_seafloor.dds", 0, "image"},
    {"dds/dxsdk_Tutorial07_seafloor.dds", 0, "image"},
    {"dds/dxsdk_powerplant_re_bar_trans.dds", 0, "image"},
    {"dds/pillow_dxt5-colorblock-alpha-issue-4142.dds", 0, "image"},
    {"dxf/assimp_lineTest.dxf", 0, "dxf"},
    {"dxf/ezdxf_3dface.dxf", 0, "dxf"},
    {"dxf/ezdxf_Minimal_DXF_AC1006.dxf", 0, "dxf"},
    {"jpeg/assimp_IRR_wal69ar_small.jpg", 0, "image"},
    {"jpeg/imagers_portrait_2.jpg", 0, "image"},
    {"jpeg/imagers_progressive_test.jpg", 0, "image"},
    {"lwo/LWO2_boxuv.lwo", 1, "lwo"},  // the importer reads LWOB forms only
    {"lwo/LWOB_box0.5.lwo", 0, "lwo"},
    {"lwo/LWOB_box1.5.lwo", 0, "lwo"},
    {"lwo/LWOB_formatDetection.lwo", 0, "lwo"},
    {"mid/jazzsoft_test-2-tracks-type-1.mid", 0, "midi"},
    {"mid/jazzsoft_test-c-major-scale.mid", 0, "midi"},
    {"mid/jazzsoft_test-corrupt-file-missing-byte.mid", 1, "midi"},  // a track cut short
    {"mid/jazzsoft_test-running-status-metaevent.mid", 0, "midi"},
    {"mid/tonejs_bach_format0.mid", 0, "midi"},
    {"mqo/jsmacro_csg_test.mqo", 1, "mqo"},  // format Ver 1.1: the header does not match
    {"png/imagers_tbbn3p08.png", 0, "image"},
    {"png/pngsuite_basn2c08.png", 0, "image"},
    {"png/pngsuite_basn3p08.png", 0, "image"},
    {"png/pngsuite_xcsn0g01.png", 1, "image"},  // a damaged PNG
    {"psd/pillow_hopper.psd", 0, "psd"},
    {"psd/psdtools_1layer.psd", 0, "psd"},
    {"psd/psdtools_colormodes_4x4_8bit_rgb.psd", 0, "psd"},
    {"psd/psdtools_colormodes_4x4_8bit_rgba.psd", 0, "psd"},
    {"tga/pillow_rgb32rle.tga", 0, "image"},
    {"tga/pillow_tga_id_field.tga", 0, "image"},
    {"video/pygame_blue.mpg", 2, ""},  // videos go to the video decoder
    {"video/wpf_bee.wmv", 2, ""},
    {"wav/hound_pcmwaveformat-16bit-44100Hz-mono-extra.wav", 0, "wav"},
    {"wav/hound_pcmwaveformat-8bit-44100Hz-mono.wav", 0, "wav"},
    {"wav/hound_waveformatex-16bit-44100Hz-stereo.wav", 0, "wav"},
    {"wav/hound_waveformatex-ieeefloat-44100Hz-mono.wav", 0, "wav"},
    {"wav/raylib_boom.wav", 0, "wav"},
    {"wav/wpf_ringin.wav", 0, "wav"},
    {"x/assimp_test.x", 0, "x"},
    {"x/assimp_test_cube_binary.x", 0, "x"},
    {"x/assimp_test_cube_compressed.x", 0, "x"},
    {"x/assimp_test_cube_text.x", 0, "x"},
    {"x/dxsdk_tiger.x", 0, "x"},
};

TEST(KqdumpSamples, EverySampleFileDumpsAsItsKind) {
  std::map<std::string, const SampleCase*> expected;
  // The map stores pointers into SAMPLES, which lives as long as the program.
  for (const SampleCase& sample : SAMPLES) expected[sample.path] = &sample;
  const std::filesystem::path root = KQ_SAMPLES_DIR;
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    // The path below the root, such as "bmp/imagers_rgb24.bmp", is the key used in SAMPLES. It is
    // worked out from the two paths as text, without asking the file system.
    const std::string relative = entry.path().lexically_relative(root).string();
    SCOPED_TRACE(relative);
    auto found = expected.find(relative);
    // This has to be an ASSERT: the lines below dereference `found`, which must not be end().
    ASSERT_NE(found, expected.end()) << "a sample without an expectation";
    ++seen;
    testing::KqdumpResult run = testing::RunKqdump({entry.path().string()});
    EXPECT_EQ(run.exitCode, found->second->exitCode) << run.standardError;
    // With exit status 2 there is no JSON, so the checks on its fields are skipped.
    if (found->second->exitCode == 2) {
      EXPECT_TRUE(run.json.is_null());
      continue;
    }
    ASSERT_TRUE(run.json.is_object()) << run.standardOutput.substr(0, 200);
    EXPECT_EQ(run.json["kind"], found->second->kind);
    EXPECT_EQ(run.json["file"], entry.path().filename().string());
    EXPECT_EQ(run.json["bytes"], entry.file_size());
    EXPECT_EQ(run.json["status"], found->second->exitCode == 0 ? "read" : "refused");
  }
  // The loop walks the files, so it cannot notice an expectation whose file is gone. Comparing the
  // counts does, and it also fails when a path is listed twice, since the map keeps one entry for
  // it.
  EXPECT_EQ(seen, static_cast<int>(std::size(SAMPLES)));
}

// A fixture written with known values, and the fields of its dump compared with them.
struct FixtureCase {
  const char* name;
  std::string fileName;
  // A function rather than finished bytes, so a fixture is built when its case runs.
  std::function<Bytes()> write;
  // Gets the whole JSON object, after the test has checked the fields common to all kinds.
  std::function<void(const json&)> check;
  // The playlist case needs this: a playlist whose clip is not in the folder is refused. The
  // default lets the other cases leave it out.
  std::map<std::string, Bytes> besides = {};  // further files in the same folder
};

Bytes KqsFixture() {
  testing::KqsProgram program;
  // The second variable is of kind 1 and carries a text instead of a number. Its name and text are
  // cp932 in the file and must come back as UTF-8.
  program.variables = {{"score", 0, 2.5f, ""}, {Utf8ToCp932("名前"), 1, 0.0f, Utf8ToCp932("太郎")}};
  testing::KqsCommand show;
  // Some places of lit, aux and ref are set and others keep their defaults, so KqsCheck also sees
  // that values stay in their places: 0 is expected for the rest of lit and aux, -1 for the rest
  // of ref.
  show.opcode = 7;
  show.lit[0] = 3.0f;
  show.lit[4] = -0.25f;
  show.text = Utf8ToCp932("絵.bmp");
  show.aux[1] = 9;
  show.ref[2] = 1;
  testing::KqsCommand wait;
  wait.opcode = 22;
  program.procedures = {{Utf8ToCp932("メイン"), {show, wait}}, {"sub", {wait}}};
  return testing::WriteKqs(program);
}

// The check functions return void because a failed ASSERT returns from the function it stands in.
// A failure here ends this check, and the calling loop goes on with the next fixture.
void KqsCheck(const json& j) {
  EXPECT_EQ(j["variableCount"], 2);
  EXPECT_EQ(j["variables"][0]["name"], "score");
  EXPECT_EQ(j["variables"][0]["kind"], 0);
  EXPECT_FLOAT_EQ(F(j["variables"][0]["value"]), 2.5f);
  EXPECT_EQ(j["variables"][1]["name"], "名前");
  EXPECT_EQ(j["variables"][1]["text"], "太郎");
  EXPECT_EQ(j["procedureCount"], 2);
  const json& main = j["procedures"][0];
  EXPECT_EQ(main["name"], "メイン");
  // Asserted, not just expected, because commands[0] and commands[1] are read below.
  ASSERT_EQ(main["commandCount"], 2);
  const json& show = main["commands"][0];
  EXPECT_EQ(show["opcode"], 7);
  // The JSON library compares whole numbers and fractions by value, so the 3 parsed here equals a
  // dumped 3.0. Exact comparison works because -0.25 has an exact binary form.
  EXPECT_EQ(show["lit"], json::parse("[3, 0, 0, 0, -0.25]"));
  EXPECT_EQ(show["text"], "絵.bmp");
  EXPECT_EQ(show["aux"], json::parse("[0, 9, 0, 0, 0]"));
  EXPECT_EQ(show["ref"], json::parse("[-1, -1, 1, -1, -1]"));
  EXPECT_EQ(main["commands"][1]["opcode"], 22);
  EXPECT_EQ(j["procedures"][1]["name"], "sub");
  EXPECT_EQ(j["procedures"][1]["commandCount"], 1);
}

Bytes KqpFixture() {
  testing::KqpModel model = testing::MakeKqpQuad();
  // 0.1f cannot be held exactly, so KqpCheck compares this position with a float tolerance and not
  // against a parsed list.
  model.positions[2] = {1.5f, -2.25f, 0.1f};
  // Entry 0 has no name. The group below uses entry 1, whose cp932 name must come out as UTF-8.
  model.textures = {{0, ""}, {1, Utf8ToCp932("木.bmp")}};
  model.groups[0].textureIndex = 1;
  model.groups[0].displayMode = 3;
  model.motions = {{1, "walk", 30}, {1, "run", 12}};
  testing::KqpBone root;
  root.name = "root";
  testing::KqpBone arm;
  arm.name = "arm";
  arm.parent = 1;
  arm.restPosition = {0.0f, 2.0f, 0.0f};
  // One list per motion, in the order of model.motions: three keys for "walk" and one for "run",
  // hence the key counts [3, 1]. A key is its frame followed by the position.
  arm.keyLists = {{{0, {0, 0, 0}}, {10, {0, 1, 0}}, {20, {0, 2, 0}}}, {{0, {1, 0, 0}}}};
  model.bones = {root, arm};
  return testing::WriteKqp(model);
}

void KqpCheck(const json& j) {
  const json& m = j["model"];
  EXPECT_EQ(m["version"], 2005000);
  EXPECT_EQ(m["counts"]["vertices"], 4);
  EXPECT_EQ(m["counts"]["faces"], 1);
  ASSERT_EQ(m["positions"].size(), 4u);
  EXPECT_FLOAT_EQ(F(m["positions"][2][0]), 1.5f);
  EXPECT_FLOAT_EQ(F(m["positions"][2][1]), -2.25f);
  EXPECT_FLOAT_EQ(F(m["positions"][2][2]), 0.1f);
  // The colours, texture coordinates, face corners and group name checked here come from
  // MakeKqpQuad, not from KqpFixture, so a change to that helper has to be carried over to these
  // lines.
  EXPECT_EQ(m["colors"][0], json::parse("[10, 20, 30, 255]"));
  EXPECT_EQ(m["uvs"][3], json::parse("[1, 0]"));
  EXPECT_EQ(m["faces"][0]["corners"], json::parse("[[0,0,0,0],[1,0,0,1],[2,0,0,2],[3,0,0,3]]"));
  EXPECT_EQ(m["counts"]["textures"], 2);
  EXPECT_EQ(m["textures"][1]["name"], "木.bmp");
  EXPECT_EQ(m["groups"][0]["name"], "body");
  EXPECT_EQ(m["groups"][0]["textureIndex"], 1);
  EXPECT_EQ(m["groups"][0]["displayMode"], 3);
  EXPECT_EQ(m["motions"][1]["name"], "run");
  EXPECT_EQ(m["motions"][1]["frameCount"], 12);
  ASSERT_EQ(m["counts"]["bones"], 2);
  const json& arm = m["bones"][1];
  EXPECT_EQ(arm["name"], "arm");
  EXPECT_EQ(arm["parent"], 1);
  EXPECT_EQ(arm["rest"]["position"], json::parse("[0, 2, 0]"));
  EXPECT_EQ(arm["keyCounts"], json::parse("[3, 1]"));
  EXPECT_EQ(arm["keys"][0]["keys"][2]["frame"], 20);
  EXPECT_EQ(arm["keys"][0]["keys"][2]["position"], json::parse("[0, 2, 0]"));
  // The second key list names its motion by index, 1 being "run".
  EXPECT_EQ(arm["keys"][1]["motion"], 1);
}

Bytes KqbFixture() {
  testing::KqbFile file;
  file.points = {{0, 0}, {10, 0}, {10, 5.5f}};
  file.colors = {{255, 128, 0, 255}};
  file.uvs = {{0, 0}, {1, 0}, {1, 1}};
  file.skin = {{0, 1, 0.75f}};
  file.faces = {{1, {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}, 0}};
  file.textures = {{1, "skin.png"}};
  // A new KqbFile already holds a group, which is filled in here instead of being added.
  file.groups[0].name = "face";
  file.groups[0].textureIndex = 1;
  file.motions = {{1, "idle", 40}};
  testing::KqbFileBone root;
  root.name = "root";
  // One motion with two keys. A key runs frame, x, y, rotation and the two scales, so the second
  // one is frame 20 with rotation 90 and a vertical scale of 0.5.
  root.keys = {{{0, 1.0f, 2.0f, 45.0f, 1.0f, 1.0f}, {20, 3.0f, 4.0f, 90.0f, 2.0f, 0.5f}}};
  testing::KqbFileBone tail;
  tail.name = "tail";
  tail.parent = 0;
  // This bone sets a rest position and has no keys, so its rest values must be dumped without any
  // motion data.
  tail.restX = 7.0f;
  file.bones = {root, tail};
  return testing::WriteKqb(file);
}

void KqbCheck(const json& j) {
  EXPECT_EQ(j["complete"], true);
  const json& m = j["model"];
  // The newest version that is read: 2004021, one higher, is among the refused cases as too new.
  EXPECT_EQ(m["version"], 2004020);
  EXPECT_EQ(m["counts"]["points"], 3);
  EXPECT_EQ(m["points"][2], json::parse("[10, 5.5]"));
  EXPECT_EQ(m["colors"][0], json::parse("[255, 128, 0, 255]"));
  EXPECT_EQ(m["skin"][0]["bone2"], 1);
  EXPECT_FLOAT_EQ(F(m["skin"][0]["weight"]), 0.75f);
  EXPECT_EQ(m["faces"][0]["corners"], json::parse("[[0,0,0],[1,0,1],[2,0,2]]"));
  EXPECT_EQ(m["textures"][0]["name"], "skin.png");
  EXPECT_EQ(m["groups"][0]["name"], "face");
  EXPECT_EQ(m["groups"][0]["textureIndex"], 1);
  EXPECT_EQ(m["motions"][0]["name"], "idle");
  EXPECT_EQ(m["motions"][0]["frameCount"], 40);
  ASSERT_EQ(m["counts"]["bones"], 2);
  EXPECT_EQ(m["bones"][0]["keyCounts"], json::parse("[2]"));
  // Indexed by motion first and key second, so this is the second key of the first motion.
  const json& key = m["bones"][0]["keys"][0]["keys"][1];
  EXPECT_EQ(key["frame"], 20);
  EXPECT_FLOAT_EQ(F(key["rotation"]), 90.0f);
  EXPECT_FLOAT_EQ(F(key["scaleY"]), 0.5f);
  EXPECT_EQ(m["bones"][1]["name"], "tail");
  EXPECT_FLOAT_EQ(F(m["bones"][1]["rest"]["x"]), 7.0f);
}

Bytes KqaFixture() {
  testing::KqaTree tree;
  tree.images = {{Utf8ToCp932("顔.bmp"), 16, 8}, {"body.bmp", 4, 2}};
  tree.motions = {{1, "wave", 24}};
  // Each key sets just a few fields. The others keep the writer's defaults, which is where the
  // three 255 values beside the alpha of 128 come from in KqaCheck.
  testing::KqaFileKey first;
  first.frame = 0;
  first.x = 12.5f;
  first.image = 1;
  testing::KqaFileKey second;
  second.frame = 12;
  second.rotation = 30.0f;
  second.a = 128;
  tree.parts = {{1, "head", 0, {{first, second}}}};
  return testing::WriteKqaTree(tree);
}

void KqaCheck(const json& j) {
  EXPECT_EQ(j["readStatus"], "read");
  const json& a = j["animation"];
  EXPECT_EQ(a["version"], 2004050);
  EXPECT_EQ(a["counts"]["images"], 2);
  EXPECT_EQ(a["images"][0]["name"], "顔.bmp");
  EXPECT_EQ(a["images"][0]["anchorX"], 16);
  EXPECT_EQ(a["images"][1]["anchorY"], 2);
  EXPECT_EQ(a["motions"][0]["name"], "wave");
  EXPECT_EQ(a["motions"][0]["frameCount"], 24);
  // One part was written and two are counted: the list begins with another part, so "head" is at
  // index 1.
  ASSERT_EQ(a["counts"]["parts"], 2);
  const json& head = a["parts"][1];
  EXPECT_EQ(head["name"], "head");
  EXPECT_EQ(head["keyCounts"], json::parse("[2]"));
  const json& keys = head["keys"][0]["keys"];
  EXPECT_FLOAT_EQ(F(keys[0]["x"]), 12.5f);
  EXPECT_EQ(keys[0]["image"], 1);
  EXPECT_EQ(keys[1]["frame"], 12);
  EXPECT_FLOAT_EQ(F(keys[1]["rotation"]), 30.0f);
  EXPECT_EQ(keys[1]["rgba"], json::parse("[255, 255, 255, 128]"));
}

Bytes KqvFixture() {
  testing::KqvMovie movie;
  movie.frameCount = 90;
  testing::KqvObject picture;
  picture.name = Utf8ToCp932("背景");
  picture.kind = 0;
  picture.resourceFile = "sky.bmp";
  // The second key gives two coordinates and leaves out the third, which KqvCheck expects as 0.
  // Having two keys also shows that each keeps its own frame and position.
  picture.keys = {testing::KqvPlacementKey(0, 1.0f, 2.0f, 3.0f), testing::KqvPlacementKey(45, -4.0f, 5.5f)};
  testing::KqvObject camera;
  camera.name = "camera";
  camera.kind = 5;
  camera.keys = {testing::KqvCameraKey(0, {0.0f, 15.0f, -128.0f}, {0.0f, 10.0f, -5.0f})};
  testing::KqvObject sound;
  sound.name = "bang";
  sound.kind = 8;
  // Plays at frame 30; the value 1 stands for the first entry of movie.sounds, because that list
  // counts from 1.
  sound.keys = {testing::KqvValueKey(30, 1)};
  movie.objects = {picture, camera, sound};
  movie.sounds = {{"bang", "bang.wav"}};
  movie.subtitles = {Utf8ToCp932("こんにちは")};
  movie.nextMovie = "next.kqv";
  return testing::WriteKqv(movie);
}

void KqvCheck(const json& j) {
  EXPECT_EQ(j["readStatus"], "read");
  const json& m = j["movie"];
  EXPECT_EQ(m["version"], 2004050);
  EXPECT_EQ(m["frameCount"], 90);
  // Asserted before objects[0] to objects[2] are read.
  ASSERT_EQ(m["objectCount"], 3);
  const json& picture = m["objects"][0];
  EXPECT_EQ(picture["name"], "背景");
  EXPECT_EQ(picture["kindName"], "image");
  EXPECT_EQ(picture["resourceFile"], "sky.bmp");
  EXPECT_EQ(picture["keyCount"], 2);
  EXPECT_EQ(picture["keys"][0]["position"], json::parse("[1, 2, 3]"));
  EXPECT_EQ(picture["keys"][1]["frame"], 45);
  EXPECT_EQ(picture["keys"][1]["position"], json::parse("[-4, 5.5, 0]"));
  const json& camera = m["objects"][1];
  EXPECT_EQ(camera["kindName"], "camera");
  // A camera key has an eye and a target where a placement key has one position, so the fields of
  // a dumped key depend on the kind of its object.
  EXPECT_EQ(camera["keys"][0]["eye"], json::parse("[0, 15, -128]"));
  EXPECT_EQ(camera["keys"][0]["target"], json::parse("[0, 10, -5]"));
  EXPECT_EQ(m["objects"][2]["kindName"], "sound");
  EXPECT_EQ(m["objects"][2]["keys"][0]["value"], 1);
  EXPECT_EQ(m["sounds"][0]["index"], 1);
  EXPECT_EQ(m["sounds"][0]["file"], "bang.wav");
  EXPECT_EQ(m["subtitles"][0]["text"], "こんにちは");
  EXPECT_EQ(m["nextMovie"], "next.kqv");
}

// The source size is that of the picture in the file, and width and height are those of the
// texture, each side raised to the next power of two: 3 x 5 becomes 4 x 8, while 2 x 2 stays as it
// is. The first level must have the full texture size.
void ImageCheck(const json& j, const char* reader, int width, int height, int sourceWidth, int sourceHeight) {
  EXPECT_EQ(j["reader"], reader);
  EXPECT_EQ(j["width"], width);
  EXPECT_EQ(j["height"], height);
  EXPECT_EQ(j["sourceWidth"], sourceWidth);
  EXPECT_EQ(j["sourceHeight"], sourceHeight);
  EXPECT_EQ(j["levels"][0], json::array({width, height}));
  // This holds for a dump without a limit, since --limit would shorten the list while a count
  // stays whole.
  EXPECT_EQ(j["levelCount"], j["levels"].size());
}

Bytes PsdFixture() {
  testing::PsdImage image;
  image.width = 5;
  image.height = 3;
  // Each sample differs with plane, column and row. The largest is 2 * 50 + 4 + 2 = 106, so the
  // cast to a byte loses nothing.
  image.planes = testing::MakePsdPlanes(3, 5, 3, [](int c, uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(c * 50 + x + y);
  });
  return testing::WritePsd(image);
}

Bytes WavFixture() {
  // Two channels of 441 samples each make 441 frames. At 22050 frames a second that is 0.02 s, and
  // at two bytes a sample the data takes 2 * 441 * 2 = 1764 bytes.
  std::vector<int16_t> samples(2 * 441, 1000);
  return testing::WriteWav(1, 2, 22050, 16, testing::Pcm16Bytes(samples));
}

void WavCheck(const json& j) {
  EXPECT_EQ(j["format"]["formatTag"], 1);
  EXPECT_EQ(j["format"]["channels"], 2);
  EXPECT_EQ(j["format"]["samplesPerSecond"], 22050);
  EXPECT_EQ(j["format"]["bitsPerSample"], 16);
  EXPECT_EQ(j["dataSize"], 2 * 441 * 2);
  EXPECT_EQ(j["frames"], 441);
  EXPECT_DOUBLE_EQ(j["duration"].get<double>(), 0.02);
  EXPECT_EQ(j["playable"], true);
}

// Both MIDI fixtures use this, the plain file and the one wrapped in RIFF, so the wrapping must
// not change any field. The song is QuarterNoteSong(4, 3, 400000): four notes on channel 3 with
// 400000 microseconds to a quarter.
void MidiCheck(const json& j) {
  EXPECT_EQ(j["format"], 0);
  EXPECT_EQ(j["tracks"], 1);
  EXPECT_EQ(j["division"]["ticksPerQuarter"], 96);
  EXPECT_EQ(j["events"]["noteOn"], 4);
  EXPECT_EQ(j["events"]["noteOff"], 4);
  // Four note-ons and four note-offs make eight events, all of them on channel 3.
  EXPECT_EQ(j["channelEvents"][3], 8);
  EXPECT_EQ(j["channelEvents"][0], 0);
  EXPECT_EQ(j["tempos"][0]["microsecondsPerQuarter"], 400000);
  // Four quarters of 96 ticks end at tick 384, and at 0.4 s each they last the 1.6 s checked next.
  EXPECT_EQ(j["endTick"], 4 * 96);
  EXPECT_DOUBLE_EQ(j["duration"].get<double>(), 1.6);
}

Bytes MqoFixture() {
  testing::MqoDocument document;
  document.materials = {{"mat", "1.000 0.500 0.250 1.000", "wood.bmp"}};
  document.objects = {testing::MakeMqoCube(2.0f)};
  return FromText(testing::WriteMqo(document));
}

Bytes DxfFixture() {
  // The points go round a 1 x 2 rectangle in order, and all four differ, so the result must be one
  // face with four corners and not a triangle.
  testing::DxfPoint a{0, 0, 0}, b{1, 0, 0}, c{1, 2, 0}, d{0, 2, 0};
  return FromText(testing::WriteDxf(testing::Dxf3dFace({a, b, c, d})));
}

Bytes MxFixture() {
  testing::MxModel model;
  // Two identical quads must still give two faces, which shows that equal quads are not merged.
  model.quads = {testing::MakeMxQuad(0, 0), testing::MakeMxQuad(0, 0)};
  // The name is written without an extension; the dump is expected to give "stone.bmp".
  model.names = {"stone"};
  return testing::WriteMx(model);
}

Bytes XFixture() {
  testing::XWriterFile file;
  testing::XWriterMesh cube = testing::MakeXCube(2.0f);
  testing::XWriterMaterial material;
  // Only the first component is changed, and XCheck reads that one back from the mesh section.
  material.diffuse[0] = 0.5f;
  material.texture = "brick.bmp";
  cube.materials = {material};
  file.meshes = {cube};
  return FromText(testing::WriteXText(file));
}

void XCheck(const json& j) {
  EXPECT_EQ(j["mesh"]["result"], "ok");
  // Six square sides of the cube, two triangles each.
  EXPECT_EQ(j["mesh"]["triangles"], 12);
  EXPECT_EQ(j["mesh"]["materials"][0]["texture"], "brick.bmp");
  EXPECT_FLOAT_EQ(F(j["mesh"]["materials"][0]["diffuse"][0]), 0.5f);
  const json& m = j["model"];
  // The vertex count is compared between the two sections and not with a fixed number, so the test
  // asks just that the mesh as read and the model made from it agree.
  EXPECT_EQ(m["counts"]["vertices"], j["mesh"]["vertices"]);
  EXPECT_EQ(m["counts"]["faces"], 12);
  // The texture is entry 1 of the model, and the group must refer to it by that index.
  EXPECT_EQ(m["textures"][1]["name"], "brick.bmp");
  EXPECT_EQ(m["groups"][0]["textureIndex"], 1);
}

// One case for each way of reading, plus some where the name and the content disagree or the
// extension has unusual case. The test below runs a new case without further changes, as long as
// its file is read without any message.
std::vector<FixtureCase> FixtureCases() {
  return {
      {"kqs", "Program.KQS", KqsFixture, KqsCheck},
      {"kqp", "model.kqp", KqpFixture, KqpCheck},
      {"kqp_extension_in_any_case", "MODEL.Kqp", KqpFixture, KqpCheck},
      {"kqb", "flat.kqb", KqbFixture, KqbCheck},
      {"kqa", "anim.kqa", KqaFixture, KqaCheck},
      {"kqv", "movie.kqv", KqvFixture, KqvCheck},
      {"kqi", "pic.kqi",
       [] { return testing::WriteKqi(testing::MakeKqiImage(3, 2, [](int, int) { return 0xFF112233u; })); },
       [](const json& j) {
         // A 3 x 2 picture in a 4 x 2 texture, with no smaller levels.
         ImageCheck(j, "kqi", 4, 2, 3, 2);
         EXPECT_EQ(j["levelCount"], 1);
       }},
      {"psd", "pic.PSD", PsdFixture,
       [](const json& j) {
         // The 5 x 3 picture needs an 8 x 4 texture.
         ImageCheck(j, "psd", 8, 4, 5, 3);
         EXPECT_EQ(j["levelCount"], 1);
       }},
      {"bmp", "pic.bmp", [] { return testing::WriteSolidBmp(3, 5, 0x336699); },
       [](const json& j) {
         ImageCheck(j, "library", 4, 8, 3, 5);
         EXPECT_EQ(j["format"], "bmp");
         // Each level halves both sides, and a side already at 1 stays there: 1 x 2 is followed by
         // 1 x 1, where the chain ends.
         EXPECT_EQ(j["levels"], json::parse("[[4,8],[2,4],[1,2],[1,1]]"));
         EXPECT_EQ(j["colourKeyed"], true);
       }},
      // The library tells images apart by content: a BMP named .png is read as a BMP.
      {"image_by_content", "pic.png", [] { return testing::WriteSolidBmp(2, 2, 0x336699); },
       [](const json& j) {
         ImageCheck(j, "library", 2, 2, 2, 2);
         EXPECT_EQ(j["format"], "bmp");
       }},
      {"wav", "sound.wav", WavFixture, WavCheck},
      {"midi", "song.mid", [] { return testing::QuarterNoteSong(4, 3, 400000); }, MidiCheck},
      // Media files are told apart by content: a MIDI file wrapped in RIFF, named as a playlist.
      {"midi_by_content", "song.asx", [] { return testing::WrapRmid(testing::QuarterNoteSong(4, 3, 400000)); },
       MidiCheck},
      {"asx", "list.asx",
       [] { return FromText("<ASX version=\"3\"><Entry><Ref href=\" clip.wmv \"/></Entry></ASX>"); },
       [](const json& j) {
         // The address is written with blanks around it, which must be gone here.
         EXPECT_EQ(j["reference"], "clip.wmv");
         EXPECT_EQ(j["referenceFound"], true);
       },
       {{"clip.wmv", Bytes(16, 0)}}},
      {"mqo", "cube.mqo", MqoFixture,
       [](const json& j) {
         // The eight corners of the cube are shared by its six four-cornered faces and are not
         // repeated for each face.
         EXPECT_EQ(j["model"]["counts"]["vertices"], 8);
         EXPECT_EQ(j["model"]["counts"]["faces"], 6);
         // A group per object, textured by the material's texture.
         EXPECT_EQ(j["model"]["groups"][0]["name"], "obj1");
         EXPECT_EQ(j["textures"][0]["fileName"], "wood.bmp");
         EXPECT_EQ(j["model"]["positions"].size(), 8u);
       }},
      {"lwo", "cube.lwo", [] { return testing::WriteLwo(testing::MakeLwoCube()); },
       [](const json& j) {
         EXPECT_EQ(j["model"]["counts"]["vertices"], 8);
         EXPECT_EQ(j["model"]["counts"]["faces"], 6);
       }},
      {"dxf", "face.dxf", DxfFixture,
       [](const json& j) {
         EXPECT_EQ(j["model"]["counts"]["faces"], 1);
         EXPECT_EQ(j["model"]["faces"][0]["corners"].size(), 4u);
       }},
      {"rok", "tri.rok", [] { return FromText(testing::WriteRok(testing::MakeRokTriangle())); },
       [](const json& j) {
         // Every face owns four vertex entries.
         EXPECT_EQ(j["model"]["counts"]["vertices"], 4);
         EXPECT_EQ(j["model"]["counts"]["faces"], 1);
         // The face has three corners although four vertex entries were set aside for it, so the
         // vertex count says nothing about the number of corners.
         EXPECT_EQ(j["model"]["faces"][0]["corners"].size(), 3u);
       }},
      {"mx", "quads.mx", MxFixture,
       [](const json& j) {
         EXPECT_EQ(j["quads"], 2);
         EXPECT_EQ(j["images"][0]["fileName"], "stone.bmp");
         EXPECT_EQ(j["model"]["counts"]["faces"], 2);
       }},
      {"x", "cube.x", XFixture, XCheck},
  };
}

TEST(KqdumpFixtures, TheJsonGivesBackTheFieldsWritten) {
  for (const FixtureCase& c : FixtureCases()) {
    SCOPED_TRACE(c.name);
    // A new folder for every case, so files left by one fixture cannot be picked up by the next.
    testing::TempDir dir;
    dir.Write(c.fileName, c.write());
    for (const auto& [name, bytes] : c.besides) dir.Write(name, bytes);
    testing::KqdumpResult run = testing::RunKqdump({dir.File(c.fileName)});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // The fields are read from an object, so this has to hold before the lines below. A failure
    // ends the whole test and the remaining fixtures do not run, whereas the EXPECT lines let the
    // loop go on.
    ASSERT_TRUE(run.json.is_object()) << run.standardOutput.substr(0, 200);
    EXPECT_EQ(run.json["file"], c.fileName);
    EXPECT_EQ(run.json["status"], "read");
    EXPECT_EQ(run.json["messages"], json::array());
    c.check(run.json);
  }
}

// A file the player refuses, and the message it shows (or kqdump's reason when it shows none).
struct RefusedCase {
  const char* name;
  std::string fileName;
  std::function<Bytes()> write;
  // Each case sets either this or `reason` and leaves the other null.
  const char* message;  // part of the first message; null: no message
  const char* reason;   // part of the reason; null: no reason
};

// The cases cover versions that are too new, too old or unknown, wrong tags, files cut short, and
// files that are well formed but of no use to the player, such as a DXF without faces or a WAV
// with six channels. Texts are given in part, so the rest of a message can change without touching
// the table.
std::vector<RefusedCase> RefusedCases() {
  return {
      {"kqp_too_new", "new.kqp", [] { return testing::WriteKqp(testing::MakeKqpQuad(2006000)); },
       "ＫＱＰ形式のバージョンが新しいので", nullptr},
      {"kqp_development_version", "dev.kqp", [] { return testing::WriteKqp(testing::MakeKqpQuad(2004001)); },
       "開発中のバージョン", nullptr},
      {"kqa_wrong_tag", "anim.kqa", [] { return testing::WriteKqaHeader(2004050, "KQX"); },
       "anim.kqa は、ＫＱＡ形式ではありません。", nullptr},
      {"kqa_too_old", "old.kqa", [] { return testing::WriteKqaHeader(2002999); }, "ＫＱＡ形式のバージョンが古い",
       nullptr},
      {"kqb_too_new", "new.kqb",
       [] {
         testing::KqbFile file;
         // One above the version the KQB fixture is written with, which puts the limit exactly
         // between the two.
         file.version = 2004021;
         return testing::WriteKqb(file);
       },
       "ＫＱＢ形式のバージョンが新しいので", nullptr},
      {"kqb_wrong_tag", "flat.kqb", [] { return FromText("KQA1234"); }, "flat.kqb は、ＫＱＢ形式ではありません。",
       nullptr},
      {"kqv_not_kqv", "movie.kqv", [] { return FromText("KQA...."); }, "ＫＱＶ形式ではありません。", nullptr},
      {"kqv_unknown_version", "movie.kqv",
       [] {
         testing::KqvMovie movie;
         // One below the 2004050 of the movie fixture. The player shows no message for it, so the
         // refusal is told by the reason alone.
         movie.version = 2004049;
         return testing::WriteKqv(movie);
       },
       nullptr, "the default movie plays"},
      {"x_damaged", "cube.x", [] { return FromText("xof 0303txt 0032\nMesh {\n 3;\n"); }, nullptr, "damaged"},
      {"dxf_without_faces", "empty.dxf", [] { return FromText(testing::WriteDxf({})); }, nullptr, "does not read"},
      {"wav_not_riff", "sound.wav", [] { return FromText("RIFX....WAVEfmt "); }, nullptr, "not a sound"},
      {"wav_not_playable", "sound.wav", [] { return testing::WriteWav(1, 6, 22050, 16, Bytes(24, 0)); }, nullptr,
       "does not play"},
      {"midi_cut", "song.mid",
       [] {
         Bytes song = testing::QuarterNoteSong(4);
         // A MIDI track states its length at its start, so with the last five bytes gone the track
         // runs past the end of the file.
         song.resize(song.size() - 5);
         return song;
       },
       nullptr, "not a complete MIDI file"},
      {"asx_address", "list.asx", [] { return FromText("<asx><entry><ref href=\"http://example.invalid/a.wmv\"/></entry></asx>"); },
       nullptr, "address"},
      {"asx_missing_clip", "list.asx", [] { return FromText("<asx><entry><ref href=\"gone.wmv\"/></entry></asx>"); },
       nullptr, "not there"},
      {"image_damaged", "pic.png", [] { return FromText("\x89PNG\r\n\x1a\n broken"); }, nullptr, "no texture is made"},
      // Only "kqi" and "KQI" name the KQI reader; any other spelling goes to the library loader.
      {"kqi_in_mixed_case", "pic.Kqi",
       [] { return testing::WriteKqi(testing::MakeKqiImage(2, 2, [](int, int) { return 0xFF000000u; })); }, nullptr,
       "not an image the library loader knows"},
  };
}

TEST(KqdumpRefused, ExitOneWithTheMessageOrTheReason) {
  for (const RefusedCase& c : RefusedCases()) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    dir.Write(c.fileName, c.write());
    testing::KqdumpResult run = testing::RunKqdump({dir.File(c.fileName)});
    EXPECT_EQ(run.exitCode, 1) << run.standardOutput.substr(0, 300);
    ASSERT_TRUE(run.json.is_object()) << run.standardOutput.substr(0, 200);
    EXPECT_EQ(run.json["status"], "refused");
    if (c.message != nullptr) {
      // Asserted because the first element is read on the next line.
      ASSERT_EQ(run.json["messages"].size(), 1u);
      std::string message = run.json["messages"][0];
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      // A message must appear twice: in the JSON, and on standard error for someone reading the
      // console.
      EXPECT_NE(run.standardError.find(c.message), std::string::npos) << run.standardError;
    } else {
      EXPECT_EQ(run.json["messages"], json::array());
    }
    if (c.reason != nullptr) {
      // value() gives an empty string when the key is absent, so a missing reason fails the next
      // check instead of throwing.
      std::string reason = run.json.value("reason", "");
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

// A message about a file the player still loads counts as refused, and the model is there.
TEST(KqdumpRefused, AMessageOnAModelThatLoadsStillGivesTheModel) {
  // The oldest versions say so when a face has more than four corners.
  testing::KqpModel model = testing::MakeKqpQuad(2001060);
  testing::KqpFace pentagon;
  // The quad has four vertices, so the fifth corner goes back to the first: 0, 1, 2, 3, 0. The
  // cast is needed because v % 4 is an int, and narrowing it inside braces does not compile.
  for (uint16_t v = 0; v < 5; ++v) pentagon.corners.push_back({static_cast<uint16_t>(v % 4), 0, 0, 0});
  model.faces.push_back(pentagon);
  testing::TempDir dir;
  dir.Write("five.kqp", testing::WriteKqp(model));
  testing::KqdumpResult run = testing::RunKqdump({dir.File("five.kqp")});
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_TRUE(run.json.is_object());
  ASSERT_EQ(run.json["messages"].size(), 1u);
  EXPECT_NE(run.json["messages"][0].get<std::string>().find("５角形以上のポリゴンが 1 枚"), std::string::npos);
  // The quad and the five-cornered face are both there, so the message did not cost the model a
  // face.
  EXPECT_EQ(run.json["model"]["counts"]["faces"], 2);
}

TEST(KqdumpLimit, CutsEveryArrayAndKeepsTheCounts) {
  testing::TempDir dir;
  // The arrays checked below hold more than two elements in this fixture, four vertices and three
  // keys for example, so a limit of 2 has something to cut.
  dir.Write("model.kqp", KqpFixture());
  testing::KqdumpResult run = testing::RunKqdump({"--limit", "2", dir.File("model.kqp")});
  ASSERT_EQ(run.exitCode, 0) << run.standardError;
  const json& m = run.json["model"];
  EXPECT_EQ(run.json["limit"], 2);
  // Counts describe the file and not the shortened arrays, so a reader can tell that two of the
  // four positions were left out.
  EXPECT_EQ(m["counts"]["vertices"], 4);
  EXPECT_EQ(m["positions"].size(), 2u);
  EXPECT_EQ(m["uvs"].size(), 2u);
  // The limit also reaches arrays inside other arrays: a face with four corners shows two, and a
  // list of three keys shows two.
  EXPECT_EQ(m["faces"][0]["corners"].size(), 2u);
  EXPECT_EQ(m["bones"][1]["keys"][0]["keys"].size(), 2u);

  testing::KqdumpResult unlimited = testing::RunKqdump({dir.File("model.kqp")});
  // The "limit" field is written when a limit was given, so its absence tells that the arrays are
  // whole.
  EXPECT_FALSE(unlimited.json.contains("limit"));
  EXPECT_EQ(unlimited.json["model"]["positions"].size(), 4u);
}

TEST(KqdumpUsage, ErrorsExitTwoAndHelpExitsZero) {
  testing::TempDir dir;
  dir.Write("notes.txt", "text");
  dir.Write("model.kqp", KqpFixture());
  // A folder with a known extension: the name alone would pass, so the check must look at what the
  // path is.
  dir.MakeDir("folder.kqp");
  const std::string video = std::string(KQ_SAMPLES_DIR) + "/video/wpf_bee.wmv";
  // The paths cover a missing file, a folder, a file of no known kind and a video; the rest are
  // wrong command lines. In the case of --limit followed by a file, the path is taken as the
  // number, so the option is at fault although the file is good.
  const std::vector<std::vector<std::string>> errors = {
      {},
      {dir.File("missing.kqp")},
      {dir.File("folder.kqp")},
      {dir.File("notes.txt")},
      {video},
      {dir.File("model.kqp"), dir.File("model.kqp")},
      {"--limit", dir.File("model.kqp")},
      {"--limit"},
      {"--frobnicate", dir.File("model.kqp")},
  };
  for (const std::vector<std::string>& arguments : errors) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.back());
    testing::KqdumpResult run = testing::RunKqdump(arguments);
    EXPECT_EQ(run.exitCode, 2);
    // Unlike a refused file, a usage error prints no JSON at all, so a program reading the output
    // gets an empty stream and the explanation goes to standard error.
    EXPECT_TRUE(run.standardOutput.empty());
    EXPECT_NE(run.standardError.find("kqdump: "), std::string::npos);
  }
  testing::KqdumpResult help = testing::RunKqdump({"--help"});
  // Help that was asked for counts as success and goes to standard output, where the errors above
  // must leave nothing.
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.standardOutput.find("Usage: kqdump"), std::string::npos);
  EXPECT_NE(help.standardOutput.find("--limit N"), std::string::npos);
}

}  // namespace
}  // namespace kq
