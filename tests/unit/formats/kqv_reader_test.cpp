// The KQV reader on bytes: frame-count clamping, the key layout of each kind, the version and magic
// messages with the default movie, the resource strings, tables and trailer, counts beyond the
// tables, and files cut short anywhere.
#include "formats/kqv_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "formats/movie.h"
#include "support/kqv_writer.h"

namespace kq {
namespace {

using testing::KqvCameraKey;
using testing::KqvMovie;
using testing::KqvObject;
using testing::KqvPlacementKey;
using testing::KqvValueKey;

// The movie sits behind a unique_ptr, so a Read can be returned by value without copying the
// Movie, and a reference to *read.movie holds for as long as the Read lives. Each Read starts with
// a newly made Movie, so nothing carries over from one case to the next.
struct Read {
  std::unique_ptr<Movie> movie = std::make_unique<Movie>();
  KqvReadResult result;
};

// The name passed here is the one the message tests expect back, as in "movie.KQV  Ver 2003.000",
// so changing it breaks those strings.
Read ReadBytes(const std::vector<uint8_t>& bytes) {
  Read read;
  read.result = ReadKqv(*read.movie, bytes, "movie.KQV");
  return read;
}

// Goes through the writer and then the reader, so a KqvMovie field left alone takes whatever
// default the writer gives it.
Read ReadMovie(const KqvMovie& movie) { return ReadBytes(testing::WriteKqv(movie)); }

// Builds one record with the fixed name "object", whose six characters the size sums below rely
// on. The kind decides how many bytes each key takes in the file, so the keys must be made to suit
// the kind.
KqvObject Object(int32_t kind, std::vector<testing::KqvKey> keys, std::string resource = {}) {
  KqvObject object;
  object.name = "object";
  object.kind = kind;
  object.keys = std::move(keys);
  object.resourceFile = std::move(resource);
  return object;
}

void ExpectDefaultMovie(const Movie& movie) {
  EXPECT_EQ(movie.frameCount, 180);
  // The ASSERT lines guard the indexing that follows. They leave this helper alone, and the
  // calling test goes on with its next statement.
  ASSERT_EQ(movie.objectCount, 2);
  EXPECT_EQ(movie.objects[0].kind, MOVIE_COLOUR);
  EXPECT_EQ(movie.objects[0].keys[0].values[MOVIE_COLOUR_RGBA + 3], 255.0f);
  const MovieObject& camera = movie.objects[1];
  EXPECT_EQ(camera.kind, MOVIE_CAMERA);
  ASSERT_EQ(camera.keyCount, 1);
  EXPECT_EQ(camera.keys[0].values[MOVIE_POSITION + 1], 15.0f);
  EXPECT_EQ(camera.keys[0].values[MOVIE_POSITION + 2], -128.0f);
  EXPECT_EQ(camera.keys[0].values[MOVIE_TARGET + 2], -5.0f);
  EXPECT_EQ(camera.flags[0], 1);
  // The name is compared as raw bytes, written as escapes so that the encoding of this source file
  // has no part in it.
  EXPECT_EQ(FieldText(movie.fileName), "\x90\x56\x8B\x4B.KQV");
  EXPECT_EQ(movie.soundCount, 0);
  EXPECT_EQ(movie.nextMovie[0], '\0');
}

TEST(KqvReaderTest, FrameCountIsClampedToOneThrough180) {
  // Each pair is the count written and the count expected back. Both 0 and -7 come up to 1, 500
  // comes down to 180, and the two limits themselves pass unchanged.
  const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 1},   {-7, 1},    {1, 1},
                                                          {60, 60}, {180, 180}, {500, 180}};
  for (auto [written, expected] : cases) {
    KqvMovie file;
    file.frameCount = written;
    Read read = ReadMovie(file);
    EXPECT_EQ(read.result.status, KqvReadStatus::Read);
    EXPECT_EQ(read.movie->frameCount, expected) << written;
  }
}

TEST(KqvReaderTest, KeysTakeTheBytesOfTheirKind) {
  EXPECT_EQ(KqvKeyBytes(0), 60);
  EXPECT_EQ(KqvKeyBytes(4), 60);
  EXPECT_EQ(KqvKeyBytes(5), 32);
  EXPECT_EQ(KqvKeyBytes(6), 24);
  EXPECT_EQ(KqvKeyBytes(8), 8);
  EXPECT_EQ(KqvKeyBytes(9), 8);

  // A camera with 3 keys takes 96 bytes after its flags, a sound with 2 keys 16: one file with both
  // (and a model and a colour object) reads every value back in place.
  KqvMovie file;
  // Three keys with different frames and values make a wrong stride visible: key 1 starts 32 bytes
  // after key 0, and a reader that stepped by another size would miss frame 10 and the z of 9.
  file.objects.push_back(
      Object(5, {KqvCameraKey(0, {1, 2, 3}, {4, 5, 6}), KqvCameraKey(10, {7, 8, 9}, {0, 0, 1}),
                 KqvCameraKey(20, {0, 0, -128}, {0, 0, 0})}));
  file.objects.push_back(Object(8, {KqvValueKey(0, 1), KqvValueKey(30, 2)}));
  // The value helper sets only the frame and the value, so the colour is filled in by hand. Kind 6
  // on the object then makes this a 24-byte key rather than an 8-byte one.
  testing::KqvKey colour = KqvValueKey(5, 0);
  colour.colour = {10, 20, 30, 40};
  file.objects.push_back(Object(6, {colour}));
  // Rotation and scale are set after the helper, with a different number on each axis, so that
  // swapped axes or swapped groups fail the checks below.
  testing::KqvKey placed = KqvPlacementKey(7, 1.5f, 2.5f, 3.5f, 3);
  placed.rotation = {90, 45, 30};
  placed.scale = {2, 3, 4};
  file.objects.push_back(Object(4, {placed}, "model.kqp"));
  std::vector<uint8_t> bytes = testing::WriteKqv(file);

  // magic 3 + version, frames, count 12 + per object: name 4 + 6 + key count, kind, flags 20.
  const size_t header = 15;
  // The 4 and 6 are the length prefix and the letters of "object", and the 20 covers the key
  // count, the kind and the flags, which makes 30 bytes for a record before its keys.
  const size_t record = 4 + 6 + 20;
  // Four records of 30 bytes are 120, and the keys add 96 + 16 + 24 + 60 = 196, giving 316.
  size_t objects = 4 * record + 96 + 16 + 24 + 60;
  // Only the kind 4 object contributes here. The 9 is the length of "model.kqp", and the fours are
  // fixed-size fields, so the part comes to 25 bytes.
  size_t resources = 4 + 4 + 9 + 4 + 4;
  size_t tables = 4 + 4 + 4 + 4 + 4;
  // The trailer repeats every object: a length prefix, the six letters of the name and a 4-byte
  // scene role, 14 bytes each and 56 for the four.
  size_t trailer = 4 * (4 + 6 + 4);
  // The sum is 15 + 316 + 25 + 20 + 56 = 432. Checking the size first pins the layout itself, so a
  // writer and a reader that agree on a wrong key size still fail.
  EXPECT_EQ(bytes.size(), header + objects + resources + tables + trailer);

  Read read = ReadBytes(bytes);
  const Movie& movie = *read.movie;
  ASSERT_EQ(movie.objectCount, 4);
  const MovieObject& camera = movie.objects[0];
  ASSERT_EQ(camera.keyCount, 3);
  EXPECT_EQ(camera.keys[1].frame, 10);
  EXPECT_EQ(camera.keys[1].values[MOVIE_POSITION + 2], 9.0f);
  EXPECT_EQ(camera.keys[0].values[MOVIE_TARGET + 1], 5.0f);
  EXPECT_EQ(camera.keys[2].values[MOVIE_POSITION + 2], -128.0f);
  EXPECT_EQ(camera.keys[0].values[MOVIE_ROTATION], 0.0f);  // not in a camera key
  const MovieObject& sound = movie.objects[1];
  ASSERT_EQ(sound.keyCount, 2);
  EXPECT_EQ(sound.keys[1].frame, 30);
  EXPECT_EQ(sound.keys[1].value, 2);
  EXPECT_EQ(movie.objects[2].keys[0].values[MOVIE_COLOUR_RGBA + 3], 40.0f);
  const MovieObject& model = movie.objects[3];
  EXPECT_EQ(model.keys[0].value, 3);
  EXPECT_EQ(model.keys[0].values[MOVIE_POSITION + 1], 2.5f);
  EXPECT_EQ(model.keys[0].values[MOVIE_ROTATION + 2], 30.0f);
  EXPECT_EQ(model.keys[0].values[MOVIE_SCALE + 2], 4.0f);
  // The placement key was given no colour above, so 255 is what an unset colour reads back as.
  EXPECT_EQ(model.keys[0].values[MOVIE_COLOUR_RGBA], 255.0f);
  EXPECT_EQ(FieldText(model.resourceFile), "model.kqp");
}

TEST(KqvReaderTest, RefusedVersionsAndOtherMagicsKeepTheDefaultMovie) {
  struct Case {
    std::array<char, 3> magic;
    // The messages show the version as thousands, a dot and three digits, so 2004051 becomes
    // "2004.051" with its leading zero kept.
    int32_t version;
    KqvReadStatus status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{'K', 'Q', 'V'},
       2003000,
       KqvReadStatus::TooOld,
       "ＫＱＶ形式のバージョンが古いので\n読み込むことができません。\n\nmovie.KQV  Ver 2003.000"},
      {{'K', 'Q', 'V'},
       2004000,
       KqvReadStatus::TooOld,
       "ＫＱＶ形式のバージョンが古いので\n読み込むことができません。\n\nmovie.KQV  Ver 2004.000"},
      {{'K', 'Q', 'V'},
       2004051,
       KqvReadStatus::TooNew,
       "ＫＱＶ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
       "\n\n"
       "movie.KQV  Ver 2004.051"},
      {{'K', 'Q', 'V'}, 2004010, KqvReadStatus::UnknownVersion, ""},
      {{'K', 'Q', 'A'},
       2004050,
       KqvReadStatus::NotKqv,
       "movie.KQV\nこのファイルは、ＫＱＶ形式ではありません。"},
  };
  // The body is complete and differs from the default movie: 30 frames instead of 180, one object
  // instead of two, and a camera z of -10 instead of -128. Any value taken from a refused file
  // therefore fails ExpectDefaultMovie.
  for (const Case& c : cases) {
    KqvMovie file;
    file.magic = c.magic;
    file.version = c.version;
    file.frameCount = 30;
    file.objects.push_back(Object(5, {KqvCameraKey(0, {0, 0, -10}, {0, 0, 0})}));
    Read read = ReadMovie(file);
    EXPECT_EQ(read.result.status, c.status) << c.version;
    // An unknown version is refused without a message, so the empty text in the table stands for
    // an empty message list and not for a message with no words.
    if (c.message.empty()) {
      EXPECT_TRUE(read.result.messages.empty());
    } else {
      ASSERT_EQ(read.result.messages.size(), 1u);
      EXPECT_EQ(read.result.messages[0].text, c.message);
      EXPECT_EQ(read.result.messages[0].kind, MessageKind::Plain);
    }
    ExpectDefaultMovie(*read.movie);
  }
  // Fewer than three bytes cannot carry the magic.
  Read tiny = ReadBytes({'K', 'Q'});
  EXPECT_EQ(tiny.result.status, KqvReadStatus::NotKqv);
}

TEST(KqvReaderTest, TablesNextMovieAndTheTrailerThatReplacesNameAndSceneRole) {
  KqvMovie file;
  KqvObject model = Object(4, {KqvPlacementKey(0, 0, 0)}, "a.kqp");
  model.auxiliaryName1 = "aux one";
  model.auxiliaryName2 = "aux two";
  // The scene role is written twice for an object with resource strings, here and in the trailer.
  // The two values differ so that the check for 21 proves the later one wins over 20.
  model.resourceSceneRole = 20;
  model.trailerName = "renamed";
  model.sceneRole = 21;
  file.objects.push_back(model);
  KqvObject sound = Object(8, {KqvValueKey(0, 1)});
  sound.sceneRole = 5;  // objects without resource strings take their role from the trailer alone
  file.objects.push_back(sound);
  file.musicFlag = 1;
  file.musicName = "song";
  file.musicFile = "song.mid";
  // Two sounds give a count of 3, because the count includes entry 0, which stays empty. The first
  // written sound lands at index 1, and subtitles are numbered the same way.
  file.sounds = {{"one", "one.wav"}, {"two", "two.wav"}};
  file.subtitles = {"hello", "\x82\xa0"};
  // The reserved number lies among the tables. Reading 77 back shows that it is kept and not
  // merely skipped.
  file.reserved = 77;
  file.nextMovie = "next.KQV";
  Read read = ReadMovie(file);
  const Movie& movie = *read.movie;
  EXPECT_EQ(FieldText(movie.objects[0].auxiliaryName1), "aux one");
  EXPECT_EQ(FieldText(movie.objects[0].auxiliaryName2), "aux two");
  EXPECT_EQ(FieldText(movie.objects[0].name), "renamed");
  EXPECT_EQ(movie.objects[0].sceneRole, 21);
  EXPECT_EQ(movie.objects[1].sceneRole, 5);
  EXPECT_EQ(movie.musicFlag, 1);
  EXPECT_EQ(FieldText(movie.musicFile), "song.mid");
  EXPECT_EQ(movie.soundCount, 3);  // entries 1 and 2
  EXPECT_EQ(movie.soundNames[0][0], '\0');
  EXPECT_EQ(FieldText(movie.soundFiles[1]), "one.wav");
  EXPECT_EQ(FieldText(movie.soundFiles[2]), "two.wav");
  EXPECT_EQ(movie.subtitleCount, 3);
  EXPECT_EQ(FieldText(movie.subtitles[2]), "\x82\xa0");
  EXPECT_EQ(movie.reserved, 77);
  EXPECT_EQ(FieldText(movie.nextMovie), "next.KQV");

  // Without the music flag the music strings are absent; sound count 1 means no entries.
  KqvMovie plain;
  plain.nextMovie = "after.KQV";
  Read quiet = ReadMovie(plain);
  EXPECT_EQ(quiet.movie->soundCount, 1);
  EXPECT_EQ(quiet.movie->musicFlag, 0);
  EXPECT_EQ(FieldText(quiet.movie->nextMovie), "after.KQV");
  EXPECT_EQ(quiet.movie->objectCount, 0);
}

TEST(KqvReaderTest, CountsBeyondTheTablesAreCutAndTheRestStillReads) {
  KqvMovie file;
  std::vector<testing::KqvKey> keys;
  // Twenty keys are more than the table holds. Each x equals its index, so key 15 must read 15.0
  // if the keys that are kept are the first ones in file order.
  for (int k = 0; k < 20; ++k) keys.push_back(KqvPlacementKey(k * 5, static_cast<float>(k), 0));
  file.objects.push_back(Object(0, keys, "first.png"));
  // Together with the first object this makes 90 records. Even ones have 60-byte keys and odd ones
  // 8-byte keys, so a surplus record skipped by a wrong size would throw off the tables behind it.
  for (int i = 1; i < 90; ++i) {
    KqvObject object = Object(i % 2 == 0 ? 4 : 8, {KqvValueKey(i, i)}, "m.kqp");
    // The role equals the index, so the check on object 81 shows which trailer entry went to which
    // object.
    object.sceneRole = i;
    file.objects.push_back(object);
  }
  // Indices run from 1 to match the reader's numbering, so table entry 15 must hold "sound15.wav".
  for (int j = 1; j < 20; ++j) file.sounds.push_back({"s", "sound" + std::to_string(j) + ".wav"});
  for (int j = 1; j < 20; ++j) file.subtitles.push_back("line " + std::to_string(j));
  std::string longName(300, 'n');
  file.nextMovie = longName;
  // 256 is the shortest length that loses a character, as 255 are kept. The whole string still has
  // to be stepped over in the file, or the next trailer entry would start in the middle of it.
  file.objects[1].trailerName = std::string(256, 'x');
  Read read = ReadMovie(file);
  const Movie& movie = *read.movie;
  ASSERT_EQ(movie.objectCount, MAX_MOVIE_OBJECTS);
  EXPECT_EQ(movie.objects[0].keyCount, MAX_MOVIE_KEYS);
  EXPECT_EQ(movie.objects[0].keys[15].values[MOVIE_POSITION], 15.0f);
  EXPECT_EQ(movie.objects[1].keys[0].frame, 1);  // the next record starts after all 20 keys
  EXPECT_EQ(movie.objects[81].keys[0].value, 81);
  EXPECT_EQ(movie.objects[81].sceneRole, 81);
  EXPECT_EQ(FieldText(movie.objects[0].resourceFile), "first.png");
  EXPECT_EQ(movie.soundCount, MAX_MOVIE_SOUNDS);
  EXPECT_EQ(FieldText(movie.soundFiles[15]), "sound15.wav");
  EXPECT_EQ(movie.subtitleCount, MAX_MOVIE_SUBTITLES);
  EXPECT_EQ(FieldText(movie.subtitles[15]), "line 15");
  EXPECT_EQ(FieldText(movie.nextMovie), longName.substr(0, 255));
  EXPECT_EQ(FieldText(movie.objects[1].name), std::string(255, 'x'));
  EXPECT_EQ(FieldText(movie.objects[2].name), "object");  // the trailer after the long name still lines up
}

TEST(KqvReaderTest, HugeOrNegativeCountsNeverReadPastTheBytes) {
  KqvMovie file;
  KqvObject object = Object(4, {KqvPlacementKey(0, 1, 2)});
  // The declared count is written in place of the real one, so the file promises far more keys
  // than the single one it holds. The count is cut to the table size and key 0 still has its
  // values.
  object.declaredKeyCount = 0x7FFFFFFF;
  file.objects.push_back(object);
  Read huge = ReadMovie(file);
  EXPECT_EQ(huge.movie->objects[0].keyCount, MAX_MOVIE_KEYS);
  EXPECT_EQ(huge.movie->objects[0].keys[0].values[MOVIE_POSITION + 1], 2.0f);

  KqvMovie negative;
  negative.objects.push_back(Object(4, {}));
  // A negative count must read as zero keys and must not move the read position backwards; the
  // next movie name coming through shows that the position held.
  negative.objects[0].declaredKeyCount = -3;
  negative.nextMovie = "n.KQV";
  Read none = ReadMovie(negative);
  EXPECT_EQ(none.movie->objects[0].keyCount, 0);
  EXPECT_EQ(FieldText(none.movie->nextMovie), "n.KQV");

  KqvMovie many;
  many.declaredObjectCount = 0x7FFFFFFF;
  many.objects.push_back(Object(8, {KqvValueKey(0, 1)}));
  Read manyRead = ReadMovie(many);
  EXPECT_EQ(manyRead.movie->objectCount, MAX_MOVIE_OBJECTS);
  EXPECT_EQ(manyRead.movie->objects[0].keys[0].value, 1);
  EXPECT_EQ(manyRead.movie->objects[81].keyCount, 0);  // records the bytes do not reach stay empty

  KqvMovie below;
  // Unlike a huge count, which is cut to the table size, a negative one becomes zero objects.
  below.declaredObjectCount = -1;
  EXPECT_EQ(ReadMovie(below).movie->objectCount, 0);
}

TEST(KqvReaderTest, AFileCutShortAnywhereKeepsTheDefaultsOfWhatItLacks) {
  KqvMovie file;
  file.frameCount = 90;
  file.objects.push_back(
      Object(5, {KqvCameraKey(0, {0, 0, -20}, {0, 0, 0}), KqvCameraKey(60, {0, 5, -20}, {0, 0, 0})}));
  file.objects.push_back(Object(4, {KqvPlacementKey(0, 1, 1, 1)}, "m.kqp"));
  file.musicFlag = 1;
  file.musicFile = "song.mid";
  file.sounds = {{"a", "a.wav"}};
  file.subtitles = {"text"};
  file.nextMovie = "next.KQV";
  std::vector<uint8_t> bytes = testing::WriteKqv(file);
  // Tries each proper prefix, from no bytes up to all but the last, so every field is cut at its
  // start and inside it.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    Read read = ReadBytes(part);
    const Movie& movie = *read.movie;
    if (cut < 3) {
      EXPECT_EQ(read.result.status, KqvReadStatus::NotKqv);
      continue;
    }
    // Once the magic is there, a short file counts as read, even when it ends before the version
    // is complete.
    EXPECT_EQ(read.result.status, KqvReadStatus::Read) << cut;
    // Either the default 180 or the file's 90 is allowed, depending on how far the bytes reach; a
    // number made from part of the field would show up here.
    EXPECT_TRUE(movie.frameCount == 180 || movie.frameCount == 90) << cut;
    EXPECT_LE(movie.objectCount, 2);
    // A cut inside the string may leave its beginning, such as "next", so a prefix of the name is
    // accepted as well as the empty and the full one.
    EXPECT_TRUE(movie.nextMovie[0] == '\0' || FieldText(movie.nextMovie) == "next.KQV" ||
                std::string("next.KQV").starts_with(FieldText(movie.nextMovie)))
        << cut;
  }
  Read whole = ReadBytes(bytes);
  EXPECT_EQ(FieldText(whole.movie->nextMovie), "next.KQV");
  // Cut before the next movie (its string and the trailer are the last 40 bytes).
  std::vector<uint8_t> half(bytes.begin(), bytes.end() - 40);
  // The 40 bytes are 4 + 8 for "next.KQV" and 2 * 14 for the trailer entries of two objects named
  // "object". Renaming either or adding an object changes that number.
  Read cut = ReadBytes(half);
  EXPECT_EQ(cut.movie->objects[1].keys[0].values[MOVIE_POSITION + 2], 1.0f);
  EXPECT_EQ(FieldText(cut.movie->musicFile), "song.mid");
  EXPECT_EQ(cut.movie->nextMovie[0], '\0');
}

}  // namespace
}  // namespace kq
