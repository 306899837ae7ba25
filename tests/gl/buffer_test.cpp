// Pixel tests of draws from device buffers: stream offsets, base vertices, contents kept across a
// reset, and draws that would read outside their buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "gl_fixture.h"

namespace kq::testing {
namespace {

// Two screen triangles: one in the left half (red), one in the right half (green).
std::vector<ScreenVertex> TwoTriangles() {
  // Position and colour are set here; every other field keeps the value ScreenVertex gives it.
  auto v = [](float x, float y, uint32_t c) {
    ScreenVertex s;
    s.x = x;
    s.y = y;
    s.diffuse = c;
    return s;
  };
  // The colours differ so that a pixel shows which vertices a draw took: 0 to 2 paint red on the
  // left, 3 to 5 green on the right.
  return {v(2, 2, 0xFFFF0000u),  v(30, 2, 0xFFFF0000u), v(2, 60, 0xFFFF0000u),
          v(34, 2, 0xFF00FF00u), v(62, 2, 0xFF00FF00u), v(34, 60, 0xFF00FF00u)};
}

// Each test fills buffers through MakeVertices and MakeIndices, draws, then calls Read before
// asking LeftDrawn or RightDrawn, since those look at the last pixels read back.
class GlBufferTest : public GlDeviceTest {
 protected:
  // The vertices start after `leadingBytes` bytes that are left unwritten, so a test must pass the
  // same number as its stream offset. The caller releases the buffer.
  DeviceHandle MakeVertices(const std::vector<ScreenVertex>& vertices, uint32_t leadingBytes = 0) {
    uint32_t bytes = leadingBytes + static_cast<uint32_t>(vertices.size() * sizeof(ScreenVertex));
    DeviceHandle buffer = Device().CreateVertexBuffer(bytes, FVF_SCREEN_VERTEX);
    auto* target = static_cast<uint8_t*>(Device().LockBuffer(buffer));
    if (target != nullptr)
      std::memcpy(target + leadingBytes, vertices.data(), vertices.size() * sizeof(ScreenVertex));
    Device().UnlockBuffer(buffer);
    return buffer;
  }
  DeviceHandle MakeIndices(const std::vector<uint16_t>& indices) {
    DeviceHandle buffer = Device().CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2));
    void* target = Device().LockBuffer(buffer);
    if (target != nullptr) std::memcpy(target, indices.data(), indices.size() * 2);
    Device().UnlockBuffer(buffer);
    return buffer;
  }
  // At y = 16 the slanted edge of the left triangle is near x = 23 and that of the right one near
  // x = 55, so x = 8 and x = 40 lie well inside.
  bool LeftDrawn() const { return !IsBackground(8, 16); }
  bool RightDrawn() const { return !IsBackground(40, 16); }
};

TEST_F(GlBufferTest, DrawsFromAVertexBufferAtAStreamOffset) {
  DeviceHandle buffer = MakeVertices(TwoTriangles(), 12);
  ASSERT_NE(buffer, 0u);
  Device().SetFVF(FVF_SCREEN_VERTEX);
  Device().SetStreamSource(buffer, 12, sizeof(ScreenVertex));
  // Start vertex 3 counts from the stream offset, so the draw reads from byte 12 + 3 *
  // sizeof(ScreenVertex), the first green vertex.
  Device().DrawPrimitive(PrimitiveType::TriangleList, 3, 1);
  Read();
  EXPECT_FALSE(LeftDrawn());
  EXPECT_TRUE(Near(Pixel(40, 16), 0, 255, 0, 0));
  Device().ReleaseBuffer(buffer);
}

TEST_F(GlBufferTest, IndexedDrawsAddTheBaseVertex) {
  DeviceHandle vertices = MakeVertices(TwoTriangles());
  DeviceHandle indices = MakeIndices({0, 1, 2});
  Device().SetFVF(FVF_SCREEN_VERTEX);
  Device().SetStreamSource(vertices, 0, sizeof(ScreenVertex));
  Device().SetIndices(indices);
  // Base vertex 3 turns the indices 0, 1, 2 into vertices 3, 4, 5, so the right triangle appears
  // although the index buffer names the left one.
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, 3, 0, 3, 0, 1);
  Read();
  EXPECT_FALSE(LeftDrawn());
  EXPECT_TRUE(RightDrawn());
  Device().ReleaseBuffer(vertices);
  Device().ReleaseBuffer(indices);
}

// Buffers keep their contents through a reset; the states return to their defaults.
TEST_F(GlBufferTest, BuffersSurviveAReset) {
  DeviceHandle vertices = MakeVertices(TwoTriangles());
  DeviceHandle indices = MakeIndices({0, 1, 2, 3, 4, 5});
  // Set only so that the reset has something to undo: if point fill outlived it, just the corners
  // would be drawn and both sampled pixels would stay background.
  Device().SetRenderState(RenderState::FillMode, FILL_POINT);
  ASSERT_TRUE(Device().Reset({GL_TEST_SIDE, GL_TEST_SIDE, false}));
  Device().Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
  // The vertex format, stream and indices are bound again after the reset, so the draw depends on
  // the old buffers only for their contents.
  Device().SetFVF(FVF_SCREEN_VERTEX);
  Device().SetStreamSource(vertices, 0, sizeof(ScreenVertex));
  Device().SetIndices(indices);
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 0, 2);
  Read();
  EXPECT_TRUE(Near(Pixel(8, 16), 255, 0, 0, 0));
  EXPECT_TRUE(Near(Pixel(40, 16), 0, 255, 0, 0));
  Device().ReleaseBuffer(vertices);
  Device().ReleaseBuffer(indices);
}

TEST_F(GlBufferTest, DrawsOutsideTheirBuffersDrawNothing) {
  DeviceHandle vertices = MakeVertices(TwoTriangles());
  // The last index is 6, one past the six vertices 0 to 5; the first three indices form a valid
  // triangle.
  DeviceHandle indices = MakeIndices({0, 1, 2, 3, 4, 6});
  Device().SetFVF(FVF_SCREEN_VERTEX);
  Device().SetStreamSource(vertices, 0, sizeof(ScreenVertex));
  Device().SetIndices(indices);
  Device().DrawPrimitive(PrimitiveType::TriangleList, 4, 1);                   // vertices 4..6 of 6
  Device().DrawPrimitive(PrimitiveType::TriangleList, 0, 3);                   // 9 vertices of 6
  // Starting at index 3, the triangle reads 3, 4 and 6.
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 3, 1);   // index 6
  // Two triangles from index 3 need indices 3 to 8, but the buffer ends at 5.
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 6, 3, 2);   // past the indices
  // Base vertex -1 added to index 0 gives -1, before the start of the buffer.
  Device().DrawIndexedPrimitive(PrimitiveType::TriangleList, -1, 0, 6, 0, 1);  // index -1
  Device().SetStreamSource(vertices, 0, sizeof(ScreenVertex) - 4);             // stride too short
  Device().DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
  Device().SetStreamSource(12345, 0, sizeof(ScreenVertex));  // no such buffer
  Device().DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
  // Drawing from memory leaves no stream source behind.
  Device().SetStreamSource(vertices, 0, sizeof(ScreenVertex));
  // The valid stream bound just before would let the next draw paint the red triangle; this call
  // has to unbind it, even with null vertex data.
  Device().DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nullptr, sizeof(ScreenVertex));
  Device().DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
  Read();
  // All the draws above share one frame, so a single pixel painted by any of them fails the test.
  EXPECT_EQ(CountDrawn(), 0);
  Device().ReleaseBuffer(vertices);
  Device().ReleaseBuffer(indices);
}

}  // namespace
}  // namespace kq::testing
