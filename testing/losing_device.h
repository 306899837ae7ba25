// A graphics device in front of another that can lose it: Present reports the loss, the device
// stays lost for a number of cooperative-level checks and then asks for a reset, which the device
// behind does for real. Lets the player's recovery run on any device, the GL one included.
#pragma once

#include "display/graphics_device.h"

namespace kq {

// Passes drawing, state and resource calls straight to the device behind, even during a loss, and
// acts out the loss in Present, TestCooperativeLevel and Reset, which share lost_ and lostChecks_.
// Present starts the loss when armed, each check uses up one count, and a Reset that the device
// behind accepts ends it. With lostChecksBeforeReset at 2, the checks answer Lost, Lost, NotReset,
// and Reset is refused until the second check has been made.
class LosingDevice final : public GraphicsDevice {
 public:
  explicit LosingDevice(GraphicsDevice& inner) : inner_(inner) {}

  // One-shot: Present clears it, so each further loss must be armed again. Arming it during a loss
  // restarts the countdown at the next Present.
  bool loseOnNextPresent = false;  // the next Present reports the device lost (and presents nothing)
  // Read at the moment of loss; a change made during a loss counts from the next one.
  int lostChecksBeforeReset = 0;   // TestCooperativeLevel answers Lost this often before NotReset

  // Stays true after the checks have run out, until a Reset succeeds.
  bool Lost() const { return lost_; }
  // Counts successful resets, including those made while the device was not lost.
  int Resets() const { return resets_; }
  // Counts the calls handed to the device behind, whatever status it returned.
  int Presents() const { return presents_; }

  DeviceStatus TestCooperativeLevel() override;
  bool Reset(const PresentParameters& parameters) override;
  DeviceStatus Present() override;
  int BackBufferWidth() const override { return inner_.BackBufferWidth(); }
  int BackBufferHeight() const override { return inner_.BackBufferHeight(); }

  void Clear(uint32_t flags, uint32_t argb, float depth) override { inner_.Clear(flags, argb, depth); }
  bool BeginScene() override { return inner_.BeginScene(); }
  void EndScene() override { inner_.EndScene(); }
  void SetTransform(TransformKind kind, const Matrix4& matrix) override { inner_.SetTransform(kind, matrix); }
  void SetRenderState(RenderState state, uint32_t value) override { inner_.SetRenderState(state, value); }
  void SetTextureStageState(TextureStageState state, uint32_t value) override {
    inner_.SetTextureStageState(state, value);
  }
  void SetSamplerState(SamplerState state, uint32_t value) override { inner_.SetSamplerState(state, value); }
  void SetLight(int index, const Light& light) override { inner_.SetLight(index, light); }
  void LightEnable(int index, bool enable) override { inner_.LightEnable(index, enable); }
  void SetMaterial(const Material& material) override { inner_.SetMaterial(material); }
  void SetTexture(DeviceHandle texture) override { inner_.SetTexture(texture); }

  // Handles are those of the device behind, passed on untranslated. A loss releases none of them
  // here, so freeing them before a reset is left to the caller.
  DeviceHandle CreateVertexBuffer(uint32_t byteLength, uint32_t fvf) override {
    return inner_.CreateVertexBuffer(byteLength, fvf);
  }
  DeviceHandle CreateIndexBuffer(uint32_t byteLength) override { return inner_.CreateIndexBuffer(byteLength); }
  void* LockBuffer(DeviceHandle buffer) override { return inner_.LockBuffer(buffer); }
  void UnlockBuffer(DeviceHandle buffer) override { inner_.UnlockBuffer(buffer); }
  void ReleaseBuffer(DeviceHandle buffer) override { inner_.ReleaseBuffer(buffer); }

  DeviceHandle CreateTexture(const TexturePixels* levels, int levelCount) override {
    return inner_.CreateTexture(levels, levelCount);
  }
  bool UpdateTexture(DeviceHandle texture, int x, int y, const TexturePixels& pixels) override {
    return inner_.UpdateTexture(texture, x, y, pixels);
  }
  void ReleaseTexture(DeviceHandle texture) override { inner_.ReleaseTexture(texture); }

  void SetFVF(uint32_t fvf) override { inner_.SetFVF(fvf); }
  void SetStreamSource(DeviceHandle buffer, uint32_t offsetBytes, uint32_t stride) override {
    inner_.SetStreamSource(buffer, offsetBytes, stride);
  }
  void SetIndices(DeviceHandle buffer) override { inner_.SetIndices(buffer); }
  void DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override {
    inner_.DrawPrimitive(type, startVertex, primitiveCount);
  }
  void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                            uint32_t startIndex, uint32_t primitiveCount) override {
    inner_.DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
  }
  void DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride) override {
    inner_.DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }

 private:
  // Not owned: the device behind must outlive this object.
  GraphicsDevice& inner_;
  bool lost_ = false;
  // Has meaning only while lost_ is set; at 0 the device is ready for a reset.
  int lostChecks_ = 0;
  int resets_ = 0;
  int presents_ = 0;
};

}  // namespace kq
