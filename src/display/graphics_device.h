// The fixed-function device the drawing code talks to. GlDevice draws with OpenGL; RecordingDevice
// records calls for tests.
#pragma once

#include <cstdint>

#include "base/math_types.h"
#include "display/device_types.h"

namespace kq {

// Every operation the drawing, texture, deformation, camera and presentation code calls. Calls
// take effect in order; a draw uses the states in force when it is made. Texture-stage and sampler
// states are those of stage 0, the only stage the player uses. Handles of released or never-made
// objects are accepted and stand for none. Text is drawn with the same operations: glyphs go into
// a texture (white with the glyph coverage as alpha, written piecewise with UpdateTexture) and are
// drawn as screen quads, so that stage 0 modulates them with the text colour.
class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;

  // Presentation and loss. Present reports DeviceStatus::Lost when the device was lost; from then
  // on TestCooperativeLevel tells whether it can be reset (NotReset) or is still lost, and Reset
  // makes the back buffer anew with `parameters`, returns every state to its default and keeps
  // buffers and textures with their contents.
  virtual DeviceStatus TestCooperativeLevel() = 0;
  virtual bool Reset(const PresentParameters& parameters) = 0;
  virtual DeviceStatus Present() = 0;
  virtual int BackBufferWidth() const = 0;
  virtual int BackBufferHeight() const = 0;

  // A frame. `flags` is a combination of ClearFlags; `argb` the packed clear colour. A failed
  // BeginScene means nothing of the frame is to be drawn.
  virtual void Clear(uint32_t flags, uint32_t argb, float depth) = 0;
  virtual bool BeginScene() = 0;
  virtual void EndScene() = 0;

  // Row-major matrices for row vectors.
  virtual void SetTransform(TransformKind kind, const Matrix4& matrix) = 0;
  virtual void SetRenderState(RenderState state, uint32_t value) = 0;
  virtual void SetTextureStageState(TextureStageState state, uint32_t value) = 0;
  virtual void SetSamplerState(SamplerState state, uint32_t value) = 0;
  // Indices from 0 to MAX_LIGHTS - 1; others are ignored.
  virtual void SetLight(int index, const Light& light) = 0;
  virtual void LightEnable(int index, bool enable) = 0;
  virtual void SetMaterial(const Material& material) = 0;
  virtual void SetTexture(DeviceHandle texture) = 0;

  // Buffers keep their contents until released. Creation fails (returns 0) for a length of 0 or
  // above MAX_DEVICE_BUFFER_BYTES. Lock gives the whole buffer to write (nullptr for an unknown
  // handle); the contents reach the device at Unlock. Index buffers hold 16-bit indices.
  virtual DeviceHandle CreateVertexBuffer(uint32_t byteLength, uint32_t fvf) = 0;
  virtual DeviceHandle CreateIndexBuffer(uint32_t byteLength) = 0;
  virtual void* LockBuffer(DeviceHandle buffer) = 0;
  virtual void UnlockBuffer(DeviceHandle buffer) = 0;
  virtual void ReleaseBuffer(DeviceHandle buffer) = 0;

  // Textures are 32-bit ARGB with the levels UsableTextureLevels accepts (0 when level 0 is
  // unusable). UpdateTexture overwrites a rectangle of level 0 at (x, y); it is refused (false)
  // when the rectangle does not lie within the texture.
  virtual DeviceHandle CreateTexture(const TexturePixels* levels, int levelCount) = 0;
  virtual bool UpdateTexture(DeviceHandle texture, int x, int y, const TexturePixels& pixels) = 0;
  virtual void ReleaseTexture(DeviceHandle texture) = 0;

  // Drawing. The stream gives the vertex buffer, the byte offset of vertex 0 and the stride; draws
  // whose vertices or indices lie outside their buffers, or whose stride is shorter than the
  // format's vertex, draw nothing.
  virtual void SetFVF(uint32_t fvf) = 0;
  virtual void SetStreamSource(DeviceHandle buffer, uint32_t offsetBytes, uint32_t stride) = 0;
  virtual void SetIndices(DeviceHandle buffer) = 0;
  virtual void DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  // Vertex i of the draw is stream vertex baseVertex + index[startIndex + i]; minIndex and
  // vertexCount give the range of indices used.
  virtual void DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                    uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount) = 0;
  // Draws from memory the caller keeps; the stream source is left unset afterwards.
  virtual void DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) = 0;
  // A triangle list from memory given as `vertexCount` vertices and three 16-bit indices per
  // triangle: the same draw as DrawPrimitiveUP of the list the indices spell out, with each shared
  // vertex sent once. Only devices that say yes to DrawsIndexedFromMemory are given these; the
  // others get the spelled-out list.
  virtual bool DrawsIndexedFromMemory() const { return false; }
  virtual void DrawIndexedTrianglesUP(uint32_t /*primitiveCount*/, const uint16_t* /*indices*/,
                                      uint32_t /*vertexCount*/, const void* /*vertices*/,
                                      uint32_t /*stride*/) {}
};

}  // namespace kq
