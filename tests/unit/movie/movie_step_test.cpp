// The movie step on its own tables, without a player: what an ended movie asks its caller for
// (the next movie, the music again, the clock restart, the stop request) and the camera it places
// through the callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim2d/kqa_slot_table.h"
#include "base/fixed_text.h"
#include "formats/kqb_model.h"
#include "formats/movie.h"
#include "media/mixer.h"
#include "media/sound_slots.h"
#include "movie/movie_player.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// Calls StepMovie directly on tables the fixture owns. The movie is marked as loaded by hand, has
// no objects and lasts two frames, so the second step from frame 0 is the last.
struct MovieStepTest : ::testing::Test {
  MovieStepTest() {
    ResetToDefaultMovie(*movie);
    movie->loaded = true;
    movie->objectCount = 0;
    movie->playbackLength = 2;
  }

  // The step changes movieState and the movie through this context, and the tests read the results
  // from the fixture's own members. It also passes the fixture to the camera callback, so it must
  // not outlive the fixture.
  MovieStepContext Context() {
    return MovieStepContext{
        *movie, *models,    *kqb,      *kqa,           *sounds, mixer, {PlaceCamera, this},
        7,      movieState, movieLoop, displayModeCode};
  }

  static void PlaceCamera(void* context, const Vec3& eye, const Vec3& target) {
    // The untyped pointer is the fixture that Context() passed along with this function.
    static_cast<MovieStepTest*>(context)->placed.push_back({eye, target});
  }

  std::unique_ptr<Movie> movie = std::make_unique<Movie>();
  std::unique_ptr<ModelSlotTable> models = std::make_unique<ModelSlotTable>();
  std::unique_ptr<KqbSlotTable> kqb = std::make_unique<KqbSlotTable>();
  std::unique_ptr<KqaSlotTable> kqa = std::make_unique<KqaSlotTable>();
  std::unique_ptr<SoundSlotTable> sounds = std::make_unique<SoundSlotTable>();
  Mixer mixer;
  // 1 is playing, 2 a requested stop and 0 stopped.
  int32_t movieState = 1;
  bool movieLoop = false;
  int32_t displayModeCode = 4;
  std::vector<std::pair<Vec3, Vec3>> placed;
};

TEST_F(MovieStepTest, AnEndedMovieAsksForTheNextMovieTheMusicOrTheStop) {
  const struct {
    const char* next;
    bool loop;
    int32_t mode;
    int32_t musicFlag;
    std::string wantNext;
    bool wantMusic;
    int32_t wantState;
    // A loop sets the frame back to 0; after a chain or a stop request it stays at the last frame,
    // 2.
    int32_t wantFrame;
  } cases[] = {
      {"b.KQV", true, 6, 1, "b.KQV", false, 1, 2},  // the chain wins over the loop
      {"", true, 6, 1, "", true, 1, 0},             // looping from outside, with music
      {"", true, 6, 0, "", false, 1, 0},            // looping without music
      {"", true, 4, 1, "", false, 2, 2},            // a loop outside mode 6 stops
      {"", false, 6, 1, "", false, 2, 2},           // played once
  };
  for (const auto& c : cases) {
    // The cases share one movie, and the case before leaves the frame at 2 or 0 and may have
    // changed the state.
    movie->currentFrame = 0;
    CopyToField(movie->nextMovie, c.next);
    movie->musicFlag = c.musicFlag;
    movieState = 1;
    movieLoop = c.loop;
    displayModeCode = c.mode;
    MovieStepContext context = Context();
    // Applies frame 1 of 2, which is not the end, so nothing may be requested yet.
    MovieStepRequests first = StepMovie(context);
    EXPECT_TRUE(first.nextMovie.empty());
    EXPECT_FALSE(first.restartMusic);
    EXPECT_FALSE(first.restartClock);
    MovieStepRequests last = StepMovie(context);
    EXPECT_EQ(last.nextMovie, c.wantNext) << c.next << c.loop << c.mode;
    EXPECT_EQ(last.restartMusic, c.wantMusic) << c.next << c.loop << c.mode;
    // The clock restart is asked for at every end, also when the movie only stops.
    EXPECT_TRUE(last.restartClock);
    EXPECT_EQ(movieState, c.wantState) << c.next << c.loop << c.mode;
    EXPECT_EQ(movie->currentFrame, c.wantFrame) << c.next << c.loop << c.mode;
  }
}

TEST_F(MovieStepTest, NoFrameAndNoRequestUnlessTheMoviePlays) {
  CopyToField(movie->nextMovie, "b.KQV");
  // One more step would reach the end and ask for the next movie, so the absence of requests is
  // due to the state alone.
  movie->currentFrame = 1;
  for (int32_t state : {0, 2}) {
    movieState = state;
    MovieStepContext context = Context();
    MovieStepRequests requests = StepMovie(context);
    EXPECT_TRUE(requests.nextMovie.empty());
    EXPECT_FALSE(requests.restartClock);
    EXPECT_EQ(movie->currentFrame, 1);
  }
}

TEST_F(MovieStepTest, TheCameraIsPlacedThroughTheCallbackWithTheEyesZHalved) {
  movie->objectCount = 1;
  MovieObject& camera = movie->objects[0];
  camera.kind = MOVIE_CAMERA;
  camera.keyCount = 1;
  // The values go into the key and not into the object, because the step evaluates the object from
  // its keys.
  float* v = camera.keys[0].values;
  v[MOVIE_POSITION] = 1.0f;
  v[MOVIE_POSITION + 1] = 2.0f;
  // Halved to -20 on the way to the callback, while the target's z of 6 arrives unchanged.
  v[MOVIE_POSITION + 2] = -40.0f;
  v[MOVIE_TARGET] = 4.0f;
  v[MOVIE_TARGET + 1] = 5.0f;
  v[MOVIE_TARGET + 2] = 6.0f;
  MovieStepContext context = Context();
  StepMovie(context);
  // One step places the camera exactly once.
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first.x, 1.0f);
  EXPECT_EQ(placed[0].first.y, 2.0f);
  EXPECT_EQ(placed[0].first.z, -20.0f);
  EXPECT_EQ(placed[0].second.x, 4.0f);
  EXPECT_EQ(placed[0].second.y, 5.0f);
  EXPECT_EQ(placed[0].second.z, 6.0f);
}

}  // namespace
}  // namespace kq
