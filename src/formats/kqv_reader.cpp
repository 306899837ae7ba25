// The KQV reader: magic and version, the object records with their keys, the resource strings, the
// music, sound and subtitle tables, the next movie and the object trailer.
#include "formats/kqv_reader.h"

#include <cstring>
#include <string>

#include "base/binary_reader.h"
#include "base/message.h"
#include "formats/movie.h"

namespace kq {
namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

// A string: an int32 byte count, then that many bytes when the count is above 0. The field keeps
// the first 255 bytes; a count of 0 or below makes it empty.
bool ReadString(BinaryReader& reader, char (&field)[MOVIE_TEXT_SIZE]) {
  int32_t length = 0;
  if (!reader.ReadI32(length)) return false;
  if (length <= 0) {
    field[0] = '\0';
    return true;
  }
  return reader.ReadFixedString(field, MOVIE_TEXT_SIZE, length);
}

// Results of the reads are not passed on here or in ReadKey. The loops in ReadBody ask
// reader.Short() instead, so a truncated file ends at the next loop test.
void ReadFloats(BinaryReader& reader, float* out, int count) {
  for (int i = 0; i < count; ++i) reader.ReadF32(out[i]);
}

// The kind decides which floats follow the frame and value, so object.kind must already be read.
// The bytes taken here must agree with KqvKeyBytes: a camera key reads 2 integers and 6 floats, 8
// + 24 = 32 bytes.
void ReadKey(BinaryReader& reader, int32_t kind, MovieKey& key) {
  reader.ReadI32(key.frame);
  reader.ReadI32(key.value);
  if (MovieKindHasResource(kind)) {
    ReadFloats(reader, key.values + MOVIE_POSITION, 3);
    ReadFloats(reader, key.values + MOVIE_ROTATION, 3);
    ReadFloats(reader, key.values + MOVIE_SCALE, 3);
    ReadFloats(reader, key.values + MOVIE_COLOUR_RGBA, 4);
  } else if (kind == MOVIE_CAMERA) {
    ReadFloats(reader, key.values + MOVIE_POSITION, 3);
    ReadFloats(reader, key.values + MOVIE_TARGET, 3);
  } else if (kind == MOVIE_COLOUR) {
    ReadFloats(reader, key.values + MOVIE_COLOUR_RGBA, 4);
  }
}

// One object record. Keys past the 16th are skipped over.
void ReadObjectRecord(BinaryReader& reader, MovieObject& object) {
  ReadString(reader, object.name);
  int32_t keyCount = 0;
  if (!reader.ReadI32(keyCount)) return;
  reader.ReadI32(object.kind);
  for (int32_t& flag : object.flags) reader.ReadI32(flag);
  // The clamped count bounds the loop below, while the local keyCount keeps the file's own number
  // for working out what to skip.
  object.keyCount = Clamp(keyCount, 0, MAX_MOVIE_KEYS);
  for (int k = 0; k < object.keyCount; ++k) ReadKey(reader, object.kind, object.keys[k]);
  if (keyCount > MAX_MOVIE_KEYS) {
    // With 20 camera keys, 16 are kept and 4 * 32 = 128 bytes are skipped, leaving the reader at
    // the next record. The product is 64-bit because a huge key count times 60 would overflow 32
    // bits.
    uint64_t extra = static_cast<uint64_t>(keyCount - MAX_MOVIE_KEYS) * KqvKeyBytes(object.kind);
    reader.Skip(static_cast<size_t>(extra));
  }
}

// Sound or subtitle entries 1..count - 1; entries past the table are read into `scratch` and dropped.
template <typename ReadEntry>
int32_t ReadEntries(BinaryReader& reader, int32_t count, int capacity, ReadEntry readEntry) {
  // Numbering starts at 1, so a count of 3 means two stored entries and a count of 0 or 1 means
  // none. The callback gets -1 for an entry past the table and must still read it, or the sections
  // after it would be misread.
  for (int64_t j = 1; j < count && !reader.Short(); ++j) readEntry(j < capacity ? static_cast<int>(j) : -1);
  return Clamp(count, 0, capacity);
}

void ReadBody(BinaryReader& reader, Movie& movie) {
  int32_t frameCount = 0;
  if (reader.ReadI32(frameCount)) movie.frameCount = Clamp(frameCount, 1, MAX_MOVIE_FRAMES);

  int32_t fileObjects = 0;
  if (!reader.ReadI32(fileObjects)) return;
  if (fileObjects < 0) fileObjects = 0;
  movie.objectCount = Clamp(fileObjects, 0, MAX_MOVIE_OBJECTS);
  // Clearing comes before reading, so objects that a truncated file never reaches hold cleared
  // values rather than those of an earlier movie.
  for (int i = 0; i < movie.objectCount; ++i) ClearMovieObject(movie.objects[i]);

  // Objects past the table are read into a scratch record; their kinds are kept because the
  // resource strings that follow depend on them.
  MovieObject scratch;
  std::vector<int32_t> extraKinds;
  for (int64_t i = 0; i < fileObjects && !reader.Short(); ++i) {
    if (i < MAX_MOVIE_OBJECTS) {
      ReadObjectRecord(reader, movie.objects[i]);
    } else {
      ClearMovieObject(scratch);
      ReadObjectRecord(reader, scratch);
      extraKinds.push_back(scratch.kind);
    }
  }
  // Gives the kind of the i-th object in file order, from the table or from extraKinds, and -1
  // when neither has it.
  auto kindOf = [&](int64_t i) {
    if (i < MAX_MOVIE_OBJECTS) return movie.objects[i].kind;
    size_t extra = static_cast<size_t>(i - MAX_MOVIE_OBJECTS);
    return extra < extraKinds.size() ? extraKinds[extra] : -1;
  };
  int64_t objectsRead = movie.objectCount + static_cast<int64_t>(extraKinds.size());

  // Only kinds with a resource have strings here; reading them for another kind would shift
  // everything that follows.
  for (int64_t i = 0; i < objectsRead && !reader.Short(); ++i) {
    if (!MovieKindHasResource(kindOf(i))) continue;
    MovieObject& object = i < MAX_MOVIE_OBJECTS ? movie.objects[i] : scratch;
    ReadString(reader, object.auxiliaryName1);
    ReadString(reader, object.resourceFile);
    ReadString(reader, object.auxiliaryName2);
    reader.ReadI32(object.sceneRole);
  }

  reader.ReadI32(movie.musicFlag);
  // The two music strings are present only when the flag is exactly 1.
  if (movie.musicFlag == 1) {
    ReadString(reader, movie.musicName);
    ReadString(reader, movie.musicFile);
  }

  char dropped[MOVIE_TEXT_SIZE] = {};
  int32_t soundCount = 0;
  if (reader.ReadI32(soundCount)) {
    movie.soundCount = ReadEntries(reader, soundCount, MAX_MOVIE_SOUNDS, [&](int j) {
      ReadString(reader, j >= 0 ? movie.soundNames[j] : dropped);
      ReadString(reader, j >= 0 ? movie.soundFiles[j] : dropped);
    });
  }
  int32_t subtitleCount = 0;
  if (reader.ReadI32(subtitleCount)) {
    movie.subtitleCount = ReadEntries(reader, subtitleCount, MAX_MOVIE_SUBTITLES, [&](int j) {
      ReadString(reader, j >= 0 ? movie.subtitles[j] : dropped);
    });
  }
  reader.ReadI32(movie.reserved);
  ReadString(reader, movie.nextMovie);

  // The trailer has an entry for each object whatever its kind, and its name and scene role
  // replace those read earlier. Entries past the table go to scratch.
  for (int64_t i = 0; i < objectsRead && !reader.Short(); ++i) {
    MovieObject& object = i < MAX_MOVIE_OBJECTS ? movie.objects[i] : scratch;
    ReadString(reader, object.name);
    reader.ReadI32(object.sceneRole);
  }
}

}  // namespace

// Bytes one stored key takes: 8 for frame and value, plus 4 per float. A resource kind has 13
// floats, so 8 + 52 = 60. Any change to ReadKey must be matched here, because skipping surplus
// keys relies on it.
int KqvKeyBytes(int32_t kind) {
  if (MovieKindHasResource(kind)) return 60;
  if (kind == MOVIE_CAMERA) return 32;
  if (kind == MOVIE_COLOUR) return 24;
  return 8;
}

// Fills the caller's movie in place. A wrong magic returns before the movie is touched, but a
// refused version has already been stored in movie.version. The body is read only when the version
// equals KQV_VERSION.
KqvReadResult ReadKqv(Movie& movie, std::span<const uint8_t> bytes, std::string_view displayName) {
  KqvReadResult result;
  std::string name(displayName);
  BinaryReader reader(bytes);
  char magic[3] = {};
  if (!reader.ReadBytes(magic, 3) || std::memcmp(magic, "KQV", 3) != 0) {
    result.status = KqvReadStatus::NotKqv;
    result.messages.push_back({FormatMessage("%s\nこのファイルは、ＫＱＶ形式ではありません。", name.c_str())});
    return result;
  }
  int32_t version = movie.version;
  reader.ReadI32(version);
  movie.version = version;
  // The version is held in thousandths: 1234 is shown as 1.234.
  double shown = version * 0.001;
  if (version <= KQV_OLDEST_REFUSED) {
    result.status = KqvReadStatus::TooOld;
    result.messages.push_back(
        {FormatMessage("ＫＱＶ形式のバージョンが古いので\n読み込むことができません。\n\n%s  Ver %4.3f",
                    name.c_str(), shown)});
  } else if (version > KQV_VERSION) {
    result.status = KqvReadStatus::TooNew;
    result.messages.push_back({FormatMessage(
        "ＫＱＶ形式のバージョンが新しいので\n読み込むことができません。\n最新版へバージョンアップして下さい。"
        "\n\n%s  Ver %4.3f",
        name.c_str(), shown)});
  } else if (version != KQV_VERSION) {
    // A version between the two limits gets a status but no message, and its body is left unread.
    result.status = KqvReadStatus::UnknownVersion;
  } else {
    ReadBody(reader, movie);
  }
  return result;
}

}  // namespace kq
