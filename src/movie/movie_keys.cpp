// Key search, evaluation and motion keys of single movie objects.
#include "movie/movie_keys.h"

#include <algorithm>

#include "base/fixed_text.h"
#include "base/matrix_math.h"

namespace kq {

// Turns a movie frame into a pair of keys and a blend factor, stored in the object for later
// readers. EvaluateMovieObject and MovieSubtitleText work from the stored currentKey, so the
// search must run before them; MotionKeyAtFrame does its own lookup by frame and touches nothing.
// With keys at frames 0 and 10, frame 5 gives key 0 and blend 0.5. Once no pair encloses the
// frame, both indices name the last key, the span is 0 and so is the blend.
void SearchMovieKeys(MovieObject& object, int32_t frame) {
  int32_t count = object.keyCount;
  if (count <= 0) return;
  int32_t current = count - 1;
  int32_t next = count - 1;
  for (int32_t k = 0; k + 1 < count; ++k) {
    if (object.keys[k].frame <= frame && object.keys[k + 1].frame > frame) {
      current = k;
      next = k + 1;
      break;
    }
  }
  object.currentKey = current;
  object.nextKey = next;
  int32_t from = object.keys[current].frame;
  int32_t to = object.keys[next].frame;
  // The frames are int32 from the file: the span is taken in 64 bits so far-apart keys cannot overflow.
  int64_t span = static_cast<int64_t>(to) - from;
  object.blend =
      span == 0 ? 0.0f : static_cast<float>(static_cast<double>(static_cast<int64_t>(frame) - from) / span);
}

void EvaluateMovieObject(MovieObject& object) {
  int32_t count = object.keyCount;
  if (count <= 0) return;
  int32_t c = std::clamp(object.currentKey, 0, count - 1);
  // Neighbours past either end repeat the end key, so the spline has four inputs even for an
  // object with one key.
  const MovieKey& k0 = object.keys[std::max(c - 1, 0)];
  const MovieKey& k1 = object.keys[c];
  const MovieKey& k2 = object.keys[std::min(c + 1, count - 1)];
  const MovieKey& k3 = object.keys[std::min(c + 2, count - 1)];
  float t = object.blend;
  for (int v = 0; v < MOVIE_VALUE_COUNT; ++v) {
    object.values[v] = CatmullRom(k0.values[v], k1.values[v], k2.values[v], k3.values[v], t);
  }
}

int MotionKeyAtFrame(const MovieObject& object, int32_t j) {
  int32_t count = std::min(object.keyCount, static_cast<int32_t>(MAX_MOVIE_KEYS));
  for (int32_t k = 0; k < count; ++k) {
    int32_t frame = object.keys[k].frame;
    int32_t limit = MOVIE_LAST_KEY_LIMIT;
    // A key whose successor is not later lasts to the general limit: with frames 0, 0 and 30, key
    // 0 answers for j = 5.
    if (k + 1 < count && object.keys[k + 1].frame > frame) limit = object.keys[k + 1].frame;
    if (frame <= j && j < limit) return k;
  }
  return 0;
}

bool MovieSubtitleText(const Movie& movie, const MovieObject& object, std::string_view& text) {
  if (object.keyCount <= 0 || object.currentKey < 0 || object.currentKey >= object.keyCount) return false;
  int32_t entry = object.keys[object.currentKey].value;
  if (entry < 0 || entry >= MAX_MOVIE_SUBTITLES) return false;
  text = FieldText(movie.subtitles[entry]);
  return true;
}

}  // namespace kq
