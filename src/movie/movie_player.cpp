// Movie playback: one frame per step applied to the model, KQB and 2D-animation slots, the camera
// and the sound slots, then the movie's end.
#include "movie/movie_player.h"

#include <climits>

#include "anim2d/kqa_slots.h"
#include "animation/kqb_animation.h"
#include "base/fixed_text.h"
#include "formats/movie.h"
#include "media/sound_slots.h"
#include "movie/movie_keys.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

// A motion whose length is unknown (its slot is empty) never wraps the counter.
constexpr int NO_MOTION_LENGTH = INT_MAX;

// The upper bound is inclusive because StepMovie advances the frame before applying it: frames run
// from 1 up to the playback length, so the last one can read the entry just past those the table
// builder filled.
int32_t MotionFrameAt(const MovieObject& object, int32_t frame) {
  if (frame < 0 || frame > MAX_MOVIE_FRAMES) return 0;
  return object.motionFrames[frame];
}

void PlayMovieSound(MovieStepContext& context, int slot) {
  PlaySound(context.sounds, context.mixer, context.stepCount, slot);
}

void ApplySound(MovieStepContext& context, const MovieObject& object, int32_t frame) {
  // A key at frame 0 needs its own trigger, since playback starts at frame 1 and a current key
  // that is already 0 shows no change there.
  if (frame == 1 && object.keys[0].frame == 0) PlayMovieSound(context, object.keys[0].value);
  // previousKey is the key before this step's search, so a sound starts once, on the frame its key
  // takes over: keys at 0 and 30 change on frame 30 and stay quiet on 31.
  if (object.currentKey != object.previousKey) PlayMovieSound(context, object.keys[object.currentKey].value);
}

void ApplyKqa(KqaSlotTable& kqa, int index, MovieObject& object, int32_t frame) {
  if (!KqaSlotInUse(kqa, index)) return;
  SetKqaFrame(kqa, index, MotionFrameAt(object, frame));
  EvaluateMovieObject(object);
  SetKqaPosition(kqa, index, object.values[MOVIE_POSITION], object.values[MOVIE_POSITION + 1]);
}

// The slot is moved in the screen plane only: x and y of position and scale, and the third
// rotation component.
void ApplyKqb(KqbSlotTable& kqb, int index, MovieObject& object, int32_t frame) {
  if (!KqbSlotInUse(kqb, index)) return;
  SetKqbFrame(kqb, index, MotionFrameAt(object, frame));
  EvaluateMovieObject(object);
  const float* v = object.values;
  SetKqbPosition(kqb, index, v[MOVIE_POSITION], v[MOVIE_POSITION + 1]);
  SetKqbRotation(kqb, index, v[MOVIE_ROTATION + 2]);
  SetKqbScale(kqb, index, v[MOVIE_SCALE], v[MOVIE_SCALE + 1]);
}

void ApplyModel(ModelSlotTable& models, int index, MovieObject& object, int32_t frame) {
  ModelRecord* record = SlotRecord(models, index);
  if (record == nullptr) return;
  // The movie, not the model's own clock, decides the motion frame.
  record->currentFrame = MotionFrameAt(object, frame);
  // Indexing with currentKey relies on ApplyMovieFrame having run the search and skipped objects
  // without keys.
  int32_t motion = object.keys[object.currentKey].value;
  // Selecting only on a difference keeps a motion that is already showing from being selected
  // again on each frame.
  if (record->currentMotion != motion) SelectModelMotion(record, motion);
  EvaluateMovieObject(object);
  const float* v = object.values;
  SetModelPosition(record, v[MOVIE_POSITION], v[MOVIE_POSITION + 1], v[MOVIE_POSITION + 2]);
  SetModelRotation(record, v[MOVIE_ROTATION], v[MOVIE_ROTATION + 1], v[MOVIE_ROTATION + 2]);
  SetModelScale(record, v[MOVIE_SCALE], v[MOVIE_SCALE + 1], v[MOVIE_SCALE + 2]);
}

void ApplyCamera(const MovieCameraCallback& camera, MovieObject& object) {
  EvaluateMovieObject(object);
  const float* v = object.values;
  // The eye's z is halved; the target's is not.
  const Vec3 eye{v[MOVIE_POSITION], v[MOVIE_POSITION + 1], v[MOVIE_POSITION + 2] * 0.5f};
  const Vec3 target{v[MOVIE_TARGET], v[MOVIE_TARGET + 1], v[MOVIE_TARGET + 2]};
  if (camera.place != nullptr) camera.place(camera.context, eye, target);
}

// Picks one of three endings, the first that applies: chain to a named movie, loop, or stop.
// Chaining leaves the frame at the end, so further steps of the old movie do nothing until the
// load.
void EndOfMovie(MovieStepContext& context, MovieStepRequests& requests) {
  Movie& movie = context.movie;
  if (movie.nextMovie[0] != '\0') {
    // The load replaces the movie record, name included.
    requests.nextMovie = std::string(FieldText(movie.nextMovie));
  } else if (context.movieLoop && context.displayModeCode == 6) {
    // The state stays 1, so the next step advances 0 to 1 and plays on from the first frame.
    movie.currentFrame = 0;
    requests.restartMusic = movie.musicFlag == 1;
  } else {
    context.movieState = 2;
  }
}

}  // namespace

// Advances and applies one frame, and handles the end in the same call that applies the last
// frame. With a playback length of 3, three steps apply frames 1, 2 and 3, and the third also
// returns the requests.
MovieStepRequests StepMovie(MovieStepContext& context) {
  MovieStepRequests requests;
  if (context.movieState != 1) return requests;
  Movie& movie = context.movie;
  // This has to come before ApplyMovieFrame, whose search overwrites currentKey; ApplySound
  // compares the two.
  for (int i = 0; i < movie.objectCount; ++i) movie.objects[i].previousKey = movie.objects[i].currentKey;
  // A movie already at its end returns empty requests, so the end is not reported again on later
  // steps.
  if (movie.currentFrame >= movie.playbackLength) return requests;
  ++movie.currentFrame;
  ApplyMovieFrame(context, movie.currentFrame);
  if (movie.currentFrame < movie.playbackLength) return requests;
  EndOfMovie(context, requests);
  requests.restartClock = true;
  return requests;
}

void ApplyMovieFrame(MovieStepContext& context, int32_t frame) {
  Movie& movie = context.movie;
  // The search covers all objects in a pass of its own, including kinds the switch below does not
  // handle, because their current key is read later.
  for (int i = 0; i < movie.objectCount; ++i) SearchMovieKeys(movie.objects[i], frame);
  for (int i = 0; i < movie.objectCount; ++i) {
    MovieObject& object = movie.objects[i];
    // The search leaves a keyless object's indices alone, and the handlers read keys[0] or
    // keys[currentKey] without a check of their own.
    if (object.keyCount <= 0) continue;
    switch (object.kind) {
      case MOVIE_SOUND:
        ApplySound(context, object, frame);
        break;
      case MOVIE_KQA:
        ApplyKqa(context.kqa, i, object, frame);
        // Object i drives slot i of the table for its kind; the object index is the slot number
        // throughout, also when the motion tables are built.
        break;
      case MOVIE_KQB:
        ApplyKqb(context.kqb, i, object, frame);
        break;
      case MOVIE_MODEL:
        ApplyModel(context.models, i, object, frame);
        break;
      case MOVIE_CAMERA:
        ApplyCamera(context.camera, object);
        break;
      case MOVIE_IMAGE:
        // Drawn from these values by the image pass.
        EvaluateMovieObject(object);
        break;
      default:
        // Subtitles are read by the text pass from the current key.
        break;
    }
  }
}

// The lengths come from the slots as they are now, so the slots must be filled first and the
// tables rebuilt when a slot's content changes.
void BuildMotionFrameTables(Movie& movie, const KqaSlotTable& kqa, const KqbSlotTable& kqb,
                            const ModelSlotTable& models) {
  if (!movie.loaded) return;
  for (int i = 0; i < movie.objectCount; ++i) {
    MovieObject& object = movie.objects[i];
    switch (object.kind) {
      case MOVIE_KQA:
        // A 2D animation plays its own motion in step with the movie, looping within its length.
        BuildMotionFrameTable(object, movie.frameCount, [&](int32_t) {
          // The motion number is ignored, so one length serves all keys, though a change of key
          // value still restarts the count. A length of 4 yields 0, 1, 2, 3, 0 and so on.
          return KqaSlotInUse(kqa, i) ? KqaMotionFrameCount(kqa, i) : NO_MOTION_LENGTH;
        });
        break;
      case MOVIE_KQB:
        BuildMotionFrameTable(object, movie.frameCount, [&](int32_t motion) {
          return KqbSlotInUse(kqb, i) ? KqbMotionFrameCount(kqb, i, motion) : NO_MOTION_LENGTH;
        });
        break;
      case MOVIE_MODEL:
        BuildMotionFrameTable(object, movie.frameCount, [&](int32_t motion) {
          const ModelRecord* record = SlotRecord(models, i);
          // The motion number is a raw key value, so it is checked before it indexes the model's
          // motions.
          if (record == nullptr || motion < 0 || motion >= MAX_MOTIONS) return NO_MOTION_LENGTH;
          return static_cast<int>(record->motions[motion].frameCount);
        });
        break;
      default:
        break;
    }
  }
}

void EvaluateMovieImages(Movie& movie) {
  for (int i = 0; i < movie.objectCount; ++i) {
    MovieObject& object = movie.objects[i];
    if (object.kind == MOVIE_IMAGE) EvaluateMovieObject(object);
  }
}

}  // namespace kq
