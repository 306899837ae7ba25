// The bytes of a model slot's vertex and index buffers, written into a byte range the caller
// provides (a locked device buffer or the array that stands for it without a device).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/model_record.h"
#include "scene/model_buffers.h"

namespace kq {

// `size` writable bytes at `bytes`; null when there is nothing to write.
struct BufferBytes {
  uint8_t* bytes = nullptr;
  size_t size = 0;
};

// `size` bytes of `value` at byte `offset`, where they fit.
inline void WriteBytes(const BufferBytes& buffer, size_t offset, const void* value, size_t size) {
  if (buffer.bytes != nullptr && offset <= buffer.size && size <= buffer.size - offset) {
    std::memcpy(buffer.bytes + offset, value, size);
  }
}

// Element `index` of a buffer of `Element` records.
template <class Element>
void WriteElement(const BufferBytes& buffer, size_t index, const Element& value) {
  WriteBytes(buffer, index * sizeof(Element), &value, sizeof(Element));
}

// The groups a record's buffers are built for: groupCount held to 0..MAX_GROUPS.
int BufferGroupsInUse(const ModelRecord& record);

// drawMode 1: the vertices of group `group`'s triangle list (three per fan triangle of its faces).
int32_t GroupVertexCount(const ModelRecord& record, const ModelBuffers& buffers, int group);
// The group's vertices as built: rest positions, file normals, packed diffuse and uv.
void WriteGroupVertices(const ModelRecord& record, const ModelBuffers& buffers, int group, BufferBytes out);
// A deformed frame: only the position and the normal of each vertex, from the record's deformed
// positions and vertex normals.
void WriteDeformedGroupVertices(const ModelRecord& record, const ModelBuffers& buffers, int group,
                                BufferBytes out);

// drawModes 2 and 3: the 16-bit indices of the fan triangles of `faces`, and their number.
size_t MeshFaceIndexCount(const std::vector<MeshFace>& faces);
void WriteMeshFaceIndices(const std::vector<MeshFace>& faces, BufferBytes out);

// drawMode 2: the shared mesh's vertices as built, and on a deformed frame only their positions
// (as many as SharedMeshDeformedCount).
void WriteSharedMeshVertices(const SharedVertexMesh& mesh, BufferBytes out);
size_t SharedMeshDeformedCount(const SharedVertexMesh& mesh);
void WriteDeformedSharedMeshPositions(const SharedVertexMesh& mesh, BufferBytes out);

// drawMode 3: a bone-pair batch's 40-byte blend vertices.
void WriteBatchVertices(const BonePairBatch& batch, BufferBytes out);

}  // namespace kq
