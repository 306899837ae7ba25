// Loading a movie file and the resources its objects and sound table name.
#include "app/loading/movie_loading.h"

#include <string>
#include <vector>

#include "anim2d/kqa_slots.h"
#include "animation/kqb_animation.h"
#include "app/app_state.h"
#include "app/loading/image_loading.h"
#include "app/loading/kqa_loading.h"
#include "app/loading/kqb_loading.h"
#include "app/loading/model_loading.h"
#include "app/media_control.h"
#include "app/movie_control.h"
#include "app/show_message.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/image_table.h"
#include "formats/kqv_reader.h"
#include "formats/movie.h"
#include "media/sound_slots.h"
#include "movie/movie_player.h"
#include "scene/model_slots.h"

namespace kq {

void LoadMovieResources(AppState& app) {
  Movie& movie = *app.movie;
  // Every image loaded from here on, by an image object or by a model's importer, is the movie's.
  ImageOwner owner = app.images->loadsFor;
  app.images->loadsFor = ImageOwner::Movie;
  for (int i = 0; i < movie.objectCount; ++i) {
    MovieObject& object = movie.objects[i];
    std::string_view file = FieldText(object.resourceFile);
    if (file.empty()) continue;
    switch (object.kind) {
      case MOVIE_IMAGE:
        LoadImageSlot(app, i, file);
        break;
      case MOVIE_KQA:
        if (i < MAX_KQA_SLOTS) LoadKqa(app, i, file);
        break;
      case MOVIE_KQB:
        if (i < MAX_KQB_SLOTS) LoadKqb(app, i, file);
        break;
      case MOVIE_MODEL:
        for (const Message& message : Model3_Init(*app.models, i)) ShowMessage(app, message.text);
        if (i >= MAX_MODEL_SLOTS) break;
        LoadModelFile(app, i, file);
        if (ModelRecord* record = SlotRecord(*app.models, i)) record->sceneRole = object.sceneRole;
        break;
      default:
        break;
    }
  }
  app.images->loadsFor = owner;
}

namespace {

void ReplaceMovie(AppState& app, std::string_view fileName) {
  StopMovie(app);
  // The movie being replaced no longer shows its images: give its entries back, so that movies
  // chaining into each other never fill the image table.
  ReleaseMovieImages(app);
  Movie& movie = *app.movie;
  ResetToDefaultMovie(movie);

  std::string displayName = Cp932ToUtf8(fileName);
  std::vector<uint8_t> bytes;
  if (!app.files->ReadFile(fileName, bytes)) {
    ShowMessage(app, FormatMessage("%s を開くことができませんでした。", displayName.c_str()));
    app.movieState = 2;
    return;
  }
  KqvReadResult read = ReadKqv(movie, bytes, displayName);
  bytes = {};
  for (const Message& message : read.messages) ShowMessage(app, message.text);
  if (read.status == KqvReadStatus::NotKqv) return;

  movie.loaded = true;
  CopyToField(movie.fileName, fileName);
  LoadMovieResources(app);
  for (int j = 1; j < movie.soundCount; ++j)
    LoadSound(*app.sounds, *app.files, j, FieldText(movie.soundFiles[j]));

  movie.playbackLength = movie.frameCount;
  app.movieLoop = false;
  movie.currentFrame = 0;
  app.movieState = 1;
  if (movie.musicFlag == 1) StartMovieMusic(app, FieldText(movie.musicFile));
  BuildMotionFrameTables(movie, *app.kqa, *app.kqb, *app.models);
  RestartFrameClock(app.frame, *app.clock);
}

}  // namespace

void LoadMovie(AppState& app, std::string_view fileName) {
  if (fileName.empty()) {
    ShowMessage(app, "ファイル名が指定されていません。");
    return;
  }
  ReplaceMovie(app, fileName);
  // Until it steps, the movie now held draws its images from the values at its current keys.
  EvaluateMovieImages(*app.movie);
}

}  // namespace kq
