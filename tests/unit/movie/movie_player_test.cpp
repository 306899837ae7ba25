// Loading and playing movies in a whole player: the load messages and the default movie, frames
// applied per step with looping, chaining and the stop request, sounds on frame 1 and at key
// changes, the camera's halved eye z, model objects with their motions, music and stopping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/media_control.h"
#include "app/movie_control.h"
#include "base/fixed_text.h"
#include "base/matrix_math.h"
#include "formats/image_slots.h"
#include "formats/movie.h"
#include "app/loading/movie_loading.h"
#include "media/media_init.h"
#include "media/media_player.h"
#include "media/media_state.h"
#include "media/sound_slots.h"
#include "scene/model_slots.h"
#include "support/kqi_writer.h"
#include "support/kqp_writer.h"
#include "support/kqv_writer.h"
#include "support/midi_writer.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "support/wav_fixture.h"
#include "testing/null_media.h"

namespace kq {
namespace {

using testing::KqvCameraKey;
using testing::KqvMovie;
using testing::KqvObject;
using testing::KqvPlacementKey;
using testing::KqvValueKey;

KqvObject Camera(std::vector<testing::KqvKey> keys) {
  KqvObject object;
  object.name = "camera";
  object.kind = MOVIE_CAMERA;
  object.keys = std::move(keys);
  return object;
}

KqvObject Resource(int32_t kind, std::string file, std::vector<testing::KqvKey> keys) {
  KqvObject object;
  // The name is copied before the string is moved into resourceFile below; after the move it could
  // no longer be relied on.
  object.name = file;
  object.kind = kind;
  object.keys = std::move(keys);
  object.resourceFile = std::move(file);
  return object;
}

// Runs movies in a whole player, one step at a time, and reads the results from its scene, slots,
// media state and messages. The player keeps a pointer to the synth, so the synth is declared
// before it and destroyed after it.
struct MoviePlayerTest : ::testing::Test {
  MoviePlayerTest() : player(dir.Path()) {
    player->midiSynth = &synth;
    InitialiseMedia(*player->media, *player->mixer, player->midiSynth, player->videoDecoder);
  }

  void Write(const std::string& name, const KqvMovie& movie) { dir.Write(name, testing::WriteKqv(movie)); }
  void WriteBeep(const std::string& name) {
    // 441 samples at 44100 Hz are 10 ms of sound.
    std::vector<int16_t> samples(441, 8000);
    dir.Write(name, testing::WriteWav(1, 1, 44100, 16, testing::Pcm16Bytes(samples)));
  }
  // Runs each step as a batch of its own. While a movie plays, a step applies one frame, so the
  // tests can count frames in steps.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) RunStepBatch(*player, 1);
  }
  Movie& M() { return *player->movie; }
  // The list grows over a whole test, so the tests check its size or its last entry.
  const std::vector<std::string>& Messages() { return player.shell.messages; }

  testing::TempDir dir;
  NullMidiSynth synth;
  testing::TestApp player;
};

TEST_F(MoviePlayerTest, LoadFailuresShowTheirMessages) {
  LoadMovie(*player, "");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "ファイル名が指定されていません。");

  LoadMovie(*player, "missing.KQV");
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[1], "missing.KQV を開くことができませんでした。");
  // A file that cannot be opened leaves the stop requested (2), while one of the wrong format,
  // below, leaves the state at 0.
  EXPECT_EQ(player->movieState, 2);
  EXPECT_FALSE(M().loaded);

  KqvMovie other;
  // The file can be opened and read, but its magic is not that of a movie.
  other.magic = {'K', 'Q', 'A'};
  Write("anim.KQV", other);
  LoadMovie(*player, "anim.KQV");
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[2], "anim.KQV\nこのファイルは、ＫＱＶ形式ではありません。");
  EXPECT_EQ(player->movieState, 0);
  EXPECT_FALSE(M().loaded);
  // The tables already hold the default movie of 180 frames although nothing counts as loaded.
  EXPECT_EQ(M().frameCount, 180);

  // Chosen from outside, the default movie then plays: its camera eye z of -128 is halved.
  StartMovieFromOutside(*player, "anim.KQV");
  EXPECT_EQ(player->movieState, 1);
  Steps(1);
  EXPECT_EQ(M().currentFrame, 1);
  EXPECT_EQ(player->scene.eye.y, 15.0f);
  EXPECT_EQ(player->scene.eye.z, -64.0f);
  EXPECT_EQ(player->scene.target.z, -5.0f);
}

TEST_F(MoviePlayerTest, ATooOldFileShowsItsVersionAndPlaysTheDefaultMovie) {
  KqvMovie old;
  old.version = 2003000;
  // Differs from the 180 frames of the default movie, so the length checked below tells which of
  // the two is in place.
  old.frameCount = 10;
  Write("old.KQV", old);
  StartMovieFromOutside(*player, "old.KQV");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "ＫＱＶ形式のバージョンが古いので\n読み込むことができません。\n\nold.KQV  Ver 2003.000");
  EXPECT_TRUE(M().loaded);
  // The name of the rejected file stays, though the contents are those of the default movie.
  EXPECT_EQ(FieldText(M().fileName), "old.KQV");
  EXPECT_EQ(M().frameCount, 180);
  EXPECT_EQ(player->runMode, RUN_MOVIE);
  EXPECT_EQ(player->displayModeCode, 6);
  EXPECT_TRUE(player->movieLoop);
  Steps(2);
  EXPECT_EQ(player->scene.eye.z, -64.0f);
}

TEST_F(MoviePlayerTest, FramesOneToTheLengthAreAppliedAndAStartedMovieLoops) {
  KqvMovie movie;
  movie.frameCount = 3;
  // The eye moves from x 0 to 30 over the whole length, so each frame has its own x and frame 0
  // would show as 0.
  movie.objects.push_back(Camera({KqvCameraKey(0, {0, 0, -10}, {}), KqvCameraKey(3, {30, 0, -10}, {})}));
  Write("loop.KQV", movie);
  StartMovieFromOutside(*player, "loop.KQV");
  std::vector<int32_t> frames;
  std::vector<float> eyes;
  for (int i = 0; i < 7; ++i) {
    Steps(1);
    // The step that applies frame 3 also sets the counter back to 0 for the loop. Writing the
    // length in its place lists the frames applied: 1, 2, 3, 1, ...
    frames.push_back(M().currentFrame == 0 ? M().playbackLength : M().currentFrame);
    eyes.push_back(player->scene.eye.x);
  }
  // The step that applies the last frame sets the frame back to 0 (shown here as the length).
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(player->movieState, 1);
  // With two keys the end points serve as their own neighbours. At t = 1/3 the spline gives 5 + 5
  // - 1.11, about 8.89, and not the 10 of a straight line.
  EXPECT_FLOAT_EQ(eyes[0], CatmullRom(0, 0, 30, 30, 1.0f / 3.0f));
  EXPECT_FLOAT_EQ(eyes[2], 30.0f);
  EXPECT_FLOAT_EQ(eyes[3], eyes[0]);  // frame 1 again, never frame 0
  EXPECT_FLOAT_EQ(eyes[5], 30.0f);
  EXPECT_FLOAT_EQ(eyes[6], eyes[0]);
}

TEST_F(MoviePlayerTest, AMovieNotStartedFromOutsideStopsAtItsEnd) {
  KqvMovie movie;
  movie.frameCount = 2;
  movie.objects.push_back(Resource(MOVIE_MODEL, "quad.kqp", {KqvPlacementKey(0, 1, 2, 3)}));
  dir.Write("quad.kqp", testing::WriteKqp(testing::MakeKqpQuad()));
  Write("once.KQV", movie);
  // Loading without StartMovieFromOutside plays the movie once; the model file has to exist by
  // now, since the load fills the slot.
  LoadMovie(*player, "once.KQV");
  ASSERT_NE(SlotRecord(*player->models, 0), nullptr);
  // The step that applies the last frame only requests the stop. The model is still there until
  // the next step carries the request out.
  Steps(2);
  EXPECT_EQ(player->movieState, 2);  // the stop was requested
  EXPECT_EQ(M().currentFrame, 2);
  Steps(1);
  EXPECT_EQ(player->movieState, 0);
  EXPECT_FALSE(M().loaded);
  EXPECT_EQ(SlotRecord(*player->models, 0), nullptr);
}

TEST_F(MoviePlayerTest, SoundsPlayOnFrameOneAndAtKeyChangesTwiceOnALoop) {
  WriteBeep("one.wav");
  WriteBeep("two.wav");
  KqvMovie movie;
  movie.frameCount = 40;
  KqvObject sound;
  sound.kind = MOVIE_SOUND;
  // The key values count sounds from 1: 1 is "one" in slot 1 and 2 is "two" in slot 2.
  sound.keys = {KqvValueKey(0, 1), KqvValueKey(30, 2)};
  movie.objects.push_back(sound);
  movie.sounds = {{"one", "one.wav"}, {"two", "two.wav"}};
  Write("sound.KQV", movie);
  StartMovieFromOutside(*player, "sound.KQV");
  EXPECT_TRUE(player->sounds->loaded[1]);
  EXPECT_TRUE(player->sounds->loaded[2]);
  EXPECT_FALSE(player->sounds->loaded[3]);
  // All 40 frames and then frame 1 of the second round.
  Steps(41);
  std::vector<std::pair<uint64_t, int>> plays;
  for (const SoundPlay& play : player->sounds->plays) plays.push_back({play.step, play.slot});
  // Step 1 plays slot 1 because it is frame 1, and step 30 plays slot 2 because the key changes.
  // Step 41 is frame 1 again and also a change from the second key back to the first, so slot 1
  // plays twice.
  const std::vector<std::pair<uint64_t, int>> expected = {{1, 1}, {30, 2}, {41, 1}, {41, 1}};
  EXPECT_EQ(plays, expected);
}

TEST_F(MoviePlayerTest, TheCameraEyeZIsHalvedAndTheTargetIsNot) {
  KqvMovie movie;
  // Both z values are set, so that halving the target as well would show as -20 instead of -40.
  movie.objects.push_back(Camera({KqvCameraKey(0, {4, 5, -128}, {1, 2, -40})}));
  Write("camera.KQV", movie);
  StartMovieFromOutside(*player, "camera.KQV");
  Steps(1);
  EXPECT_EQ(player->scene.eye.x, 4.0f);
  EXPECT_EQ(player->scene.eye.y, 5.0f);
  EXPECT_EQ(player->scene.eye.z, -64.0f);
  EXPECT_EQ(player->scene.target.z, -40.0f);
}

TEST_F(MoviePlayerTest, AModelFollowsItsKeysAndAMotionChangeRestartsTheMotion) {
  testing::KqpModel model = testing::MakeKqpQuad();
  // The motions are 30 and 50 frames long.
  model.motions = {testing::KqpMotion{1, "stand", 30}, testing::KqpMotion{1, "walk", 50}};
  dir.Write("walker.kqp", testing::WriteKqp(model));
  KqvMovie movie;
  movie.frameCount = 100;
  movie.objects.push_back(Camera({KqvCameraKey(0, {0, 0, -50}, {})}));
  KqvObject walker = Resource(
      MOVIE_MODEL, "walker.kqp",
      {KqvPlacementKey(0, 0, 0, 0, 0), KqvPlacementKey(40, 10, 0, 0, 1), KqvPlacementKey(80, 20, 0, 0, 1)});
  walker.keys[1].rotation = {90, 0, 0};
  walker.keys[1].scale = {2, 2, 2};
  walker.resourceSceneRole = 20;
  walker.sceneRole = 21;  // the trailer's value wins
  movie.objects.push_back(walker);
  Write("walk.KQV", movie);
  StartMovieFromOutside(*player, "walk.KQV");
  // The slot has the index of the object, so the walker behind the camera is in slot 1. The
  // pointer is used through all the steps below, which stay inside the movie's 100 frames.
  const ModelRecord* record = SlotRecord(*player->models, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(SlotRecord(*player->models, 0), nullptr);  // the camera object loads nothing
  EXPECT_EQ(record->sceneRole, 21);
  // Motion 0 wraps at its length, 39 - 30 = 9; at frame 40 the new motion starts at 0.
  EXPECT_EQ(M().objects[1].motionFrames[39], 9);
  EXPECT_EQ(M().objects[1].motionFrames[40], 0);

  Steps(20);
  // Frame 20 is half way between the keys at 0 and 40. The first key is its own neighbour and the
  // third supplies the 20, which gives 4.375 and not 5.
  EXPECT_FLOAT_EQ(record->position.x, CatmullRom(0, 0, 10, 20, 0.5f));
  Steps(19);  // frame 39: motion 0, frame 9 from the table, then one frame on
  EXPECT_EQ(record->currentMotion, 0);
  EXPECT_EQ(record->currentFrame, 10);
  Steps(1);  // frame 40: the walk starts at its frame 0
  EXPECT_EQ(record->currentMotion, 1);
  EXPECT_EQ(record->currentFrame, 1);
  // Frame 40 is exactly on the second key, so its position, rotation and scale come through
  // unblended.
  EXPECT_EQ(record->position.x, 10.0f);
  EXPECT_EQ(record->rotation.x, 90.0f);
  EXPECT_EQ(record->scale.z, 2.0f);
  Steps(1);
  EXPECT_EQ(record->currentFrame, 2);
}

TEST_F(MoviePlayerTest, AChainedMovieNeverLoopsAndThenStops) {
  KqvMovie first;
  first.frameCount = 3;
  first.objects.push_back(Camera({KqvCameraKey(0, {1, 0, -10}, {})}));
  first.nextMovie = "second.KQV";
  KqvMovie second;
  second.frameCount = 2;
  second.objects.push_back(Camera({KqvCameraKey(0, {2, 0, -10}, {})}));
  Write("first.KQV", first);
  Write("second.KQV", second);
  StartMovieFromOutside(*player, "first.KQV");
  // The third step applies the last frame and loads the next movie at once. That movie is at frame
  // 0 and has applied nothing, so the eye still has the x of the first one until the next step.
  Steps(3);
  EXPECT_EQ(FieldText(M().fileName), "second.KQV");
  EXPECT_EQ(M().currentFrame, 0);
  // The start from outside had set the loop; the chain clears it, so the second movie ends with a
  // stop request.
  EXPECT_FALSE(player->movieLoop);
  EXPECT_EQ(player->scene.eye.x, 1.0f);
  Steps(1);
  EXPECT_EQ(player->scene.eye.x, 2.0f);
  Steps(1);
  EXPECT_EQ(player->movieState, 2);
  Steps(1);
  EXPECT_EQ(player->movieState, 0);
  // The stop ends the movie but not the run mode.
  EXPECT_EQ(player->runMode, RUN_MOVIE);
  Steps(1);  // the default camera applies from now on
  // Neither movie gives this value: their eye z of -10 would be halved to -5.
  EXPECT_EQ(player->scene.eye.z, -37.5f);

  // A chain to a file that cannot be opened shows its message and stops on the next step.
  first.nextMovie = "gone.KQV";
  Write("first.KQV", first);
  StartMovieFromOutside(*player, "first.KQV");
  // The first movie plays to its end before the chain is tried, so the message appears only on the
  // third step.
  Steps(3);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "gone.KQV を開くことができませんでした。");
  EXPECT_EQ(player->movieState, 2);
  Steps(1);
  EXPECT_EQ(player->movieState, 0);
}

TEST_F(MoviePlayerTest, MusicStartsWithTheMovieRestartsOnALoopAndOutlivesTheStop) {
  dir.Write("song.mid", testing::QuarterNoteSong(4));
  KqvMovie movie;
  movie.frameCount = 3;
  movie.musicFlag = 1;
  movie.musicFile = "song.mid";
  Write("music.KQV", movie);
  StartMovieFromOutside(*player, "music.KQV");
  EXPECT_TRUE(player->media->playing);
  EXPECT_EQ(FieldText(player->media->file), "song.mid");
  EXPECT_TRUE(player->media->loop);
  Steps(2);
  // Closes the music before the last frame. If it were left running, the check after the loop
  // would pass even without a restart.
  MediaClose(*player);
  Steps(1);  // the loop starts the music again
  EXPECT_TRUE(player->media->playing);

  // Requests the stop by hand; the next step carries it out.
  player->movieState = 2;
  Steps(1);
  EXPECT_EQ(player->movieState, 0);
  EXPECT_TRUE(player->media->playing);
  EXPECT_EQ(FieldText(player->media->file), "song.mid");
}

TEST_F(MoviePlayerTest, StoppingFreesTheModelsButKeepsTheImages) {
  dir.Write("pic.kqi", testing::WriteKqi(testing::MakeKqiImage(8, 4, [](int, int) { return 0xFF112233u; })));
  dir.Write("quad.kqp", testing::WriteKqp(testing::MakeKqpQuad()));
  KqvMovie movie;
  // Slots go by object index: the image takes image slot 0, and the model takes model slot 1
  // though it is the only model.
  movie.objects.push_back(Resource(MOVIE_IMAGE, "pic.kqi", {KqvPlacementKey(0, 320, 240)}));
  movie.objects.push_back(Resource(MOVIE_MODEL, "quad.kqp", {KqvPlacementKey(0, 0, 0)}));
  Write("mixed.KQV", movie);
  StartMovieFromOutside(*player, "mixed.KQV");
  float width = 0.0f;
  float height = 0.0f;
  EXPECT_TRUE(ImageSlotSize(*player->images, 0, width, height));
  EXPECT_EQ(width, 8.0f);
  ASSERT_NE(SlotRecord(*player->models, 1), nullptr);
  // Stops at once, without waiting for a step.
  StopMovie(*player);
  EXPECT_EQ(player->movieState, 0);
  EXPECT_FALSE(M().loaded);
  EXPECT_EQ(SlotRecord(*player->models, 1), nullptr);
  EXPECT_TRUE(ImageSlotSize(*player->images, 0, width, height));
}

TEST_F(MoviePlayerTest, ObjectsWithoutKeysOrBeyondTheirTableAreSkipped) {
  dir.Write("quad.kqp", testing::WriteKqp(testing::MakeKqpQuad()));
  KqvMovie movie;
  // Placed before the camera that has a key: it must neither place the eye nor keep the later one
  // from doing so.
  movie.objects.push_back(Camera({}));  // no keys: never evaluated
  movie.objects.push_back(Camera({KqvCameraKey(0, {3, 0, -20}, {})}));
  while (movie.objects.size() < 66) movie.objects.push_back(Resource(3, "quad.kqp", {KqvValueKey(0, 0)}));
  // The model table has 64 slots, so index 63 is the last that fits. Objects 64 and 65 each show a
  // message, the latter although it has no keys.
  movie.objects[63] = Resource(MOVIE_MODEL, "quad.kqp", {KqvPlacementKey(0, 5, 0, 0)});
  movie.objects[64] = Resource(MOVIE_MODEL, "quad.kqp", {KqvPlacementKey(0, 6, 0, 0)});
  movie.objects[65] = Resource(MOVIE_MODEL, "quad.kqp", {});
  Write("wide.KQV", movie);
  StartMovieFromOutside(*player, "wide.KQV");
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], "Model3_Init(64) 最大数を超えました。");
  EXPECT_EQ(Messages()[1], "Model3_Init(65) 最大数を超えました。");
  // The filler objects name a file that exists, so the empty slot is due to their kind.
  EXPECT_EQ(SlotRecord(*player->models, 2), nullptr);  // kind 3 loads nothing
  Steps(2);
  EXPECT_EQ(player->scene.eye.x, 3.0f);
  ASSERT_NE(SlotRecord(*player->models, 63), nullptr);
  EXPECT_EQ(SlotRecord(*player->models, 63)->position.x, 5.0f);
  EXPECT_EQ(M().objects[0].currentKey, 0);
}

}  // namespace
}  // namespace kq
