// The device buffers of draw modes 1 to 3 as the recording device receives them: their sizes and
// formats, the bytes of the 36- and 40-byte vertices and 16-bit indices, refused buffers, and
// release on a draw-mode change or when the slot is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/step_animations.h"
#include "player_model_fixture.h"
#include "scene/model_buffers.h"
#include "testing/recording_device.h"

namespace kq {
namespace {

using testing::BoneSetup;
using testing::ExpectVec3;
using testing::Key;

// Little-endian fields of a buffer, read at byte offsets so that the layout itself is checked.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset) {
  // Copying with memcpy avoids a misaligned or type-punned read, since a field may start at any
  // byte of the vector. Nothing checks the range, so offset + 4 must not exceed the buffer's size.
  float value = 0.0f;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  // The bytes promote to signed int when shifted. The top one is cast first because an alpha of
  // 0xFF shifted by 24 would not fit in a signed int.
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}
uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
Vec3 Vec3At(const std::vector<uint8_t>& bytes, size_t offset) {
  return {FloatAt(bytes, offset), FloatAt(bytes, offset + 4), FloatAt(bytes, offset + 8)};
}
std::vector<uint16_t> Indices(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> out;
  // Testing at + 1 drops an odd trailing byte and also copes with an empty buffer, where computing
  // size() - 1 would wrap round.
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) out.push_back(U16At(bytes, at));
  return out;
}

// A test attaches the device if it wants one, builds a model, selects a draw mode and calls Step,
// after which the buffers can be read back. Setting record->animated before a Step makes that step
// deform the model too.
class DeviceBuffers : public testing::PlayerModelFixture {
 protected:
  DeviceBuffers() { app->skinningLevel = 6; }

  // Kept out of the constructor because the comparison test needs this player to run without a
  // device.
  void UseDevice() { app->device = &device; }

  void Step() {
    // Cleared on each call, so that repeated steps in one test start from the same counter.
    app->frame.stepsRemaining = 0;
    StepAnimations(*app);
  }

  // The reference is to the recorded buffer's own bytes, so a caller that keeps it sees what later
  // locks write.
  const std::vector<uint8_t>& BytesOf(DeviceHandle handle) {
    const RecordingDevice::Buffer* buffer = device.FindBuffer(handle);
    // Static, so that the reference returned for a missing buffer outlives the call. The check
    // below is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    static const std::vector<uint8_t> none;
    EXPECT_NE(nullptr, buffer) << "buffer " << handle;
    return buffer != nullptr ? buffer->bytes : none;
  }

  // A quad in group 0 and a triangle in group 1; vertex 2 follows bone 1, which moves by 10 in z.
  void TwoGroups() {
    SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    // Each vertex gets its own normal and u, so a corner fetched from the wrong index shows up.
    // The values are exact in binary, which lets the tests compare floats for equality.
    for (int v = 0; v < 7; ++v) {
      record->normals[v] = {static_cast<float>(v), 0, 1};
      record->uvs[v] = {0.5f * v, 0.25f};
    }
    // Faces come before the colours below: AddFace fills a group it opens with defaults, which
    // would overwrite colours set earlier.
    AddFace({0, 1, 2, 3}, 0);
    AddFace({4, 5, 6}, 1);
    record->groups[0].color[0] = 100;
    record->groups[0].color[1] = 200;
    record->groups[0].color[2] = 50;
    // Scales green in both groups: 200 x 128 / 255 is about 100.4, stored as 100 (0x64).
    record->modelColor[1] = 128;
    SetBones({{0, {}}, {0, {}}});
    // Must follow SetBones, which replaces the key lists. A single key holds its value at every
    // frame, so the offset of 10 does not depend on the current frame.
    SetKeys(1, {Key(0, {0, 0, 10})});
    // With weight 1 the second bone adds nothing, so vertex 2 goes from (1, 1, 0) to (1, 1, 10).
    Bind(2, 1, 0, 1.0f);
  }

  // Two triangles bound to bones (1, 2) with weight 0.25 and one whose corners disagree.
  void PairedTriangles() {
    SetVertices(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}, {6, 0, 0}, {7, 0, 0}, {6, 1, 0}});
    for (int v = 0; v < 9; ++v) record->uvs[v] = {0.125f * v, 1};
    AddFace({0, 1, 2});
    AddFace({3, 4, 5});
    AddFace({6, 7, 8});
    for (int v = 0; v < 8; ++v) Bind(v, 1, 2, 0.25f);
    // The same two bones in the opposite order. This is enough to make the third triangle's
    // corners disagree and keep it out of the batch.
    Bind(8, 2, 1, 0.25f);
    SetBones({{0, {}}, {0, {}}, {0, {}}});
    // The two bones move by different amounts so that swapped weights are noticed: a (1, 2) vertex
    // moves by 0.25 x 4 + 0.75 x 8 = 7, while vertex 8 moves by 5.
    SetKeys(1, {Key(0, {0, 0, 4})});
    SetKeys(2, {Key(0, {0, 0, 8})});
  }

  RecordingDevice device;
};

TEST_F(DeviceBuffers, DrawMode1WritesEachGroupAsA36ByteTriangleList) {
  UseDevice();
  TwoGroups();
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 1));
  Step();

  const std::vector<std::string> log = device.Log();
  // Fatal on a mismatch, because the lines below index the log directly.
  ASSERT_EQ(6u, log.size());
  EXPECT_EQ("CreateVertexBuffer(216, 0x152) = 1", log[0]);  // 6 vertices of 36 bytes
  EXPECT_EQ("LockBuffer(1)", log[1]);
  EXPECT_EQ("UnlockBuffer(1)", log[2]);
  EXPECT_EQ("CreateVertexBuffer(108, 0x152) = 2", log[3]);
  EXPECT_EQ(1u, Buffers().vertexBuffers[0]);
  EXPECT_EQ(2u, Buffers().vertexBuffers[1]);
  EXPECT_EQ(6, Buffers().bufferCounts[0]);
  EXPECT_EQ(3, Buffers().bufferCounts[1]);
  EXPECT_TRUE(Buffers().cpuVertexBuffers[0].empty()) << "no CPU copy beside a device";

  const std::vector<uint8_t>& group0 = BytesOf(1);
  // The quad's corners 0 to 3 split into a fan of two triangles, (0, 1, 2) and (0, 2, 3), which is
  // why four corners give six list vertices.
  const int fan[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    // Offsets within a vertex: position 0, normal 12, colour 24, u 28, v 32, which makes 36 bytes.
    const size_t at = 36 * static_cast<size_t>(i);
    ExpectVec3(record->positions[fan[i]], Vec3At(group0, at), "rest position");
    ExpectVec3(record->normals[fan[i]], Vec3At(group0, at + 12), "file normal");
    EXPECT_EQ(0xFF646432u, U32At(group0, at + 24));  // R 100, G 128 / 255 x 200, B 50
    EXPECT_EQ(0.5f * fan[i], FloatAt(group0, at + 28));
    EXPECT_EQ(0.25f, FloatAt(group0, at + 32));
  }
  // Red and blue keep the group default of 200 (0xC8); green drops to 0x64 because the model
  // colour applies to this group as well.
  EXPECT_EQ(0xFFC864C8u, U32At(BytesOf(2), 24)) << "the default grey";

  // A deformed frame locks each group's buffer again and rewrites positions and normals only.
  record->animated = 1;
  // Forgets the calls of the building step but keeps the buffers, so the log below holds the
  // second step alone.
  device.ClearCalls();
  Step();
  EXPECT_EQ(
      (std::vector<std::string>{"LockBuffer(1)", "UnlockBuffer(1)", "LockBuffer(2)", "UnlockBuffer(2)"}),
      device.Log());
  // Vertex 2 is a corner of both triangles of the fan, so its move has to reach list entries 2 and
  // 4.
  ExpectVec3({1, 1, 10}, Vec3At(group0, 36 * 2));
  ExpectVec3({1, 1, 10}, Vec3At(group0, 36 * 4));
  for (int i = 0; i < 6; ++i) {
    const size_t at = 36 * static_cast<size_t>(i);
    ExpectVec3(record->vertexNormals[fan[i]], Vec3At(group0, at + 12), "deformed normal");
    EXPECT_EQ(0xFF646432u, U32At(group0, at + 24));
    EXPECT_EQ(0.5f * fan[i], FloatAt(group0, at + 28));
  }
}

TEST_F(DeviceBuffers, SlotsAreBuiltInSlotOrderBeforeAnyIsDeformed) {
  UseDevice();
  TwoGroups();
  // Set before the record is copied, so that both slots are built and deformed within the one Step
  // below.
  record->animated = 1;
  constexpr int FIRST = 2;  // a lower slot than the fixture's
  Model3_Init(*app->models, FIRST);
  *SlotRecord(*app->models, FIRST) = *record;
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, FIRST, 1));
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 1));
  Step();

  // Both slots' buffers are made (slot 2 first), then both are rewritten with the deformed frame.
  const std::vector<std::string> built = {
      "CreateVertexBuffer(216, 0x152) = 1", "LockBuffer(1)", "UnlockBuffer(1)",
      "CreateVertexBuffer(108, 0x152) = 2", "LockBuffer(2)", "UnlockBuffer(2)",
      "CreateVertexBuffer(216, 0x152) = 3", "LockBuffer(3)", "UnlockBuffer(3)",
      "CreateVertexBuffer(108, 0x152) = 4", "LockBuffer(4)", "UnlockBuffer(4)"};
  std::vector<std::string> expected = built;
  // Handles are numbered in creation order: 1 and 2 belong to slot 2, 3 and 4 to slot 5.
  for (const char* id : {"1", "2", "3", "4"}) {
    expected.push_back(std::string("LockBuffer(") + id + ")");
    expected.push_back(std::string("UnlockBuffer(") + id + ")");
  }
  EXPECT_EQ(expected, device.Log());
  EXPECT_EQ(1u, app->modelBuffers->slots[FIRST].vertexBuffers[0]);
  EXPECT_EQ(3u, Buffers().vertexBuffers[0]);
  ExpectVec3({1, 1, 10}, Vec3At(BytesOf(1), 36 * 2), "slot 2 deformed");
  ExpectVec3({1, 1, 10}, Vec3At(BytesOf(3), 36 * 2), "slot 5 deformed");

  // Freeing the lower slot releases its buffers only.
  device.ClearCalls();
  FreeModelSlot(*app->models, FIRST);
  EXPECT_EQ((std::vector<std::string>{"ReleaseBuffer(1)", "ReleaseBuffer(2)"}), device.Log());
  EXPECT_EQ(2, device.LiveBufferCount());
}

TEST_F(DeviceBuffers, DrawMode2SharesOneVertexBufferWith16BitIndexBuffersPerGroup) {
  UseDevice();
  TwoGroups();
  // Copies every attribute index of the corner, so both faces can use the same mesh vertex. Record
  // vertex 4 is then no longer used by any face.
  record->faces[1].corners[0] = record->faces[0].corners[0];  // the triangle reuses vertex 0
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 2));
  Step();

  ASSERT_NE(nullptr, resources->buffers.sharedMesh);
  // Four vertices from the quad and two new ones from the triangle; the corner they have in common
  // is stored once.
  ASSERT_EQ(6, resources->buffers.sharedMesh->vertexCount);
  // The shared vertices are held under group 0, while each group has its own index buffer.
  const RecordingDevice::Buffer* shared = device.FindBuffer(Buffers().vertexBuffers[0]);
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(FVF_BUFFER_VERTEX, shared->fvf);
  ASSERT_EQ(6u * 36u, shared->bytes.size());
  ExpectVec3({1, 0, 0}, Vec3At(shared->bytes, 36), "mesh vertex 1");
  ExpectVec3({1, 0, 1}, Vec3At(shared->bytes, 36 + 12));
  EXPECT_EQ(0.5f, FloatAt(shared->bytes, 36 + 28));

  const RecordingDevice::Buffer* indices0 = device.FindBuffer(Buffers().indexBuffers[0]);
  const RecordingDevice::Buffer* indices1 = device.FindBuffer(Buffers().indexBuffers[1]);
  ASSERT_NE(nullptr, indices0);
  ASSERT_NE(nullptr, indices1);
  EXPECT_TRUE(indices0->index);
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), Indices(indices0->bytes));
  // These are mesh indices, not record indices: with vertex 4 unused, record vertices 5 and 6
  // become mesh vertices 4 and 5.
  EXPECT_EQ((std::vector<uint16_t>{0, 4, 5}), Indices(indices1->bytes));
  EXPECT_EQ(6, Buffers().bufferCounts[0]);
  EXPECT_EQ(3, Buffers().bufferCounts[1]);

  record->animated = 1;
  Step();
  ExpectVec3({1, 1, 10}, Vec3At(shared->bytes, 36 * 2));
  ExpectVec3({2, 0, 1}, Vec3At(shared->bytes, 36 * 2 + 12), "normals stay as built");
}

TEST_F(DeviceBuffers, DrawMode3BatchesGet40ByteBlendVerticesAndTheirIndices) {
  UseDevice();
  PairedTriangles();
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 3));
  Step();

  const BonePairBatches* batches = resources->buffers.bonePairBatches.get();
  ASSERT_NE(nullptr, batches);
  // Two of the three faces share bones and weight and form the batch, giving the 6 indices checked
  // below.
  ASSERT_EQ(1, batches->batchCounts[0]);
  const BonePairBatch& batch = batches->batches[0][0];
  EXPECT_EQ(1, batch.bone1);
  EXPECT_EQ(2, batch.bone2);
  ASSERT_EQ(1u, Buffers().batches[0].size());
  const BatchDeviceBuffers& batchBuffers = Buffers().batches[0][0];
  EXPECT_EQ(6, batchBuffers.indexCount);
  EXPECT_TRUE(batchBuffers.vertexBuffer.empty()) << "no CPU copy beside a device";
  const RecordingDevice::Buffer* vertices = device.FindBuffer(batchBuffers.vertexBufferHandle);
  const RecordingDevice::Buffer* indices = device.FindBuffer(batchBuffers.indexBufferHandle);
  ASSERT_NE(nullptr, vertices);
  ASSERT_NE(nullptr, indices);
  EXPECT_EQ(FVF_BLEND_VERTEX, vertices->fvf);
  ASSERT_EQ(6u * 40u, vertices->bytes.size());
  for (int i = 0; i < 6; ++i) {
    // The weight at offset 12 adds 4 bytes to the 36-byte layout and pushes the normal to 16, the
    // colour to 28 and the uv to 32.
    const size_t at = 40 * static_cast<size_t>(i);
    ExpectVec3(record->positions[i], Vec3At(vertices->bytes, at), "rest position");
    EXPECT_EQ(0.25f, FloatAt(vertices->bytes, at + 12)) << "weight of bone 1";
    ExpectVec3({0, 0, 1}, Vec3At(vertices->bytes, at + 16), "file normal");
    EXPECT_EQ(0xFFC8C8C8u, U32At(vertices->bytes, at + 28));
    EXPECT_EQ(0.125f * i, FloatAt(vertices->bytes, at + 32));
    EXPECT_EQ(1.0f, FloatAt(vertices->bytes, at + 36));
  }
  EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 5}), Indices(indices->bytes));
  // Batches keep their own handles, so the per-group ones stay empty in this mode.
  for (int g = 0; g < MAX_GROUPS; ++g) EXPECT_EQ(0u, Buffers().vertexBuffers[g]);

  // The device blends the batch; the CPU deforms only the disagreeing face.
  record->animated = 1;
  device.ClearCalls();
  Step();
  // The batch buffers hold rest positions and weights, which a new pose does not change, so
  // nothing is locked.
  EXPECT_TRUE(device.Calls().empty());
  ExpectVec3({6, 1, 5}, record->deformedPositions[8]);  // 0.25 x 8 + 0.75 x 4
  // Still the zero written by SetVertices. Had the CPU deformed this vertex, its z would be 7.
  ExpectVec3({0, 0, 0}, record->deformedPositions[0]);
}

TEST_F(DeviceBuffers, DeviceAndCpuArraysHoldTheSameBytes) {
  PairedTriangles();
  // Puts a quad in a second group, with all four corners bound alike, so that fans and batches are
  // compared there too.
  AddFace({3, 4, 5, 2}, 1);
  record->useVertexColors = 1;
  // Four different channel values, so that a swapped channel order would change the bytes.
  record->colors[4] = {10, 20, 30, 40};
  record->animated = 1;
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE("drawMode " + std::to_string(mode));
    // The same model in a second player that has a device; one built and one deformed frame each.
    testing::TestApp other(dir.Path());
    other->skinningLevel = 6;
    // The first player has no device, so every live buffer on this one belongs to the second
    // player.
    other->device = &device;
    Model3_Init(*other->models, SLOT);
    *SlotRecord(*other->models, SLOT) = *record;
    ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, mode));
    ASSERT_TRUE(SetModelDrawMode(*other->models, other->skinningLevel, SLOT, mode));
    for (AppState* player : {&*app, &*other}) {
      player->frame.stepsRemaining = 0;
      StepAnimations(*player);
    }
    const SlotResources& cpu = *resources;
    const SlotResources& gpu = *SlotResourcesOf(*other->models, SLOT);
    const ModelDeviceBuffers& cpuBuffers = Buffers();
    const ModelDeviceBuffers& gpuBuffers = other->modelBuffers->slots[SLOT];
    // A failed ASSERT in here leaves the lambda, not the test, so the remaining buffers are still
    // compared.
    auto same = [&](DeviceHandle handle, const void* data, size_t size, const char* what) {
      const RecordingDevice::Buffer* buffer = device.FindBuffer(handle);
      ASSERT_NE(nullptr, buffer) << what;
      ASSERT_EQ(size, buffer->bytes.size()) << what;
      EXPECT_EQ(0, std::memcmp(data, buffer->bytes.data(), size)) << what;
    };
    // Counts the comparisons made, because empty arrays are skipped and a mode that built nothing
    // would otherwise pass. In mode 1 the vertex lists of the two groups already give 2.
    int compared = 0;
    for (int g = 0; g < 2; ++g) {
      EXPECT_EQ(cpuBuffers.bufferCounts[g], gpuBuffers.bufferCounts[g]);
      const std::vector<DeviceVertex>& vertices = cpuBuffers.cpuVertexBuffers[g];
      const std::vector<uint16_t>& indices = cpuBuffers.cpuIndexBuffers[g];
      if (!vertices.empty()) same(gpuBuffers.vertexBuffers[g], vertices.data(), 36 * vertices.size(), "vertices");
      if (!indices.empty()) same(gpuBuffers.indexBuffers[g], indices.data(), 2 * indices.size(), "indices");
      compared += !vertices.empty() + !indices.empty();
    }
    if (mode == 3) {
      for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(cpu.buffers.bonePairBatches->batchCounts[g], gpu.buffers.bonePairBatches->batchCounts[g]);
        for (int b = 0; b < cpu.buffers.bonePairBatches->batchCounts[g]; ++b) {
          ASSERT_LT(static_cast<size_t>(b), cpuBuffers.batches[g].size());
          ASSERT_LT(static_cast<size_t>(b), gpuBuffers.batches[g].size());
          const BatchDeviceBuffers& x = cpuBuffers.batches[g][b];
          const BatchDeviceBuffers& y = gpuBuffers.batches[g][b];
          same(y.vertexBufferHandle, x.vertexBuffer.data(), 40 * x.vertexBuffer.size(), "batch vertices");
          same(y.indexBufferHandle, x.indexBuffer.data(), 2 * x.indexBuffer.size(), "batch indices");
          EXPECT_EQ(x.indexCount, y.indexCount);
          compared += 2;
        }
      }
    }
    EXPECT_GE(compared, 2);
    // Empties the device before the next mode builds its own player, so the live count can be
    // checked from zero each time.
    FreeAllModelSlots(*other->models);
    EXPECT_EQ(0, device.LiveBufferCount());
  }
}

TEST_F(DeviceBuffers, RefusedBuffersLeaveEmptyHandlesAndCountsOfZero) {
  UseDevice();
  device.refuseBuffers = true;
  TwoGroups();
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE("drawMode " + std::to_string(mode));
    ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, mode));
    record->animated = 1;
    // The first step meets the refusal while building; the second runs with the handles already
    // empty.
    Step();
    Step();
    for (int g = 0; g < MAX_GROUPS; ++g) {
      EXPECT_EQ(0u, Buffers().vertexBuffers[g]);
      EXPECT_EQ(0u, Buffers().indexBuffers[g]);
      EXPECT_EQ(0, Buffers().bufferCounts[g]);
    }
    // The calls are not cleared between modes, so this covers the earlier modes as well.
    EXPECT_TRUE(device.CallsOf(DeviceOp::LockBuffer).empty());
    if (mode == 3) {
      // A refused batch keeps its entry, with empty handles and a count of 0, so the two lists
      // still match index by index.
      ASSERT_EQ(resources->buffers.bonePairBatches->batches[0].size(), Buffers().batches[0].size());
      for (const BatchDeviceBuffers& batch : Buffers().batches[0]) {
        EXPECT_EQ(0u, batch.vertexBufferHandle);
        EXPECT_EQ(0u, batch.indexBufferHandle);
        EXPECT_EQ(0, batch.indexCount);
      }
    }
  }
  // The CPU path goes on: the model is still deformed.
  ExpectVec3({1, 1, 10}, record->deformedPositions[2]);
  EXPECT_EQ(0, device.UnknownHandleUses());
}

TEST_F(DeviceBuffers, BuffersAreReleasedOnADrawModeChangeAndWithTheSlot) {
  UseDevice();
  TwoGroups();
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 2));
  Step();
  EXPECT_EQ(3, device.LiveBufferCount());  // shared vertices and two index buffers

  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 3));
  Step();
  // One batch, vertices and indices: the quad's corners disagree, so it is drawn from the CPU.
  EXPECT_EQ(2, device.LiveBufferCount());
  // A running total, as this test does not clear the calls: the three buffers of mode 2 here, and
  // the batch's two more after the next change.
  EXPECT_EQ(3u, device.CallsOf(DeviceOp::ReleaseBuffer).size());

  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 1));
  Step();
  EXPECT_EQ(5u, device.CallsOf(DeviceOp::ReleaseBuffer).size()) << "the batch's buffers went";
  EXPECT_EQ(2, device.LiveBufferCount());

  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 0));
  Step();
  EXPECT_EQ(0, device.LiveBufferCount());
  EXPECT_EQ(nullptr, resources->buffers.bonePairBatches);

  // Builds buffers once more so that the re-initialisation below has something to release.
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 3));
  Step();
  ASSERT_GT(device.LiveBufferCount(), 0);
  Model3_Init(*app->models, SLOT);  // re-initialising frees the slot first
  EXPECT_EQ(0, device.LiveBufferCount());

  // The fixture took these pointers before the slot was re-initialised, so they are fetched again
  // before the model is rebuilt.
  record = SlotRecord(*app->models, SLOT);
  resources = SlotResourcesOf(*app->models, SLOT);
  TwoGroups();
  ASSERT_TRUE(SetModelDrawMode(*app->models, app->skinningLevel, SLOT, 1));
  Step();
  ASSERT_EQ(2, device.LiveBufferCount());
  FreeModelSlot(*app->models, SLOT);
  EXPECT_EQ(0, device.LiveBufferCount());
  EXPECT_EQ(0, device.UnknownHandleUses());
}

}  // namespace
}  // namespace kq
