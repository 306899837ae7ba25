// Writes the seed corpora of the fuzz targets with the test writers: a few small valid files of
// each format, one folder per target under the folder given on the command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
#include "support/wav_fixture.h"
#include "support/x_writer.h"

namespace {

namespace fs = std::filesystem;
namespace t = kq::testing;

// Describes small files as plain structures, turns them into bytes with the test writers and
// stores each one as root/target/name. main sets root before it calls the seed functions, because
// Write builds its paths from it. Within a function one structure is often written, changed and
// written again as the next seed, so the order of the statements decides what each file holds. The
// movie and program seeds refer to resources by file name only and do not contain them.
fs::path root;

// Creates the target's folder when needed and replaces a file of the same name, so the tool can
// run again over an existing corpus. Binary mode keeps line ends and zero bytes as the writers
// made them.
void Write(const char* target, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Write(const char* target, const std::string& name, const std::string& text) {
  Write(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Script opcodes as the program files store them.
enum : int32_t {
  SET_VAR = 3, CALC = 4, IF = 5, TEXT = 6, LOAD_IMAGE = 7, LOAD_MODEL = 9, MODEL_POS = 10, MODEL_ROT = 11,
  MODEL_MOTION = 14, MODEL_DRAW_MODE = 15, CAMERA_EYE = 16, IF_KEY = 19, JUMP = 21, WAIT = 22,
};

// At most five literals are taken and further ones are ignored; slots without a value keep what
// KqsCommand starts with.
t::KqsCommand Command(int32_t opcode, std::vector<float> lit = {}, std::string text = {}) {
  t::KqsCommand c;
  c.opcode = opcode;
  for (size_t k = 0; k < lit.size() && k < 5; ++k) c.lit[k] = lit[k];
  c.text = std::move(text);
  return c;
}

void ProgramSeeds() {
  const char* models[] = {"model.kqp", "model.x", "model.mqo", "model.rok"};
  int n = 0;
  // The number n names the seed and also picks the draw mode as n % 3, so the four models get
  // modes 0, 1, 2 and 0. It goes up only in the Write call, after the commands were built.
  for (const char* model : models) {
    t::KqsProgram program;
    program.variables = {{"steps", 0, 0.0f, {}}, {"label", 1, 0.0f, "text"}};
    t::KqsProcedure main;
    main.name = "main";
    main.commands = {Command(CAMERA_EYE, {0, 0, 0, -40}), Command(LOAD_MODEL, {0, 1}, model),
                     Command(MODEL_DRAW_MODE, {0, 1, static_cast<float>(n % 3)}),
                     Command(LOAD_IMAGE, {1}, "image.bmp"), Command(CALC, {0, 0, 0, 1, 1}),
                     Command(MODEL_ROT, {0, 1, 3, 0, 0}), Command(MODEL_MOTION, {0, 1, 0}),
                     Command(TEXT, {16, 16}, "text"), Command(IF_KEY, {0, 32, 10}),
                     Command(WAIT), Command(JUMP, {0, 4})};
    program.procedures = {main};
    Write("program", std::string("load_") + std::to_string(n++), t::WriteKqs(program));
  }
  t::KqsProgram counting;
  t::KqsProcedure main;
  main.commands = {Command(SET_VAR, {0, 0, 5}), Command(IF, {0, 0, 1, 0, 4}), Command(TEXT, {0, 0}, "x"),
                   Command(WAIT), Command(JUMP, {0, 1})};
  counting.procedures = {main};
  Write("program", "counting", t::WriteKqs(counting));
  // The reader target gets the same programs as the player target. This has to follow the writes
  // above, and it copies whatever the program folder holds, including files left there by earlier
  // runs.
  for (const auto& p : fs::directory_iterator(root / "program")) {
    std::ifstream in(p.path(), std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    Write("kqs", p.path().filename().string(), bytes);
  }
}

void MovieSeeds() {
  t::KqvMovie movie;
  movie.frameCount = 90;
  const struct {
    int32_t kind;
    const char* file;
  } objects[] = {{0, "image.bmp"}, {1, "anim.kqa"}, {2, "model.kqb"}, {4, "model.kqp"}, {4, "model.x"}};
  for (const auto& o : objects) {
    t::KqvObject object;
    object.kind = o.kind;
    object.name = o.file;
    object.resourceFile = o.file;
    object.keys = {t::KqvPlacementKey(0, 100, 100), t::KqvPlacementKey(45, 300, 200, 0, 1),
                   t::KqvPlacementKey(90, 500, 100)};
    movie.objects.push_back(object);
  }
  t::KqvObject camera;
  camera.kind = 5;
  camera.name = "camera";
  camera.keys = {t::KqvCameraKey(0, {0, 0, -100}, {0, 0, 0}), t::KqvCameraKey(90, {50, 20, -80}, {0, 0, 0})};
  movie.objects.push_back(camera);
  // The sound object gives no resource file of its own; its name is the one listed in movie.sounds
  // beside sound.wav. The subtitle below pairs with movie.subtitles by name in the same way.
  t::KqvObject sound;
  sound.kind = 8;
  sound.name = "sound";
  sound.keys = {t::KqvValueKey(0, 1), t::KqvValueKey(30, 1)};
  movie.objects.push_back(sound);
  t::KqvObject subtitle;
  subtitle.kind = 9;
  subtitle.name = "subtitle";
  subtitle.keys = {t::KqvValueKey(0, 1)};
  movie.objects.push_back(subtitle);
  movie.sounds = {{"sound", "sound.wav"}};
  movie.subtitles = {"subtitle"};
  movie.musicFlag = 1;
  movie.musicName = "song";
  movie.musicFile = "song.mid";
  Write("movie", "everything", t::WriteKqv(movie));
  Write("kqv", "everything", t::WriteKqv(movie));
  // The movie fuzz target stores its input as Movie.KQV, so this movie names itself as its
  // successor. Only the image, animation and flat-model objects remain, and 20 frames end it
  // before their keys at 45 and 90. The change must come after "everything" is written.
  movie.nextMovie = "Movie.KQV";
  movie.objects.resize(3);
  movie.frameCount = 20;
  Write("movie", "chained", t::WriteKqv(movie));
  Write("kqv", "chained", t::WriteKqv(movie));
}

void ModelSeeds() {
  Write("kqp", "quad_2005000", t::WriteKqp(t::MakeKqpQuad(2005000)));
  Write("kqp", "quad_2003030", t::WriteKqp(t::MakeKqpQuad(2003030)));
  Write("kqp", "quad_2004000", t::WriteKqp(t::MakeKqpQuad(2004000)));

  t::KqbFile kqb;
  kqb.points = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
  kqb.colors = {{255, 0, 0, 255}};
  kqb.uvs = {{0, 0}, {1, 1}};
  kqb.faces = {{1, {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 0}}, 0}};
  kqb.textures = {{1, "image.bmp"}};
  // KqbFile starts with a bone of its own, so the child goes behind it and bones[0] below is still
  // that first bone.
  kqb.bones.push_back({"child", 1, 10, 0, 0, 1, 1, {}});
  kqb.bones[0].keys = {{{0, 0, 0, 0, 1, 1}, {30, 10, 5, 45, 2, 1}}};
  Write("kqb", "square", t::WriteKqb(kqb));

  t::KqaTree tree;
  tree.images = {{"image.bmp", 4, 4}, {"other.bmp", 0, 0}};
  t::KqaFileKey key;
  t::KqaFileKey later;
  later.frame = 30;
  later.rotation = 45.0f;
  tree.parts = {{1, "a", 0, {{key, later}}}, {1, "b", 1, {{key}}}};
  Write("kqa", "tree_2004050", t::WriteKqaTree(tree));
  // Same tree, other version number: the seed above was written with the default that KqaTree
  // starts with.
  tree.version = 2004000;
  Write("kqa", "tree_2004000", t::WriteKqaTree(tree));
  t::KqaFlipBook book;
  book.images = {"image.bmp", "other.bmp"};
  book.keys = {{0, 1}, {10, 2}};
  Write("kqa", "flip_2003000", t::WriteKqaFlipBook(book));

  // Two shapes of file: the cube's mesh stands at the top level, the grid's sits inside a frame
  // with templates written. CompressX takes the finished output of either writer, so there is a
  // compressed seed of text and one of binary.
  t::XWriterFile x;
  t::XWriterMesh cube = t::MakeXCube(2.0f);
  cube.materials = {{"red", {1, 0, 0, 1}, 5, {}, {}, "image.bmp"}};
  x.meshes = {cube};
  t::XWriterFile grid;
  grid.templates = true;
  grid.frames = {{"frame", true, {}, {t::MakeXGrid(3, 2)}, {}}};
  Write("x", "cube.txt", t::WriteXText(x));
  Write("x", "grid.txt", t::WriteXText(grid));
  Write("x", "cube.bin", t::WriteXBinary(x));
  Write("x", "cube.bin64", t::WriteXBinary(x, true));
  Write("x", "cube.tzip", t::CompressX(t::WriteXText(x), 256));
  Write("x", "grid.bzip", t::CompressX(t::WriteXBinary(grid)));

  t::MqoDocument mqo;
  mqo.materials = {t::MqoMaterial{}, {"tex", "1 0 0 1", "image.bmp"}};
  mqo.objects = {t::MakeMqoCube(2.0f, 1)};
  mqo.objects[0].faces[0].uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mqo.objects.push_back(t::MakeMqoCube(1.0f, 0));
  // Only the second cube is mirrored and only one face of the first has texture coordinates, so a
  // single file holds both cases of each.
  mqo.objects.back().mirror = true;
  Write("mqo", "cubes", t::WriteMqo(mqo));

  t::LwoModel lwo = t::MakeLwoCube();
  Write("lwo", "cube", t::WriteLwo(lwo));
  lwo.layered = true;
  lwo.moreLayers = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}, 1, {}}}}};
  lwo.polygons[0].details = {{{0, 1, 2}, 1, {}}};
  Write("lwo", "layered", t::WriteLwo(lwo));

  std::vector<t::DxfPair> faces = t::Dxf3dFace({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
  // The fourth corner repeats the third, which is how a DXF 3DFACE stores a triangle.
  std::vector<t::DxfPair> triangle = t::Dxf3dFace({{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 1}}}, "top");
  faces.insert(faces.end(), triangle.begin(), triangle.end());
  Write("dxf", "faces", t::WriteDxf(faces));
  t::DxfStyle indented;
  indented.indentCodes = true;
  indented.lineEnd = "\n";
  Write("dxf", "indented", t::WriteDxf(faces, indented));

  t::RokModel rok = t::MakeRokTriangle();
  Write("rok", "triangle", t::WriteRok(rok));
  // Points and edges are numbered from 1. The new point is 4 and the new edges are 4 (from 3 to 4)
  // and 5 (from 4 to 2); together with edge 2 of the first triangle they close the second face, so
  // the two faces share that edge.
  rok.points.push_back({1, 1, 0});
  rok.edges.push_back({3, 4});
  rok.edges.push_back({4, 2});
  rok.faces.push_back({{2, 4, 5}, 2, 0, 0});
  Write("rok", "two_faces", t::WriteRok(rok));

  t::MxModel mx;
  mx.quads = {t::MakeMxQuad(1, 0), t::MakeMxQuad(0, 1)};
  mx.names = {"image.bmp", "other"};
  Write("mx", "quads", t::WriteMx(mx));
}

void ImageAndSoundSeeds() {
  // The factors keep each channel within its byte on a 4 x 3 image: the last pixel has 3 * 60 =
  // 180 and 2 * 80 = 160, which gives 0xFF00B4A0. A larger image would need smaller factors.
  Write("kqi", "gradient",
        t::WriteKqi(t::MakeKqiImage(4, 3, [](int32_t x, int32_t y) { return 0xFF000000u | (x * 60u) << 8 | y * 80u; })));
  t::PsdImage psd;
  psd.width = 4;
  psd.height = 3;
  psd.planes = t::MakePsdPlanes(3, 4, 3, [](int c, uint32_t x, uint32_t y) { return uint8_t(c * 80 + x * 10 + y); });
  Write("psd", "raw", t::WritePsd(psd));
  psd.compression = 1;
  // The channel count has to change together with the planes, which now number four. The last one
  // is 255 throughout, and each row of the others runs 0, 1, 2, 3.
  psd.channels = 4;
  psd.planes = t::MakePsdPlanes(4, 4, 3, [](int c, uint32_t x, uint32_t) { return uint8_t(c == 3 ? 255 : x); });
  Write("psd", "packbits", t::WritePsd(psd));
  Write("image", "solid.bmp", t::WriteSolidBmp(5, 3, 0x336699));

  // The same 64 bytes serve every layout: 16 stereo frames of 16 bits, 64 mono samples of 8 bits
  // or 16 mono floats, so no seed ends in a partial frame.
  const std::vector<uint8_t> samples(64, 0x20);
  Write("wav", "pcm16", t::WriteWav(1, 2, 22050, 16, samples));
  Write("wav", "pcm8", t::WriteWav(1, 1, 11025, 8, samples));
  Write("wav", "float32", t::WriteWav(3, 1, 44100, 32, samples));
  t::WavChunk extensible;
  extensible.id = "fmt ";
  extensible.data = t::WavExtensibleFmtBody(2, 44100, 16, 1);
  Write("wav", "extensible", t::WriteWavChunks({extensible, t::WavDataChunk(samples), t::WavOtherChunk("LIST", 7)}));

  Write("midi", "quarters", t::QuarterNoteSong(4));
  Write("midi", "rmid", t::WrapRmid(t::QuarterNoteSong(2, 3, 400000)));
  t::MidiTrack first;
  const uint8_t body[] = {0x7E, 0x7F, 0x09, 0x01};
  // The first number of each event is the time since the one before, so this track runs to tick
  // 202. The pair {62, 90} has no status byte and relies on running status, which makes it a
  // second note-on; it must directly follow the first, because a sysex or tempo event between them
  // would cancel that status.
  first.events = {{0, t::MidiSysex(body)}, {0, t::MidiNoteOn(0, 60, 100)}, {96, {62, 90}},
                  {10, t::MidiTempoEvent(300000)}, {96, t::MidiNoteOff(0, 60)}};
  t::MidiTrack second;
  second.events = {{48, t::MidiNoteOn(9, 36, 127)}, {48, t::MidiNoteOff(9, 36)}};
  Write("midi", "two_tracks", t::WriteMidiFile(1, 96, {first, second}));

  Write("asx", "playlist", std::string("<ASX version=\"3.0\">\r\n<Entry><Ref href=\"clip.avi\"/></Entry>\r\n</ASX>\r\n"));
  // Covers looser spelling than the first playlist: mixed case, spaces around the equals sign,
  // single quotes, a blank in the file name and a title before the entry.
  Write("asx", "nested", std::string("<asx><title>t</title><entry><ref HREF = 'a b.mpg' /></entry></asx>"));
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count ends with status 2 before anything is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
    return 2;
  }
  root = argv[1];
  ProgramSeeds();
  MovieSeeds();
  ModelSeeds();
  ImageAndSoundSeeds();
  return 0;
}
