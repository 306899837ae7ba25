// Dump of KQV movies: the header, the objects with their keys (the values each kind carries), the
// music, sound and subtitle tables and the next movie.
#include <memory>

#include "formats/kqv_reader.h"
#include "formats/movie.h"
#include "kqdump/dump_parts.h"

namespace kq::dump {
namespace {

// Loads a movie file over the default movie and writes it as JSON. DumpKqv prepares the movie,
// lets the reader fill it and reports the status; only a status of Read leads on to MovieJson.
// From there ObjectJson writes each object and KeyJson each key, with the object's kind deciding
// which values appear. Table counts are written as stored, while the loops over the tables use
// held counts.
const char* KindName(int32_t kind) {
  switch (kind) {
    case MOVIE_IMAGE:
      return "image";
    case MOVIE_KQA:
      return "kqa";
    case MOVIE_KQB:
      return "kqb";
    case MOVIE_MODEL:
      return "model";
    case MOVIE_CAMERA:
      return "camera";
    case MOVIE_COLOUR:
      return "colour";
    case MOVIE_SOUND:
      return "sound";
    case MOVIE_SUBTITLE:
      return "subtitle";
    default:
      return "other";
  }
}

// A key keeps its numbers in one flat float array, and the kind decides how the offsets are read.
// The floats at MOVIE_POSITION are the position of an object with a resource but the eye point of
// a camera. Kinds that match no branch get just frame and value.
Json KeyJson(const MovieKey& key, int32_t kind) {
  Json json{{"frame", key.frame}, {"value", key.value}};
  const float* v = key.values;
  if (MovieKindHasResource(kind)) {
    json["position"] = Floats(v + MOVIE_POSITION, 3);
    json["rotation"] = Floats(v + MOVIE_ROTATION, 3);
    json["scale"] = Floats(v + MOVIE_SCALE, 3);
    json["colour"] = Floats(v + MOVIE_COLOUR_RGBA, 4);
  } else if (kind == MOVIE_CAMERA) {
    json["eye"] = Floats(v + MOVIE_POSITION, 3);
    json["target"] = Floats(v + MOVIE_TARGET, 3);
  } else if (kind == MOVIE_COLOUR) {
    json["colour"] = Floats(v + MOVIE_COLOUR_RGBA, 4);
  }
  return json;
}

Json ObjectJson(size_t index, const MovieObject& o, const DumpOptions& options) {
  Json json{{"index", index},
            {"name", Field(o.name)},
            {"kind", o.kind},
            {"kindName", KindName(o.kind)},
            {"flags", Ints(o.flags, 3)},
            {"sceneRole", o.sceneRole}};
  // The same test as in KeyJson, so the file names appear for exactly those objects whose keys
  // carry position, rotation and scale.
  if (MovieKindHasResource(o.kind)) {
    json["auxiliaryName1"] = Field(o.auxiliaryName1);
    json["resourceFile"] = Field(o.resourceFile);
    json["auxiliaryName2"] = Field(o.auxiliaryName2);
  }
  json["keyCount"] = o.keyCount;
  // The stored count is held to MAX_MOVIE_KEYS before it indexes the keys, and the object's kind
  // goes along because a key does not hold it.
  json["keys"] = Array(Held(o.keyCount, MAX_MOVIE_KEYS), options, [&](size_t k) { return KeyJson(o.keys[k], o.kind); });
  return json;
}

Json MovieJson(const Movie& movie, const DumpOptions& options) {
  Json json;
  json["version"] = movie.version;
  json["frameCount"] = movie.frameCount;
  json["objectCount"] = movie.objectCount;
  json["objects"] = Array(Held(movie.objectCount, MAX_MOVIE_OBJECTS), options, [&](size_t i) {
    return ObjectJson(i, movie.objects[i], options);
  });
  json["musicFlag"] = movie.musicFlag;
  json["musicName"] = Field(movie.musicName);
  json["musicFile"] = Field(movie.musicFile);
  // Entry 0 of the sound and subtitle tables is never used.
  json["soundCount"] = movie.soundCount;
  // Rows start at table entry 1: a sound count of 3 asks for two rows, with indices 1 and 2.
  // Subtitles below are shifted in the same way.
  json["sounds"] = Array(Held(movie.soundCount, MAX_MOVIE_SOUNDS) - 1, options, [&](size_t i) {
    return Json{{"index", i + 1}, {"name", Field(movie.soundNames[i + 1])}, {"file", Field(movie.soundFiles[i + 1])}};
  });
  json["subtitleCount"] = movie.subtitleCount;
  json["subtitles"] = Array(Held(movie.subtitleCount, MAX_MOVIE_SUBTITLES) - 1, options, [&](size_t i) {
    return Json{{"index", i + 1}, {"text", Field(movie.subtitles[i + 1])}};
  });
  json["reserved"] = movie.reserved;
  json["nextMovie"] = Field(movie.nextMovie);
  return json;
}

const char* StatusName(KqvReadStatus status) {
  switch (status) {
    case KqvReadStatus::Read:
      return "read";
    case KqvReadStatus::NotKqv:
      return "not KQV";
    case KqvReadStatus::TooOld:
      return "too old";
    case KqvReadStatus::TooNew:
      return "too new";
    case KqvReadStatus::UnknownVersion:
      return "unknown version";
  }
  return "unknown";
}

}  // namespace

void DumpKqv(std::span<const uint8_t> bytes, const DumpName& name, const DumpOptions& options, DumpOutput& out) {
  auto movie = std::make_unique<Movie>();
  // Must come before the read, as resetting afterwards would wipe what the reader stored.
  ResetToDefaultMovie(*movie);
  KqvReadResult read = ReadKqv(*movie, bytes, name.utf8);
  out.messages = std::move(read.messages);
  out.fields["readStatus"] = StatusName(read.status);
  if (read.status == KqvReadStatus::Read) {
    out.fields["movie"] = MovieJson(*movie, options);
    return;
  }
  // Only a file that is no KQV stops the load; a version that is not read plays the default movie.
  out.refused = true;
  // The other statuses set no reason here; readStatus and the reader's messages tell them apart.
  if (read.status == KqvReadStatus::UnknownVersion) {
    out.fields["version"] = movie->version;
    out.reason = "a version between the known ones: nothing is read, the default movie plays";
  }
}

}  // namespace kq::dump
