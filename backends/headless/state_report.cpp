// Builds the state report from the application state. Texts are converted from cp932 to UTF-8.
#include "headless/state_report.h"

#include "anim2d/kqa_slot_table.h"
#include "app/app_state.h"
#include "base/cp932.h"
#include "base/file_system.h"
#include "base/fixed_text.h"
#include "formats/image_slots.h"
#include "formats/kqb_model.h"
#include "formats/movie.h"
#include "formats/script_program.h"
#include "app/loading/model_texture_loading.h"
#include "media/media_state.h"
#include "media/sound_slots.h"
#include "movie/movie_keys.h"
#include "render/text_pass.h"
#include "scene/model_slots.h"

namespace kq {
namespace {

using nlohmann::json;

// Gives a fixed array of three numbers in x, y, z order. The floats are widened to double, so a
// component of 0.1f is written as 0.10000000149011612; compare report values with a tolerance.
json Vector(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
// Takes a reference to an array of exactly three floats, so a bare pointer or an array of another
// length does not compile.
json Colour(const float (&c)[3]) { return json::array({c[0], c[1], c[2]}); }

json ProgramSection(const AppState& app) {
  // Without a program the section is JSON null rather than an empty object, which lets a reader
  // tell "no program" from a program with no variables.
  if (!app.program) return nullptr;
  const ScriptProgram& program = *app.program;
  json variables = json::array();
  // Keeps the order of variableValues, so a variable's place in the JSON array is its index. JSON
  // has no NaN or infinity; the library writes either as null.
  for (float value : program.variableValues) variables.push_back(value);
  return {{"procedure", program.run.currentProcedure},
          {"command", program.run.commandIndex},
          {"depth", program.run.returnDepth},
          {"ended", ProgramEnded(program)},
          {"variables", variables}};
}

json TextSection(const AppState& app) {
  json entries = json::array();
  for (const ScreenTextEntry& entry : app.lastFrameText) {
    // The text is converted because the JSON library accepts only UTF-8 strings when it writes the
    // report out.
    entries.push_back({{"x", entry.x}, {"y", entry.y}, {"text", Cp932ToUtf8(FieldText(entry.text))}});
  }
  return entries;
}

// Occupied model slots; textures are the entries the model names for loading.
json ModelsSection(const AppState& app) {
  json models = json::array();
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    const ModelRecord* r = SlotRecord(*app.models, slot);
    // Empty slots leave no placeholder. With slots 0 and 5 occupied the array has two elements, so
    // look a model up by its "slot" value and not by its place in the array.
    if (r == nullptr) continue;
    json textures = json::array();
    // Bounded by the array size as well as by the count, so a textureCount above MAX_TEXTURES does
    // not read past r->textures. The "textureCount" below still reports the record's own number.
    for (int i = 0; i < r->textureCount && i < MAX_TEXTURES; ++i) {
      const TextureEntry& t = r->textures[i];
      // Skipped entries make this list shorter than "textureCount": with three entries of which 0
      // and 2 are used, the count is 3 and the list holds indices 0 and 2.
      if (t.used != 1) continue;
      bool loaded = ModelTextureLoaded(app, slot, i);
      textures.push_back({{"index", i},
                          {"name", Cp932ToUtf8(FieldText(t.name))},
                          {"width", t.width},
                          {"height", t.height},
                          {"loaded", loaded}});
    }
    models.push_back({{"slot", slot},
                      {"file", Cp932ToUtf8(FieldText(r->fileName))},
                      {"vertexCount", r->vertexCount},
                      {"faceCount", r->faceCount},
                      {"groupCount", r->groupCount},
                      {"textureCount", r->textureCount},
                      {"boneCount", r->boneCount},
                      {"motionCount", r->motionCount},
                      {"currentMotion", r->currentMotion},
                      {"currentFrame", r->currentFrame},
                      {"animated", r->animated},
                      {"drawMode", r->drawMode},
                      {"lighting", r->lightingEnabled},
                      {"useVertexColors", r->useVertexColors},
                      {"position", Vector(r->position)},
                      {"rotation", Vector(r->rotation)},
                      {"scale", Vector(r->scale)},
                      {"sceneRole", r->sceneRole},
                      {"textures", textures}});
  }
  return models;
}

// Image slots a load went through; a slot whose last load failed shows no entry and the 32 x 32
// fallback size.
json ImagesSection(const AppState& app) {
  json images = json::array();
  for (int slot = 0; slot < MAX_IMAGE_SLOTS; ++slot) {
    const ImageSlot& s = app.images->slots[slot];
    if (!s.requested) continue;
    const ImageEntry* entry = ImageSlotEntry(*app.images, slot);
    // A null entry gives index -1, the fallback size and loaded false. An entry that exists but is
    // not loaded keeps its real index and size, so index and loaded have to be read together.
    images.push_back({{"slot", slot},
                      {"index", entry != nullptr ? s.index : -1},
                      {"width", entry != nullptr ? entry->width : FALLBACK_IMAGE_SIDE},
                      {"height", entry != nullptr ? entry->height : FALLBACK_IMAGE_SIDE},
                      {"loaded", entry != nullptr && entry->loaded}});
  }
  return images;
}

// Sound-slot plays, the media window and the music player.
json SoundsSection(const AppState& app) {
  // Lists the plays alone, in stored order. The media state and the music file go under the
  // report's own "media" and "music" keys.
  json plays = json::array();
  for (const SoundPlay& play : app.sounds->plays) {
    plays.push_back({{"step", play.step}, {"slot", play.slot}, {"channel", play.channel}});
  }
  return plays;
}

// The subtitles the text pass shows while the movie is loaded, in object order: the non-empty
// entries the subtitle objects' current keys name, with their virtual position.
json ShownSubtitles(const Movie& movie) {
  json shown = json::array();
  // An unloaded movie shows no subtitles, even if its objects still hold keys; MovieSection goes
  // on listing those objects.
  if (!movie.loaded) return shown;
  for (int i = 0; i < movie.objectCount; ++i) {
    const MovieObject& object = movie.objects[i];
    std::string_view text;
    // The order of the tests matters: the kind is checked before the lookup, and text is looked at
    // only after MovieSubtitleText has succeeded.
    if (object.kind != MOVIE_SUBTITLE || !MovieSubtitleText(movie, object, text) || text.empty()) continue;
    // "object" is the same number as "index" in the movie's "objects" list. The x position is
    // worked out from the cp932 text, not from its UTF-8 conversion.
    shown.push_back(
        {{"object", i}, {"text", Cp932ToUtf8(text)}, {"x", SubtitleVirtualX(text)}, {"y", SUBTITLE_Y}});
  }
  return shown;
}

// The movie, the playback state of its objects and the subtitles shown.
json MovieSection(const AppState& app) {
  const Movie& movie = *app.movie;
  json subtitles = ShownSubtitles(movie);
  json objects = json::array();
  for (int i = 0; i < movie.objectCount; ++i) {
    const MovieObject& object = movie.objects[i];
    objects.push_back({{"index", i},
                       {"kind", object.kind},
                       {"currentKey", object.currentKey},
                       {"nextKey", object.nextKey},
                       {"blend", object.blend}});
  }
  // "subtitle" repeats the first of "subtitles", or is null when there are none. The empty() test
  // is needed: indexing [0] on an empty, non-const JSON array would grow it by a null element,
  // which would then appear in "subtitles".
  return {{"loaded", movie.loaded},
          {"file", Cp932ToUtf8(FieldText(movie.fileName))},
          {"frameCount", movie.frameCount},
          {"currentFrame", movie.currentFrame},
          {"objectCount", movie.objectCount},
          {"loop", app.movieLoop},
          {"objects", objects},
          {"subtitle", subtitles.empty() ? json(nullptr) : subtitles[0]},
          {"subtitles", subtitles}};
}

// The 2D-animation slots that hold an animation.
json KqaSection(const AppState& app) {
  json slots = json::array();
  for (int slot = 0; slot < MAX_KQA_SLOTS; ++slot) {
    const KqaAnimation* a = app.kqa->slots[slot].animation.get();
    // A slot is listed because it holds an animation, whatever its flags say. "active" belongs to
    // the slot and "playing" to the animation, so the two can differ.
    if (a == nullptr) continue;
    slots.push_back({{"slot", slot},
                     {"active", app.kqa->slots[slot].active},
                     {"playing", a->playing},
                     {"frame", a->currentFrame},
                     {"position", json::array({a->kqaPositionX, a->kqaPositionY})},
                     {"partCount", a->partCount},
                     {"imageCount", a->imageCount}});
  }
  return slots;
}

// The KQB slots that hold a model.
json KqbSection(const AppState& app) {
  json slots = json::array();
  for (int slot = 0; slot < MAX_KQB_SLOTS; ++slot) {
    const KqbModel* m = app.kqb->slots[slot].model.get();
    // As with the 2D animations, holding a model is what counts, and an inactive slot is still
    // listed with "active" false.
    if (m == nullptr) continue;
    slots.push_back({{"slot", slot},
                     {"active", app.kqb->slots[slot].active},
                     {"frame", m->currentFrame},
                     {"position", json::array({m->kqbPosition.x, m->kqbPosition.y})},
                     {"vertexCount", m->VertexCount()},
                     {"boneCount", m->kqbBoneCount}});
  }
  return slots;
}

json MediaSection(const AppState& app) {
  const MediaState& media = *app.media;
  return {{"file", Cp932ToUtf8(FieldText(media.file))},
          {"playing", media.playing},
          {"video", media.video},
          {"loop", media.loop}};
}

}  // namespace

// Reads the state without changing it and gathers the sections above into one object. Only
// app.program may be absent; models, images, movie, sounds, media, files, kqa and kqb are
// dereferenced unchecked and must be set.
json BuildStateReport(const AppState& app, const std::vector<RecordedMessage>& messages) {
  // Starts as null and becomes an object at the first key. The library sorts object keys by
  // default, so the order of the assignments does not show in the output.
  json report;
  report["runMode"] = app.runMode;
  report["movieState"] = app.movieState;
  report["displayModeCode"] = app.displayModeCode;
  // Title, folder and message texts go in unconverted, so they must already be UTF-8; by default
  // the library's dump() throws on other bytes.
  report["title"] = app.title;
  report["steps"] = app.stepCount;
  report["fade"] = app.frame.fadeLevel;
  report["cwd"] = app.files->CurrentDirectory();
  json recorded = json::array();
  for (const RecordedMessage& message : messages) recorded.push_back({{"step", message.step}, {"text", message.text}});
  report["messages"] = recorded;
  report["camera"] = {{"eye", Vector(app.scene.eye)}, {"target", Vector(app.scene.target)}};
  report["light"] = {{"position", Vector(app.scene.lightPosition)},
                     {"colour", Colour(app.scene.lightColour)},
                     {"ambient", Colour(app.scene.ambient)}};
  report["background"] = json::array({app.scene.background[0], app.scene.background[1], app.scene.background[2]});
  report["program"] = ProgramSection(app);
  report["text"] = TextSection(app);
  report["models"] = ModelsSection(app);
  report["images"] = ImagesSection(app);
  report["movie"] = MovieSection(app);
  report["sounds"] = SoundsSection(app);
  report["media"] = MediaSection(app);
  report["kqa"] = KqaSection(app);
  report["kqb"] = KqbSection(app);
  // The double braces make an object with one key. With single braces the name and the value would
  // become a two-element array.
  report["music"] = {{"file", Cp932ToUtf8(FieldText(app.media->musicFile))}};
  return report;
}

}  // namespace kq
