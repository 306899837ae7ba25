// The movie's key arithmetic, on single objects: the key search of a frame, the Catmull-Rom
// evaluation of the 16 values, the motion frame table, and the subtitle a subtitle object shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/movie.h"

namespace kq {

// Current and next key and the blend factor at movie frame `frame`: the first key whose frame is at
// most `frame` while the following key's frame is above it; otherwise both are the last key. An
// object without keys keeps what it had.
void SearchMovieKeys(MovieObject& object, int32_t frame);

// The object's 16 values at its current key and blend factor, splined through the keys around it.
// An object without keys keeps what it had.
void EvaluateMovieObject(MovieObject& object);

// The frame of the motion to show on each movie frame 0..frameCount - 1: it counts up from 0, starts
// again at 0 when the key's value (the motion) changes, and wraps to 0 when it reaches the length
// `motionLength(v)` gives for motion v. Entry frameCount (read on the last frame) stays 0.
template <typename MotionLength>
void BuildMotionFrameTable(MovieObject& object, int32_t frameCount, MotionLength motionLength);

// The subtitle entry the object's current key names; false when the object has no keys or the value
// is outside the table.
bool MovieSubtitleText(const Movie& movie, const MovieObject& object, std::string_view& text);

// The key whose frame range holds movie frame j when the motion tables are built: the last key lasts
// to frame 17999; key 0 when none holds it.
int MotionKeyAtFrame(const MovieObject& object, int32_t j);

template <typename MotionLength>
void BuildMotionFrameTable(MovieObject& object, int32_t frameCount, MotionLength motionLength) {
  for (int32_t& entry : object.motionFrames) entry = 0;
  if (object.keyCount <= 0) return;
  if (frameCount > MAX_MOVIE_FRAMES) frameCount = MAX_MOVIE_FRAMES;
  int32_t previous = object.keys[0].value;
  int32_t counter = 0;
  for (int32_t j = 0; j < frameCount; ++j) {
    int32_t value = object.keys[MotionKeyAtFrame(object, j)].value;
    if (value != previous) counter = 0;
    object.motionFrames[j] = counter;
    ++counter;
    if (counter < 0) {
      counter = 0;
    } else if (counter >= motionLength(value)) {
      counter = 0;
    }
    previous = value;
  }
}

}  // namespace kq
