// The variants compiled over the first frames: the frame's default stage (texture times diffuse
// colour and alpha, alpha test "greater or equal"), with and without a texture, for screen quads,
// for lit models in each vertex format with one point light and with or without specular, and for
// unlit models, points, lines and shadows; flat shading for lit models without blending.
#include "gl_common_keys.h"

#include "display/device_types.h"

namespace kq {

int CommonProgramKeys(bool depthFromUnit, GlProgramKey (&out)[MAX_COMMON_PROGRAM_KEYS]) {
  int count = 0;
  auto add = [&out, &count, depthFromUnit](GlProgramKey key, bool texture) {
    key.depthFromUnit = depthFromUnit;
    key.vertexDiffuse = true;
    key.texture = texture;
    key.colorOp = TEXOP_MODULATE;
    key.colorArg1 = TEXARG_TEXTURE;
    key.colorArg2 = TEXARG_DIFFUSE;
    key.alphaOp = TEXOP_MODULATE;
    key.alphaArg1 = TEXARG_TEXTURE;
    key.alphaArg2 = TEXARG_DIFFUSE;
    if (key.alphaTest) key.alphaFunc = CMP_GREATER_EQUAL;
    if (count < MAX_COMMON_PROGRAM_KEYS) out[count++] = NormalisedKey(key);
  };
  for (bool texture : {false, true}) {
    GlProgramKey screen;
    screen.screen = true;
    screen.alphaTest = true;
    add(screen, texture);
    screen.alphaTest = false;
    add(screen, texture);
    // Vertex formats: staging (diffuse and specular colours), device buffers, blended batches.
    for (int format = 0; format < 3; ++format) {
      GlProgramKey model;
      model.alphaTest = true;
      model.vertexSpecular = format == 0;
      model.blend = format == 2;
      add(model, texture);  // unlit
      model.lighting = true;
      model.normalize = true;
      model.lightCount = 1;
      model.lightTypes[0] = static_cast<uint8_t>(LightType::Point);
      add(model, texture);
      if (format < 2) {  // flat-shaded groups
        model.flat = true;
        add(model, texture);
        model.flat = false;
      }
      model.specular = true;
      add(model, texture);
    }
  }
  return count;
}

}  // namespace kq
