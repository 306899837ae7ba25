// The one-pass resolve and turn-over of the back buffer onto the window.
#include "present_pass.h"

namespace kq {
namespace {

// Averages the samples and flips the rows in a fragment shader run over one triangle that covers
// the target. BuildPresentPass links the program and keeps its uniform locations in PresentPass,
// DrawPresentPass feeds them on each call, and DestroyPresentPass frees the GL objects. All three
// need the same context current.
const char* const VERTEX_SOURCE = R"(#version 330 core
void main() {
  // One triangle over the whole target: vertices (-1,-1), (3,-1), (-1,3).
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// gl_FragCoord counts rows from the bottom: with uHeight 720 the lowest pixel, y 0.5, reads row
// 719 and the highest, y 719.5, reads row 0.
const char* const FRAGMENT_SOURCE = R"(#version 330 core
uniform sampler2DMS uSource;
uniform int uHeight;
uniform int uSamples;
out vec4 colour;
void main() {
  ivec2 texel = ivec2(int(gl_FragCoord.x), uHeight - 1 - int(gl_FragCoord.y));
  vec4 sum = vec4(0.0);
  for (int i = 0; i < uSamples; ++i) sum += texelFetch(uSource, texel, i);
  colour = sum / float(uSamples);
}
)";

// Returns 0 on failure, which is never the name of a shader.
GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool BuildPresentPass(PresentPass& pass) {
  GLuint vertex = Compile(GL_VERTEX_SHADER, VERTEX_SOURCE);
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, FRAGMENT_SOURCE);
  // Stays false when either stage failed to compile, so the one test below covers compiling and
  // linking.
  GLint linked = GL_FALSE;
  if (vertex != 0 && fragment != 0) {
    pass.program = glCreateProgram();
    glAttachShader(pass.program, vertex);
    glAttachShader(pass.program, fragment);
    glLinkProgram(pass.program);
    glGetProgramiv(pass.program, GL_LINK_STATUS, &linked);
  }
  // A shader still attached is only marked for deletion and lives until the program goes.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  if (linked != GL_TRUE) {
    DestroyPresentPass(pass);
    return false;
  }
  pass.source = glGetUniformLocation(pass.program, "uSource");
  pass.height = glGetUniformLocation(pass.program, "uHeight");
  pass.samples = glGetUniformLocation(pass.program, "uSamples");
  glGenVertexArrays(1, &pass.vertexArray);
  return true;
}

void DestroyPresentPass(PresentPass& pass) {
  if (pass.program != 0) glDeleteProgram(pass.program);
  if (pass.vertexArray != 0) glDeleteVertexArrays(1, &pass.vertexArray);
  // With the names back at 0, a second call deletes nothing.
  pass = PresentPass();
}

void DrawPresentPass(const PresentPass& pass, GLuint source, int width, int height, int samples) {
  glViewport(0, 0, width, height);
  // State left by earlier drawing could blend, clip or drop the triangle.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glUseProgram(pass.program);
  // The texture unit's index, which must match GL_TEXTURE1 below.
  glUniform1i(pass.source, 1);
  glUniform1i(pass.height, height);
  glUniform1i(pass.samples, samples);
  // The core profile refuses to draw without a vertex array bound, even when no attribute is read.
  glBindVertexArray(pass.vertexArray);
  // Unit 1: unit 0 keeps the device's texture and sampler.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, source);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace kq
