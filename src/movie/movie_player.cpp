// Movie playback: one frame per step applied to the model, KQB and 2D-animation slots, the camera
// and the sound slots, then the movie's end.
#include "movie/movie_player.h"

#include <climits>
#include <string>

#include "anim2d/kqa_slots.h"
#include "animation/kqb_animation.h"
#include "app/app_state.h"
#include "app/media_control.h"
#include "base/fixed_text.h"
#include "formats/movie.h"
#include "loading/movie_loading.h"
#include "media/sound_slots.h"
#include "movie/movie_keys.h"
#include "scene/camera_light.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// A motion whose length is unknown (its slot is empty) never wraps the counter.
constexpr int NO_MOTION_LENGTH = INT_MAX;

int32_t MotionFrameAt(const MovieObject& object, int32_t frame) {
  if (frame < 0 || frame > MAX_MOVIE_FRAMES) return 0;
  return object.motionFrames[frame];
}

void ApplySound(AppState& app, const MovieObject& object, int32_t frame) {
  if (frame == 1 && object.keys[0].frame == 0)
    PlaySound(*app.sounds, *app.mixer, object.keys[0].value, app.stepCount);
  if (object.currentKey != object.previousKey)
    PlaySound(*app.sounds, *app.mixer, object.keys[object.currentKey].value, app.stepCount);
}

void ApplyKqa(AppState& app, int index, MovieObject& object, int32_t frame) {
  if (!KqaSlotInUse(app, index)) return;
  SetKqaFrame(app, index, MotionFrameAt(object, frame));
  EvaluateMovieObject(object);
  SetKqaPosition(app, index, object.values[MOVIE_POSITION], object.values[MOVIE_POSITION + 1]);
}

void ApplyKqb(AppState& app, int index, MovieObject& object, int32_t frame) {
  if (!KqbSlotInUse(app, index)) return;
  SetKqbFrame(app, index, MotionFrameAt(object, frame));
  EvaluateMovieObject(object);
  const float* v = object.values;
  SetKqbPosition(app, index, v[MOVIE_POSITION], v[MOVIE_POSITION + 1]);
  SetKqbRotation(app, index, v[MOVIE_ROTATION + 2]);
  SetKqbScale(app, index, v[MOVIE_SCALE], v[MOVIE_SCALE + 1]);
}

void ApplyModel(AppState& app, int index, MovieObject& object, int32_t frame) {
  ModelRecord* record = SlotRecord(app, index);
  if (record == nullptr) return;
  // The movie, not the model's own clock, decides the motion frame.
  record->currentFrame = MotionFrameAt(object, frame);
  int32_t motion = object.keys[object.currentKey].value;
  if (record->currentMotion != motion) SelectModelMotion(record, motion);
  EvaluateMovieObject(object);
  const float* v = object.values;
  SetModelPosition(record, v[MOVIE_POSITION], v[MOVIE_POSITION + 1], v[MOVIE_POSITION + 2]);
  SetModelRotation(record, v[MOVIE_ROTATION], v[MOVIE_ROTATION + 1], v[MOVIE_ROTATION + 2]);
  SetModelScale(record, v[MOVIE_SCALE], v[MOVIE_SCALE + 1], v[MOVIE_SCALE + 2]);
}

void ApplyCamera(AppState& app, MovieObject& object) {
  EvaluateMovieObject(object);
  const float* v = object.values;
  // The eye's z is halved; the target's is not.
  SetCameraEye(app, v[MOVIE_POSITION], v[MOVIE_POSITION + 1], v[MOVIE_POSITION + 2] * 0.5f);
  SetCameraTarget(app, v[MOVIE_TARGET], v[MOVIE_TARGET + 1], v[MOVIE_TARGET + 2]);
}

void EndOfMovie(AppState& app) {
  Movie& movie = *app.movie;
  if (movie.nextMovie[0] != '\0') {
    // The load replaces the movie record, name included.
    std::string next(FieldText(movie.nextMovie));
    LoadMovie(app, next);
  } else if (app.movieLoop && app.displayModeCode == 6) {
    movie.currentFrame = 0;
    if (movie.musicFlag == 1) StartMovieMusic(app, FieldText(movie.musicFile));
  } else {
    app.movieState = 2;
  }
}

}  // namespace

void StartMovieFromOutside(AppState& app, std::string_view fileName) {
  LoadMovie(app, fileName);
  app.displayModeCode = 6;
  app.movieState = 1;
  app.movieLoop = true;
  app.runMode = RUN_MOVIE;
  RestartFrameClock(app.frame, *app.clock);
}

void StopMovie(AppState& app) {
  app.movie->loaded = false;
  app.movieState = 0;
  HideAllKqa(app);
  FreeAllKqbSlots(app);
  FreeAllModelSlots(app);
}

void StepMovie(AppState& app) {
  if (app.movieState != 1) return;
  Movie& movie = *app.movie;
  for (int i = 0; i < movie.objectCount; ++i) movie.objects[i].previousKey = movie.objects[i].currentKey;
  if (movie.currentFrame >= movie.playbackLength) return;
  ++movie.currentFrame;
  ApplyMovieFrame(app, movie.currentFrame);
  if (movie.currentFrame < movie.playbackLength) return;
  EndOfMovie(app);
  RestartFrameClock(app.frame, *app.clock);
}

void ApplyMovieFrame(AppState& app, int32_t frame) {
  Movie& movie = *app.movie;
  for (int i = 0; i < movie.objectCount; ++i) SearchMovieKeys(movie.objects[i], frame);
  for (int i = 0; i < movie.objectCount; ++i) {
    MovieObject& object = movie.objects[i];
    if (object.keyCount <= 0) continue;
    switch (object.kind) {
      case MOVIE_SOUND:
        ApplySound(app, object, frame);
        break;
      case MOVIE_KQA:
        ApplyKqa(app, i, object, frame);
        break;
      case MOVIE_KQB:
        ApplyKqb(app, i, object, frame);
        break;
      case MOVIE_MODEL:
        ApplyModel(app, i, object, frame);
        break;
      case MOVIE_CAMERA:
        ApplyCamera(app, object);
        break;
      default:
        // Images are evaluated by the render pass and subtitles read by the text pass.
        break;
    }
  }
}

void BuildMotionFrameTables(AppState& app) {
  Movie& movie = *app.movie;
  if (!movie.loaded) return;
  for (int i = 0; i < movie.objectCount; ++i) {
    MovieObject& object = movie.objects[i];
    switch (object.kind) {
      case MOVIE_KQA:
        // A 2D animation plays its own motion in step with the movie, looping within its length.
        BuildMotionFrameTable(object, movie.frameCount, [&](int32_t) {
          return KqaSlotInUse(app, i) ? KqaMotionFrameCount(app, i) : NO_MOTION_LENGTH;
        });
        break;
      case MOVIE_KQB:
        BuildMotionFrameTable(object, movie.frameCount, [&](int32_t motion) {
          return KqbSlotInUse(app, i) ? KqbMotionFrameCount(app, i, motion) : NO_MOTION_LENGTH;
        });
        break;
      case MOVIE_MODEL:
        BuildMotionFrameTable(object, movie.frameCount, [&](int32_t motion) {
          const ModelRecord* record = SlotRecord(app, i);
          if (record == nullptr || motion < 0 || motion >= MAX_MOTIONS) return NO_MOTION_LENGTH;
          return static_cast<int>(record->motions[motion].frameCount);
        });
        break;
      default:
        break;
    }
  }
}

void EvaluateMovieObject(AppState& app, int index) {
  Movie& movie = *app.movie;
  if (index < 0 || index >= movie.objectCount) return;
  EvaluateMovieObject(movie.objects[index]);
}

}  // namespace kq
