// The graphics device on OpenGL 3.3 core: draws into an offscreen back buffer (multisampled when
// asked) with a GLSL emulation of the fixed-function pipeline, reads it back or blits it out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "display/graphics_device.h"
#include "gl_program.h"
#include "present_pass.h"

namespace kq {

class GlDevice final : public GraphicsDevice {
 public:
  // Makes the device in the GL context current on this thread (OpenGL 3.3 core or later); null,
  // with the reason in `error`, when the context cannot run it. The context must stay current
  // whenever the device is called, and outlive it.
  static std::unique_ptr<GlDevice> Create(const PresentParameters& parameters, std::string& error);
  // Hands over a general program built elsewhere, in a context whose objects this one shares,
  // waiting for it where it is not built yet. False when there is none: the device builds its own.
  using GeneralProgramSource = std::function<bool(GlProgram& program)>;
  // The same, with the general program taken from `general` where it offers one. It is asked for
  // when the first scene begins or the first draw is made, so that it is built meanwhile.
  static std::unique_ptr<GlDevice> Create(const PresentParameters& parameters, std::string& error,
                                          GeneralProgramSource general);
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // The back buffer as RGBA bytes, rows from the top, BackBufferWidth() x BackBufferHeight().
  bool ReadBackBuffer(std::vector<uint8_t>& rgba);
  // Copies the back buffer into `framebuffer` (0: the default one), scaled to width x height. At
  // the back buffer's own size a multisampled one is resolved straight into it, in one pass.
  void BlitTo(unsigned int framebuffer, int width, int height);
  // Called by Present, for a window to show the frame.
  void SetPresentCallback(void (*callback)(void* context), void* context);
  bool Multisampled() const { return samples_ > 0; }

  // Which programs draws use: the general program only; variants with the draw's switches folded
  // in, compiled at the next BeginScene after a draw first needs them (until then the general
  // program draws, with the same result); or variants compiled as soon as a draw needs one.
  enum class ProgramVariants { GeneralOnly, BetweenFrames, WhenNeeded };
  void SetProgramVariants(ProgramVariants mode) { variantMode_ = mode; }
  // Compiles the variants of `keys` (made with NormalisedKey) that do not exist yet.
  void PrepareProgramVariants(const GlProgramKey* keys, int count);
  // Variants compiled so far, those waiting for the next frame boundary, and the common ones that
  // frames compile a few at a time once the first frame is presented.
  int ProgramVariantCount() const { return static_cast<int>(variants_.size()); }
  int PendingProgramVariantCount() const { return static_cast<int>(pendingVariants_.size()); }
  int WarmProgramVariantCount() const { return static_cast<int>(warmVariants_.size()); }
  // Whether the variant of `key` was compiled and linked.
  bool HasProgramVariant(const GlProgramKey& key) const;
  // The key of a draw of `layout` in the current state.
  GlProgramKey DrawKey(const VertexLayout& layout) const;

  DeviceStatus TestCooperativeLevel() override { return DeviceStatus::Ok; }
  bool Reset(const PresentParameters& parameters) override;
  DeviceStatus Present() override;
  int BackBufferWidth() const override { return parameters_.width; }
  int BackBufferHeight() const override { return parameters_.height; }

  void Clear(uint32_t flags, uint32_t argb, float depth) override;
  bool BeginScene() override;
  void EndScene() override { inScene_ = false; }

  void SetTransform(TransformKind kind, const Matrix4& matrix) override;
  void SetRenderState(RenderState state, uint32_t value) override;
  void SetTextureStageState(TextureStageState state, uint32_t value) override;
  void SetSamplerState(SamplerState state, uint32_t value) override;
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool enable) override;
  void SetMaterial(const Material& material) override { state_.material = material; }
  void SetTexture(DeviceHandle texture) override { state_.texture = texture; }

  DeviceHandle CreateVertexBuffer(uint32_t byteLength, uint32_t fvf) override;
  DeviceHandle CreateIndexBuffer(uint32_t byteLength) override;
  void* LockBuffer(DeviceHandle buffer) override;
  void UnlockBuffer(DeviceHandle buffer) override;
  void ReleaseBuffer(DeviceHandle buffer) override;

  DeviceHandle CreateTexture(const TexturePixels* levels, int levelCount) override;
  bool UpdateTexture(DeviceHandle texture, int x, int y, const TexturePixels& pixels) override;
  void ReleaseTexture(DeviceHandle texture) override;

  void SetFVF(uint32_t fvf) override { state_.fvf = fvf; }
  void SetStreamSource(DeviceHandle buffer, uint32_t offsetBytes, uint32_t stride) override;
  void SetIndices(DeviceHandle buffer) override { state_.indexBuffer = buffer; }
  void DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                            uint32_t startIndex, uint32_t primitiveCount) override;
  void DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride) override;
  bool DrawsIndexedFromMemory() const override { return true; }
  void DrawIndexedTrianglesUP(uint32_t primitiveCount, const uint16_t* indices, uint32_t vertexCount,
                              const void* vertices, uint32_t stride) override;

 private:
  struct Buffer {
    GLuint name = 0;
    bool index = false;
    std::vector<uint8_t> shadow;  // the contents, kept for locking and for index range checks
    uint32_t maxIndex = 0;        // index buffers: the largest index, as of the last unlock
  };
  struct Texture {
    GLuint name = 0;
    int width = 0;
    int height = 0;
  };

  GlDevice() = default;
  bool Initialise(const PresentParameters& parameters, GeneralProgramSource general, std::string& error);
  // Takes the general program from its source, or builds it, when that is still to be done.
  void TakeGeneralProgram();
  bool MakeBackBuffer(const PresentParameters& parameters);
  void DestroyBackBuffer();
  // Copies a multisampled back buffer into the single-sample one; returns the one to read.
  GLuint ResolvedFramebuffer();
  Buffer* FindBuffer(DeviceHandle handle, bool index);
  // Sets every GL state and uniform a draw of `layout` needs.
  void PrepareDraw(const VertexLayout& layout);
  // The world-view and normal matrices of both world transforms.
  void UploadWorldMatrices(const GlProgram& p);
  // Calls that change GL state behind PrepareDraw's back make the next draw set up everything.
  void ForgetDrawSetUp() { setUpValid_ = false; }
  // The program for a draw of `layout`: its variant where one exists, else the general program.
  const GlProgram& ChooseProgram(const VertexLayout& layout);
  // Compiles one variant and keeps it (a failed one as empty, so that the general program draws).
  const GlProgram& AddVariant(const GlProgramKey& key);
  void CompilePendingVariants();
  // Compiles up to `count` of the common variants still waiting.
  void CompileWarmVariants(int count);
  void BindAttributes(const VertexLayout& layout, uint32_t offset, uint32_t stride);
  uint64_t StreamCapacity(const VertexLayout& layout);

  PresentParameters parameters_;
  DeviceState state_;
  // The state the last draw was set up with (world matrices and stream left out), its program.
  DeviceState setUp_;
  DeviceState setUpKey_;
  const GlProgram* setUpProgram_ = nullptr;
  bool setUpValid_ = false;
  GlProgram program_;  // the general program
  GeneralProgramSource generalSource_;  // where program_ comes from, until it is taken
  bool programMissing_ = false;  // neither the source nor the device could build one
  std::unordered_map<uint64_t, GlProgram> variants_;  // by packed key
  std::vector<GlProgramKey> pendingVariants_;
  std::vector<GlProgramKey> warmVariants_;  // common keys not compiled yet, taken from the back
  static constexpr int WARM_VARIANTS_PER_FRAME = 4;
  ProgramVariants variantMode_ = ProgramVariants::BetweenFrames;
  GLuint vertexArray_ = 0;
  GLuint streamBuffer_ = 0;  // vertices drawn from memory
  GLuint streamIndices_ = 0;  // indices drawn from memory
  uint64_t streamCapacity_ = 0;  // bytes of storage the two stream buffers have
  uint64_t streamIndexCapacity_ = 0;
  GLuint sampler_ = 0;
  GLuint framebuffer_ = 0;  // drawn into
  GLuint colour_ = 0;         // single-sample: the colour renderbuffer
  GLuint colourTexture_ = 0;  // multisampled: the colour texture, which the present pass reads
  PresentPass presentPass_;
  bool presentPassTried_ = false;
  bool flippedResolveRefused_ = false;  // the driver cannot resolve into a turned-over rectangle
  bool blitted_ = false;                // BlitTo was called before
  GLuint depth_ = 0;
  GLuint resolveFramebuffer_ = 0;  // multisampled only: the resolved copy
  GLuint resolveColour_ = 0;
  int samples_ = 0;
  int maxSamples_ = 0;
  int maxTextureSide_ = 0;
  bool clipControl_ = false;
  bool inScene_ = false;
  bool presented_ = false;  // a frame has been presented
  std::map<DeviceHandle, Buffer> buffers_;
  std::map<DeviceHandle, Texture> textures_;
  DeviceHandle nextHandle_ = 1;
  void (*presentCallback_)(void* context) = nullptr;
  void* presentContext_ = nullptr;
};

}  // namespace kq
