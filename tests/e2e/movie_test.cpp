// kqheadless on movie folders made by the writers: the start file "Movie.KQV" with a model, a
// camera, sounds and a chained second movie, the report's movie section, subtitles and model slots,
// and a movie opened from the menu in another folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/kqp_writer.h"
#include "support/kqv_writer.h"
#include "support/run_headless.h"
#include "support/temp_dir.h"
#include "support/wav_fixture.h"

namespace kq {
namespace {

using testing::KqvCameraKey;
using testing::KqvMovie;
using testing::KqvObject;
using testing::KqvPlacementKey;
using testing::KqvValueKey;
using testing::RunHeadless;
using testing::TempDir;

// The kind is the raw number stored in the movie: in the tests below 5 drives the camera, 4 places
// a model, 8 starts sounds and 9 shows subtitles. Fields not set here keep the defaults of
// KqvObject, so a caller that needs a scene role sets it on the returned object.
KqvObject Object(int32_t kind, std::vector<testing::KqvKey> keys, std::string resource = {}) {
  KqvObject object;
  object.name = "object";
  object.kind = kind;
  object.keys = std::move(keys);
  object.resourceFile = std::move(resource);
  return object;
}

// The bytes of a quad model with two motions, so that motion index 1 in a placement key ("walk")
// can be told from index 0 ("stand").
std::vector<uint8_t> Walker() {
  testing::KqpModel model = testing::MakeKqpQuad();
  model.motions = {testing::KqpMotion{1, "stand", 30}, testing::KqpMotion{1, "walk", 50}};
  return testing::WriteKqp(model);
}

// Writes a fresh program folder for each test, since googletest constructs the fixture anew every
// time. A test may therefore overwrite Data/Movie.KQV without disturbing the others. The first
// movie has 30 frames and chains to a second of 10, so playback runs out after step 40.
struct MovieRun : ::testing::Test {
  MovieRun() {
    dir.MakeDir("Data");
    // 441 samples at 44100 per second last 10 ms, so the sound started on step 1 is short.
    std::vector<int16_t> samples(441, 6000);
    dir.Write("Data/beep.wav", testing::WriteWav(1, 1, 44100, 16, testing::Pcm16Bytes(samples)));
    dir.Write("Data/walker.kqp", Walker());

    KqvMovie first;
    first.frameCount = 30;
    // The two keys span the whole movie, which makes the blend at frame N simply N / 30. Only x
    // changes between them, so the eye's z can be checked without interpolating.
    first.objects.push_back(
        Object(5, {KqvCameraKey(0, {0, 10, -100}, {0, 0, 0}), KqvCameraKey(30, {50, 10, -100}, {0, 0, 0})}));
    // The second key moves the model to x = 6 and selects motion 1 at frame 15. A run of 20 steps
    // is past it, so both changes show in the report.
    KqvObject walker =
        Object(4, {KqvPlacementKey(0, 0, 0, 0, 0), KqvPlacementKey(15, 6, 0, 0, 1)}, "walker.kqp");
    walker.sceneRole = 20;
    first.objects.push_back(walker);
    // Both keys hold the same value, 1, the slot of the only sound. The second one shows that a
    // key starts the sound again even when its value has not changed.
    first.objects.push_back(Object(8, {KqvValueKey(0, 1), KqvValueKey(10, 1)}));
    // Value 1 names the first subtitle, because entry 0 stands for no text.
    first.objects.push_back(Object(9, {KqvValueKey(0, 1)}));
    first.sounds = {{"beep", "beep.wav"}};
    first.subtitles = {"hello"};
    first.nextMovie = "Second.KQV";
    dir.Write("Data/Movie.KQV", testing::WriteKqv(first));

    KqvMovie second;
    second.frameCount = 10;
    second.objects.push_back(Object(5, {KqvCameraKey(0, {1, 2, -60}, {0, 0, 5})}));
    dir.Write("Data/Second.KQV", testing::WriteKqv(second));
  }

  // Starts a new process that plays from step 1, so two calls in one test do not continue each
  // other. The exit code is checked with EXPECT because ASSERT cannot be used in a function that
  // returns a value; the caller still gets the report after a failure.
  testing::HeadlessResult Run(int steps) {
    auto result = RunHeadless({"--no-gl", "--steps", std::to_string(steps), dir.Path()});
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    return result;
  }

  TempDir dir;
};

TEST_F(MovieRun, TheStartMoviePlaysItsObjectsAndTheReportShowsThem) {
  auto result = Run(20);
  const auto& report = result.report;
  EXPECT_EQ(report["runMode"], 4);
  EXPECT_EQ(report["movieState"], 1);
  EXPECT_EQ(report["displayModeCode"], 6);
  EXPECT_TRUE(report["messages"].empty());
  const auto& movie = report["movie"];
  EXPECT_EQ(movie["loaded"], true);
  EXPECT_EQ(movie["file"], "Movie.KQV");
  EXPECT_EQ(movie["frameCount"], 30);
  // One step advances the movie by one frame, starting with frame 1 on step 1.
  EXPECT_EQ(movie["currentFrame"], 20);
  EXPECT_EQ(movie["objectCount"], 4);
  // The flag is set although this movie names a next one; the chain still takes over after frame
  // 30, as the next test shows.
  EXPECT_EQ(movie["loop"], true);
  ASSERT_EQ(movie["objects"].size(), 4u);
  EXPECT_EQ(movie["objects"][0]["kind"], 5);
  EXPECT_EQ(movie["objects"][0]["currentKey"], 0);
  EXPECT_EQ(movie["objects"][0]["nextKey"], 1);
  EXPECT_NEAR(movie["objects"][0]["blend"].get<double>(), 20.0 / 30.0, 1e-6);
  // Frame 20 is past the walker's last key at frame 15. There is no later key to blend towards, so
  // that key stays current with a blend of 0.
  EXPECT_EQ(movie["objects"][1]["currentKey"], 1);
  EXPECT_EQ(movie["objects"][1]["blend"], 0.0);
  // The report holds half the key's eye z: -100 gives -50 here, and -60 gives -30 in the chained
  // movie. The target is not halved: its z of 5 is reported as 5.
  EXPECT_EQ(report["camera"]["eye"][2], -50.0);

  // This must stop the test on failure, because indexing past the end of a const JSON array is
  // undefined.
  ASSERT_EQ(report["models"].size(), 1u);
  const auto& model = report["models"][0];
  // The slot equals the object's index in the movie: the walker is object 1, and the lone model of
  // the menu test below gets slot 0.
  EXPECT_EQ(model["slot"], 1);
  EXPECT_EQ(model["file"], "walker.kqp");
  EXPECT_EQ(model["sceneRole"], 20);
  EXPECT_EQ(model["currentMotion"], 1);
  EXPECT_EQ(model["currentFrame"], 6);  // the walk started at frame 15; one frame on after frame 20
  EXPECT_EQ(model["position"][0], 6.0);

  // The sound object plays slot 1 on frame 1 and again when its second key becomes current.
  ASSERT_EQ(report["sounds"].size(), 2u);
  EXPECT_EQ(report["sounds"][0]["step"], 1);
  EXPECT_EQ(report["sounds"][0]["slot"], 1);
  EXPECT_EQ(report["sounds"][1]["step"], 10);
}

TEST_F(MovieRun, TheChainedMoviePlaysOnceAndThenTheMovieStops) {
  auto chained = Run(35);
  const auto& movie = chained.report["movie"];
  EXPECT_EQ(movie["file"], "Second.KQV");
  // 35 steps less the 30 frames of the first movie leave frame 5 of the second.
  EXPECT_EQ(movie["currentFrame"], 5);
  EXPECT_EQ(movie["loop"], false);
  EXPECT_EQ(movie["objectCount"], 1);
  EXPECT_TRUE(chained.report["models"].empty());  // the load freed the first movie's model
  EXPECT_EQ(chained.report["camera"]["eye"][2], -30.0);
  EXPECT_EQ(chained.report["camera"]["target"][2], 5.0);

  // Both movies together last 30 + 10 = 40 steps, so step 45 lies beyond the end of the second
  // one, which names no successor and does not loop.
  auto stopped = Run(45);
  EXPECT_EQ(stopped.report["movieState"], 0);
  // The run mode stays 4 after the stop, so movieState is what tells a playing movie from a
  // stopped one.
  EXPECT_EQ(stopped.report["runMode"], 4);
  EXPECT_EQ(stopped.report["movie"]["loaded"], false);
  // This is neither -50 nor -30, so the camera does not keep the last movie's view once playback
  // has stopped.
  EXPECT_EQ(stopped.report["camera"]["eye"][2], -37.5);
}

TEST_F(MovieRun, TheMenuOpensAMovieInAnotherFolderAndLoopsIt) {
  // The model exists only beside the clip, so it can load only if resources are looked up in the
  // opened movie's folder and not in the program's.
  TempDir other;
  other.Write("clips/quad.kqp", Walker());
  KqvMovie clip;
  clip.frameCount = 4;
  clip.objects.push_back(Object(4, {KqvPlacementKey(0, 1, 2, 3)}, "quad.kqp"));
  other.Write("clips/Clip.KQV", testing::WriteKqv(clip));
  dir.Write("Data/Movie.KQV", "not a movie");  // shows the not-a-movie message and plays the default movie

  // The menu argument reads as step, command and file: the clip is opened before step 3, which
  // leaves ten steps for its four frames.
  auto result = RunHeadless(
      {"--no-gl", "--steps", "12", "--menu", "3=40012=" + other.File("clips/Clip.KQV"), dir.Path()});
  ASSERT_EQ(result.exitCode, 0) << result.standardError;
  const auto& report = result.report;
  // One message means that the broken start file was reported once and that opening the clip added
  // none.
  ASSERT_EQ(report["messages"].size(), 1u);
  EXPECT_EQ(report["messages"][0]["text"], "Movie.KQV\nこのファイルは、ＫＱＶ形式ではありません。");
  EXPECT_EQ(report["cwd"], other.File("clips"));
  EXPECT_EQ(report["movie"]["file"], "Clip.KQV");
  EXPECT_EQ(report["movie"]["loop"], true);
  EXPECT_EQ(report["movie"]["currentFrame"], 2);  // steps 3..12 applied frames 1..4, 1..4, 1, 2
  EXPECT_EQ(report["movieState"], 1);
  ASSERT_EQ(report["models"].size(), 1u);
  EXPECT_EQ(report["models"][0]["slot"], 0);
  EXPECT_EQ(report["models"][0]["position"][2], 3.0);
}

// The report names the subtitle the frame after the last step shows: its text and its virtual
// position, centred by byte count ((40 - bytes) x 8, 430); null while none is shown.
TEST_F(MovieRun, TheReportNamesTheSubtitleShown) {
  EXPECT_EQ(Run(20).report["movie"]["subtitle"]["text"], "hello");
  EXPECT_TRUE(Run(35).report["movie"]["subtitle"].is_null());  // the chained movie has no subtitles
  EXPECT_TRUE(Run(45).report["movie"]["subtitle"].is_null());  // stopped

  KqvMovie movie;
  movie.frameCount = 30;
  movie.objects.push_back(Object(5, {KqvCameraKey(0, {0, 10, -100}, {0, 0, 0})}));
  // Values 1 and 2 pick the first and second subtitle. 99 lies far outside the table of three and
  // must hide the text without failing the run.
  movie.objects.push_back(
      Object(9, {KqvValueKey(0, 0), KqvValueKey(5, 1), KqvValueKey(10, 2), KqvValueKey(15, 99)}));
  movie.objects.push_back(Object(9, {KqvValueKey(0, 0), KqvValueKey(20, 3)}));
  movie.subtitles = {"hello", "a subtitle of some length", "second"};
  // Replaces the fixture's movie, so the three runs above have to come first.
  dir.Write("Data/Movie.KQV", testing::WriteKqv(movie));
  struct Case {
    int steps;
    std::vector<std::pair<std::string, int>> shown;  // text and x, in object order
  };
  const Case cases[] = {
      {3, {}},                                     // entry 0 is empty
      {7, {{"hello", 280}}},                       // 5 bytes
      {12, {{"a subtitle of some length", 120}}},  // 25 bytes
      {17, {}},                                    // an entry beyond the table shows nothing
      {22, {{"second", 272}}},                     // the second object
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    auto result = Run(c.steps);
    const auto& report = result.report["movie"];
    ASSERT_EQ(report["subtitles"].size(), c.shown.size());
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(report["subtitles"][i]["text"], c.shown[i].first);
      EXPECT_EQ(report["subtitles"][i]["x"], c.shown[i].second);
      EXPECT_EQ(report["subtitles"][i]["y"], 430);
    }
    if (c.shown.empty()) {
      EXPECT_TRUE(report["subtitle"].is_null());
    } else {
      // The single entry repeats the first one of the list. Objects that show nothing take no
      // place in it: at step 22 the first object still holds 99, so the second object's text is at
      // index 0.
      EXPECT_EQ(report["subtitle"], report["subtitles"][0]);
    }
  }
}

// Centring counts cp932 bytes although the report is UTF-8. The second text has 11 characters, 22
// bytes in cp932, so x is (40 - 22) x 8 = 144; its 33 UTF-8 bytes would give 56.
TEST(DemoMovie, TheSubtitlesOfBothMoviesAreReportedInUtf8) {
  std::string demo = std::string(KQ_DEMO_DIR) + "/movie";
  struct Case {
    int steps;
    const char* text;
    int x;
  };
  const Case cases[] = {{60, "KQ Player リアルタイムムービー", 80},  // 30 bytes in cp932
                        {100, "モーションが変わります", 144},
                        {200, "二本目のムービーです", 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    auto result = RunHeadless({"--no-gl", "--steps", std::to_string(c.steps), demo});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const auto& subtitle = result.report["movie"]["subtitle"];
    ASSERT_TRUE(subtitle.is_object()) << result.report["movie"].dump();
    EXPECT_EQ(subtitle["text"], c.text);
    EXPECT_EQ(subtitle["x"], c.x);
    EXPECT_EQ(subtitle["y"], 430);
  }
}

TEST(DemoMovie, TheTwoMoviesChainIntoEachOther) {
  std::string demo = std::string(KQ_DEMO_DIR) + "/movie";
  auto first = RunHeadless({"--no-gl", "--steps", "120", demo});
  ASSERT_EQ(first.exitCode, 0) << first.standardError;
  EXPECT_TRUE(first.report["messages"].empty());
  EXPECT_EQ(first.report["movie"]["file"], "Movie.KQV");
  EXPECT_EQ(first.report["movie"]["objectCount"], 9);
  EXPECT_EQ(first.report["media"]["file"], "tune.mid");
  ASSERT_EQ(first.report["models"].size(), 1u);
  EXPECT_EQ(first.report["models"][0]["slot"], 2);
  EXPECT_EQ(first.report["models"][0]["currentMotion"], 1);  // "look" from frame 90 on
  EXPECT_EQ(first.report["models"][0]["sceneRole"], 20);
  ASSERT_EQ(first.report["sounds"].size(), 2u);
  EXPECT_EQ(first.report["sounds"][1]["step"], 90);

  auto second = RunHeadless({"--no-gl", "--steps", "300", demo});
  ASSERT_EQ(second.exitCode, 0) << second.standardError;
  EXPECT_EQ(second.report["movie"]["file"], "Second.KQV");
  // Step 300 is frame 120 of the second movie, so the first one took 180 steps.
  EXPECT_EQ(second.report["movie"]["currentFrame"], 120);
  EXPECT_EQ(second.report["models"][0]["currentMotion"], 0);

  auto back = RunHeadless({"--no-gl", "--steps", "370", demo});
  ASSERT_EQ(back.exitCode, 0) << back.standardError;
  EXPECT_EQ(back.report["movie"]["file"], "Movie.KQV");
  // 370 = 180 + 180 + 10: the second movie also lasts 180 steps and then hands back to the first,
  // which starts again from its beginning.
  EXPECT_EQ(back.report["movie"]["currentFrame"], 10);
  EXPECT_EQ(back.report["movieState"], 1);
}

}  // namespace
}  // namespace kq
