// The staging buffer the model passes build their triangles in, with the tessellation tables made
// beside it, and the builder that draws what it holds whenever the next face would not fit.
#pragma once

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
  TessellationTables tessellation;
};

// How the gathered vertices are drawn.
struct StagingDraw {
  int displayMode = -1;  // group display mode applied before every draw; -1 leaves the states alone
  bool curved = false;   // every triangle goes through the tessellation instead of one list draw
};

// Gathers triangle-list vertices in the staging buffer. A group that does not fit is drawn in
// several batches, each ending at a face boundary, so the vertices reach the device in build order.
class StagingBuilder {
 public:
  StagingBuilder(GraphicsDevice& device, ModelDrawState& state, StagingDraw draw);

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
  int count_ = 0;
};

}  // namespace kq
