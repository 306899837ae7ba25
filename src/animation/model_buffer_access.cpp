// Creating, opening and releasing a model slot's buffers on the device or in their CPU arrays.
#include "animation/model_buffer_access.h"

#include <limits>

#include "display/graphics_device.h"

namespace kq {

// Gives callers writable bytes for a slot buffer, from a locked device buffer or a CPU array.
// Failure yields an empty OpenBuffer, into which WriteBytes writes nothing. An opened device
// buffer must go through CloseBuffer to be unlocked, and ReleaseBufferHandle ends its life.
OpenBuffer CreateOpenBuffer(GraphicsDevice* device, BufferKind kind, size_t count, size_t elementSize,
                            DeviceHandle& handle, void* cpuData) {
  OpenBuffer open;
  // Dividing tests the limit without overflowing: at 40 bytes each, up to 107374182 elements fit a
  // 32-bit length. The zero test must come first, as it guards the division.
  if (count == 0 || elementSize == 0 || count > std::numeric_limits<uint32_t>::max() / elementSize)
    return open;
  const size_t size = count * elementSize;
  if (device == nullptr) {
    open.bytes = static_cast<uint8_t*>(cpuData);
    open.size = open.bytes != nullptr ? size : 0;
    return open;
  }
  const auto length = static_cast<uint32_t>(size);
  // The handle is overwritten, so release any buffer it still names beforehand.
  switch (kind) {
    case BufferKind::BufferVertices:
      handle = device->CreateVertexBuffer(length, FVF_BUFFER_VERTEX);
      break;
    case BufferKind::BlendVertices:
      handle = device->CreateVertexBuffer(length, FVF_BLEND_VERTEX);
      break;
    case BufferKind::Indices:
      handle = device->CreateIndexBuffer(length);
      break;
  }
  if (handle == 0) return open;
  void* locked = device->LockBuffer(handle);
  if (locked == nullptr) {
    // A buffer that cannot be written is as good as refused.
    ReleaseBufferHandle(device, handle);
    return open;
  }
  open.bytes = static_cast<uint8_t*>(locked);
  open.size = size;
  open.handle = handle;
  return open;
}

OpenBuffer OpenExistingBuffer(GraphicsDevice* device, DeviceHandle handle, size_t count, size_t elementSize,
                              void* cpuData, size_t cpuCount) {
  OpenBuffer open;
  if (count == 0 || elementSize == 0 || count > std::numeric_limits<uint32_t>::max() / elementSize)
    return open;
  if (device == nullptr) {
    open.bytes = static_cast<uint8_t*>(cpuData);
    // Cut to the shorter count: 100 asked of a 60-element array of 36 bytes opens 2160 bytes.
    open.size = open.bytes != nullptr ? (count < cpuCount ? count : cpuCount) * elementSize : 0;
    return open;
  }
  if (handle == 0) return open;
  void* locked = device->LockBuffer(handle);
  // A failed lock leaves the existing buffer and the caller's handle alone, unlike in creation.
  if (locked == nullptr) return open;
  open.bytes = static_cast<uint8_t*>(locked);
  open.size = count * elementSize;
  open.handle = handle;
  return open;
}

void CloseBuffer(GraphicsDevice* device, OpenBuffer& buffer) {
  if (device != nullptr && buffer.handle != 0) device->UnlockBuffer(buffer.handle);
  // Emptied so that a second close does nothing.
  buffer = OpenBuffer{};
}

void ReleaseBufferHandle(GraphicsDevice* device, DeviceHandle& handle) {
  if (device != nullptr && handle != 0) device->ReleaseBuffer(handle);
  handle = 0;
}

}  // namespace kq
