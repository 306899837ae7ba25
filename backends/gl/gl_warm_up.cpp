// The driver warm-up: a throwaway textured draw in a context of its own.
#include "gl_warm_up.h"

#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "egl_context.h"

namespace kq {
namespace {

// Sends one small draw through the whole pipeline, from compiling shaders to filling a textured
// triangle in a renderbuffer. WarmUpGlDriver builds both stages through Shader; every GL object it
// makes belongs to its own context and is deleted before that context goes. The pixels are never
// read back, so only the work done by the driver matters.
constexpr const char* WARM_VERTEX = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
  vUv = aPosition;
  gl_Position = vec4(aPosition, 0.5, 1.0);
})";

constexpr const char* WARM_FRAGMENT = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 outColour;
void main() { outColour = texture(uTexture, vUv) * vec4(vUv, 1.0, 1.0); })";

constexpr int WARM_SIDE = 16;

GLuint Shader(GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

void WarmUpGlDriver() {
  std::string error;
  std::unique_ptr<EglContext> context = EglContext::Create(error);
  // Without a context no GL call may follow; the reason in error is dropped.
  if (context == nullptr) return;
  GLuint vertex = Shader(GL_VERTEX_SHADER, WARM_VERTEX);
  GLuint fragment = Shader(GL_FRAGMENT_SHADER, WARM_FRAGMENT);
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  GLuint framebuffer = 0, colour = 0, texture = 0, vertexArray = 0, buffer = 0;
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WARM_SIDE, WARM_SIDE);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  const unsigned char texels[4 * 4 * 4] = {};
  glGenTextures(1, &texture);
  // Unit 0 is active in a new context and a sampler uniform starts at 0, so uTexture needs no
  // setting.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  const float triangle[6] = {-1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f};
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glViewport(0, 0, WARM_SIDE, WARM_SIDE);
  glUseProgram(program);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Holds the thread until the draw has really run, rather than leaving it queued when the
  // clean-up starts.
  glFinish();
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &colour);
  glDeleteProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
}

}  // namespace kq
