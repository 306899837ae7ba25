// The GLSL programs that stand in for the fixed-function pipeline: transform or screen mapping,
// vertex blending, per-vertex lighting, texture stage 0, specular add and alpha test. One general
// program takes every switch as a uniform; variants fold a draw's switches in as constants.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

namespace kq {

// Vertex attribute locations.
constexpr GLuint ATTRIBUTE_POSITION = 0;
constexpr GLuint ATTRIBUTE_WEIGHT = 1;
constexpr GLuint ATTRIBUTE_NORMAL = 2;
constexpr GLuint ATTRIBUTE_DIFFUSE = 3;
constexpr GLuint ATTRIBUTE_SPECULAR = 4;
constexpr GLuint ATTRIBUTE_TEXCOORD = 5;

// Lights the program evaluates per vertex.
constexpr int GL_PROGRAM_LIGHTS = 8;

// The switches of one draw that decide which code runs; a variant is compiled for each key met.
// The screen switch stays a uniform in every variant, and so does flat shading for screen draws
// (see the shader text).
// Make keys with NormalisedKey, so that switches that cannot matter are zero and such draws share
// one variant.
struct GlProgramKey {
  bool screen = false;  // pre-transformed screen vertices
  bool blend = false;   // two-matrix vertex blending
  bool lighting = false;
  bool normalize = false;
  bool specular = false;                       // specular lighting and the specular add
  bool vertexDiffuse = false;                  // the vertices carry a diffuse colour
  bool vertexSpecular = false;                 // the vertices carry a specular colour
  bool depthFromUnit = false;                  // depth arrives in 0..1 and is mapped to GL's -1..1
  uint8_t lightCount = 0;                      // enabled lights, at most GL_PROGRAM_LIGHTS
  uint8_t lightTypes[GL_PROGRAM_LIGHTS] = {};  // 0 point, 1 spot, 2 directional
  bool flat = false;                           // flat shading (folded in for transformed vertices only)
  bool texture = false;                        // a texture is bound and stage 0 is not disabled
  uint8_t colorOp = 0;    // stage 0 operations: 2 first argument, 3 second, 4 product, 0 current
  uint8_t colorArg1 = 0;  // arguments: 2 texture, 0 diffuse
  uint8_t colorArg2 = 0;
  uint8_t alphaOp = 0;
  uint8_t alphaArg1 = 0;
  uint8_t alphaArg2 = 0;
  bool alphaTest = false;
  uint8_t alphaFunc = 0;  // 1 never .. 7 greater or equal, 8 always

  // All fields in one number, for look-up.
  uint64_t Packed() const;
};

// The key with every switch that the others make irrelevant cleared, and the stage operations,
// arguments and alpha function reduced to the cases the program tells apart.
GlProgramKey NormalisedKey(const GlProgramKey& key);

struct GlProgram {
  GLuint program = 0;
  // Vertex stage.
  GLint worldView = -1;
  GLint secondWorldView = -1;
  GLint normalMatrix = -1;
  GLint secondNormalMatrix = -1;
  GLint projection = -1;
  GLint screen = -1;
  GLint blend = -1;
  GLint viewport = -1;
  GLint depthFromUnit = -1;
  GLint lighting = -1;
  GLint normalize = -1;
  GLint specularEnable = -1;
  GLint vertexDiffuse = -1;
  GLint vertexSpecular = -1;
  GLint materialDiffuse = -1;
  GLint materialAmbient = -1;
  GLint materialSpecular = -1;
  GLint materialEmissive = -1;
  GLint materialPower = -1;
  GLint lightCount = -1;
  GLint lightType = -1;
  GLint lightPosition = -1;
  GLint lightDirection = -1;
  GLint lightDiffuse = -1;
  GLint lightSpecular = -1;
  GLint lightAmbient = -1;
  GLint lightAttenuation = -1;
  GLint lightSpot = -1;
  // Fragment stage.
  GLint flat = -1;
  GLint hasTexture = -1;
  GLint texture = -1;
  GLint colorOp = -1;
  GLint colorArg1 = -1;
  GLint colorArg2 = -1;
  GLint alphaOp = -1;
  GLint alphaArg1 = -1;
  GLint alphaArg2 = -1;
  GLint alphaTest = -1;
  GLint alphaFunc = -1;
  GLint alphaRef = -1;
};

// Compiles and links the general program (key null) or the variant of `key`, looks up its
// uniforms and points its sampler at unit 0; false with the compiler's log in `error` on failure.
// A variant's switches are constants, so their uniforms are absent (location -1).
bool BuildGlProgram(GlProgram& program, const GlProgramKey* key, std::string& error);

// The general program.
inline bool BuildGlProgram(GlProgram& program, std::string& error) {
  return BuildGlProgram(program, nullptr, error);
}

void DestroyGlProgram(GlProgram& program);

}  // namespace kq
