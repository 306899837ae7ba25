// Tests of the recording device's own logic (failure switches, kept contents, draw checks) and of
// the vertex layouts and texture level rules both devices share.
#include "testing/recording_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace kq {
namespace {

using ::testing::ElementsAre;

// Checks the rules that decide whether a draw may read its vertices and indices, then drives a
// recording device through loss, resource creation and drawing. The device holds one current state
// that the setters change, and while records are kept it stores each call with its success. A
// draw's record also copies that state and, for draws from memory, the vertices, so tests act
// first and read the records afterwards. A creation that is refused returns handle 0.
TEST(VertexLayoutTest, DescribesThePlayersFormats) {
  struct Case {
    uint32_t fvf;
    int size, weight, normal, diffuse, specular, texCoord;
    bool screen;
  };
  // Offsets are in bytes and -1 marks a part the format lacks. In the first row 12 bytes of
  // position and 12 of normal put diffuse at 24, and the uv pair at 28 fills up to 36. The blend
  // row's weight at 12 pushes the normal to 16. The screen row has 16 bytes before its diffuse
  // colour.
  const Case cases[] = {
      {FVF_BUFFER_VERTEX, 36, -1, 12, 24, -1, 28, false},
      {FVF_STAGING_VERTEX, 40, -1, 12, 24, 28, 32, false},
      {FVF_BLEND_VERTEX, 40, 12, 16, 28, -1, 32, false},
      {FVF_SCREEN_VERTEX, 28, -1, -1, 16, -1, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fvf);
    VertexLayout layout = DescribeFvf(c.fvf);
    EXPECT_TRUE(layout.valid);
    EXPECT_EQ(layout.size, c.size);
    EXPECT_EQ(layout.weight, c.weight);
    EXPECT_EQ(layout.normal, c.normal);
    EXPECT_EQ(layout.diffuse, c.diffuse);
    EXPECT_EQ(layout.specular, c.specular);
    EXPECT_EQ(layout.texCoord, c.texCoord);
    EXPECT_EQ(layout.screen, c.screen);
  }
  EXPECT_EQ(FVF_BUFFER_VERTEX, 0x152u);
  EXPECT_EQ(FVF_STAGING_VERTEX, 0x1D2u);
  EXPECT_EQ(FVF_BLEND_VERTEX, 0x156u);
  EXPECT_FALSE(DescribeFvf(0).valid);                                 // no position
  EXPECT_FALSE(DescribeFvf(FVF_DIFFUSE).valid);                       // no position
  EXPECT_FALSE(DescribeFvf(FVF_SCREEN_POSITION | FVF_NORMAL).valid);  // screen vertices are unlit
  EXPECT_FALSE(DescribeFvf(FVF_POSITION | 0x200).valid);              // a second uv set
}

// Counting stops at the first level that breaks the chain, so a bad level still leaves the good
// ones before it usable. A bad level 0 gives 0.
TEST(TextureLevelsTest, CountsTheLevelsThatHalveDownFromLevelZero) {
  uint32_t pixels[64] = {};
  struct Case {
    std::vector<TexturePixels> levels;
    int usable;
  };
  const Case cases[] = {
      {{{4, 2, pixels}, {2, 1, pixels}, {1, 1, pixels}}, 3},
      {{{4, 2, pixels}, {2, 1, pixels}, {1, 1, pixels}, {1, 1, pixels}}, 3},  // nothing below 1 x 1
      {{{6, 6, pixels}, {3, 3, pixels}, {1, 1, pixels}}, 3},                  // 3 halves to 1
      {{{4, 4, pixels}, {2, 4, pixels}}, 1},                                  // wrong size
      {{{4, 4, pixels}, {2, 2, nullptr}}, 1},                                 // no pixels
      {{{0, 4, pixels}}, 0},
      {{{4, 4, nullptr}}, 0},
      {{{MAX_DEVICE_TEXTURE_SIDE + 1, 1, pixels}}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsableTextureLevels(c.levels.data(), static_cast<int>(c.levels.size())), c.usable);
  }
  EXPECT_EQ(UsableTextureLevels(nullptr, 1), 0);
}

TEST(IndexedDrawFitsTest, ChecksTheIndexRangeAndEveryIndex) {
  const uint16_t indices[] = {0, 1, 2, 3, 4, 5};
  const auto* bytes = reinterpret_cast<const uint8_t*>(indices);
  // After the byte count come the first index, the number of indices, the value added to each
  // index and the number of vertices available. Index 5 needs 6 vertices, so the next call with 5
  // fails.
  EXPECT_TRUE(IndexedDrawFits(bytes, sizeof indices, 0, 6, 0, 6));
  EXPECT_FALSE(IndexedDrawFits(bytes, sizeof indices, 0, 6, 0, 5));
  // Indices 3, 4 and 5 plus 1 reach vertex 6, the last of 7.
  EXPECT_TRUE(IndexedDrawFits(bytes, sizeof indices, 3, 3, 1, 7));
  EXPECT_FALSE(IndexedDrawFits(bytes, sizeof indices, 4, 3, 0, 100));  // past the indices
  EXPECT_FALSE(IndexedDrawFits(bytes, sizeof indices, 0, 3, -1, 100));
  // The arguments are bytes, start offset, stride and vertex size: 100 bytes hold three whole
  // 28-byte vertices, 84 bytes in all. A stride shorter than the vertex gives 0, and so does an
  // offset that leaves less than one vertex, here 20 - 10 = 10 bytes.
  EXPECT_EQ(StreamVertexCapacity(100, 0, 28, 28), 3u);
  EXPECT_EQ(StreamVertexCapacity(84, 0, 40, 36), 2u);  // the last vertex needs only its own bytes
  EXPECT_EQ(StreamVertexCapacity(100, 0, 20, 28), 0u);
  EXPECT_EQ(StreamVertexCapacity(20, 10, 28, 28), 0u);
}

TEST(RecordingDeviceTest, LossReportedByPresentEndsWithReset) {
  RecordingDevice device({800, 600, false});
  device.SetRenderState(RenderState::FillMode, FILL_POINT);
  EXPECT_TRUE(device.BeginScene());
  device.EndScene();
  device.loseOnNextPresent = true;
  // Only the status checks count down: the failed BeginScene and Present in between use up none,
  // so two checks say Lost and the third says NotReset.
  device.lostChecksBeforeReset = 2;
  EXPECT_EQ(device.Present(), DeviceStatus::Lost);
  EXPECT_FALSE(device.BeginScene());
  EXPECT_EQ(device.Present(), DeviceStatus::Lost);
  EXPECT_EQ(device.TestCooperativeLevel(), DeviceStatus::Lost);
  EXPECT_EQ(device.TestCooperativeLevel(), DeviceStatus::Lost);
  EXPECT_EQ(device.TestCooperativeLevel(), DeviceStatus::NotReset);

  // A failed reset leaves the device lost with its old back buffer, 800 wide, so the caller can
  // try again.
  device.failReset = true;
  EXPECT_FALSE(device.Reset({1024, 768, true}));
  EXPECT_TRUE(device.Lost());
  EXPECT_EQ(device.BackBufferWidth(), 800);

  device.failReset = false;
  EXPECT_TRUE(device.Reset({1024, 768, true}));
  EXPECT_FALSE(device.Lost());
  EXPECT_EQ(device.BackBufferWidth(), 1024);
  EXPECT_EQ(device.State().Get(RenderState::FillMode), FILL_SOLID);  // states back to their defaults
  EXPECT_EQ(device.TestCooperativeLevel(), DeviceStatus::Ok);
  EXPECT_EQ(device.Present(), DeviceStatus::Ok);
}

// Refused calls are logged too and look the same as good ones; the succeeded flag tells them
// apart. The first fails by the switch and opens no scene, the third because the second's scene is
// still open.
TEST(RecordingDeviceTest, FailedBeginSceneAndNestedBeginScene) {
  RecordingDevice device;
  device.failBeginScene = true;
  EXPECT_FALSE(device.BeginScene());
  EXPECT_FALSE(device.InScene());
  device.failBeginScene = false;
  EXPECT_TRUE(device.BeginScene());
  EXPECT_FALSE(device.BeginScene());
  device.EndScene();
  EXPECT_THAT(device.Log(), ElementsAre("BeginScene()", "BeginScene()", "BeginScene()", "EndScene()"));
  EXPECT_FALSE(device.Calls()[0].succeeded);
  EXPECT_TRUE(device.Calls()[1].succeeded);
  EXPECT_FALSE(device.Calls()[2].succeeded);
}

TEST(RecordingDeviceTest, BuffersKeepTheirContentsUntilReleased) {
  RecordingDevice device;
  DeviceHandle vertices = device.CreateVertexBuffer(72, FVF_BUFFER_VERTEX);
  DeviceHandle indices = device.CreateIndexBuffer(6);
  ASSERT_NE(vertices, 0u);
  ASSERT_NE(indices, vertices);
  auto* bytes = static_cast<uint8_t*>(device.LockBuffer(vertices));
  ASSERT_NE(bytes, nullptr);
  std::memset(bytes, 0xAB, 72);
  device.UnlockBuffer(vertices);
  // The contents must live through a reset, as nothing here uploads them again.
  ASSERT_TRUE(device.Reset({}));
  const RecordingDevice::Buffer* kept = device.FindBuffer(vertices);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->bytes, std::vector<uint8_t>(72, 0xAB));
  EXPECT_FALSE(kept->index);
  EXPECT_TRUE(device.FindBuffer(indices)->index);
  EXPECT_EQ(device.LiveBufferCount(), 2);

  device.ReleaseBuffer(vertices);
  EXPECT_EQ(device.FindBuffer(vertices), nullptr);
  EXPECT_EQ(device.LockBuffer(vertices), nullptr);
  device.ReleaseBuffer(vertices);
  device.ReleaseBuffer(0);
  EXPECT_EQ(device.UnknownHandleUses(), 2);  // the lock and the second release; 0 is no handle
  EXPECT_EQ(device.LiveBufferCount(), 1);
}

TEST(RecordingDeviceTest, RefusedBufferAndTextureCreation) {
  RecordingDevice device;
  // Zero bytes and one byte over the limit are refused without any switch set.
  EXPECT_EQ(device.CreateVertexBuffer(0, FVF_BUFFER_VERTEX), 0u);
  EXPECT_EQ(device.CreateIndexBuffer(MAX_DEVICE_BUFFER_BYTES + 1), 0u);
  device.refuseBuffers = true;
  EXPECT_EQ(device.CreateVertexBuffer(36, FVF_BUFFER_VERTEX), 0u);
  EXPECT_EQ(device.CreateIndexBuffer(6), 0u);
  uint32_t pixel = 0xFF123456u;
  TexturePixels level{1, 1, &pixel};
  device.refuseTextures = true;
  EXPECT_EQ(device.CreateTexture(&level, 1), 0u);
  device.refuseTextures = false;
  EXPECT_NE(device.CreateTexture(&level, 1), 0u);
  EXPECT_EQ(device.LiveBufferCount(), 0);
  EXPECT_EQ(device.LiveTextureCount(), 1);
  // The first index buffer request was the oversized one; refused creations are recorded as well.
  EXPECT_FALSE(device.CallsOf(DeviceOp::CreateIndexBuffer)[0]->succeeded);
}

TEST(RecordingDeviceTest, TexturesKeepTheirLevelsAndUpdates) {
  RecordingDevice device;
  std::vector<uint32_t> base(8, 0xFFFFFFFFu), half(2, 0xFF00FF00u), bad(1, 0);
  TexturePixels levels[3] = {{4, 2, base.data()}, {2, 1, half.data()}, {2, 1, bad.data()}};
  DeviceHandle texture = device.CreateTexture(levels, 3);
  const RecordingDevice::Texture* kept = device.FindTexture(texture);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->width, 4);
  EXPECT_EQ(kept->height, 2);
  ASSERT_EQ(kept->levels.size(), 2u);  // the third level does not halve the second
  EXPECT_EQ(kept->levels[1], half);

  const uint32_t red[2] = {0xFFFF0000u, 0xFFFF0001u};
  // Column 2, row 1 of a level 4 wide is texel 1 x 4 + 2 = 6, so the two new texels land at 6 and
  // 7.
  EXPECT_TRUE(device.UpdateTexture(texture, 2, 1, {2, 1, red}));
  // An update must fit whole, with no clipping: 3 + 2 passes the width of 4, and row 2 is past a
  // height of 2. The texels compared below show that neither call wrote a part.
  EXPECT_FALSE(device.UpdateTexture(texture, 3, 1, {2, 1, red}));
  EXPECT_FALSE(device.UpdateTexture(texture, 0, 2, {2, 1, red}));
  EXPECT_EQ(kept->levels[0], (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF0000u, 0xFFFF0001u}));
}

TEST(RecordingDeviceTest, DrawsFromMemoryAreCopiedWithTheStateInForce) {
  RecordingDevice device;
  ASSERT_TRUE(device.BeginScene());
  uint32_t pixel = 0xFFFFFFFFu;
  TexturePixels level{1, 1, &pixel};
  DeviceHandle texture = device.CreateTexture(&level, 1);
  device.SetTexture(texture);
  device.SetRenderState(RenderState::FillMode, FILL_WIREFRAME);
  device.SetFVF(FVF_SCREEN_VERTEX);
  DeviceHandle buffer = device.CreateVertexBuffer(28, FVF_SCREEN_VERTEX);
  // Binds a buffer so that the check for an empty stream source at the end has something to prove.
  device.SetStreamSource(buffer, 0, 28);
  ScreenVertex quad[4];
  for (int i = 0; i < 4; ++i) quad[i].x = static_cast<float>(i * 10);
  device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(ScreenVertex));
  quad[0].x = 99.0f;  // the record keeps what was drawn
  // Changed after the draw to show that the record holds the fill mode of that moment, not the
  // latest one.
  device.SetRenderState(RenderState::FillMode, FILL_SOLID);
  device.EndScene();

  std::vector<const DeviceCall*> draws = device.CallsOf(DeviceOp::DrawPrimitiveUP);
  ASSERT_EQ(draws.size(), 1u);
  std::vector<ScreenVertex> drawn = draws[0]->VerticesAs<ScreenVertex>();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].x, 0.0f);
  EXPECT_EQ(drawn[3].x, 30.0f);
  EXPECT_EQ(draws[0]->state.Get(RenderState::FillMode), FILL_WIREFRAME);
  EXPECT_EQ(draws[0]->state.texture, texture);
  EXPECT_EQ(draws[0]->state.fvf, FVF_SCREEN_VERTEX);
  // Drawing from memory leaves no stream source behind.
  EXPECT_EQ(device.State().streamBuffer, 0u);
  EXPECT_EQ(device.RefusedDraws(), 0);
  EXPECT_EQ(device.DrawsOutsideScene(), 0);
}

TEST(RecordingDeviceTest, DrawsThatReadOutsideTheirBuffersAreRefused) {
  RecordingDevice device;
  DeviceHandle vertices = device.CreateVertexBuffer(3 * 36, FVF_BUFFER_VERTEX);
  DeviceHandle indices = device.CreateIndexBuffer(6);
  auto* index = static_cast<uint16_t*>(device.LockBuffer(indices));
  index[0] = 0;
  index[1] = 1;
  index[2] = 3;
  device.UnlockBuffer(indices);
  device.SetFVF(FVF_BUFFER_VERTEX);
  device.SetStreamSource(vertices, 0, 36);
  device.SetIndices(indices);
  device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);                   // fits
  device.DrawPrimitive(PrimitiveType::TriangleList, 1, 1);                   // vertex 3 of 3
  // The call declares 3 vertices, which would fit, yet it is refused: the check reads the stored
  // indices instead of relying on that count.
  device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 3, 0, 1);   // index 3
  device.DrawIndexedPrimitive(PrimitiveType::TriangleList, -1, 0, 3, 0, 1);  // index 0 - 1
  device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, nullptr, 36);
  device.SetFVF(FVF_STAGING_VERTEX);
  device.DrawPrimitive(PrimitiveType::TriangleList, 0, 1);  // 40-byte vertices, stride 36
  // Of the six draws the first alone fits. No scene was begun, so all six count as outside a
  // scene, refused ones included. That by itself does not refuse a draw, as the first one's
  // success shows.
  EXPECT_EQ(device.RefusedDraws(), 5);
  EXPECT_EQ(device.DrawsOutsideScene(), 6);
  EXPECT_TRUE(device.CallsOf(DeviceOp::DrawPrimitive)[0]->succeeded);
}

// The log is text for comparing whole call sequences. State values appear as plain numbers, the
// clear colour and vertex format in hexadecimal, and a transform by its kind without the matrix.
// The 3 in the Clear line is both flags joined.
TEST(RecordingDeviceTest, LogDescribesEachCall) {
  RecordingDevice device;
  device.Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF102030u, 1.0f);
  device.SetRenderState(RenderState::ShadeMode, SHADE_GOURAUD);
  device.SetSamplerState(SamplerState::MinFilter, FILTER_LINEAR);
  device.SetTextureStageState(TextureStageState::ColorOp, TEXOP_MODULATE);
  device.SetTransform(TransformKind::SecondWorld, Matrix4{});
  device.LightEnable(1, true);
  device.SetFVF(FVF_STAGING_VERTEX);
  device.SetTexture(0);
  StagingVertex vertices[3];
  device.DrawPrimitiveUP(PrimitiveType::TriangleList, 1, vertices, sizeof(StagingVertex));
  EXPECT_THAT(device.Log(), ElementsAre("Clear(3, 0xFF102030, 1)", "SetRenderState(ShadeMode, 2)",
                                        "SetSamplerState(MinFilter, 2)", "SetTextureStageState(ColorOp, 4)",
                                        "SetTransform(SecondWorld)", "LightEnable(1, 1)", "SetFVF(0x1D2)",
                                        "SetTexture(0)", "DrawPrimitiveUP(TriangleList, 1, 40)"));

  // Switching records off stops the list at its nine calls while the state goes on changing, so a
  // long run can still be checked by its state.
  device.keepCalls = false;
  device.SetRenderState(RenderState::Lighting, 0);
  EXPECT_EQ(device.Calls().size(), 9u);
  EXPECT_EQ(device.State().Get(RenderState::Lighting), 0u);
}

}  // namespace
}  // namespace kq
