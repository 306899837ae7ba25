// How far the GL device is above a floor: each workload (16 full-capacity models in draw modes 0
// and 3, the text pass of 127 entries, the demo frame) drawn by the device, 4x multisampled as the
// player draws, beside a replay of the very same draws, captured on the recording device, with
// minimal shaders (transform, one per-vertex point light, texture times colour) into a back buffer
// of the same kind. Counter oursOverFloor: device time / replay time in the same run.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/display_control.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "base/matrix_math.h"
#include "display/display_device.h"
#include "gl/egl_context.h"
#include "gl/gl_device.h"
#include "grid_models.h"
#include "render/screen_text.h"
#include "render/text_pass.h"
#include "support/temp_dir.h"
#include "support/test_app.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

// Measures the device's drawing time against a simpler renderer that repeats the same draws. Each
// benchmark first runs its workload on a RecordingDevice, which keeps every call together with the
// state it was made under, then sets up a second player on the real device. MeasureAgainstFloor
// uploads the captured buffers and textures to a FloorRenderer and, in each pass, times one device
// frame followed by one replay. Both use the one context held by SharedGl, so Replay sets the GL
// state it depends on. At the end both pictures are read back and their non-black pixels counted.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// The floor's shaders: one program per kind of draw, each doing only the work the kind needs.
const char* const FLOOR_VERTEX = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in float aWeight;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aDiffuse;
layout(location = 5) in vec2 aTexCoord;
uniform mat4 uWorldViewProjection;
uniform mat4 uSecondWorldViewProjection;
uniform mat4 uWorldView;
uniform vec2 uViewport;
uniform vec3 uLightPosition;
uniform vec3 uLightDiffuse;
uniform vec3 uLightAmbient;
out vec4 vColor;
out vec2 vTexCoord;
void main() {
#if SCREEN
  gl_Position = vec4(aPosition.x * 2.0 / uViewport.x - 1.0, 1.0 - aPosition.y * 2.0 / uViewport.y, aPosition.z, 1.0);
  vColor = aDiffuse;
#else
  vec4 point = vec4(aPosition.xyz, 1.0);
#if BLEND
  gl_Position = aWeight * (uWorldViewProjection * point) + (1.0 - aWeight) * (uSecondWorldViewProjection * point);
#else
  gl_Position = uWorldViewProjection * point;
#endif
#if LIT
  vec3 position = (uWorldView * point).xyz;
  vec3 normal = normalize(mat3(uWorldView) * aNormal);
  vec3 toLight = normalize(uLightPosition - position);
  vColor = vec4(clamp(uLightAmbient + aDiffuse.rgb * uLightDiffuse * max(dot(normal, toLight), 0.0), 0.0, 1.0),
                aDiffuse.a);
#else
  vColor = aDiffuse;
#endif
#endif
  vTexCoord = aTexCoord;
}
)";

// An untextured draw takes the interpolated colour as it is, with no texture lookup at all.
const char* const FLOOR_FRAGMENT = R"(
in vec4 vColor;
in vec2 vTexCoord;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
#if TEXTURED
  fragColor = texture(uTexture, vTexCoord) * vColor;
#else
  fragColor = vColor;
#endif
}
)";

// The first four values are bits that combine into an index from 0 to 15, and FLOOR_KINDS is the
// size of the table: a lit, textured draw is 4 | 8 = 12.
enum FloorKind { FLOOR_SCREEN = 1, FLOOR_BLEND = 2, FLOOR_LIT = 4, FLOOR_TEXTURED = 8, FLOOR_KINDS = 16 };

// GL joins the three pieces in order, and #version has to come before everything else. The compile
// status is not read here; a shader that failed makes the link fail, which Initialise does check.
GLuint CompileFloor(GLenum stage, const std::string& defines, const char* source) {
  GLuint shader = glCreateShader(stage);
  const char* pieces[3] = {"#version 330 core\n", defines.c_str(), source};
  glShaderSource(shader, 3, pieces, nullptr);
  glCompileShader(shader);
  return shader;
}

struct FloorProgram {
  GLuint program = 0;
  // GL returns -1 for a uniform the program does not use and ignores writes to that location. Draw
  // can therefore set the whole group without asking which kind of program is bound.
  GLint worldViewProjection = -1, secondWorldViewProjection = -1, worldView = -1, viewport = -1;
  GLint lightPosition = -1, lightDiffuse = -1, lightAmbient = -1;
};

// Replays captured draws with the floor's programs into its own multisampled back buffer.
class FloorRenderer {
 public:
  // Needs a current GL context. On false the object can still be destroyed, but not used for
  // drawing.
  bool Initialise(int samples) {
    // Builds all sixteen combinations, though Draw can reach ten: eight for world-space vertices,
    // and two for screen-space ones, which are never lit or blended.
    for (int kind = 0; kind < FLOOR_KINDS; ++kind) {
      // Every name is defined, as 0 or 1, because GLSL does not treat an undefined name in #if as
      // 0. Kind 12 gives SCREEN 0, BLEND 0, LIT 1, TEXTURED 1.
      std::string defines = std::string("#define SCREEN ") + ((kind & FLOOR_SCREEN) ? "1" : "0") +
                            "\n#define BLEND " + ((kind & FLOOR_BLEND) ? "1" : "0") + "\n#define LIT " +
                            ((kind & FLOOR_LIT) ? "1" : "0") + "\n#define TEXTURED " +
                            ((kind & FLOOR_TEXTURED) ? "1" : "0") + "\n";
      GLuint vertex = CompileFloor(GL_VERTEX_SHADER, defines, FLOOR_VERTEX);
      GLuint fragment = CompileFloor(GL_FRAGMENT_SHADER, defines, FLOOR_FRAGMENT);
      FloorProgram& p = programs_[kind];
      p.program = glCreateProgram();
      glAttachShader(p.program, vertex);
      glAttachShader(p.program, fragment);
      glLinkProgram(p.program);
      // An attached shader is only marked here; GL keeps it until its program is deleted.
      glDeleteShader(vertex);
      glDeleteShader(fragment);
      GLint ok = GL_FALSE;
      glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
      if (ok != GL_TRUE) return false;
      auto at = [&p](const char* name) { return glGetUniformLocation(p.program, name); };
      p.worldViewProjection = at("uWorldViewProjection");
      p.secondWorldViewProjection = at("uSecondWorldViewProjection");
      p.worldView = at("uWorldView");
      p.viewport = at("uViewport");
      p.lightPosition = at("uLightPosition");
      p.lightDiffuse = at("uLightDiffuse");
      p.lightAmbient = at("uLightAmbient");
    }
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &stream_);
    glGenFramebuffers(2, framebuffers_);
    glGenRenderbuffers(3, renderbuffers_);
    // The first framebuffer takes the draws, with multisampled colour and depth.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              renderbuffers_[1]);
    // The second holds one sample per pixel and exists for Read, since glReadPixels cannot read a
    // multisampled framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[2]);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // The context must still be current. GL ignores the name 0, so this also serves after an
  // Initialise that stopped halfway.
  ~FloorRenderer() {
    for (FloorProgram& p : programs_) glDeleteProgram(p.program);
    for (auto& [handle, name] : buffers_) glDeleteBuffers(1, &name);
    for (auto& [handle, name] : textures_) glDeleteTextures(1, &name);
    glDeleteBuffers(1, &stream_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteFramebuffers(2, framebuffers_);
    glDeleteRenderbuffers(3, renderbuffers_);
  }

  // Uploads the buffers and textures the captured draws use (once, outside the timing).
  void Upload(const RecordingDevice& device) {
    // Looks at the state of every call, but uploads each handle once. The contents are those at
    // the time of Upload, after the capture has ended, not those at each single draw.
    for (const DeviceCall& call : device.Calls()) {
      const DeviceHandle handles[2] = {call.state.streamBuffer, call.state.indexBuffer};
      for (DeviceHandle handle : handles) {
        const RecordingDevice::Buffer* buffer = device.FindBuffer(handle);
        if (buffer == nullptr || buffers_.count(handle) != 0) continue;
        GLuint name = 0;
        glGenBuffers(1, &name);
        // This target is used for index buffers as well, because binding to
        // GL_ELEMENT_ARRAY_BUFFER would change whichever vertex array is bound.
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(buffer->bytes.size()),
                     buffer->bytes.data(), GL_STATIC_DRAW);
        buffers_[handle] = name;
      }
      const RecordingDevice::Texture* texture = device.FindTexture(call.state.texture);
      // A texture skipped here stays out of the map, and Draw then picks an untextured program.
      if (texture == nullptr || textures_.count(call.state.texture) != 0 || texture->levels.empty()) continue;
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      // Reads each pixel as a 0xAARRGGBB word: 0xFF336699 becomes red 0x33, green 0x66, blue 0x99,
      // alpha 0xFF.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_BGRA,
                   GL_UNSIGNED_INT_8_8_8_8_REV, texture->levels[0].data());
      // Just level 0 is uploaded. GL's default minifying filter expects the full mipmap chain and
      // would leave the texture incomplete, hence the limit and the plain linear filters.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      textures_[call.state.texture] = name;
    }
  }

  // The captured frame: its clears and draws in order.
  void Replay(const std::vector<DeviceCall>& calls) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[0]);
    glViewport(0, 0, WIDTH, HEIGHT);
    // Attribute and index bindings go into the floor's own vertex array, leaving the device's
    // untouched.
    glBindVertexArray(vertexArray_);
    // No code sets uTexture, and a sampler uniform starts at 0, so textures have to be bound to
    // this unit.
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);  // the device's sampler object would override the floor's texture settings
    // The scissor and the colour mask limit glClear as well as draws, and the device may have left
    // either one set.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // State-setting calls can be passed over, since every draw carries its complete state.
    for (const DeviceCall& call : calls) {
      if (call.op == DeviceOp::Clear) {
        // glClear leaves depth alone while depth writes are off. Draw does not switch them off
        // again.
        glDepthMask(GL_TRUE);
        glClearColor(((call.value >> 16) & 0xFF) / 255.0f, ((call.value >> 8) & 0xFF) / 255.0f,
                     (call.value & 0xFF) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      } else if (call.succeeded &&
                 (call.op == DeviceOp::DrawPrimitiveUP || call.op == DeviceOp::DrawPrimitive ||
                  call.op == DeviceOp::DrawIndexedPrimitive)) {
        Draw(call);
      }
    }
  }

  // The resolved picture, bottom row first.
  void Read(std::vector<uint8_t>& pixels) {
    // The blit between the two framebuffers merges the samples of each pixel; for that, both
    // rectangles must have the same size.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers_[1]);
    glBlitFramebuffer(0, 0, WIDTH, HEIGHT, 0, 0, WIDTH, HEIGHT, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[1]);
    // A row is 640 * 4 = 2560 bytes, a multiple of GL's default row alignment of 4, so the rows
    // follow each other without padding.
    pixels.resize(size_t{WIDTH} * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

 private:
  static GLenum Mode(uint32_t type) {
    switch (static_cast<PrimitiveType>(type)) {
      case PrimitiveType::PointList:
        return GL_POINTS;
      case PrimitiveType::LineList:
        return GL_LINES;
      case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
      default:
        return GL_TRIANGLES;
    }
  }

  // Turns one captured call into GL: picks the program, translates the render state, sets the
  // uniforms, points the attributes at the vertices and draws. A vertex format that is not valid,
  // or a buffer that was not uploaded, ends the call with nothing drawn.
  void Draw(const DeviceCall& call) {
    const DeviceState& s = call.state;
    const VertexLayout layout = DescribeFvf(s.fvf);
    if (!layout.valid) return;
    // Screen-space vertices are already transformed and coloured, so lighting and blending between
    // matrices do not apply to them.
    const bool lit = !layout.screen && s.Get(RenderState::Lighting) != 0;
    // A negative offset in the layout means the vertex lacks that part, and without a weight there
    // is nothing to blend by.
    const bool blend = !layout.screen && s.Get(RenderState::VertexBlend) != 0 && layout.weight >= 0;
    const auto texture = textures_.find(s.texture);
    const bool textured = texture != textures_.end();
    const FloorProgram& p = programs_[(layout.screen ? FLOOR_SCREEN : 0) | (blend ? FLOOR_BLEND : 0) |
                                      (lit ? FLOOR_LIT : 0) | (textured ? FLOOR_TEXTURED : 0)];
    glUseProgram(p.program);
    if (textured) glBindTexture(GL_TEXTURE_2D, texture->second);
    if (s.Get(RenderState::AlphaBlendEnable) != 0) {
      glEnable(GL_BLEND);
      // The factors are fixed, whatever blend factors the captured state held.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    if (s.Get(RenderState::ZEnable) != 0 && !layout.screen) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
    } else {
      // With the test disabled GL writes no depth either, so screen-space draws leave the depth
      // buffer as it was.
      glDisable(GL_DEPTH_TEST);
    }
    const uint32_t cull = s.Get(RenderState::CullMode);
    if (cull == CULL_NONE) {
      glDisable(GL_CULL_FACE);
    } else {
      // The floor's picture is upright in GL's window coordinates, so clockwise stays clockwise.
      glEnable(GL_CULL_FACE);
      // With clockwise faces as the front, culling clockwise means GL_FRONT, and the remaining
      // setting means GL_BACK.
      glFrontFace(GL_CW);
      glCullFace(cull == CULL_CLOCKWISE ? GL_FRONT : GL_BACK);
    }
    const uint32_t fill = s.Get(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == FILL_POINT       ? GL_POINT
                                     : fill == FILL_WIREFRAME ? GL_LINE
                                                              : GL_FILL);
    if (layout.screen) {
      glUniform2f(p.viewport, static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    } else {
      const Matrix4& view = s.Get(TransformKind::View);
      const Matrix4& projection = s.Get(TransformKind::Projection);
      // The products run world, view, projection, for vectors multiplied from the left. Passing
      // them with GL_FALSE makes GL read the rows as columns, which is the transpose that the
      // shader's matrix-times-vector form needs.
      const Matrix4 worldView = MatrixMultiply(s.Get(TransformKind::World), view);
      const Matrix4 first = MatrixMultiply(worldView, projection);
      const Matrix4 second =
          MatrixMultiply(MatrixMultiply(s.Get(TransformKind::SecondWorld), view), projection);
      glUniformMatrix4fv(p.worldViewProjection, 1, GL_FALSE, &first.m[0][0]);
      glUniformMatrix4fv(p.secondWorldViewProjection, 1, GL_FALSE, &second.m[0][0]);
      glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
      // The scene's one light.
      const Light& light = s.lights[1];
      // The shader lights in view space, so the light's position is moved there; colours need no
      // transform.
      const Vec3 position = TransformPoint(light.position, view);
      glUniform3f(p.lightPosition, position.x, position.y, position.z);
      glUniform3f(p.lightDiffuse, light.diffuse.r, light.diffuse.g, light.diffuse.b);
      glUniform3f(p.lightAmbient, light.ambient.r, light.ambient.g, light.ambient.b);
    }
    uint32_t offset = 0;
    uint32_t stride = 0;
    // These vertices travelled with the call, so they are streamed now. glBufferData gives the
    // buffer new storage on each draw, which spares a wait for the draw before it. The offset
    // stays 0.
    if (call.op == DeviceOp::DrawPrimitiveUP) {
      stride = static_cast<uint32_t>(call.args[1]);
      glBindBuffer(GL_ARRAY_BUFFER, stream_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.vertices.size()), call.vertices.data(),
                   GL_STREAM_DRAW);
    } else {
      auto buffer = buffers_.find(s.streamBuffer);
      if (buffer == buffers_.end()) return;
      glBindBuffer(GL_ARRAY_BUFFER, buffer->second);
      offset = s.streamOffset;
      stride = s.streamStride;
    }
    // Relies on the vertex buffer already being bound, since glVertexAttribPointer records the
    // current GL_ARRAY_BUFFER; its pointer argument is a byte offset into it.
    auto attribute = [offset, stride](GLuint location, int32_t at, GLint size, GLenum type,
                                      GLboolean normalised) {
      if (at < 0) {
        glDisableVertexAttribArray(location);
        return;
      }
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, size, type, normalised, static_cast<GLsizei>(stride),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + at)));
    };
    attribute(0, layout.position, layout.screen ? 4 : 3, GL_FLOAT, GL_FALSE);
    attribute(1, layout.weight, 1, GL_FLOAT, GL_FALSE);
    attribute(2, layout.normal, 3, GL_FLOAT, GL_FALSE);
    // GL_BGRA as the size reorders 0xAARRGGBB colours into red, green, blue, alpha; GL accepts it
    // only with normalised values.
    attribute(3, layout.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
    attribute(5, layout.texCoord, 2, GL_FLOAT, GL_FALSE);
    // Where an array is disabled the shader reads a constant. These constants belong to the
    // context, not the vertex array, so they are set on each draw. White leaves a texture's
    // colours unchanged.
    if (layout.diffuse < 0) glVertexAttrib4f(3, 1, 1, 1, 1);
    if (layout.normal < 0) glVertexAttrib3f(2, 0, 0, 0);
    if (layout.texCoord < 0) glVertexAttrib2f(5, 0, 0);
    const auto type = static_cast<PrimitiveType>(call.key);
    // Captured calls count primitives and GL counts vertices: a list of 12 triangles takes 36, a
    // fan of 12 takes 14. Where the count sits in args depends on the operation.
    if (call.op == DeviceOp::DrawPrimitiveUP) {
      glDrawArrays(Mode(call.key), 0,
                   static_cast<GLsizei>(PrimitiveVertexCount(type, static_cast<uint32_t>(call.args[0]))));
    } else if (call.op == DeviceOp::DrawPrimitive) {
      glDrawArrays(Mode(call.key), static_cast<GLint>(call.args[0]),
                   static_cast<GLsizei>(PrimitiveVertexCount(type, static_cast<uint32_t>(call.args[1]))));
    } else {
      auto indices = buffers_.find(s.indexBuffer);
      if (indices == buffers_.end()) return;
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->second);
      // The indices are 16-bit, so a first index of 300 starts at byte 600. The base vertex is
      // added to every index by GL.
      glDrawElementsBaseVertex(
          Mode(call.key),
          static_cast<GLsizei>(PrimitiveVertexCount(type, static_cast<uint32_t>(call.args[4]))),
          GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<uintptr_t>(call.args[3]) * 2),
          static_cast<GLint>(call.args[0]));
    }
  }

  // Indexed by the combined FloorKind bits.
  FloorProgram programs_[FLOOR_KINDS];
  GLuint vertexArray_ = 0;
  GLuint stream_ = 0;
  GLuint framebuffers_[2] = {};
  // Multisampled colour, multisampled depth and stencil, then the single-sample colour that Read
  // uses.
  GLuint renderbuffers_[3] = {};
  // Maps the recording device's handles to GL names.
  std::map<DeviceHandle, GLuint> buffers_;
  std::map<DeviceHandle, GLuint> textures_;
};

// One offscreen context with the player's device (multisampled) and the floor for the whole run.
struct Gl {
  // Declared first and so destroyed last: the device below it is gone before its context.
  std::unique_ptr<EglContext> context;
  std::unique_ptr<GlDevice> device;
  std::string error;
};

Gl& SharedGl() {
  static Gl gl;
  static bool made = false;
  if (!made) {
    // Set before the attempt, so a failure is not retried; its message stays in error, and each
    // later benchmark skips with it.
    made = true;
    gl.context = EglContext::Create(gl.error);
    if (gl.context) gl.device = GlDevice::Create({WIDTH, HEIGHT, true}, gl.error);
    // The device exists here although error is set, which is why callers test both.
    if (gl.device && !gl.device->Multisampled()) gl.error = "no multisampled back buffer";
  }
  return gl;
}

// Counts pixels that are not pure black, whatever their alpha. The order of the colour channels
// and of the rows does not affect the result, so the two read-backs can be compared directly.
double CoveredPixels(const std::vector<uint8_t>& pixels) {
  double covered = 0;
  for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
  return covered;
}

// Runs the benchmark loop: `ours` draws one frame on the device; the floor replays `capture`
// after it, outside the benchmark's timing but timed beside it. Both are finished with glFinish,
// so the times include the rasterizer's work but no read-back.
template <class Ours>
void MeasureAgainstFloor(benchmark::State& state, GlDevice& device, const RecordingDevice& capture,
                         Ours ours) {
  FloorRenderer floor;
  if (!floor.Initialise(4)) {
    state.SkipWithError("the floor's programs or back buffer failed");
    return;
  }
  // The capture has to be complete by now, because Upload visits its calls just this once.
  floor.Upload(capture);
  floor.Replay(capture.Calls());  // warm-up
  // Waits for the warm-up to finish, so none of it is charged to the first device frame.
  glFinish();
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0;
  double floorSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    ours();
    glFinish();
    const auto middle = Clock::now();
    // Keeps the replay out of the reported time. The floor's clock starts after this call, so
    // pausing is not charged to the floor.
    state.PauseTiming();
    const auto floorStart = Clock::now();
    floor.Replay(capture.Calls());
    glFinish();
    const auto end = Clock::now();
    state.ResumeTiming();
    oursSeconds += std::chrono::duration<double>(middle - start).count();
    floorSeconds += std::chrono::duration<double>(end - floorStart).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["oursMs"] = 1000.0 * oursSeconds / n;
  state.counters["floorMs"] = 1000.0 * floorSeconds / n;
  // A ratio of totals, so slow passes weigh more: 600 ms against 400 ms gives 1.5.
  state.counters["oursOverFloor"] = floorSeconds > 0 ? oursSeconds / floorSeconds : 0;
  // How much of the picture each drew, to see that both did the same work.
  std::vector<uint8_t> pixels;
  // Read after the loop, so this shows the last frame drawn.
  device.ReadBackBuffer(pixels);
  state.counters["coveredOurs"] = CoveredPixels(pixels);
  floor.Read(pixels);
  state.counters["coveredFloor"] = CoveredPixels(pixels);
}

// Argument 1: program variants as the player uses them; 0: the general program only.
void ApplyVariants(GlDevice& device, int64_t variants) {
  // The device is shared between benchmarks and would keep the setting of the previous one, so
  // each benchmark chooses again.
  device.SetProgramVariants(variants != 0 ? GlDevice::ProgramVariants::BetweenFrames
                                          : GlDevice::ProgramVariants::GeneralOnly);
}

void BM_ModelsAgainstFloor(benchmark::State& state) {
  Gl& gl = SharedGl();
  if (!gl.error.empty() || !gl.device) {
    state.SkipWithError(("no multisampled offscreen GL: " + gl.error).c_str());
    return;
  }
  const int drawMode = static_cast<int>(state.range(0));
  ApplyVariants(*gl.device, state.range(1));
  RecordingDevice capture({WIDTH, HEIGHT, true});
  {
    // The recording player lives in its own block and is gone before the player on the real device
    // is made.
    bench::Player recorded(&capture);
    bench::SetUpModels(*recorded.app, drawMode);
    // Drops the calls made during set-up, leaving one frame to replay.
    capture.ClearCalls();
    bench::DrawModelFrame(*recorded.app, capture);
  }
  bench::Player player(gl.device.get());
  bench::SetUpModels(*player.app, drawMode);
  MeasureAgainstFloor(state, *gl.device, capture, [&] { bench::DrawModelFrame(*player.app, *gl.device); });
  FreeAllModelSlots(*player.app->models);  // the shared device outlives this player
}
// Wall-clock time is used because glFinish waits for work that may run on other threads or on a
// GPU, which this thread's CPU time would miss.
BENCHMARK(BM_ModelsAgainstFloor)
    ->ArgNames({"drawMode", "variants"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 127 entries of 24 bytes, alternately half-width and full-width text.
void PrintTable(AppState& app) {
  const std::string halfWidth = "Entry text number 012345";
  const std::string fullWidth =
      "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7"
      "\x81\x42\x93\xfa";
  for (int i = 0; i < MAX_SCREEN_TEXT; ++i) {
    // Four columns of 160 pixels and rows of 15: entry 5 lands at (160, 15), and the last, 126, at
    // (320, 465), so the table fills the 480 lines. Even columns are half-width, odd ones
    // full-width.
    PrintText(app.text, app.frame.stepsRemaining, (i % 4) * 160, (i / 4) * 15,
              i % 2 == 0 ? halfWidth : fullWidth);
  }
}

void BM_TextPassAgainstFloor(benchmark::State& state) {
  Gl& gl = SharedGl();
  if (!gl.error.empty() || !gl.device) {
    state.SkipWithError(("no multisampled offscreen GL: " + gl.error).c_str());
    return;
  }
  ApplyVariants(*gl.device, state.range(0));
  testing::TempDir dir;
  RecordingDevice capture({WIDTH, HEIGHT, true});
  testing::TestApp recorded(dir.Path());
  recorded->device = &capture;
  InitialiseDisplayDevice(*recorded);
  CreateTextFont(*recorded, 1.0f);
  SetFrameRenderDefaults(capture);
  PrintTable(*recorded);
  DrawTextTable(TextTargetOf(*recorded), *recorded->movie, recorded->lastFrameText);  // fills the atlas
  // Forgets the first pass, so that the calls kept are those of a pass drawn with the atlas
  // already filled.
  capture.ClearCalls();
  // Replay clears only where the capture does, so this clear is recorded, with the same colour
  // that the timed frame uses.
  capture.Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
  PrintTable(*recorded);
  DrawTextTable(TextTargetOf(*recorded), *recorded->movie, recorded->lastFrameText);

  testing::TestApp player(dir.Path());
  player->device = gl.device.get();
  InitialiseDisplayDevice(*player);
  CreateTextFont(*player, 1.0f);
  MeasureAgainstFloor(state, *gl.device, capture, [&] {
    gl.device->Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
    gl.device->BeginScene();
    SetFrameRenderDefaults(*gl.device);
    PrintTable(*player);
    DrawTextTable(TextTargetOf(*player), *player->movie, player->lastFrameText);
    gl.device->EndScene();
  });
  // The devices are owned elsewhere, so both players let go of them before being torn down.
  player->device = nullptr;
  recorded->device = nullptr;
}
BENCHMARK(BM_TextPassAgainstFloor)
    ->ArgName("variants")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The demo program after its fade-in; the capture is the frame of its 61st batch.
void BM_DemoFrameAgainstFloor(benchmark::State& state) {
  Gl& gl = SharedGl();
  if (!gl.error.empty() || !gl.device) {
    state.SkipWithError(("no multisampled offscreen GL: " + gl.error).c_str());
    return;
  }
  ApplyVariants(*gl.device, state.range(0));
  const std::string demo = std::string(KQ_DEMO_DIR) + "/program";
  RecordingDevice capture({WIDTH, HEIGHT, true});
  testing::TestApp recorded(demo);
  recorded->device = &capture;
  // Without the demo's content the player starts with an empty scene, which is no demo frame.
  if (!StartApplication(*recorded) || recorded->runMode != RUN_PROGRAM) {
    state.SkipWithError("the demo program did not start on the recording device (is kq_demo built?)");
    return;
  }
  for (int i = 0; i < 60; ++i) RunStepBatch(*recorded, 1);
  // Leaves just the next batch in the capture.
  capture.ClearCalls();
  RunStepBatch(*recorded, 1);

  testing::TestApp player(demo);
  player->device = gl.device.get();
  if (!StartApplication(*player) || player->runMode != RUN_PROGRAM) {
    state.SkipWithError("the demo program did not start");
    return;
  }
  for (int i = 0; i < 60; ++i) RunStepBatch(*player, 1);
  // The program moves on with every pass, from batch 61 upwards, while the floor repeats batch 61
  // each time. The longer the run, the further the two pictures can drift apart, and coveredOurs
  // describes the last batch.
  MeasureAgainstFloor(state, *gl.device, capture, [&] { RunStepBatch(*player, 1); });
  player->device = nullptr;
  recorded->device = nullptr;
}
BENCHMARK(BM_DemoFrameAgainstFloor)
    ->ArgName("variants")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kq
