// Writing a model slot's vertex and index buffers: through the graphics device when the player has
// one (created, locked, written and unlocked there), else into the CPU arrays that stand for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/device_types.h"

namespace kq {

class GraphicsDevice;

// A buffer open for writing: `size` bytes at `bytes`, null when there is nothing to write. A
// device buffer stays locked until CloseBuffer.
struct OpenBuffer {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  DeviceHandle handle = 0;  // the locked device buffer; 0 for a CPU array
};

// Kinds of buffer the deformation makes: 36-byte vertices, 40-byte blend vertices, 16-bit indices.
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

// `size` bytes of `value` at byte `offset`, where they fit.
inline void WriteBytes(const OpenBuffer& buffer, size_t offset, const void* value, size_t size) {
  if (buffer.bytes != nullptr && offset <= buffer.size && size <= buffer.size - offset) {
    std::memcpy(buffer.bytes + offset, value, size);
  }
}

// Element `index` of a buffer of `Element` records.
template <class Element>
void WriteElement(const OpenBuffer& buffer, size_t index, const Element& value) {
  WriteBytes(buffer, index * sizeof(Element), &value, sizeof(Element));
}

}  // namespace kq
