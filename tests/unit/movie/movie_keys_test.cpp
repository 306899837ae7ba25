// Key search, blend factor and Catmull-Rom evaluation of single movie objects, the motion frame
// table, and the subtitle a subtitle object names.
#include "movie/movie_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/matrix_math.h"

namespace kq {
namespace {

MovieObject ObjectWithKeys(const std::vector<std::pair<int32_t, float>>& frameAndX,
                           int32_t kind = MOVIE_MODEL) {
  MovieObject object;
  object.kind = kind;
  object.keyCount = static_cast<int32_t>(frameAndX.size());
  for (size_t k = 0; k < frameAndX.size(); ++k) {
    object.keys[k].frame = frameAndX[k].first;
    object.keys[k].values[MOVIE_POSITION] = frameAndX[k].second;
    object.keys[k].values[MOVIE_COLOUR_RGBA + 3] = 2.0f * frameAndX[k].second;
  }
  return object;
}

TEST(MovieKeysTest, KeySearchAndBlendFactor) {
  MovieObject object = ObjectWithKeys({{0, 0.0f}, {60, 100.0f}, {90, 40.0f}});
  struct Case {
    int32_t frame;
    int32_t current;
    int32_t next;
    float blend;
  };
  const std::vector<Case> cases = {
      {0, 0, 1, 0.0f},  {30, 0, 1, 0.5f}, {59, 0, 1, 59.0f / 60.0f}, {60, 1, 2, 0.0f},
      {75, 1, 2, 0.5f}, {90, 2, 2, 0.0f}, {120, 2, 2, 0.0f},
  };
  for (const Case& c : cases) {
    SearchMovieKeys(object, c.frame);
    EXPECT_EQ(object.currentKey, c.current) << c.frame;
    EXPECT_EQ(object.nextKey, c.next) << c.frame;
    EXPECT_FLOAT_EQ(object.blend, c.blend) << c.frame;
  }
  // A frame before the first key uses the last key alone.
  MovieObject late = ObjectWithKeys({{10, 1.0f}, {20, 2.0f}});
  SearchMovieKeys(late, 5);
  EXPECT_EQ(late.currentKey, 1);
  EXPECT_EQ(late.nextKey, 1);
  EXPECT_EQ(late.blend, 0.0f);
  // Keys on the same frame never divide by zero.
  MovieObject same = ObjectWithKeys({{10, 1.0f}, {10, 2.0f}, {10, 3.0f}});
  SearchMovieKeys(same, 10);
  EXPECT_EQ(same.currentKey, 2);
  EXPECT_EQ(same.blend, 0.0f);
}

TEST(MovieKeysTest, TwoKeysGiveTheMidpointHalfWayAndTheLastKeyAfterwards) {
  MovieObject object = ObjectWithKeys({{0, 10.0f}, {60, 30.0f}});
  SearchMovieKeys(object, 30);
  EXPECT_FLOAT_EQ(object.blend, 0.5f);
  EvaluateMovieObject(object);
  EXPECT_FLOAT_EQ(object.values[MOVIE_POSITION], 20.0f);
  EXPECT_FLOAT_EQ(object.values[MOVIE_COLOUR_RGBA + 3], 40.0f);
  EXPECT_EQ(object.values[MOVIE_SCALE], 0.0f);  // values the keys leave at 0 stay 0
  SearchMovieKeys(object, 61);
  EvaluateMovieObject(object);
  EXPECT_FLOAT_EQ(object.values[MOVIE_POSITION], 30.0f);
}

TEST(MovieKeysTest, EvaluationSplinesThroughTheNeighbouringKeys) {
  MovieObject object = ObjectWithKeys({{0, 0.0f}, {10, 10.0f}, {20, 40.0f}, {30, 0.0f}, {40, 5.0f}});
  SearchMovieKeys(object, 15);  // key 1, t = 0.5: p0 key 0, p3 key 3
  EvaluateMovieObject(object);
  EXPECT_FLOAT_EQ(object.values[MOVIE_POSITION], CatmullRom(0.0f, 10.0f, 40.0f, 0.0f, 0.5f));
  SearchMovieKeys(object, 5);  // key 0: p0 is key 0 again
  EvaluateMovieObject(object);
  EXPECT_FLOAT_EQ(object.values[MOVIE_POSITION], CatmullRom(0.0f, 0.0f, 10.0f, 40.0f, 0.5f));
  SearchMovieKeys(object, 35);  // key 3: p3 is the last key
  EvaluateMovieObject(object);
  EXPECT_FLOAT_EQ(object.values[MOVIE_POSITION], CatmullRom(40.0f, 0.0f, 5.0f, 5.0f, 0.5f));

  // An object without keys keeps its values.
  MovieObject empty;
  empty.values[MOVIE_POSITION] = 7.0f;
  SearchMovieKeys(empty, 3);
  EvaluateMovieObject(empty);
  EXPECT_EQ(empty.values[MOVIE_POSITION], 7.0f);
  EXPECT_EQ(empty.currentKey, 0);
}

TEST(MovieKeysTest, MotionFrameTableRestartsOnAMotionChangeAndWrapsAtItsLength) {
  MovieObject object = ObjectWithKeys({{0, 0.0f}, {40, 0.0f}, {70, 0.0f}});
  object.keys[0].value = 0;
  object.keys[1].value = 1;
  object.keys[2].value = 1;
  auto lengths = [](int32_t motion) { return motion == 0 ? 25 : 100; };
  BuildMotionFrameTable(object, 120, lengths);
  EXPECT_EQ(object.motionFrames[0], 0);
  EXPECT_EQ(object.motionFrames[24], 24);
  EXPECT_EQ(object.motionFrames[25], 0);  // motion 0 is 25 frames long
  EXPECT_EQ(object.motionFrames[39], 14);
  EXPECT_EQ(object.motionFrames[40], 0);   // motion 1 starts at its frame 0
  EXPECT_EQ(object.motionFrames[70], 30);  // the same motion again does not restart
  EXPECT_EQ(object.motionFrames[119], 79);
  EXPECT_EQ(object.motionFrames[120], 0);  // the entry of the last frame is not computed

  // Frames before the first key take key 0; the last key lasts to frame 17999.
  MovieObject late = ObjectWithKeys({{50, 0.0f}});
  late.keys[0].value = 3;
  BuildMotionFrameTable(late, 180, [](int32_t) { return 1000; });
  EXPECT_EQ(late.motionFrames[10], 10);
  EXPECT_EQ(late.motionFrames[179], 179);
  EXPECT_EQ(MotionKeyAtFrame(late, 10), 0);

  // A motion of length 0 keeps the count at 0.
  BuildMotionFrameTable(late, 180, [](int32_t) { return 0; });
  EXPECT_EQ(late.motionFrames[100], 0);
}

TEST(MovieKeysTest, SubtitleTextComesFromTheCurrentKeysEntry) {
  auto movie = std::make_unique<Movie>();
  movie->subtitleCount = 3;
  std::strcpy(movie->subtitles[1], "first");
  std::strcpy(movie->subtitles[2], "second");
  MovieObject object;
  object.kind = MOVIE_SUBTITLE;
  object.keyCount = 3;
  object.keys[0] = {0, 1, {}};
  object.keys[1] = {30, 2, {}};
  object.keys[2] = {60, 99, {}};
  std::string_view text;
  SearchMovieKeys(object, 10);
  ASSERT_TRUE(MovieSubtitleText(*movie, object, text));
  EXPECT_EQ(text, "first");
  SearchMovieKeys(object, 30);
  ASSERT_TRUE(MovieSubtitleText(*movie, object, text));
  EXPECT_EQ(text, "second");
  SearchMovieKeys(object, 60);  // entry 99 is outside the table
  EXPECT_FALSE(MovieSubtitleText(*movie, object, text));
  object.keyCount = 0;
  EXPECT_FALSE(MovieSubtitleText(*movie, object, text));
}

}  // namespace
}  // namespace kq
