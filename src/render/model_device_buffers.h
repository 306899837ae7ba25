// A model slot's vertex and index buffers: made on the graphics device from the per-mode structures
// the deformation builds (created, locked, written and unlocked there), or without a device in the
// CPU arrays that stand for them; rewritten on each deformed frame and released with the slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/model_buffer_images.h"
#include "display/device_types.h"
#include "formats/model_record.h"
#include "scene/model_buffers.h"
#include "scene/model_slots.h"

namespace kq {

class GraphicsDevice;

// drawMode 3: one bone-pair batch's buffers, drawn as an indexed triangle list of `indexCount`
// indices from `vertexBufferHandle` (FVF_BLEND_VERTEX) and `indexBufferHandle`; with no device,
// `vertexBuffer` and `indexBuffer` hold the same bytes. A refused buffer leaves its handle 0 and
// `indexCount` 0.
struct BatchDeviceBuffers {
  DeviceHandle vertexBufferHandle = 0;
  DeviceHandle indexBufferHandle = 0;
  std::vector<BatchVertex> vertexBuffer;  // without a device only
  std::vector<uint16_t> indexBuffer;      // without a device only
  int32_t indexCount = 0;
};

// Buffer handles by the record's drawMode (0 is none; a refused buffer stays 0 with count 0):
//   0: no buffers; the model is drawn from the record's arrays.
//   1: vertexBuffers[g] is group g's triangle list, bufferCounts[g] vertices of FVF_BUFFER_VERTEX
//      (36 bytes), three per fan triangle of the group's faces in face order. Each deformed frame
//      rewrites their positions and normals.
//   2: vertexBuffers[0] holds the shared mesh's vertices (FVF_BUFFER_VERTEX, as many as the mesh's
//      vertexCount); indexBuffers[g] is group g's indexed triangle list of bufferCounts[g] 16-bit
//      indices into it. Each deformed frame rewrites the positions.
//   3: these arrays stay empty; `batches[g]` holds the buffers of group g's bone-pair batches, in
//      the order of the slot's BonePairBatches.
// Without a device the handles stay 0 and the same bytes go to `cpuVertexBuffers` (mode 1: one per
// group; mode 2: entry 0) and `cpuIndexBuffers` (mode 2: one per group).
struct ModelDeviceBuffers {
  DeviceHandle vertexBuffers[MAX_BUFFER_GROUPS] = {};
  DeviceHandle indexBuffers[MAX_BUFFER_GROUPS] = {};
  int32_t bufferCounts[MAX_BUFFER_GROUPS] = {};
  std::vector<DeviceVertex> cpuVertexBuffers[MAX_BUFFER_GROUPS];
  std::vector<uint16_t> cpuIndexBuffers[MAX_BUFFER_GROUPS];
  std::vector<BatchDeviceBuffers> batches[MAX_BUFFER_GROUPS];
};

// The buffers of the 64 model slots, by slot number.
struct ModelDeviceBufferTable {
  ModelDeviceBuffers slots[MAX_MODEL_SLOTS];
};

// The buffers of slot `slot`; null for a number outside 0..63.
ModelDeviceBuffers* DeviceBuffersOf(ModelDeviceBufferTable& table, int slot);
const ModelDeviceBuffers* DeviceBuffersOf(const ModelDeviceBufferTable& table, int slot);

// Makes the buffers of the record's drawMode from the structures RebuildModelBuffers just built
// into `buffers`; the slot's previous buffers must have been released.
void CreateModelDeviceBuffers(GraphicsDevice* device, const ModelRecord& record, const ModelBuffers& buffers,
                              ModelDeviceBuffers& out);

// A deformed frame: rewrites what DeformModel changed (mode 1 positions and normals, mode 2
// positions); modes 0 and 3 have nothing to rewrite.
void WriteDeformedModelBuffers(GraphicsDevice* device, const ModelRecord& record, const ModelBuffers& buffers,
                               ModelDeviceBuffers& out);

// Releases every buffer of the slot (group buffers, shared mesh, batches) and empties the arrays
// standing for them; all counts become 0.
void ReleaseModelDeviceBuffers(GraphicsDevice* device, ModelDeviceBuffers& buffers);

// A buffer open for writing: `size` bytes at `bytes`, null when there is nothing to write. A
// device buffer stays locked until CloseBuffer.
struct OpenBuffer {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  DeviceHandle handle = 0;  // the locked device buffer; 0 for a CPU array

  BufferBytes Bytes() const { return {bytes, size}; }
};

// Kinds of buffer a slot has: 36-byte vertices, 40-byte blend vertices, 16-bit indices.
enum class BufferKind : uint8_t { BufferVertices, BlendVertices, Indices };

// Makes a buffer of `count` elements of `elementSize` bytes and opens it. With a device the buffer
// is created into `handle` and locked (a refused creation or lock leaves `handle` 0 and returns an
// empty OpenBuffer); without one, `cpu` is filled with `count` zeroed elements. A count of 0 makes
// nothing.
OpenBuffer CreateOpenBuffer(GraphicsDevice* device, BufferKind kind, size_t count, size_t elementSize,
                            DeviceHandle& handle, void* cpuData);

template <class Element>
OpenBuffer CreateOpenBuffer(GraphicsDevice* device, BufferKind kind, size_t count, DeviceHandle& handle,
                            std::vector<Element>& cpu) {
  if (device == nullptr) cpu.assign(count, Element{});
  return CreateOpenBuffer(device, kind, count, sizeof(Element), handle,
                          device == nullptr ? cpu.data() : nullptr);
}

// Opens an existing buffer of `count` elements to rewrite part of it: the device buffer `handle`
// (locked) or the CPU array, cut to what the array holds.
OpenBuffer OpenExistingBuffer(GraphicsDevice* device, DeviceHandle handle, size_t count, size_t elementSize,
                              void* cpuData, size_t cpuCount);

template <class Element>
OpenBuffer OpenExistingBuffer(GraphicsDevice* device, DeviceHandle handle, size_t count,
                              std::vector<Element>& cpu) {
  return OpenExistingBuffer(device, handle, count, sizeof(Element), cpu.data(), cpu.size());
}

// Unlocks a device buffer; nothing for a CPU array.
void CloseBuffer(GraphicsDevice* device, OpenBuffer& buffer);

// Releases a device buffer (a handle of 0 is none) and empties the handle.
void ReleaseBufferHandle(GraphicsDevice* device, DeviceHandle& handle);

}  // namespace kq
