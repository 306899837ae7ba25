// The GLSL program that stands in for the fixed-function pipeline: transform or screen mapping,
// vertex blending, per-vertex lighting, texture stage 0, specular add and alpha test.
#pragma once

#include <epoxy/gl.h>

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

// Compiles and links the program and looks up its uniforms; false with the compiler's log in
// `error` on failure.
bool BuildGlProgram(GlProgram& program, std::string& error);

void DestroyGlProgram(GlProgram& program);

}  // namespace kq
