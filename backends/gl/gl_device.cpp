// The OpenGL device: back buffer, objects, state translation and draws.
#include "gl_device.h"

#include "gl_common_keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace kq {
namespace {

// PrepareDraw compares states byte for byte.
static_assert(std::is_trivially_copyable_v<DeviceState>);

// With row vectors the left matrix applies first: Multiply(world, view) takes a point through
// world and then through view.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      out.m[i][j] = sum;
    }
  }
  return out;
}

// The matrix that turns row-vector normals as `m` turns points: the inverse transpose of its upper
// 3 x 3 part, in row-major memory. A singular part is used as it is.
void NormalMatrix(const Matrix4& m, float out[9]) {
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  // Cofactors: the inverse transpose is the cofactor matrix divided by the determinant.
  float cofactor[9] = {e * i - f * h, f * g - d * i, d * h - e * g, c * h - b * i, a * i - c * g,
                       b * g - a * h, b * f - c * e, c * d - a * f, a * e - b * d};
  // Expansion along the first row. For a scale of 2 in x alone the cofactors on the diagonal are
  // 1, 2, 2 and the determinant is 2, so the result is 0.5, 1, 1: normals shrink where the surface
  // is stretched.
  float determinant = a * cofactor[0] + b * cofactor[1] + c * cofactor[2];
  if (std::fabs(determinant) < 1e-20f) {
    const float plain[9] = {a, b, c, d, e, f, g, h, i};
    std::memcpy(out, plain, sizeof plain);
    return;
  }
  for (int k = 0; k < 9; ++k) out[k] = cofactor[k] / determinant;
}

// The point counts as having w = 1, so the fourth row, the translation, is added. No division by w
// follows, which suits affine matrices such as a view.
Vec3 TransformPoint(const Vec3& p, const Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Leaves out the translation row: moving the camera must not change a direction.
Vec3 TransformDirection(const Vec3& p, const Matrix4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

Vec3 Normalised(const Vec3& v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is returned as it is instead of being divided by zero.
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

GLenum PrimitiveMode(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::PointList:
      return GL_POINTS;
    case PrimitiveType::LineList:
      return GL_LINES;
    case PrimitiveType::TriangleList:
      return GL_TRIANGLES;
    case PrimitiveType::TriangleFan:
      return GL_TRIANGLE_FAN;
  }
  // Reached only by a value outside the enumeration.
  return GL_POINTS;
}

GLenum BlendFactorOf(uint32_t factor) {
  switch (factor) {
    case BLEND_ZERO:
      return GL_ZERO;
    case BLEND_ONE:
      return GL_ONE;
    case BLEND_SRC_COLOR:
      return GL_SRC_COLOR;
    case BLEND_INV_SRC_COLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA:
      return GL_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DEST_ALPHA:
      return GL_DST_ALPHA;
    case BLEND_INV_DEST_ALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DEST_COLOR:
      return GL_DST_COLOR;
    case BLEND_INV_DEST_COLOR:
      return GL_ONE_MINUS_DST_COLOR;
    // Unknown factors count as one.
    default:
      return GL_ONE;
  }
}

GLint AddressOf(uint32_t address) {
  switch (address) {
    case ADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case ADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

GLint MinFilterOf(uint32_t minFilter, uint32_t mipFilter) {
  bool linear = minFilter == FILTER_LINEAR;
  // Two choices are combined here: `minFilter` acts within a level, `mipFilter` between levels.
  // Linear with a point mip filter gives GL_LINEAR_MIPMAP_NEAREST. Any other mip filter value
  // leaves the smaller levels unused.
  if (mipFilter == FILTER_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  if (mipFilter == FILTER_LINEAR) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  return linear ? GL_LINEAR : GL_NEAREST;
}

// Forgets errors of earlier calls, so that the next check sees only its own.
void DrainErrors() {
  // GL can hold several errors at once, hence the loop; the bound ends it even if glGetError keeps
  // reporting one.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// Writes `bytes` into the stream buffer bound to `target`, into the storage it already has where
// that is large enough: new storage on every draw would be fresh memory to fault in each time.
void UploadStream(GLenum target, GLuint buffer, uint64_t& capacity, const void* data, uint64_t bytes) {
  glBindBuffer(target, buffer);
  // Storage only grows: uploads of 4096, 1000 and 6000 bytes into a new buffer allocate twice, for
  // the first and the last. `capacity` must be the variable that belongs to `buffer`, or the write
  // below could exceed its storage.
  if (bytes > capacity) {
    glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    capacity = bytes;
  }
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Switches above 15 stay out of range once narrowed to the key's small fields.
uint8_t Narrow(uint32_t value) { return static_cast<uint8_t>(value > 15 ? 15 : value); }

void SetColour(GLint location, const ColorValue& colour) {
  glUniform4f(location, colour.r, colour.g, colour.b, colour.a);
}

}  // namespace

std::unique_ptr<GlDevice> GlDevice::Create(const PresentParameters& parameters, std::string& error) {
  // An empty source makes Initialise build the general program at once.
  return Create(parameters, error, GeneralProgramSource());
}

std::unique_ptr<GlDevice> GlDevice::Create(const PresentParameters& parameters, std::string& error,
                                           GeneralProgramSource general) {
  // A GL context must already be current on this thread. epoxy reports versions as major times ten
  // plus minor, so 33 is 3.3.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    error = "the current GL context is not OpenGL 3.3 or later";
    return nullptr;
  }
  std::unique_ptr<GlDevice> device(new GlDevice());
  // On failure the device is destroyed here, and its destructor frees whatever Initialise had made
  // by then.
  if (!device->Initialise(parameters, std::move(general), error)) return nullptr;
  return device;
}

bool GlDevice::Initialise(const PresentParameters& parameters, GeneralProgramSource general, std::string& error) {
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide_);
  // Clip control makes GL take clip depth from 0 to 1 instead of -1 to 1. Without it the programs
  // are told through `depthFromUnit`, in the key and as a uniform.
  clipControl_ = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &streamBuffer_);
  glGenBuffers(1, &streamIndices_);
  glGenSamplers(1, &sampler_);
  glBindVertexArray(vertexArray_);
  // The common variants are compiled after the first frame, a few per frame: until then the
  // general program draws them, with the same result.
  GlProgramKey common[MAX_COMMON_PROGRAM_KEYS];
  // CommonProgramKeys fills `common` while the arguments are evaluated, so the keys are there when
  // assign copies them.
  warmVariants_.assign(common, common + CommonProgramKeys(!clipControl_, common));
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPointSize(1.0f);
  glLineWidth(1.0f);
  glDisable(GL_DITHER);
  if (!Reset(parameters)) {
    error = "could not make a back buffer of " + std::to_string(parameters.width) + "x" +
            std::to_string(parameters.height);
    return false;
  }
  // With a source given, `program_` stays empty for now: TakeGeneralProgram fetches it at the
  // first scene or draw.
  if (general) {
    generalSource_ = std::move(general);
    return true;
  }
  if (!BuildGlProgram(program_, error)) return false;
  glUseProgram(program_.program);
  return true;
}

// Gets the general program from the source, or builds it here if the source gives none. BeginScene
// and ChooseProgram both call it first, so it is settled before a draw needs it.
void GlDevice::TakeGeneralProgram() {
  if (!generalSource_) return;
  // Taken out of the member before it runs, so the source is asked once, whatever it answers. The
  // explicit null is needed because a moved-from callable need not test as empty.
  GeneralProgramSource source = std::move(generalSource_);
  generalSource_ = nullptr;
  std::string error;
  const bool handed = source(program_) && program_.program != 0;
  if (!handed && !BuildGlProgram(program_, error)) {
    // Where neither gives one the device can draw nothing: every scene fails from now on, and the
    // reason is said once.
    program_ = GlProgram{};
    programMissing_ = true;
    std::fprintf(stderr, "kq: the GL device has no shader program (%s); nothing is drawn\n", error.c_str());
  }
  // `program_` changes its contents but not its address, and PrepareDraw recognises programs by
  // address.
  ForgetDrawSetUp();
  glUseProgram(program_.program);
}

// The GL context must be current here, since each object is deleted through it.
GlDevice::~GlDevice() {
  DestroyBackBuffer();
  DestroyPresentPass(presentPass_);
  for (auto& [handle, buffer] : buffers_) glDeleteBuffers(1, &buffer.name);
  for (auto& [handle, texture] : textures_) glDeleteTextures(1, &texture.name);
  if (sampler_ != 0) glDeleteSamplers(1, &sampler_);
  if (streamBuffer_ != 0) glDeleteBuffers(1, &streamBuffer_);
  if (streamIndices_ != 0) glDeleteBuffers(1, &streamIndices_);
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
  for (auto& [key, variant] : variants_) DestroyGlProgram(variant);
  DestroyGlProgram(program_);
}

void GlDevice::DestroyBackBuffer() {
  // GL ignores the name 0 when deleting, so this also works on a back buffer that was never made
  // or only half made.
  GLuint framebuffers[2] = {framebuffer_, resolveFramebuffer_};
  GLuint renderbuffers[3] = {colour_, depth_, resolveColour_};
  glDeleteFramebuffers(2, framebuffers);
  glDeleteRenderbuffers(3, renderbuffers);
  if (colourTexture_ != 0) glDeleteTextures(1, &colourTexture_);
  colourTexture_ = 0;
  framebuffer_ = resolveFramebuffer_ = 0;
  colour_ = depth_ = resolveColour_ = 0;
  samples_ = 0;
}

bool GlDevice::MakeBackBuffer(const PresentParameters& parameters) {
  // The old back buffer goes first, so after a failure there is none; Reset then makes one of the
  // previous size.
  DestroyBackBuffer();
  if (parameters.width < 1 || parameters.height < 1) return false;
  // At most 4 samples: a limit of 8 gives 4, a limit of 2 gives 2. A limit of 1 becomes 0 on the
  // next line, which means no multisampling.
  int samples = parameters.multisample ? (maxSamples_ < 4 ? maxSamples_ : 4) : 0;
  if (samples < 2) samples = 0;
  // `sampleCount` only chooses between the two calls. The depth and colour buffers pass `samples`;
  // the resolve buffer passes 0 to get plain storage.
  auto storage = [samples, &parameters](GLenum format, int sampleCount) {
    if (sampleCount > 0) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, parameters.width, parameters.height);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, parameters.width, parameters.height);
    }
  };
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colour_);
  glGenRenderbuffers(1, &depth_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  storage(GL_DEPTH24_STENCIL8, samples);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  bool complete = false;
  if (samples > 0) {
    // A texture, so that presenting can resolve it in one pass; a renderbuffer where the driver
    // cannot multisample a texture like the depth buffer.
    glGenTextures(1, &colourTexture_);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, colourTexture_);
    // Fixed sample locations (GL_TRUE) are required where a multisampled texture shares a
    // framebuffer with a renderbuffer, as it does here with the depth buffer; otherwise the
    // framebuffer is incomplete.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, parameters.width, parameters.height,
                            GL_TRUE);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, colourTexture_, 0);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) {
      // Detached before deletion, leaving the attachment point free for the renderbuffer below.
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, 0, 0);
      glDeleteTextures(1, &colourTexture_);
      colourTexture_ = 0;
    }
  }
  // Serves two cases: no multisampling, and a multisampled texture that the driver refused.
  if (colourTexture_ == 0) {
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    storage(GL_RGBA8, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // Multisampled pixels cannot be read back directly, so a second framebuffer of one sample per
  // pixel receives the resolved picture.
  if (complete && samples > 0) {
    glGenFramebuffers(1, &resolveFramebuffer_);
    glGenRenderbuffers(1, &resolveColour_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColour_);
    storage(GL_RGBA8, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColour_);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Drawing code expects the main framebuffer to be bound, not the resolve one.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }
  if (!complete) {
    DestroyBackBuffer();
    return false;
  }
  // Set only on success. ResolvedFramebuffer uses it to decide whether `resolveFramebuffer_` has
  // to be filled.
  samples_ = samples;
  glViewport(0, 0, parameters.width, parameters.height);
  return true;
}

// Puts the device back to its starting state: default states, no open scene, black picture,
// farthest depth. If a new back buffer cannot be made, it returns false with states and parameters
// unchanged.
bool GlDevice::Reset(const PresentParameters& parameters) {
  ForgetDrawSetUp();
  // A back buffer of the same kind is kept: cleared below, it is the same as one made anew.
  const bool same = framebuffer_ != 0 && parameters.width == parameters_.width &&
                    parameters.height == parameters_.height && parameters.multisample == parameters_.multisample;
  if (same) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, parameters.width, parameters.height);
  } else if (!MakeBackBuffer(parameters)) {
    // Keep a usable back buffer of the previous size.
    MakeBackBuffer(parameters_);
    return false;
  }
  // Updated only after success, because the failure path above needs the previous size.
  parameters_ = parameters;
  state_ = DefaultDeviceState();
  inScene_ = false;
  Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
  return true;
}

// Swaps nothing itself: it sends the commands on their way and leaves showing the picture to the
// callback.
DeviceStatus GlDevice::Present() {
  ForgetDrawSetUp();
  glFlush();
  // The callback may change GL state; the ForgetDrawSetUp call above precedes it, so the next draw
  // does not rely on what was bound.
  if (presentCallback_ != nullptr) presentCallback_(presentContext_);
  // Lets BeginScene start compiling the common variants, which would otherwise delay the first
  // frame.
  presented_ = true;
  return DeviceStatus::Ok;
}

void GlDevice::SetPresentCallback(void (*callback)(void* context), void* context) {
  presentCallback_ = callback;
  // Handed back to the callback as it is; the device neither reads nor frees it.
  presentContext_ = context;
}

GLuint GlDevice::ResolvedFramebuffer() {
  // Without multisampling the back buffer can be read directly and nothing is copied.
  if (samples_ == 0) return framebuffer_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
  // GL resolves samples only between rectangles of equal size, so this copies one to one. Scaling
  // is left to a later blit.
  glBlitFramebuffer(0, 0, parameters_.width, parameters_.height, 0, 0, parameters_.width, parameters_.height,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return resolveFramebuffer_;
}

bool GlDevice::ReadBackBuffer(std::vector<uint8_t>& rgba) {
  ForgetDrawSetUp();
  const int width = parameters_.width;
  const int height = parameters_.height;
  // Four bytes per pixel: 640 by 480 takes 1,228,800. Widening `width` first keeps the product out
  // of int range limits.
  rgba.resize(static_cast<size_t>(width) * height * 4);
  // Old errors would otherwise make the result below false for a read that worked.
  DrainErrors();
  // The back buffer is kept top row first: the rows come out in picture order.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, ResolvedFramebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return glGetError() == GL_NO_ERROR;
}

// Copies the back buffer to `framebuffer` the other way up, trying up to three ways: a flipped
// resolve in one blit, the shader pass, then a resolve followed by a flipped blit. The first two
// need equal sizes; only the last can scale.
void GlDevice::BlitTo(unsigned int framebuffer, int width, int height) {
  ForgetDrawSetUp();
  bool sameSize = width == parameters_.width && height == parameters_.height;
  // A multisampled back buffer resolved and turned over in one blit: the cheapest pass where the
  // driver takes a flipped resolve (desktop GL drivers may refuse it; then the shader pass does it).
  // The first frame goes through the shader pass all the same: Mesa's software rasterizer compiles
  // its blit when first used, which takes three times as long as compiling the pass.
  bool firstFrame = !blitted_;
  blitted_ = true;
  if (samples_ > 0 && sameSize && !flippedResolveRefused_ && !firstFrame) {
    DrainErrors();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // The target's y runs from `height` down to 0, which turns the picture over: with 480 rows,
    // source row 0 lands in row 479.
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Remembered for the life of the device, so a driver that refuses is asked only once. The
    // frame then goes on to the ways below.
    flippedResolveRefused_ = glGetError() != GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (!flippedResolveRefused_) return;
  }
  if (colourTexture_ != 0 && sameSize) {
    if (!presentPassTried_) {
      // Set before building, so that a pass which fails to build is not built again on every
      // frame.
      presentPassTried_ = true;
      BuildPresentPass(presentPass_);
    }
    if (presentPass_.program != 0) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
      // The pass reads the multisampled texture itself, so no separate resolve is needed.
      DrawPresentPass(presentPass_, colourTexture_, width, height, samples_);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
      return;
    }
  }
  // With multisampling this takes two steps, since a resolve cannot also change the size.
  GLuint source = ResolvedFramebuffer();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // The back buffer's top row comes first; a window's comes last.
  glBlitFramebuffer(0, 0, parameters_.width, parameters_.height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// Clears the whole back buffer whatever states the last draw left; `flags` choose colour, depth or
// both.
void GlDevice::Clear(uint32_t flags, uint32_t argb, float depth) {
  ForgetDrawSetUp();
  GLbitfield mask = 0;
  if ((flags & CLEAR_TARGET) != 0) {
    // The bytes of `argb` are scaled to 0..1: 0xFF204080 gives 32/255, 64/255 and 128/255. Its top
    // byte is not used; alpha is written as 1.
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, 1.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if ((flags & CLEAR_DEPTH) != 0) {
    glClearDepth(depth);
    // Nothing draws with the stencil bits: clearing them with the depth fills whole words instead
    // of keeping the stencil byte of each.
    glClearStencil(0);
    glStencilMask(0xFF);
    mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (mask == 0) return;
  // The back buffer has no alpha of its own: it stays opaque, and drawing leaves it alone.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // glClear obeys the write masks and the scissor rectangle. A draw leaves alpha writes off, for
  // example, so they are all opened here.
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClear(mask);
}

bool GlDevice::BeginScene() {
  // Comes before the test below, because this call is what can set `programMissing_`.
  TakeGeneralProgram();
  ForgetDrawSetUp();
  // A scene already open, or a device without a program, is refused.
  if (inScene_ || programMissing_) return false;
  // Between frames: the variants the last frame asked for, and after the first frame is out, a few
  // of the common ones.
  CompilePendingVariants();
  if (presented_) CompileWarmVariants(WARM_VARIANTS_PER_FRAME);
  inScene_ = true;
  return true;
}

// This setter and those after it only record into `state_`. GL learns of the values in
// PrepareDraw, so setting a state several times between draws costs no GL calls.
void GlDevice::SetTransform(TransformKind kind, const Matrix4& matrix) {
  state_.transforms[static_cast<int>(kind)] = matrix;
}

void GlDevice::SetRenderState(RenderState state, uint32_t value) {
  state_.renderStates[static_cast<int>(state)] = value;
}

void GlDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
  state_.stageStates[static_cast<int>(state)] = value;
}

void GlDevice::SetSamplerState(SamplerState state, uint32_t value) {
  state_.samplerStates[static_cast<int>(state)] = value;
}

void GlDevice::SetLight(int index, const Light& light) {
  // Indices outside the table are ignored, here and in LightEnable.
  if (index >= 0 && index < MAX_LIGHTS) state_.lights[index] = light;
}

void GlDevice::LightEnable(int index, bool enable) {
  if (index >= 0 && index < MAX_LIGHTS) state_.lightEnabled[index] = enable;
}

DeviceHandle GlDevice::CreateVertexBuffer(uint32_t byteLength, uint32_t /*fvf*/) {
  // Returning 0 is how the Create methods report failure, for a size out of range as well as for a
  // GL error.
  if (byteLength == 0 || byteLength > MAX_DEVICE_BUFFER_BYTES) return 0;
  Buffer buffer;
  // The shadow is the copy that callers write to through LockBuffer. It starts as zeros, and so
  // does the GL buffer made from it.
  buffer.shadow.assign(byteLength, 0);
  DrainErrors();
  glGenBuffers(1, &buffer.name);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
  glBufferData(GL_ARRAY_BUFFER, byteLength, buffer.shadow.data(), GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &buffer.name);
    return 0;
  }
  // Buffers and textures take handles from the same counter, so the two kinds do not share
  // numbers.
  DeviceHandle handle = nextHandle_++;
  buffers_.emplace(handle, std::move(buffer));
  return handle;
}

DeviceHandle GlDevice::CreateIndexBuffer(uint32_t byteLength) {
  if (byteLength == 0 || byteLength > MAX_DEVICE_BUFFER_BYTES) return 0;
  Buffer buffer;
  // Marks the kind, so that FindBuffer does not return it as a vertex stream and UnlockBuffer
  // works out its largest index.
  buffer.index = true;
  buffer.shadow.assign(byteLength, 0);
  // Index buffers are bound to the vertex array when drawn; here any target will do.
  DrainErrors();
  glGenBuffers(1, &buffer.name);
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.name);
  glBufferData(GL_COPY_WRITE_BUFFER, byteLength, buffer.shadow.data(), GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &buffer.name);
    return 0;
  }
  DeviceHandle handle = nextHandle_++;
  buffers_.emplace(handle, std::move(buffer));
  return handle;
}

GlDevice::Buffer* GlDevice::FindBuffer(DeviceHandle handle, bool index) {
  auto found = buffers_.find(handle);
  // A handle of the other kind counts as missing, so an index buffer cannot be drawn from as
  // vertices.
  if (found == buffers_.end() || found->second.index != index) return nullptr;
  return &found->second;
}

void* GlDevice::LockBuffer(DeviceHandle handle) {
  auto found = buffers_.find(handle);
  // The pointer leads into the shadow copy. What is written there reaches GL, and updates
  // `maxIndex`, only with UnlockBuffer.
  return found == buffers_.end() ? nullptr : found->second.shadow.data();
}

void GlDevice::UnlockBuffer(DeviceHandle handle) {
  auto found = buffers_.find(handle);
  if (found == buffers_.end()) return;
  Buffer& buffer = found->second;
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.name);
  // The whole buffer is sent, however little of it was changed.
  glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(buffer.shadow.size()),
                  buffer.shadow.data());
  if (buffer.index) {
    uint32_t largest = 0;
    // Indices are 16 bits, low byte first: bytes 0x34 and 0x12 give 0x1234, or 4660. An odd byte
    // at the end is skipped.
    for (size_t at = 0; at + 1 < buffer.shadow.size(); at += 2) {
      uint32_t index = buffer.shadow[at] | (buffer.shadow[at + 1] << 8);
      if (index > largest) largest = index;
    }
    // DrawIndexedPrimitive uses this to accept most draws without looking at each index.
    buffer.maxIndex = largest;
  }
}

void GlDevice::ReleaseBuffer(DeviceHandle handle) {
  auto found = buffers_.find(handle);
  if (found == buffers_.end()) return;
  glDeleteBuffers(1, &found->second.name);
  // The states may still name this handle. Draws look it up again, find nothing and are skipped.
  buffers_.erase(found);
}

DeviceHandle GlDevice::CreateTexture(const TexturePixels* levels, int levelCount) {
  ForgetDrawSetUp();
  int usable = UsableTextureLevels(levels, levelCount);
  // `usable` is tested first, so `levels[0]` is read only when there is a usable level. Only the
  // first level is held against the GL size limit.
  if (usable == 0 || levels[0].width > maxTextureSide_ || levels[0].height > maxTextureSide_) return 0;
  Texture texture;
  texture.width = levels[0].width;
  texture.height = levels[0].height;
  DrainErrors();
  glGenTextures(1, &texture.name);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  for (int level = 0; level < usable; ++level) {
    // Packed A R G B words are B, G, R, A from the lowest byte up.
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, levels[level].width, levels[level].height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, levels[level].argb);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // Tells GL where the chain ends: 3 usable levels give 2. By default GL expects levels down to 1
  // by 1, and a shorter chain would be incomplete under a mipmap filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, usable - 1);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture.name);
    return 0;
  }
  DeviceHandle handle = nextHandle_++;
  textures_.emplace(handle, texture);
  return handle;
}

// Replaces a rectangle of the first level only; the smaller levels keep their old pixels.
bool GlDevice::UpdateTexture(DeviceHandle handle, int x, int y, const TexturePixels& pixels) {
  ForgetDrawSetUp();
  auto found = textures_.find(handle);
  // The limits are written as subtractions so that x + width cannot overflow. In a texture 256
  // wide, x = 200 leaves room for 56 columns.
  if (found == textures_.end() || pixels.argb == nullptr || pixels.width < 1 || pixels.height < 1 || x < 0 ||
      y < 0 || pixels.width > found->second.width - x || pixels.height > found->second.height - y) {
    return false;
  }
  glBindTexture(GL_TEXTURE_2D, found->second.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, pixels.width, pixels.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  pixels.argb);
  return true;
}

void GlDevice::ReleaseTexture(DeviceHandle handle) {
  ForgetDrawSetUp();
  auto found = textures_.find(handle);
  if (found == textures_.end()) return;
  glDeleteTextures(1, &found->second.name);
  // A state that still names this texture no longer finds it, and DrawKey and PrepareDraw then
  // treat the draw as untextured.
  textures_.erase(found);
}

void GlDevice::SetStreamSource(DeviceHandle buffer, uint32_t offsetBytes, uint32_t stride) {
  // Taken as given: whether the buffer exists and holds enough vertices is checked by each draw.
  state_.streamBuffer = buffer;
  state_.streamOffset = offsetBytes;
  state_.streamStride = stride;
}

// Reduces the current states and the vertex layout to the choices that select a shader variant.
// PrepareDraw sends the same choices as uniforms, so the general program and a variant must be
// given matching answers.
GlProgramKey GlDevice::DrawKey(const VertexLayout& layout) const {
  const DeviceState& s = state_;
  GlProgramKey key;
  key.screen = layout.screen;
  // Blending needs both the state and a weight in the vertex. PrepareDraw repeats this condition
  // for the uniform.
  key.blend = s.Get(RenderState::VertexBlend) == VERTEX_BLEND_ONE_WEIGHT && layout.weight >= 0;
  key.lighting = s.Get(RenderState::Lighting) != 0;
  key.normalize = s.Get(RenderState::NormalizeNormals) != 0;
  key.specular = s.Get(RenderState::SpecularEnable) != 0;
  key.vertexDiffuse = layout.diffuse >= 0;
  key.vertexSpecular = layout.specular >= 0;
  key.depthFromUnit = !clipControl_;
  // Enabled lights are packed together: with lights 0 and 3 on, they take slots 0 and 1.
  // PrepareDraw fills its arrays in the same order with the same limit, so slot n of the key and
  // slot n of the uniforms are the same light.
  for (int i = 0; i < MAX_LIGHTS && key.lightCount < GL_PROGRAM_LIGHTS; ++i) {
    if (s.lightEnabled[i]) key.lightTypes[key.lightCount++] = static_cast<uint8_t>(s.lights[i].type);
  }
  key.flat = s.Get(RenderState::ShadeMode) == SHADE_FLAT;
  // Asks whether the texture still exists, not whether a handle is set.
  key.texture = textures_.find(s.texture) != textures_.end();
  key.colorOp = Narrow(s.Get(TextureStageState::ColorOp));
  key.colorArg1 = Narrow(s.Get(TextureStageState::ColorArg1));
  key.colorArg2 = Narrow(s.Get(TextureStageState::ColorArg2));
  key.alphaOp = Narrow(s.Get(TextureStageState::AlphaOp));
  key.alphaArg1 = Narrow(s.Get(TextureStageState::AlphaArg1));
  key.alphaArg2 = Narrow(s.Get(TextureStageState::AlphaArg2));
  key.alphaTest = s.Get(RenderState::AlphaTestEnable) != 0;
  key.alphaFunc = Narrow(s.Get(RenderState::AlphaFunc));
  // CommonProgramKeys normalises its keys too, which is what lets variants compiled in advance be
  // found here.
  return NormalisedKey(key);
}

const GlProgram& GlDevice::AddVariant(const GlProgramKey& key) {
  ForgetDrawSetUp();
  GlProgram variant;
  std::string error;
  // A variant that does not build stays empty: the general program draws in its place.
  if (!BuildGlProgram(variant, &key, error)) variant = GlProgram{};
  // A failed variant is stored as well, with program 0, so the same key is not compiled again.
  return variants_.emplace(key.Packed(), variant).first->second;
}

// Compiles at once those keys that have no entry yet; an entry that failed earlier also counts and
// is not retried.
void GlDevice::PrepareProgramVariants(const GlProgramKey* keys, int count) {
  for (int i = 0; i < count; ++i) {
    if (variants_.find(keys[i].Packed()) == variants_.end()) AddVariant(keys[i]);
  }
}

bool GlDevice::HasProgramVariant(const GlProgramKey& key) const {
  auto found = variants_.find(key.Packed());
  // An entry alone is not enough: a failed build leaves one with program 0.
  return found != variants_.end() && found->second.program != 0;
}

void GlDevice::CompileWarmVariants(int count) {
  int taken = 0;
  while (taken < count && !warmVariants_.empty()) {
    // Keys are taken from the end of the list. One that a draw already had compiled still uses up
    // one of `count`.
    PrepareProgramVariants(&warmVariants_.back(), 1);
    warmVariants_.pop_back();
    ++taken;
  }
}

void GlDevice::CompilePendingVariants() {
  if (pendingVariants_.empty()) return;
  PrepareProgramVariants(pendingVariants_.data(), static_cast<int>(pendingVariants_.size()));
  // The pending list is emptied even if some builds failed; their empty entries keep ChooseProgram
  // from queueing them again.
  pendingVariants_.clear();
}

// Picks the program for a draw. In the queueing mode a new key is drawn with the general program
// and noted, the next BeginScene compiles it, and later draws find the variant. A variant that
// failed to build falls back to the general program each time.
const GlProgram& GlDevice::ChooseProgram(const VertexLayout& layout) {
  TakeGeneralProgram();
  if (variantMode_ == ProgramVariants::GeneralOnly) return program_;
  const GlProgramKey key = DrawKey(layout);
  auto found = variants_.find(key.Packed());
  if (found != variants_.end()) return found->second.program != 0 ? found->second : program_;
  // This mode compiles in the middle of the draw, which waits for it.
  if (variantMode_ == ProgramVariants::WhenNeeded) {
    const GlProgram& variant = AddVariant(key);
    return variant.program != 0 ? variant : program_;
  }
  bool queued = false;
  // A frame may draw the same new key many times; it is queued once.
  for (const GlProgramKey& pending : pendingVariants_) queued = queued || pending.Packed() == key.Packed();
  if (!queued) pendingVariants_.push_back(key);
  return program_;
}

// Sends what depends on the world matrices. It is separate from PrepareDraw because it is the one
// part repeated when nothing else changed.
void GlDevice::UploadWorldMatrices(const GlProgram& p) {
  const DeviceState& s = state_;
  const Matrix4& view = s.Get(TransformKind::View);
  Matrix4 worldView = Multiply(s.Get(TransformKind::World), view);
  Matrix4 secondWorldView = Multiply(s.Get(TransformKind::SecondWorld), view);
  float normal[9];
  float secondNormal[9];
  // Taken from world and view combined, so that normals end up in camera space, where the lights
  // are.
  NormalMatrix(worldView, normal);
  NormalMatrix(secondWorldView, secondNormal);
  // GL_FALSE leaves the memory as it is. GL reads the rows as columns, which is the transpose, and
  // that is what turns row-vector matrices into ones for column vectors.
  glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
  glUniformMatrix4fv(p.secondWorldView, 1, GL_FALSE, &secondWorldView.m[0][0]);
  glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normal);
  glUniformMatrix3fv(p.secondNormalMatrix, 1, GL_FALSE, secondNormal);
}

// Brings GL in line with `state_` for one draw. It leaves vertex and index buffers to the caller,
// which must bind them afterwards, on the fast path too.
void GlDevice::PrepareDraw(const VertexLayout& layout) {
  const DeviceState& s = state_;
  // Chosen before the comparison below, because compiling a variant or taking the general program
  // discards the remembered set-up.
  const GlProgram& p = ChooseProgram(layout);
  // A draw that differs from the one before only in its world matrices and stream (the batches
  // of one model) needs only those: every other state and uniform is already in place.
  std::memcpy(static_cast<void*>(&setUpKey_), &state_, sizeof(DeviceState));
  // What may differ between the batches of a model is blanked, so that it does not count in the
  // comparison. The vertex format stays in, so a change of layout forces a full set-up.
  setUpKey_.transforms[static_cast<int>(TransformKind::World)] = Matrix4{};
  setUpKey_.transforms[static_cast<int>(TransformKind::SecondWorld)] = Matrix4{};
  setUpKey_.streamBuffer = 0;
  setUpKey_.streamOffset = 0;
  setUpKey_.streamStride = 0;
  setUpKey_.indexBuffer = 0;
  // The comparison takes in padding bytes, which is why the states are copied with memcpy. A
  // chance difference there costs one full set-up and nothing else.
  if (setUpValid_ && setUpProgram_ == &p &&
      std::memcmp(static_cast<const void*>(&setUpKey_), &setUp_, sizeof(DeviceState)) == 0) {
    // Screen vertices are already in place and use no matrices.
    if (!layout.screen) UploadWorldMatrices(p);
    return;
  }
  std::memcpy(static_cast<void*>(&setUp_), &setUpKey_, sizeof(DeviceState));
  setUpProgram_ = &p;
  setUpValid_ = true;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, parameters_.width, parameters_.height);
  glUseProgram(p.program);
  glBindVertexArray(vertexArray_);
  // Set on every draw: a window's toolkit may share the context and change them.
  if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_SCISSOR_TEST);

  // Fixed-function states.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  if (s.Get(RenderState::AlphaBlendEnable) != 0) {
    glEnable(GL_BLEND);
    glBlendFunc(BlendFactorOf(s.Get(RenderState::SrcBlend)), BlendFactorOf(s.Get(RenderState::DestBlend)));
  } else {
    glDisable(GL_BLEND);
  }
  // Turning the depth test off also stops depth writes in GL, so the mask needs no change in the
  // other branch.
  if (s.Get(RenderState::ZEnable) != 0) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // The device culls by the on-screen winding; GL window coordinates keep it.
  uint32_t cull = s.Get(RenderState::CullMode);
  if (cull == CULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    // Clockwise on screen is counter-clockwise in the upside-down back buffer.
    glFrontFace(GL_CCW);
    // With counter-clockwise as the front, triangles that look clockwise on screen are front faces
    // here, so culling clockwise ones means GL_FRONT. Any other culling mode removes the back
    // faces.
    glCullFace(cull == CULL_CLOCKWISE ? GL_FRONT : GL_BACK);
  }
  uint32_t fill = s.Get(RenderState::FillMode);
  glPolygonMode(GL_FRONT_AND_BACK, fill == FILL_POINT       ? GL_POINT
                                   : fill == FILL_WIREFRAME ? GL_LINE
                                                            : GL_FILL);

  // Texture stage 0 and its sampler.
  auto texture = textures_.find(s.texture);
  bool hasTexture = texture != textures_.end();
  glActiveTexture(GL_TEXTURE0);
  // A missing texture binds 0, and `hasTexture` below tells the program so.
  glBindTexture(GL_TEXTURE_2D, hasTexture ? texture->second.name : 0);
  // A sampler object overrides the filter and wrap settings of the texture, so one sampler serves
  // every texture.
  glBindSampler(0, sampler_);
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER,
                      MinFilterOf(s.Get(SamplerState::MinFilter), s.Get(SamplerState::MipFilter)));
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER,
                      s.Get(SamplerState::MagFilter) == FILTER_LINEAR ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, AddressOf(s.Get(SamplerState::AddressU)));
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, AddressOf(s.Get(SamplerState::AddressV)));
  // GL ignores a uniform call at location -1, the value it reports for a uniform that a program
  // does not use.
  glUniform1i(p.hasTexture, hasTexture ? 1 : 0);
  glUniform1i(p.colorOp, static_cast<GLint>(s.Get(TextureStageState::ColorOp)));
  glUniform1i(p.colorArg1, static_cast<GLint>(s.Get(TextureStageState::ColorArg1)));
  glUniform1i(p.colorArg2, static_cast<GLint>(s.Get(TextureStageState::ColorArg2)));
  glUniform1i(p.alphaOp, static_cast<GLint>(s.Get(TextureStageState::AlphaOp)));
  glUniform1i(p.alphaArg1, static_cast<GLint>(s.Get(TextureStageState::AlphaArg1)));
  glUniform1i(p.alphaArg2, static_cast<GLint>(s.Get(TextureStageState::AlphaArg2)));
  glUniform1i(p.alphaTest, s.Get(RenderState::AlphaTestEnable) != 0 ? 1 : 0);
  glUniform1i(p.alphaFunc, static_cast<GLint>(s.Get(RenderState::AlphaFunc)));
  // Only the low byte counts, and it is passed on the 0 to 255 scale: 0x180 becomes 128.
  glUniform1f(p.alphaRef, static_cast<float>(s.Get(RenderState::AlphaRef) & 0xFF));
  glUniform1i(p.flat, s.Get(RenderState::ShadeMode) == SHADE_FLAT ? 1 : 0);
  glUniform1i(p.specularEnable, s.Get(RenderState::SpecularEnable) != 0 ? 1 : 0);

  // Vertex stage.
  glUniform1i(p.screen, layout.screen ? 1 : 0);
  glUniform2f(p.viewport, static_cast<float>(parameters_.width), static_cast<float>(parameters_.height));
  glUniform1i(p.depthFromUnit, clipControl_ ? 0 : 1);
  glUniform1i(p.vertexDiffuse, layout.diffuse >= 0 ? 1 : 0);
  glUniform1i(p.vertexSpecular, layout.specular >= 0 ? 1 : 0);
  // The remaining uniforms concern transformed vertices. Since the remembered set-up includes the
  // vertex format, a later model draw comes through here in full.
  if (layout.screen) return;

  const Matrix4& view = s.Get(TransformKind::View);
  UploadWorldMatrices(p);
  glUniformMatrix4fv(p.projection, 1, GL_FALSE, &s.Get(TransformKind::Projection).m[0][0]);
  glUniform1i(p.blend,
              s.Get(RenderState::VertexBlend) == VERTEX_BLEND_ONE_WEIGHT && layout.weight >= 0 ? 1 : 0);

  bool lighting = s.Get(RenderState::Lighting) != 0;
  glUniform1i(p.lighting, lighting ? 1 : 0);
  // Material and light uniforms keep older values when lighting is off; turning it on changes the
  // states and so sends them again.
  if (!lighting) return;
  glUniform1i(p.normalize, s.Get(RenderState::NormalizeNormals) != 0 ? 1 : 0);
  SetColour(p.materialDiffuse, s.material.diffuse);
  SetColour(p.materialAmbient, s.material.ambient);
  SetColour(p.materialSpecular, s.material.specular);
  SetColour(p.materialEmissive, s.material.emissive);
  glUniform1f(p.materialPower, s.material.power);

  // Enabled lights in camera space.
  GLint types[GL_PROGRAM_LIGHTS];
  float positions[GL_PROGRAM_LIGHTS][3];
  float directions[GL_PROGRAM_LIGHTS][3];
  float diffuse[GL_PROGRAM_LIGHTS][4];
  float specular[GL_PROGRAM_LIGHTS][4];
  float ambient[GL_PROGRAM_LIGHTS][4];
  float attenuation[GL_PROGRAM_LIGHTS][4];
  float spot[GL_PROGRAM_LIGHTS][3];
  int count = 0;
  // Enabled lights beyond GL_PROGRAM_LIGHTS are left out, those with the highest numbers first.
  // The order must stay that of DrawKey.
  for (int i = 0; i < MAX_LIGHTS && count < GL_PROGRAM_LIGHTS; ++i) {
    if (!s.lightEnabled[i]) continue;
    const Light& light = s.lights[i];
    // Lights are given in world space, so the view matrix alone takes them to the camera space of
    // the vertices.
    Vec3 position = TransformPoint(light.position, view);
    Vec3 direction = Normalised(TransformDirection(light.direction, view));
    types[count] = static_cast<GLint>(light.type);
    positions[count][0] = position.x;
    positions[count][1] = position.y;
    positions[count][2] = position.z;
    directions[count][0] = direction.x;
    directions[count][1] = direction.y;
    directions[count][2] = direction.z;
    const ColorValue* colours[3] = {&light.diffuse, &light.specular, &light.ambient};
    // Pointers to the three colour arrays, in the order of `colours`, so that one loop copies them
    // all.
    float(*targets[3])[4] = {diffuse, specular, ambient};
    for (int c = 0; c < 3; ++c) {
      targets[c][count][0] = colours[c]->r;
      targets[c][count][1] = colours[c]->g;
      targets[c][count][2] = colours[c]->b;
      targets[c][count][3] = colours[c]->a;
    }
    attenuation[count][0] = light.attenuation0;
    attenuation[count][1] = light.attenuation1;
    attenuation[count][2] = light.attenuation2;
    // The range travels in the fourth component next to the three attenuation factors.
    attenuation[count][3] = light.range;
    // The angles are halved to measure from the cone's axis, and cosines can be compared with a
    // dot product directly. A `theta` of 60 degrees (about 1.047 radians) gives cos 30, about
    // 0.866.
    spot[count][0] = std::cos(light.theta * 0.5f);
    spot[count][1] = std::cos(light.phi * 0.5f);
    spot[count][2] = light.falloff;
    ++count;
  }
  glUniform1i(p.lightCount, count);
  // With no lights the arrays hold nothing; the count of 0 sent above is enough.
  if (count > 0) {
    glUniform1iv(p.lightType, count, types);
    glUniform3fv(p.lightPosition, count, &positions[0][0]);
    glUniform3fv(p.lightDirection, count, &directions[0][0]);
    glUniform4fv(p.lightDiffuse, count, &diffuse[0][0]);
    glUniform4fv(p.lightSpecular, count, &specular[0][0]);
    glUniform4fv(p.lightAmbient, count, &ambient[0][0]);
    glUniform4fv(p.lightAttenuation, count, &attenuation[0][0]);
    glUniform3fv(p.lightSpot, count, &spot[0][0]);
  }
}

// Describes the vertex layout to GL. The vertex buffer must already be bound to GL_ARRAY_BUFFER,
// because glVertexAttribPointer records the buffer bound at that moment.
void GlDevice::BindAttributes(const VertexLayout& layout, uint32_t offset, uint32_t stride) {
  auto attribute = [offset, stride](GLuint location, int32_t at, GLint size, GLenum type,
                                    GLboolean normalised) {
    // A negative position means that the format lacks this element. With its array off, the shader
    // reads the attribute's constant value, set below for normal, texture coordinates and weight.
    if (at < 0) {
      glDisableVertexAttribArray(location);
      return;
    }
    glEnableVertexAttribArray(location);
    // Positions count from the start of the buffer: a normal at byte 12 in a stream with offset 64
    // begins at byte 76.
    glVertexAttribPointer(location, size, type, normalised, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + at)));
  };
  // Screen vertices carry a fourth position component; others have three.
  attribute(ATTRIBUTE_POSITION, layout.position, layout.screen ? 4 : 3, GL_FLOAT, GL_FALSE);
  attribute(ATTRIBUTE_WEIGHT, layout.weight, 1, GL_FLOAT, GL_FALSE);
  attribute(ATTRIBUTE_NORMAL, layout.normal, 3, GL_FLOAT, GL_FALSE);
  // Packed colours: GL_BGRA reads the bytes B, G, R, A into r, g, b, a.
  attribute(ATTRIBUTE_DIFFUSE, layout.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
  attribute(ATTRIBUTE_SPECULAR, layout.specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE);
  attribute(ATTRIBUTE_TEXCOORD, layout.texCoord, 2, GL_FLOAT, GL_FALSE);
  // A vertex without a normal has none: lighting then gives the ambient part only.
  if (layout.normal < 0) glVertexAttrib3f(ATTRIBUTE_NORMAL, 0.0f, 0.0f, 0.0f);
  if (layout.texCoord < 0) glVertexAttrib2f(ATTRIBUTE_TEXCOORD, 0.0f, 0.0f);
  if (layout.weight < 0) glVertexAttrib1f(ATTRIBUTE_WEIGHT, 1.0f);
}

uint64_t GlDevice::StreamCapacity(const VertexLayout& layout) {
  const Buffer* buffer = FindBuffer(state_.streamBuffer, false);
  // A capacity of 0 makes the bounds check in DrawPrimitive fail, so a missing stream needs no
  // test of its own there.
  if (buffer == nullptr) return 0;
  return StreamVertexCapacity(buffer->shadow.size(), state_.streamOffset, state_.streamStride, layout.size);
}

void GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  VertexLayout layout = DescribeFvf(state_.fvf);
  uint64_t count = PrimitiveVertexCount(type, primitiveCount);
  // The sum is made in 64 bits, so a large start cannot wrap round and pass the check.
  if (!layout.valid || count == 0 || static_cast<uint64_t>(startVertex) + count > StreamCapacity(layout))
    return;
  PrepareDraw(layout);
  // The buffer is known to exist here: without one the capacity would be 0 and the draw already
  // refused.
  glBindBuffer(GL_ARRAY_BUFFER, FindBuffer(state_.streamBuffer, false)->name);
  BindAttributes(layout, state_.streamOffset, state_.streamStride);
  glDrawArrays(PrimitiveMode(type), static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
}

void GlDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t /*minIndex*/,
                                    uint32_t /*vertexCount*/, uint32_t startIndex, uint32_t primitiveCount) {
  VertexLayout layout = DescribeFvf(state_.fvf);
  uint64_t count = PrimitiveVertexCount(type, primitiveCount);
  Buffer* indices = FindBuffer(state_.indexBuffer, true);
  if (!layout.valid || count == 0 || indices == nullptr) return;
  uint64_t capacity = StreamCapacity(layout);
  // Two bytes to an index.
  uint64_t available = indices->shadow.size() / 2;
  // The start is tested first so that the subtraction cannot go below zero. With 300 indices and a
  // start of 294, up to 6 can be drawn.
  if (startIndex > available || count > available - startIndex) return;
  // The largest index of the whole buffer settles most draws without a scan.
  bool fits = baseVertex >= 0 && static_cast<uint64_t>(indices->maxIndex) + baseVertex < capacity;
  // The quick test can fail for a draw that is fine, if the largest index lies in another part of
  // the buffer or `baseVertex` is negative. Then the indices of this draw are examined. With a
  // largest index of 99 and a base of 50, 150 vertices are enough without a scan.
  if (!fits && !IndexedDrawFits(indices->shadow.data(), indices->shadow.size(), startIndex, count, baseVertex,
                                capacity)) {
    return;
  }
  PrepareDraw(layout);
  glBindBuffer(GL_ARRAY_BUFFER, FindBuffer(state_.streamBuffer, false)->name);
  BindAttributes(layout, state_.streamOffset, state_.streamStride);
  // The index binding is stored in the vertex array object, so it has to follow PrepareDraw, which
  // binds that object.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->name);
  glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2), baseVertex);
}

void GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
  VertexLayout layout = DescribeFvf(state_.fvf);
  uint64_t count = PrimitiveVertexCount(type, primitiveCount);
  // Drawing from memory leaves no stream source behind.
  state_.streamBuffer = 0;
  state_.streamOffset = 0;
  state_.streamStride = 0;
  if (!layout.valid || count == 0 || vertices == nullptr || stride < static_cast<uint32_t>(layout.size))
    return;
  uint64_t bytes = count * stride;
  if (bytes > MAX_DEVICE_BUFFER_BYTES) return;
  PrepareDraw(layout);
  glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
  UploadStream(GL_ARRAY_BUFFER, streamBuffer_, streamCapacity_, vertices, bytes);
  // The vertices were written at the start of the stream buffer, hence offset 0, with the caller's
  // stride.
  BindAttributes(layout, 0, stride);
  glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
}

void GlDevice::DrawIndexedTrianglesUP(uint32_t primitiveCount, const uint16_t* indices, uint32_t vertexCount,
                                      const void* vertices, uint32_t stride) {
  VertexLayout layout = DescribeFvf(state_.fvf);
  uint64_t count = PrimitiveVertexCount(PrimitiveType::TriangleList, primitiveCount);
  state_.streamBuffer = 0;
  state_.streamOffset = 0;
  state_.streamStride = 0;
  if (!layout.valid || count == 0 || indices == nullptr || vertices == nullptr || vertexCount == 0 ||
      stride < static_cast<uint32_t>(layout.size))
    return;
  uint64_t bytes = uint64_t{vertexCount} * stride;
  // The indices take two bytes each and have the same size limit as the vertices.
  if (bytes > MAX_DEVICE_BUFFER_BYTES || count * 2 > MAX_DEVICE_BUFFER_BYTES) return;
  uint32_t largest = 0;
  for (uint64_t i = 0; i < count; ++i) largest = indices[i] > largest ? indices[i] : largest;
  // An index past the last vertex would read outside the uploaded data, so the whole draw is
  // dropped: with 4 vertices the largest index allowed is 3.
  if (largest >= vertexCount) return;
  PrepareDraw(layout);
  glBindBuffer(GL_ARRAY_BUFFER, streamBuffer_);
  UploadStream(GL_ARRAY_BUFFER, streamBuffer_, streamCapacity_, vertices, bytes);
  BindAttributes(layout, 0, stride);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
  // Index storage has its own capacity variable, since the two stream buffers grow independently.
  UploadStream(GL_ELEMENT_ARRAY_BUFFER, streamIndices_, streamIndexCapacity_, indices, count * 2);
  // The range 0 to `largest` is a promise to GL that no index lies outside it; the scan above is
  // what makes it true. The null pointer means byte 0 of the bound index buffer.
  glDrawRangeElements(GL_TRIANGLES, 0, largest, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
}

}  // namespace kq
