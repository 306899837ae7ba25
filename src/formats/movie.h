// The in-memory real-time movie: its objects with their keys, its sound and subtitle tables, and the
// playback state the movie step keeps in it.
#pragma once

#include <cstdint>

namespace kq {

constexpr int32_t KQV_VERSION = 2004050;
// Versions up to this one are too old to read.
constexpr int32_t KQV_OLDEST_REFUSED = 2004000;
constexpr int MAX_MOVIE_OBJECTS = 82;
constexpr int MAX_MOVIE_KEYS = 16;
constexpr int MAX_MOVIE_FRAMES = 180;
constexpr int MAX_MOVIE_SOUNDS = 16;
constexpr int MAX_MOVIE_SUBTITLES = 16;
constexpr int MOVIE_TEXT_SIZE = 256;
// The last key of a motion lasts up to this frame when the motion frame tables are built.
constexpr int32_t MOVIE_LAST_KEY_LIMIT = 18000;

// Object kinds.
enum MovieObjectKind : int32_t {
  MOVIE_IMAGE = 0,
  MOVIE_KQA = 1,
  MOVIE_KQB = 2,
  MOVIE_MODEL = 4,
  MOVIE_CAMERA = 5,
  MOVIE_COLOUR = 6,
  MOVIE_SOUND = 8,
  MOVIE_SUBTITLE = 9,
};

// Kinds 0..4 carry resource strings and placement keys.
inline bool MovieKindHasResource(int32_t kind) { return kind >= 0 && kind <= 4; }

// The 16 values every key stores (those a kind does not carry stay 0) and every object evaluates.
constexpr int MOVIE_VALUE_COUNT = 16;
constexpr int MOVIE_POSITION = 0;      // x, y, z; the camera's eye
constexpr int MOVIE_TARGET = 3;        // x, y, z; the camera's target
constexpr int MOVIE_ROTATION = 6;      // x, y, z, degrees
constexpr int MOVIE_SCALE = 9;         // x, y, z
constexpr int MOVIE_COLOUR_RGBA = 12;  // R, G, B, A, 0..255

struct MovieKey {
  int32_t frame = 0;
  int32_t value = 0;  // motion index (KQB, model), sound slot (sound), subtitle entry (subtitle)
  float values[MOVIE_VALUE_COUNT] = {};
};

struct MovieObject {
  char name[MOVIE_TEXT_SIZE] = {};
  int32_t keyCount = 0;  // 0..16; an object without keys is skipped by playback
  int32_t kind = 0;
  int32_t flags[3] = {};  // kept, not used
  MovieKey keys[MAX_MOVIE_KEYS];
  char auxiliaryName1[MOVIE_TEXT_SIZE] = {};
  char resourceFile[MOVIE_TEXT_SIZE] = {};
  char auxiliaryName2[MOVIE_TEXT_SIZE] = {};
  int32_t sceneRole = 0;

  // Playback state.
  int32_t currentKey = 0;
  int32_t nextKey = 0;
  int32_t previousKey = 0;  // the current key before this step's search
  float blend = 0.0f;
  int32_t motionFrames[MAX_MOVIE_FRAMES + 1] = {};  // per movie frame, the frame of the motion
  float values[MOVIE_VALUE_COUNT] = {};             // evaluated at the current key and blend
};

struct Movie {
  Movie();  // the default movie

  int32_t version = KQV_VERSION;
  char fileName[MOVIE_TEXT_SIZE] = {};
  bool loaded = false;
  int32_t frameCount = MAX_MOVIE_FRAMES;
  int32_t currentFrame = 0;
  int32_t playbackLength = MAX_MOVIE_FRAMES;
  int32_t objectCount = 0;
  MovieObject objects[MAX_MOVIE_OBJECTS];
  int32_t musicFlag = 0;
  char musicName[MOVIE_TEXT_SIZE] = {};
  char musicFile[MOVIE_TEXT_SIZE] = {};
  int32_t soundCount = 0;  // entries 1..soundCount - 1
  char soundNames[MAX_MOVIE_SOUNDS][MOVIE_TEXT_SIZE] = {};
  char soundFiles[MAX_MOVIE_SOUNDS][MOVIE_TEXT_SIZE] = {};
  int32_t subtitleCount = 0;  // entries 1..subtitleCount - 1
  char subtitles[MAX_MOVIE_SUBTITLES][MOVIE_TEXT_SIZE] = {};
  int32_t reserved = 0;
  char nextMovie[MOVIE_TEXT_SIZE] = {};
};

// The name the default movie carries ("新規.KQV" in cp932).
inline constexpr const char* DEFAULT_MOVIE_NAME = "\x90\x56\x8B\x4B.KQV";

// Empties the movie and fills it with the default: 180 frames, a white colour object and a camera
// at (0, 15, -128) looking at (0, 10, -5).
void ResetToDefaultMovie(Movie& movie);

// An object with zero-filled fields (what a record read from a file starts as).
void ClearMovieObject(MovieObject& object);

}  // namespace kq
