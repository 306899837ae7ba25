// The staging buffer and its batching builder.
#include "render/staging_buffer.h"

#include "display/graphics_device.h"
#include "render/model_drawing.h"

namespace kq {

// Sizes the shared staging arrays once, then draws what a builder gathers in them as one indexed
// draw, one plain list or one curved patch per triangle. A full batch is drawn and gathering
// restarts at the front. No destructor draws, so a caller must end with Flush to get its last
// batch out.
ModelDrawState::ModelDrawState() : staging(STAGING_CAPACITY), indices(STAGING_CAPACITY) {
  BuildTessellationTables(tessellation);
}

StagingBuilder::StagingBuilder(GraphicsDevice& device, ModelDrawState& state, StagingDraw draw)
    : device_(device),
      state_(state),
      draw_(draw),
      indexed_(draw.indexable && !draw.curved && device.DrawsIndexedFromMemory()) {}

void StagingBuilder::Reserve(int count) {
  // With 63999 vertices gathered, a face of 3 would reach 64002, past the 64000 entries, so the
  // batch is drawn first.
  if (count_ + count > static_cast<int>(state_.staging.size())) Flush();
}

void StagingBuilder::Flush() {
  const int triangles = count_ / 3;
  const int vertexCount = vertices_;
  // Reset ahead of the early return, so one or two leftover vertices are dropped; the array
  // contents stay in place for the draws below.
  count_ = 0;
  vertices_ = 0;
  if (triangles == 0) return;
  if (draw_.displayMode >= 0) ApplyGroupDisplayMode(device_, draw_.displayMode);
  const StagingVertex* vertices = state_.staging.data();
  if (indexed_) {
    device_.SetFVF(FVF_STAGING_VERTEX);
    device_.DrawIndexedTrianglesUP(static_cast<uint32_t>(triangles), state_.indices.data(),
                                   static_cast<uint32_t>(vertexCount), vertices, sizeof(StagingVertex));
    return;
  }
  if (draw_.curved) {
    for (int t = 0; t < triangles; ++t) {
      TessellateCurvedTriangle(device_, state_.tessellation, vertices[3 * t], vertices[3 * t + 1],
                               vertices[3 * t + 2]);
    }
    return;
  }
  device_.SetFVF(FVF_STAGING_VERTEX);
  device_.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(triangles), vertices,
                          sizeof(StagingVertex));
}

}  // namespace kq
