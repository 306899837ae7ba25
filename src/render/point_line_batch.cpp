// Runs of model points and lines drawn one list per run.
#include "render/point_line_batch.h"

#include "display/graphics_device.h"

namespace kq {

PointVertex MakePointVertex(const ModelPointEnd& end) {
  PointVertex vertex;
  vertex.position = end.position;
  vertex.diffuse = static_cast<uint32_t>(end.a) << 24 | (static_cast<uint32_t>(end.r) & 0xFFu) << 16 |
                   (static_cast<uint32_t>(end.g) & 0xFFu) << 8 | (static_cast<uint32_t>(end.b) & 0xFFu);
  vertex.u = end.u;
  vertex.v = end.v;
  return vertex;
}

// A change of kind or a full batch draws what was gathered first, so the primitives reach the
// device in their own order.
void PointLineBatch::Reserve(PrimitiveType type, int vertices) {
  if (count_ > 0 && (type != type_ || count_ + vertices > CAPACITY)) Flush();
  type_ = type;
}

void PointLineBatch::AddPoint(const ModelPointEnd& point) {
  Reserve(PrimitiveType::PointList, 1);
  vertices_[count_++] = MakePointVertex(point);
}

void PointLineBatch::AddLine(const ModelPointEnd& end0, const ModelPointEnd& end1) {
  Reserve(PrimitiveType::LineList, 2);
  vertices_[count_++] = MakePointVertex(end0);
  vertices_[count_++] = MakePointVertex(end1);
}

void PointLineBatch::Flush() {
  if (count_ == 0) return;
  const auto primitives = static_cast<uint32_t>(type_ == PrimitiveType::LineList ? count_ / 2 : count_);
  device_.SetRenderState(RenderState::Lighting, 0);
  device_.SetFVF(FVF_BUFFER_VERTEX);
  device_.DrawPrimitiveUP(type_, primitives, vertices_, sizeof(PointVertex));
  device_.SetRenderState(RenderState::Lighting, 1);
  count_ = 0;
}

}  // namespace kq
