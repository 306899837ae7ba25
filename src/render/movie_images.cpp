// The movie-image pass: each image object, from the values the movie step evaluated, is placed by
// scale, turn about the screen's Z axis and move, and drawn as a quad inset by a hundredth of its
// texture on every side.
#include "render/movie_images.h"

#include <cstdint>

#include "app/app_state.h"
#include "base/matrix_math.h"
#include "display/graphics_device.h"
#include "formats/image_slots.h"
#include "formats/movie.h"
#include "render/image_textures.h"
#include "render/screen_primitives.h"

namespace kq {
namespace {

// Truncation toward zero that stays defined for values outside int32 (and NaN, which gives 0).
int32_t TruncateToInt32(float value) {
  if (!(value == value)) return 0;
  if (value <= -2147483648.0f) return INT32_MIN;
  if (value >= 2147483647.0f) return INT32_MAX;
  return static_cast<int32_t>(value);
}

int32_t ColourComponent(float value) {
  int32_t c = TruncateToInt32(value);
  return c < 0 ? 0 : (c > 255 ? 255 : c);
}

}  // namespace

void DrawMovieImages(AppState& app) {
  if (app.device == nullptr) return;
  const Movie& movie = *app.movie;
  constexpr float INSET_LOW = 0.01f;
  constexpr float INSET_HIGH = 0.99f;
  const float cornerU[4] = {INSET_LOW, INSET_HIGH, INSET_HIGH, INSET_LOW};
  const float cornerV[4] = {INSET_LOW, INSET_LOW, INSET_HIGH, INSET_HIGH};
  for (int i = 0; i < movie.objectCount; ++i) {
    const MovieObject& object = movie.objects[i];
    if (object.kind != MOVIE_IMAGE || object.keyCount <= 0) continue;
    DeviceHandle texture = ImageSlotTexture(*app.images, *app.imageTextures, i);
    if (texture == 0) continue;
    const float* v = object.values;
    float width = 0.0f;
    float height = 0.0f;
    ImageSlotSize(*app.images, i, width, height);
    Matrix4 placement = MatrixMultiply(MatrixMultiply(MatrixScaling(v[MOVIE_SCALE], v[MOVIE_SCALE + 1], 0.0f),
                                                      MatrixRotationZ(v[MOVIE_ROTATION + 2])),
                                       MatrixTranslation(v[MOVIE_POSITION], v[MOVIE_POSITION + 1], 0.0f));
    const Vec3 corners[4] = {{-width / 2, -height / 2, 0.0f},
                             {width / 2, -height / 2, 0.0f},
                             {width / 2, height / 2, 0.0f},
                             {-width / 2, height / 2, 0.0f}};
    ScreenPoint points[4];
    for (int c = 0; c < 4; ++c) {
      Vec3 p = TransformPoint(corners[c], placement);
      points[c].x = TruncateToInt32(p.x);
      points[c].y = TruncateToInt32(p.y);
      points[c].r = ColourComponent(v[MOVIE_COLOUR_RGBA]);
      points[c].g = ColourComponent(v[MOVIE_COLOUR_RGBA + 1]);
      points[c].b = ColourComponent(v[MOVIE_COLOUR_RGBA + 2]);
      points[c].a = ColourComponent(v[MOVIE_COLOUR_RGBA + 3]);
      points[c].u = cornerU[c];
      points[c].v = cornerV[c];
    }
    app.device->SetTexture(texture);
    DrawScreenQuad(app, points[0], points[1], points[2], points[3]);
  }
}

}  // namespace kq
