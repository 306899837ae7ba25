// Creating, writing and releasing a model slot's buffers on the device or in their CPU arrays.
#include "render/model_device_buffers.h"

#include <algorithm>
#include <limits>

#include "display/graphics_device.h"

namespace kq {
namespace {

// drawMode 1: one buffer per group with a vertex per fan-triangle corner, built from the rest
// positions and the file normals. A refused buffer leaves its group with count 0.
void CreateGroupVertexBuffers(GraphicsDevice* device, const ModelRecord& record, const ModelBuffers& buffers,
                              ModelDeviceBuffers& out) {
  const int groups = BufferGroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    const int32_t n = GroupVertexCount(record, buffers, g);
    // The count is cleared before anything can fail; the draw and the deformed rewrite both pass
    // over a group whose count is not positive.
    out.bufferCounts[g] = 0;
    if (n == 0) continue;
    // The element size comes from the CPU vector's type, here the 36-byte DeviceVertex, so a group
    // of two triangles (n = 6) asks for 216 bytes.
    OpenBuffer vertices = CreateOpenBuffer(device, BufferKind::BufferVertices, static_cast<size_t>(n),
                                           out.vertexBuffers[g], out.cpuVertexBuffers[g]);
    if (vertices.bytes == nullptr) continue;
    WriteGroupVertices(record, buffers, g, vertices.Bytes());
    CloseBuffer(device, vertices);
    out.bufferCounts[g] = n;
  }
}

// drawMode 2: the shared mesh's one vertex buffer and an index buffer per group. Without the vertex
// buffer no group has anything to draw.
void CreateSharedMeshBuffers(GraphicsDevice* device, const ModelRecord& record, const SharedVertexMesh& mesh,
                             ModelDeviceBuffers& out) {
  OpenBuffer vertices =
      CreateOpenBuffer(device, BufferKind::BufferVertices, static_cast<size_t>(mesh.vertexCount),
                       out.vertexBuffers[0], out.cpuVertexBuffers[0]);
  // This has to be read before CloseBuffer, which resets `vertices` and would make the test fail
  // every time.
  const bool drawable = vertices.bytes != nullptr;
  WriteSharedMeshVertices(mesh, vertices.Bytes());
  CloseBuffer(device, vertices);
  const int groups = BufferGroupsInUse(record);
  for (int g = 0; drawable && g < groups; ++g) {
    out.bufferCounts[g] = 0;
    const size_t n = MeshFaceIndexCount(mesh.groupFaces[g]);
    if (n == 0) continue;
    // CreateOpenBuffer overwrites the handle without releasing what it held, so an earlier index
    // buffer has to go first or it could no longer be released.
    ReleaseBufferHandle(device, out.indexBuffers[g]);
    OpenBuffer indices =
        CreateOpenBuffer(device, BufferKind::Indices, n, out.indexBuffers[g], out.cpuIndexBuffers[g]);
    if (indices.bytes == nullptr) continue;
    WriteMeshFaceIndices(mesh.groupFaces[g], indices.Bytes());
    CloseBuffer(device, indices);
    // The count is in indices, not triangles: DrawGroups divides it by 3, so 12 indices draw 4
    // triangles.
    out.bufferCounts[g] = static_cast<int32_t>(n);
  }
}

// Makes and fills the vertex and index buffers of one bone-pair batch from its vertices and faces.
// Without its vertex buffer, or with its index buffer refused, the batch draws nothing.
void CreateBatchBuffers(GraphicsDevice* device, const BonePairBatch& batch, BatchDeviceBuffers& out) {
  // DrawBlendedModel skips a batch whose indexCount is not positive, so each early return below
  // leaves the batch undrawn, even when its vertex buffer was made.
  out.indexCount = 0;
  // A negative vertexCount cast to size_t would become a huge number; raised to 0 it makes
  // CreateOpenBuffer return an empty buffer.
  OpenBuffer vertices =
      CreateOpenBuffer(device, BufferKind::BlendVertices, static_cast<size_t>(std::max(batch.vertexCount, 0)),
                       out.vertexBufferHandle, out.vertexBuffer);
  if (vertices.bytes == nullptr) return;
  WriteBatchVertices(batch, vertices.Bytes());
  CloseBuffer(device, vertices);
  const size_t n = MeshFaceIndexCount(batch.faces);
  if (n == 0) return;
  ReleaseBufferHandle(device, out.indexBufferHandle);
  OpenBuffer indices = CreateOpenBuffer(device, BufferKind::Indices, n, out.indexBufferHandle, out.indexBuffer);
  if (indices.bytes == nullptr) return;
  WriteMeshFaceIndices(batch.faces, indices.Bytes());
  CloseBuffer(device, indices);
  out.indexCount = static_cast<int32_t>(n);
}

// drawMode 3: every batch of every group, in group and batch order.
void CreateBatchBuffers(GraphicsDevice* device, const ModelRecord& record, const BonePairBatches& batches,
                        ModelDeviceBuffers& out) {
  const int groups = BufferGroupsInUse(record);
  for (int g = 0; g < groups; ++g) {
    const std::vector<BonePairBatch>& list = batches.batches[g];
    // Entry b belongs to batch b of the list, and the draw pairs them by that index. Assigning
    // drops the old entries without releasing their handles, which is why the slot must be
    // released beforehand.
    out.batches[g].assign(list.size(), BatchDeviceBuffers{});
    for (size_t b = 0; b < list.size(); ++b) CreateBatchBuffers(device, list[b], out.batches[g][b]);
  }
}

}  // namespace

ModelDeviceBuffers* DeviceBuffersOf(ModelDeviceBufferTable& table, int slot) {
  return slot >= 0 && slot < MAX_MODEL_SLOTS ? &table.slots[slot] : nullptr;
}

const ModelDeviceBuffers* DeviceBuffersOf(const ModelDeviceBufferTable& table, int slot) {
  return slot >= 0 && slot < MAX_MODEL_SLOTS ? &table.slots[slot] : nullptr;
}

void CreateModelDeviceBuffers(GraphicsDevice* device, const ModelRecord& record, const ModelBuffers& buffers,
                              ModelDeviceBuffers& out) {
  switch (record.drawMode) {
    case 1:
      CreateGroupVertexBuffers(device, record, buffers, out);
      break;
    case 2:
      if (buffers.sharedMesh) CreateSharedMeshBuffers(device, record, *buffers.sharedMesh, out);
      break;
    case 3:
      if (buffers.bonePairBatches) CreateBatchBuffers(device, record, *buffers.bonePairBatches, out);
      break;
    default:
      break;  // drawMode 0 draws from the record's own arrays
  }
}

void WriteDeformedModelBuffers(GraphicsDevice* device, const ModelRecord& record, const ModelBuffers& buffers,
                               ModelDeviceBuffers& out) {
  // Mode 3 needs no rewrite because the pose reaches the device through the bone matrices set at
  // each draw, not through the vertices.
  if (record.drawMode == 1) {
    for (int g = 0; g < MAX_BUFFER_GROUPS; ++g) {
      if (out.bufferCounts[g] <= 0) continue;
      OpenBuffer vertices = OpenExistingBuffer(device, out.vertexBuffers[g],
                                               static_cast<size_t>(out.bufferCounts[g]), out.cpuVertexBuffers[g]);
      // A failed lock skips the rewrite but keeps the buffer and its count, so the group is still
      // drawn with the vertices last written.
      if (vertices.bytes == nullptr) continue;
      WriteDeformedGroupVertices(record, buffers, g, vertices.Bytes());
      CloseBuffer(device, vertices);
    }
  } else if (record.drawMode == 2 && buffers.sharedMesh) {
    const SharedVertexMesh& mesh = *buffers.sharedMesh;
    // Only the shared vertices are reopened; the index buffers keep what they got at creation,
    // since deformation moves vertices but leaves the faces as they are.
    OpenBuffer vertices =
        OpenExistingBuffer(device, out.vertexBuffers[0], SharedMeshDeformedCount(mesh), out.cpuVertexBuffers[0]);
    if (vertices.bytes == nullptr) return;
    WriteDeformedSharedMeshPositions(mesh, vertices.Bytes());
    CloseBuffer(device, vertices);
  }
}

// Handles of 0 are skipped and every group is visited whatever the drawMode, so a slot without
// buffers, or one already released, can pass through again.
void ReleaseModelDeviceBuffers(GraphicsDevice* device, ModelDeviceBuffers& buffers) {
  for (int g = 0; g < MAX_BUFFER_GROUPS; ++g) {
    ReleaseBufferHandle(device, buffers.vertexBuffers[g]);
    ReleaseBufferHandle(device, buffers.indexBuffers[g]);
    buffers.bufferCounts[g] = 0;
    buffers.cpuVertexBuffers[g] = {};
    buffers.cpuIndexBuffers[g] = {};
  }
  for (std::vector<BatchDeviceBuffers>& list : buffers.batches) {
    for (BatchDeviceBuffers& batch : list) {
      // BatchDeviceBuffers does not release its handles when destroyed, so this must happen before
      // the list is emptied.
      ReleaseBufferHandle(device, batch.vertexBufferHandle);
      ReleaseBufferHandle(device, batch.indexBufferHandle);
    }
    list = {};
  }
}

// Callers test `bytes` for success. Without a device, `cpuData` must already have room for `count`
// elements, which the template overload ensures by sizing the vector first, and `handle` is left
// alone.
OpenBuffer CreateOpenBuffer(GraphicsDevice* device, BufferKind kind, size_t count, size_t elementSize,
                            DeviceHandle& handle, void* cpuData) {
  OpenBuffer open;
  // Device lengths are 32-bit, and dividing the limit avoids a product that could itself overflow.
  // With 36-byte elements, 119304647 still pass and one more is refused.
  if (count == 0 || elementSize == 0 || count > std::numeric_limits<uint32_t>::max() / elementSize)
    return open;
  const size_t size = count * elementSize;
  if (device == nullptr) {
    open.bytes = static_cast<uint8_t*>(cpuData);
    open.size = open.bytes != nullptr ? size : 0;
    return open;
  }
  const auto length = static_cast<uint32_t>(size);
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
  // A non-zero handle here marks the buffer as locked, and CloseBuffer relies on it to know what
  // to unlock.
  open.handle = handle;
  return open;
}

// The handle is passed by value because nothing is created or replaced here; unlike in
// CreateOpenBuffer, a failed lock leaves the buffer alive.
OpenBuffer OpenExistingBuffer(GraphicsDevice* device, DeviceHandle handle, size_t count, size_t elementSize,
                              void* cpuData, size_t cpuCount) {
  OpenBuffer open;
  if (count == 0 || elementSize == 0 || count > std::numeric_limits<uint32_t>::max() / elementSize)
    return open;
  if (device == nullptr) {
    open.bytes = static_cast<uint8_t*>(cpuData);
    // The smaller count wins, so a writer that keeps to `size` stays inside the array: 10 elements
    // asked of an array of 6, at 36 bytes each, give 216 bytes.
    open.size = open.bytes != nullptr ? (count < cpuCount ? count : cpuCount) * elementSize : 0;
    return open;
  }
  if (handle == 0) return open;
  void* locked = device->LockBuffer(handle);
  if (locked == nullptr) return open;
  open.bytes = static_cast<uint8_t*>(locked);
  open.size = count * elementSize;
  open.handle = handle;
  return open;
}

void CloseBuffer(GraphicsDevice* device, OpenBuffer& buffer) {
  if (device != nullptr && buffer.handle != 0) device->UnlockBuffer(buffer.handle);
  // Clearing the handle makes a second close do nothing, and clearing `bytes` drops a pointer that
  // is no longer valid once the buffer is unlocked.
  buffer = OpenBuffer{};
}

void ReleaseBufferHandle(GraphicsDevice* device, DeviceHandle& handle) {
  if (device != nullptr && handle != 0) device->ReleaseBuffer(handle);
  // Zeroing the caller's handle keeps a repeated release from reaching the device twice, and the
  // draw code reads 0 as no buffer.
  handle = 0;
}

}  // namespace kq
