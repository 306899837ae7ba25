// The staging buffer the model passes build their triangles in, with the tessellation tables made
// beside it, and the builder that draws what it holds whenever the next face would not fit.
#pragma once

#include <cstdint>
#include <vector>

#include "display/device_types.h"
#include "render/tessellation.h"

namespace kq {

class GraphicsDevice;

// Room for the triangles of one group: MAX_VERTICES x 1.6 staging vertices.
inline constexpr int STAGING_CAPACITY = 64000;

// Made once when the player starts; nothing is allocated while drawing.
struct ModelDrawState {
  ModelDrawState();

  std::vector<StagingVertex> staging;  // STAGING_CAPACITY entries
  std::vector<uint16_t> indices;       // STAGING_CAPACITY entries, for devices that draw indexed
  TessellationTables tessellation;
};

// How the gathered vertices are drawn.
struct StagingDraw {
  int displayMode = -1;  // group display mode applied before every draw; -1 leaves the states alone
  bool curved = false;   // every triangle goes through the tessellation instead of one list draw
  bool indexable = false;  // the caller gathers faces with AppendIndexed where the builder allows
};

// One face's share of an indexed batch: room for its vertices and indices, the indices counting
// from `base`.
struct IndexedRoom {
  StagingVertex* vertices = nullptr;
  uint16_t* indices = nullptr;
  uint16_t base = 0;
};

// Gathers triangle-list vertices in the staging buffer. A group that does not fit is drawn in
// several batches, each ending at a face boundary, so the vertices reach the device in build order.
// Where the caller asks for it, the device draws indexed from memory and the triangles are not
// tessellated, a builder gathers each face's corners once with indices instead; the batches end where the spelled-out
// list's would.
class StagingBuilder {
 public:
  StagingBuilder(GraphicsDevice& device, ModelDrawState& state, StagingDraw draw);

  // Whether AppendIndexed may be used (else only Append and Push).
  bool Indexed() const { return indexed_; }
  // Room for a face of `listCount` spelled-out vertices as `vertexCount` vertices and `listCount`
  // indices, drawing what was gathered first when the list would not fit; empty when it cannot.
  IndexedRoom AppendIndexed(int listCount, int vertexCount) {
    Reserve(listCount);
    IndexedRoom room;
    if (listCount < 0 || vertexCount < 0 || count_ + listCount > static_cast<int>(state_.indices.size()) ||
        vertices_ + vertexCount > static_cast<int>(state_.staging.size()))
      return room;
    room.vertices = state_.staging.data() + vertices_;
    room.indices = state_.indices.data() + count_;
    room.base = static_cast<uint16_t>(vertices_);
    count_ += listCount;
    vertices_ += vertexCount;
    return room;
  }

  // Makes room for `count` more vertices (at most one face's worth), drawing what was gathered
  // first when they would not fit.
  void Reserve(int count);
  // Adds one vertex; ignored when the buffer is full (Reserve makes sure it is not).
  void Push(const StagingVertex& vertex) {
    if (count_ < static_cast<int>(state_.staging.size()))
      state_.staging[static_cast<size_t>(count_++)] = vertex;
  }
  // Makes room for `count` more vertices as Reserve does and hands them out to be written, in
  // order; null when even an empty buffer cannot hold them.
  StagingVertex* Append(int count) {
    Reserve(count);
    if (count < 0 || count_ + count > static_cast<int>(state_.staging.size())) return nullptr;
    StagingVertex* at = state_.staging.data() + count_;
    count_ += count;
    return at;
  }
  int Count() const { return count_; }
  const StagingVertex& At(int index) const { return state_.staging[static_cast<size_t>(index)]; }
  // Draws whatever is gathered and empties the buffer.
  void Flush();

 private:
  GraphicsDevice& device_;
  ModelDrawState& state_;
  StagingDraw draw_;
  bool indexed_ = false;
  int count_ = 0;     // spelled-out vertices gathered (indices, when indexed)
  int vertices_ = 0;  // indexed: distinct vertices gathered
};

}  // namespace kq
