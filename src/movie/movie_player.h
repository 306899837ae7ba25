// Real-time movie playback: the per-step movie frame applied to the model, KQB and 2D-animation
// slots, the camera and the sound slots, and the movie's end (loop, chain or stop).
#pragma once

#include <cstdint>
#include <string>

#include "base/math_types.h"

namespace kq {

struct Movie;
struct ModelSlotTable;
struct KqbSlotTable;
struct KqaSlotTable;
struct SoundSlotTable;
class Mixer;

// Places the scene's camera. The view goes to the device at once, so the movie calls back in the
// middle of its frame rather than leaving it for later.
struct MovieCameraCallback {
  void (*place)(void* context, const Vec3& eye, const Vec3& target) = nullptr;
  void* context = nullptr;
};

// What one movie step works on: the movie, the slot tables its objects drive, the sound slots and
// the mixer, and the movie values of the application.
struct MovieStepContext {
  Movie& movie;
  ModelSlotTable& models;
  KqbSlotTable& kqb;
  KqaSlotTable& kqa;
  SoundSlotTable& sounds;
  Mixer& mixer;
  MovieCameraCallback camera;
  uint64_t stepCount;       // the running step, recorded with each sound play
  int32_t& movieState;      // 0 none, 1 playing, 2 stop requested
  bool movieLoop;           // an ended movie starts again (in display mode 6)
  int32_t displayModeCode;  // 6 while a movie plays from outside
};

// What an ended movie leaves to the caller, to be carried out right after the step in this order:
// load the next movie, start the music again, restart the frame clock.
struct MovieStepRequests {
  std::string nextMovie;      // not empty: load this movie file (cp932), which replaces the ended one
  bool restartMusic = false;  // the looping movie started again with its music flag set
  bool restartClock = false;  // the movie reached its end
};

// One movie frame while a movie plays; called first by StepAnimations.
MovieStepRequests StepMovie(MovieStepContext& context);
// Applies movie frame `frame`: the key search of every object, then each object's effect by kind.
// Image objects are evaluated here; the drawing pass only reads their values.
void ApplyMovieFrame(MovieStepContext& context, int32_t frame);
// The motion frame tables of the 2D animation, KQB and model objects (after a movie file was read).
void BuildMotionFrameTables(Movie& movie, const KqaSlotTable& kqa, const KqbSlotTable& kqb,
                            const ModelSlotTable& models);
// Evaluates every image object with keys at its current key and blend (after a load, for the frames
// drawn before the movie's first step).
void EvaluateMovieImages(Movie& movie);

}  // namespace kq
