// A group's points and lines gathered into as few draws as their order allows: a run of points
// is one point list, a run of lines one line list, drawn unlit like single ones.
#pragma once

#include "display/device_types.h"
#include "render/model_drawing.h"

namespace kq {

class GraphicsDevice;

// The 40-byte vertex of a point or line end.
PointVertex MakePointVertex(const ModelPointEnd& end);

class PointLineBatch {
 public:
  explicit PointLineBatch(GraphicsDevice& device) : device_(device) {}
  PointLineBatch(const PointLineBatch&) = delete;
  PointLineBatch& operator=(const PointLineBatch&) = delete;

  void AddPoint(const ModelPointEnd& point);
  void AddLine(const ModelPointEnd& end0, const ModelPointEnd& end1);
  // Draws what was gathered as DrawModelPoint and DrawModelLine do: lighting off, one list,
  // lighting on again. Nothing when the batch is empty.
  void Flush();

 private:
  // Vertices per draw; even, so that lines never split.
  static constexpr int CAPACITY = 1024;
  void Reserve(PrimitiveType type, int vertices);

  GraphicsDevice& device_;
  PrimitiveType type_ = PrimitiveType::PointList;
  int count_ = 0;
  PointVertex vertices_[CAPACITY];
};

}  // namespace kq
