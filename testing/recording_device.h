// A graphics device that draws nothing: it records every call with its arguments (and copies of
// the vertices drawn from memory), keeps buffer and texture contents, and can be told to fail.
// Drawing tests and the headless runner without pictures use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/graphics_device.h"

namespace kq {

enum class DeviceOp : uint8_t {
  TestCooperativeLevel,
  Reset,
  Present,
  Clear,
  BeginScene,
  EndScene,
  SetTransform,
  SetRenderState,
  SetTextureStageState,
  SetSamplerState,
  SetLight,
  LightEnable,
  SetMaterial,
  SetTexture,
  CreateVertexBuffer,
  CreateIndexBuffer,
  LockBuffer,
  UnlockBuffer,
  ReleaseBuffer,
  CreateTexture,
  UpdateTexture,
  ReleaseTexture,
  SetFVF,
  SetStreamSource,
  SetIndices,
  DrawPrimitive,
  DrawIndexedPrimitive,
  DrawPrimitiveUP,
};

const char* DeviceOpName(DeviceOp op);

// One recorded call. Which fields an operation fills:
//   key: the state, transform kind, light index or primitive type; the clear flags.
//   value: the state value, handle, FVF or enable flag; the clear colour.
//   args: the remaining numbers in argument order (draw counts and offsets, stream offset and
//     stride, buffer length, texture width, height and level count, update rectangle).
struct DeviceCall {
  DeviceOp op = DeviceOp::Clear;
  uint32_t key = 0;
  uint32_t value = 0;
  int64_t args[5] = {};
  float depth = 0.0f;
  Matrix4 matrix;
  Light light;
  Material material;
  bool succeeded = true;          // the operation's own result (false for a refused creation or draw)
  DeviceHandle result = 0;        // the handle a creation returned
  std::vector<uint8_t> vertices;  // DrawPrimitiveUP: the bytes of the vertices drawn
  DeviceState state;              // draws: the state in force

  // The copied vertices read as `Vertex` records (vertex i from byte i * stride).
  template <class Vertex>
  std::vector<Vertex> VerticesAs() const {
    std::vector<Vertex> out;
    uint64_t stride = static_cast<uint64_t>(args[1]);
    if (stride < sizeof(Vertex)) return out;
    for (uint64_t at = 0; at + sizeof(Vertex) <= vertices.size(); at += stride) {
      Vertex vertex;
      std::memcpy(&vertex, vertices.data() + at, sizeof(Vertex));
      out.push_back(vertex);
    }
    return out;
  }
};

// A call as one line of text, such as "SetRenderState(FillMode, 3)" or "SetFVF(0x1D2)".
std::string DescribeCall(const DeviceCall& call);

class RecordingDevice final : public GraphicsDevice {
 public:
  struct Buffer {
    bool index = false;
    uint32_t fvf = 0;
    std::vector<uint8_t> bytes;
  };
  struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint32_t>> levels;
  };

  explicit RecordingDevice(const PresentParameters& parameters = {});

  // Failure switches.
  bool failBeginScene = false;
  bool loseOnNextPresent = false;  // the next Present reports the device lost
  int lostChecksBeforeReset = 0;   // TestCooperativeLevel answers Lost this often before NotReset
  bool failReset = false;
  bool refuseBuffers = false;   // buffer creation returns 0
  bool refuseTextures = false;  // texture creation returns 0
  bool keepCalls = true;        // off: states, buffers and textures are kept, calls are not

  // What happened.
  const std::vector<DeviceCall>& Calls() const { return calls_; }
  std::vector<const DeviceCall*> CallsOf(DeviceOp op) const;
  std::vector<std::string> Log() const;
  void ClearCalls() { calls_.clear(); }
  const DeviceState& State() const { return state_; }
  bool Lost() const { return lost_; }
  bool InScene() const { return inScene_; }
  const Buffer* FindBuffer(DeviceHandle handle) const;
  const Texture* FindTexture(DeviceHandle handle) const;
  int LiveBufferCount() const { return static_cast<int>(buffers_.size()); }
  int LiveTextureCount() const { return static_cast<int>(textures_.size()); }
  // Calls that named a buffer or texture that does not exist (0 excepted).
  int UnknownHandleUses() const { return unknownHandleUses_; }
  // Draws refused because they read outside their buffers or had no usable format or data.
  int RefusedDraws() const { return refusedDraws_; }
  // Draws made outside BeginScene .. EndScene (the device still draws them).
  int DrawsOutsideScene() const { return drawsOutsideScene_; }

  DeviceStatus TestCooperativeLevel() override;
  bool Reset(const PresentParameters& parameters) override;
  DeviceStatus Present() override;
  int BackBufferWidth() const override { return parameters_.width; }
  int BackBufferHeight() const override { return parameters_.height; }

  void Clear(uint32_t flags, uint32_t argb, float depth) override;
  bool BeginScene() override;
  void EndScene() override;

  void SetTransform(TransformKind kind, const Matrix4& matrix) override;
  void SetRenderState(RenderState state, uint32_t value) override;
  void SetTextureStageState(TextureStageState state, uint32_t value) override;
  void SetSamplerState(SamplerState state, uint32_t value) override;
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool enable) override;
  void SetMaterial(const Material& material) override;
  void SetTexture(DeviceHandle texture) override;

  DeviceHandle CreateVertexBuffer(uint32_t byteLength, uint32_t fvf) override;
  DeviceHandle CreateIndexBuffer(uint32_t byteLength) override;
  void* LockBuffer(DeviceHandle buffer) override;
  void UnlockBuffer(DeviceHandle buffer) override;
  void ReleaseBuffer(DeviceHandle buffer) override;

  DeviceHandle CreateTexture(const TexturePixels* levels, int levelCount) override;
  bool UpdateTexture(DeviceHandle texture, int x, int y, const TexturePixels& pixels) override;
  void ReleaseTexture(DeviceHandle texture) override;

  void SetFVF(uint32_t fvf) override;
  void SetStreamSource(DeviceHandle buffer, uint32_t offsetBytes, uint32_t stride) override;
  void SetIndices(DeviceHandle buffer) override;
  void DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                            uint32_t startIndex, uint32_t primitiveCount) override;
  void DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride) override;

 private:
  DeviceCall& Record(DeviceOp op, uint32_t key = 0, uint32_t value = 0);
  DeviceHandle CreateBuffer(DeviceOp op, uint32_t byteLength, bool index, uint32_t fvf);
  void NoteHandle(DeviceHandle handle, bool known);
  // Vertices the current stream source offers for the current format (0 when it is unusable).
  uint64_t StreamCapacity() const;
  DeviceCall& RecordDraw(DeviceOp op, PrimitiveType type);

  PresentParameters parameters_;
  DeviceState state_;
  std::vector<DeviceCall> calls_;
  DeviceCall scratch_;  // where calls go while keepCalls is off
  std::map<DeviceHandle, Buffer> buffers_;
  std::map<DeviceHandle, Texture> textures_;
  DeviceHandle nextHandle_ = 1;
  bool lost_ = false;
  int lostChecks_ = 0;
  bool inScene_ = false;
  int unknownHandleUses_ = 0;
  int refusedDraws_ = 0;
  int drawsOutsideScene_ = 0;
};

}  // namespace kq
