// The recording device: call log, kept buffers and textures, failure switches.
#include "testing/recording_device.h"

#include <cstdio>

namespace kq {

// Device calls pass through Record, which logs them, while the setters also write into state_, a
// mirror of the device state. Creation calls store buffers and textures in maps under handles, and
// the draws consult state_ and those maps to decide whether their data would suffice. A draw from
// buffers therefore depends on earlier SetFVF, SetStreamSource and, for indexed ones, SetIndices
// calls. Present, TestCooperativeLevel and Reset share the lost flag and its check counter to play
// out a device loss. DeviceOpName and DescribeCall turn the log into text.
const char* DeviceOpName(DeviceOp op) {
  switch (op) {
    case DeviceOp::TestCooperativeLevel:
      return "TestCooperativeLevel";
    case DeviceOp::Reset:
      return "Reset";
    case DeviceOp::Present:
      return "Present";
    case DeviceOp::Clear:
      return "Clear";
    case DeviceOp::BeginScene:
      return "BeginScene";
    case DeviceOp::EndScene:
      return "EndScene";
    case DeviceOp::SetTransform:
      return "SetTransform";
    case DeviceOp::SetRenderState:
      return "SetRenderState";
    case DeviceOp::SetTextureStageState:
      return "SetTextureStageState";
    case DeviceOp::SetSamplerState:
      return "SetSamplerState";
    case DeviceOp::SetLight:
      return "SetLight";
    case DeviceOp::LightEnable:
      return "LightEnable";
    case DeviceOp::SetMaterial:
      return "SetMaterial";
    case DeviceOp::SetTexture:
      return "SetTexture";
    case DeviceOp::CreateVertexBuffer:
      return "CreateVertexBuffer";
    case DeviceOp::CreateIndexBuffer:
      return "CreateIndexBuffer";
    case DeviceOp::LockBuffer:
      return "LockBuffer";
    case DeviceOp::UnlockBuffer:
      return "UnlockBuffer";
    case DeviceOp::ReleaseBuffer:
      return "ReleaseBuffer";
    case DeviceOp::CreateTexture:
      return "CreateTexture";
    case DeviceOp::UpdateTexture:
      return "UpdateTexture";
    case DeviceOp::ReleaseTexture:
      return "ReleaseTexture";
    case DeviceOp::SetFVF:
      return "SetFVF";
    case DeviceOp::SetStreamSource:
      return "SetStreamSource";
    case DeviceOp::SetIndices:
      return "SetIndices";
    case DeviceOp::DrawPrimitive:
      return "DrawPrimitive";
    case DeviceOp::DrawIndexedPrimitive:
      return "DrawIndexedPrimitive";
    case DeviceOp::DrawPrimitiveUP:
      return "DrawPrimitiveUP";
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above.
  return "?";
}

// Picks the fields to print by operation, so each case has to match what the recording method
// stored. A 64 by 32 texture created with one level as handle 3 reads "CreateTexture(64x32, 1) =
// 3". snprintf cuts text that would overrun the fixed buffer.
std::string DescribeCall(const DeviceCall& call) {
  char text[160];
  const char* name = DeviceOpName(call.op);
  // Widens to long long because the %lld formats need exactly that type, and int64_t is plain long
  // on some platforms.
  auto arg = [&call](int i) { return static_cast<long long>(call.args[i]); };
  switch (call.op) {
    case DeviceOp::Clear:
      std::snprintf(text, sizeof text, "%s(%u, 0x%08X, %g)", name, call.key, call.value, call.depth);
      break;
    case DeviceOp::SetTransform:
      std::snprintf(text, sizeof text, "%s(%s)", name,
                    TransformKindName(static_cast<TransformKind>(call.key)));
      break;
    case DeviceOp::SetRenderState:
      std::snprintf(text, sizeof text, "%s(%s, %u)", name,
                    RenderStateName(static_cast<RenderState>(call.key)), call.value);
      break;
    case DeviceOp::SetTextureStageState:
      std::snprintf(text, sizeof text, "%s(%s, %u)", name,
                    TextureStageStateName(static_cast<TextureStageState>(call.key)), call.value);
      break;
    case DeviceOp::SetSamplerState:
      std::snprintf(text, sizeof text, "%s(%s, %u)", name,
                    SamplerStateName(static_cast<SamplerState>(call.key)), call.value);
      break;
    case DeviceOp::SetLight:
      std::snprintf(text, sizeof text, "%s(%u)", name, call.key);
      break;
    case DeviceOp::LightEnable:
      std::snprintf(text, sizeof text, "%s(%u, %u)", name, call.key, call.value);
      break;
    case DeviceOp::SetTexture:
    case DeviceOp::LockBuffer:
    case DeviceOp::UnlockBuffer:
    case DeviceOp::ReleaseBuffer:
    case DeviceOp::ReleaseTexture:
    case DeviceOp::SetIndices:
      std::snprintf(text, sizeof text, "%s(%u)", name, call.value);
      break;
    case DeviceOp::SetFVF:
      std::snprintf(text, sizeof text, "%s(0x%X)", name, call.value);
      break;
    case DeviceOp::CreateVertexBuffer:
      std::snprintf(text, sizeof text, "%s(%lld, 0x%X) = %u", name, arg(0), call.value, call.result);
      break;
    case DeviceOp::CreateIndexBuffer:
      std::snprintf(text, sizeof text, "%s(%lld) = %u", name, arg(0), call.result);
      break;
    case DeviceOp::CreateTexture:
      std::snprintf(text, sizeof text, "%s(%lldx%lld, %lld) = %u", name, arg(0), arg(1), arg(2), call.result);
      break;
    case DeviceOp::UpdateTexture:
      std::snprintf(text, sizeof text, "%s(%u, %lld, %lld, %lldx%lld)", name, call.value, arg(0), arg(1),
                    arg(2), arg(3));
      break;
    case DeviceOp::SetStreamSource:
      std::snprintf(text, sizeof text, "%s(%u, %lld, %lld)", name, call.value, arg(0), arg(1));
      break;
    case DeviceOp::DrawPrimitive:
      std::snprintf(text, sizeof text, "%s(%s, %lld, %lld)", name,
                    PrimitiveTypeName(static_cast<PrimitiveType>(call.key)), arg(0), arg(1));
      break;
    case DeviceOp::DrawIndexedPrimitive:
      std::snprintf(text, sizeof text, "%s(%s, %lld, %lld, %lld, %lld, %lld)", name,
                    PrimitiveTypeName(static_cast<PrimitiveType>(call.key)), arg(0), arg(1), arg(2), arg(3),
                    arg(4));
      break;
    case DeviceOp::DrawPrimitiveUP:
      std::snprintf(text, sizeof text, "%s(%s, %lld, %lld)", name,
                    PrimitiveTypeName(static_cast<PrimitiveType>(call.key)), arg(0), arg(1));
      break;
    // Operations without a case print empty parentheses even when the record holds more: the size
    // given to Reset and the status from Present must be read from the call itself.
    default:
      std::snprintf(text, sizeof text, "%s()", name);
      break;
  }
  return text;
}

RecordingDevice::RecordingDevice(const PresentParameters& parameters)
    : parameters_(parameters), state_(DefaultDeviceState()) {}

// The pointers lead into calls_, so they hold only until another call is recorded or ClearCalls
// runs.
std::vector<const DeviceCall*> RecordingDevice::CallsOf(DeviceOp op) const {
  std::vector<const DeviceCall*> out;
  for (const DeviceCall& call : calls_) {
    if (call.op == op) out.push_back(&call);
  }
  return out;
}

std::vector<std::string> RecordingDevice::Log() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const DeviceCall& call : calls_) out.push_back(DescribeCall(call));
  return out;
}

const RecordingDevice::Buffer* RecordingDevice::FindBuffer(DeviceHandle handle) const {
  auto found = buffers_.find(handle);
  return found == buffers_.end() ? nullptr : &found->second;
}

const RecordingDevice::Texture* RecordingDevice::FindTexture(DeviceHandle handle) const {
  auto found = textures_.find(handle);
  return found == textures_.end() ? nullptr : &found->second;
}

// Starts the record for one call and hands it back for the caller to fill in the rest. The
// reference is good only until the next Record, which may move the vector's elements or reuse
// scratch_.
DeviceCall& RecordingDevice::Record(DeviceOp op, uint32_t key, uint32_t value) {
  DeviceCall* call = &scratch_;
  if (keepCalls) {
    call = &calls_.emplace_back();
  } else {
    // Starts from a blank record, so that arguments, vertices or a failure from the previous call
    // do not show through.
    scratch_ = DeviceCall{};
  }
  call->op = op;
  call->key = key;
  call->value = value;
  return *call;
}

// Handle 0 means no object, as in unbinding a texture, and is not counted as a mistake.
void RecordingDevice::NoteHandle(DeviceHandle handle, bool known) {
  if (handle != 0 && !known) ++unknownHandleUses_;
}

DeviceStatus RecordingDevice::TestCooperativeLevel() {
  DeviceStatus status = DeviceStatus::Ok;
  if (lost_) {
    // The counter is compared before it is raised: with lostChecksBeforeReset at 2, the checks
    // answer Lost, Lost, then NotReset until a Reset succeeds. With 0 the first check already
    // answers NotReset.
    status = lostChecks_ < lostChecksBeforeReset ? DeviceStatus::Lost : DeviceStatus::NotReset;
    ++lostChecks_;
  }
  Record(DeviceOp::TestCooperativeLevel, 0, static_cast<uint32_t>(status));
  return status;
}

bool RecordingDevice::Reset(const PresentParameters& parameters) {
  DeviceCall& call = Record(DeviceOp::Reset);
  call.args[0] = parameters.width;
  call.args[1] = parameters.height;
  call.args[2] = parameters.multisample ? 1 : 0;
  // A refused Reset returns before touching anything, so a lost device stays lost with its old
  // size, state and check count.
  call.succeeded = !failReset && parameters.width > 0 && parameters.height > 0;
  if (!call.succeeded) return false;
  parameters_ = parameters;
  // A successful Reset puts the state back to defaults, which also drops the bound texture, stream
  // and index handles unless the caller sets them again. Buffers and textures themselves stay in
  // their maps.
  state_ = DefaultDeviceState();
  lost_ = false;
  lostChecks_ = 0;
  inScene_ = false;
  return true;
}

DeviceStatus RecordingDevice::Present() {
  // The switch works once: it clears itself, and from then on lost_ makes every Present report
  // Lost until a Reset succeeds. The check counter restarts so that each loss goes through its
  // full run of Lost answers.
  if (loseOnNextPresent) {
    loseOnNextPresent = false;
    lost_ = true;
    lostChecks_ = 0;
  }
  DeviceStatus status = lost_ ? DeviceStatus::Lost : DeviceStatus::Ok;
  Record(DeviceOp::Present, 0, static_cast<uint32_t>(status)).succeeded = !lost_;
  return status;
}

void RecordingDevice::Clear(uint32_t flags, uint32_t argb, float depth) {
  Record(DeviceOp::Clear, flags, argb).depth = depth;
}

bool RecordingDevice::BeginScene() {
  // A scene cannot be nested or begun on a lost device. A refusal leaves inScene_ as it was, so a
  // second BeginScene fails without ending the first scene.
  bool ok = !failBeginScene && !lost_ && !inScene_;
  Record(DeviceOp::BeginScene).succeeded = ok;
  if (ok) inScene_ = true;
  return ok;
}

void RecordingDevice::EndScene() {
  // Recorded as failed when no scene was open; the flag must be read before it is cleared below.
  Record(DeviceOp::EndScene).succeeded = inScene_;
  inScene_ = false;
}

void RecordingDevice::SetTransform(TransformKind kind, const Matrix4& matrix) {
  Record(DeviceOp::SetTransform, static_cast<uint32_t>(kind)).matrix = matrix;
  state_.transforms[static_cast<int>(kind)] = matrix;
}

void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  Record(DeviceOp::SetRenderState, static_cast<uint32_t>(state), value);
  state_.renderStates[static_cast<int>(state)] = value;
}

void RecordingDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
  Record(DeviceOp::SetTextureStageState, static_cast<uint32_t>(state), value);
  state_.stageStates[static_cast<int>(state)] = value;
}

void RecordingDevice::SetSamplerState(SamplerState state, uint32_t value) {
  Record(DeviceOp::SetSamplerState, static_cast<uint32_t>(state), value);
  state_.samplerStates[static_cast<int>(state)] = value;
}

void RecordingDevice::SetLight(int index, const Light& light) {
  DeviceCall& call = Record(DeviceOp::SetLight, static_cast<uint32_t>(index));
  call.light = light;
  // An index out of range is logged but kept out of the state array. The key is unsigned, so index
  // -1 appears in the log as 4294967295.
  call.succeeded = index >= 0 && index < MAX_LIGHTS;
  if (call.succeeded) state_.lights[index] = light;
}

void RecordingDevice::LightEnable(int index, bool enable) {
  DeviceCall& call = Record(DeviceOp::LightEnable, static_cast<uint32_t>(index), enable ? 1 : 0);
  call.succeeded = index >= 0 && index < MAX_LIGHTS;
  if (call.succeeded) state_.lightEnabled[index] = enable;
}

void RecordingDevice::SetMaterial(const Material& material) {
  Record(DeviceOp::SetMaterial).material = material;
  state_.material = material;
}

void RecordingDevice::SetTexture(DeviceHandle texture) {
  Record(DeviceOp::SetTexture, 0, texture);
  // An unknown handle is counted, yet still becomes the current texture, so the state shows what
  // the caller asked for.
  NoteHandle(texture, textures_.count(texture) != 0);
  state_.texture = texture;
}

// Shared by both kinds of buffer; `op` decides only how the call is logged, while `index` marks
// the buffer so that draws can tell an index buffer from a vertex buffer. Returns 0 when refused,
// and then uses up no handle.
DeviceHandle RecordingDevice::CreateBuffer(DeviceOp op, uint32_t byteLength, bool index, uint32_t fvf) {
  DeviceCall& call = Record(op, 0, fvf);
  call.args[0] = byteLength;
  call.succeeded = !refuseBuffers && byteLength > 0 && byteLength <= MAX_DEVICE_BUFFER_BYTES;
  if (!call.succeeded) return 0;
  // Buffers and textures draw from this one counter, which starts at 1 and is not wound back on
  // release. A stale handle, or one of the other kind, is therefore found unknown instead of
  // matching a newer object.
  DeviceHandle handle = nextHandle_++;
  Buffer& buffer = buffers_[handle];
  buffer.index = index;
  buffer.fvf = fvf;
  // The contents start as zeros and the length stays fixed from here on, which keeps a locked
  // pointer steady.
  buffer.bytes.assign(byteLength, 0);
  call.result = handle;
  return handle;
}

DeviceHandle RecordingDevice::CreateVertexBuffer(uint32_t byteLength, uint32_t fvf) {
  return CreateBuffer(DeviceOp::CreateVertexBuffer, byteLength, false, fvf);
}

DeviceHandle RecordingDevice::CreateIndexBuffer(uint32_t byteLength) {
  return CreateBuffer(DeviceOp::CreateIndexBuffer, byteLength, true, 0);
}

void* RecordingDevice::LockBuffer(DeviceHandle buffer) {
  DeviceCall& call = Record(DeviceOp::LockBuffer, 0, buffer);
  auto found = buffers_.find(buffer);
  NoteHandle(buffer, found != buffers_.end());
  call.succeeded = found != buffers_.end();
  // Hands out the stored bytes themselves, so writes land directly in what later draws check and
  // FindBuffer shows. The pointer stays valid until the buffer is released, since map entries do
  // not move when others come or go.
  return call.succeeded ? found->second.bytes.data() : nullptr;
}

void RecordingDevice::UnlockBuffer(DeviceHandle buffer) {
  bool known = buffers_.count(buffer) != 0;
  Record(DeviceOp::UnlockBuffer, 0, buffer).succeeded = known;
  NoteHandle(buffer, known);
}

void RecordingDevice::ReleaseBuffer(DeviceHandle buffer) {
  // erase reports whether the handle existed, so a second release of the same buffer is recorded
  // as failed and counted as an unknown use. state_ may still name the released buffer; draws that
  // need it are then refused because the lookup finds nothing.
  bool known = buffers_.erase(buffer) != 0;
  Record(DeviceOp::ReleaseBuffer, 0, buffer).succeeded = known;
  NoteHandle(buffer, known);
}

DeviceHandle RecordingDevice::CreateTexture(const TexturePixels* levels, int levelCount) {
  DeviceCall& call = Record(DeviceOp::CreateTexture);
  // Refusing textures is treated as having no usable level, so the call is still logged with its
  // sizes before it fails.
  int usable = refuseTextures ? 0 : UsableTextureLevels(levels, levelCount);
  if (levels != nullptr && levelCount > 0) {
    call.args[0] = levels[0].width;
    call.args[1] = levels[0].height;
  }
  // Logs the number of levels asked for, which can differ from the number kept below.
  call.args[2] = levelCount;
  call.succeeded = usable > 0;
  if (!call.succeeded) return 0;
  DeviceHandle handle = nextHandle_++;
  Texture& texture = textures_[handle];
  texture.width = levels[0].width;
  texture.height = levels[0].height;
  for (int i = 0; i < usable; ++i) {
    const TexturePixels& level = levels[i];
    // Copies the level's pixels, with rows packed at exactly its width, so the caller may free its
    // own memory after the call.
    texture.levels.emplace_back(level.argb, level.argb + static_cast<size_t>(level.width) * level.height);
  }
  call.result = handle;
  return handle;
}

bool RecordingDevice::UpdateTexture(DeviceHandle texture, int x, int y, const TexturePixels& pixels) {
  DeviceCall& call = Record(DeviceOp::UpdateTexture, 0, texture);
  call.args[0] = x;
  call.args[1] = y;
  call.args[2] = pixels.width;
  call.args[3] = pixels.height;
  auto found = textures_.find(texture);
  NoteHandle(texture, found != textures_.end());
  // The rectangle must lie wholly inside the texture. Position is subtracted from size instead of
  // added to the extent, which cannot overflow once x and y are known to be non-negative. In a
  // texture 64 wide, x = 60 takes a width of 4 (4 <= 4) but not 5.
  call.succeeded = found != textures_.end() && pixels.argb != nullptr && pixels.width > 0 &&
                   pixels.height > 0 && x >= 0 && y >= 0 && pixels.width <= found->second.width - x &&
                   pixels.height <= found->second.height - y;
  if (!call.succeeded) return false;
  Texture& target = found->second;
  for (int row = 0; row < pixels.height; ++row) {
    const uint32_t* source = pixels.argb + static_cast<size_t>(row) * pixels.width;
    // Only level 0 is written; smaller levels keep their old pixels. Source rows are packed at the
    // rectangle's width while target rows are the texture's width apart, hence a copy per row. At
    // 4 bytes a pixel, a width of 8 moves 32 bytes.
    std::memcpy(target.levels[0].data() + static_cast<size_t>(y + row) * target.width + x, source,
                static_cast<size_t>(pixels.width) * 4);
  }
  return true;
}

void RecordingDevice::ReleaseTexture(DeviceHandle texture) {
  bool known = textures_.erase(texture) != 0;
  Record(DeviceOp::ReleaseTexture, 0, texture).succeeded = known;
  NoteHandle(texture, known);
}

void RecordingDevice::SetFVF(uint32_t fvf) {
  Record(DeviceOp::SetFVF, 0, fvf);
  state_.fvf = fvf;
}

void RecordingDevice::SetStreamSource(DeviceHandle buffer, uint32_t offsetBytes, uint32_t stride) {
  DeviceCall& call = Record(DeviceOp::SetStreamSource, 0, buffer);
  call.args[0] = offsetBytes;
  call.args[1] = stride;
  // The handle is checked for existence only; whether it is a vertex buffer, and whether offset
  // and stride suit the format, is settled at draw time.
  NoteHandle(buffer, buffers_.count(buffer) != 0);
  state_.streamBuffer = buffer;
  state_.streamOffset = offsetBytes;
  state_.streamStride = stride;
}

void RecordingDevice::SetIndices(DeviceHandle buffer) {
  Record(DeviceOp::SetIndices, 0, buffer);
  NoteHandle(buffer, buffers_.count(buffer) != 0);
  state_.indexBuffer = buffer;
}

// Worked out afresh at each draw from the current format, buffer, offset and stride, so these may
// be set in any order beforehand.
uint64_t RecordingDevice::StreamCapacity() const {
  VertexLayout layout = DescribeFvf(state_.fvf);
  const Buffer* buffer = FindBuffer(state_.streamBuffer);
  // A capacity of 0 makes DrawPrimitive refuse, as any draw it accepts needs at least one vertex.
  // An index buffer bound as the stream counts as unusable too.
  if (!layout.valid || buffer == nullptr || buffer->index) return 0;
  return StreamVertexCapacity(buffer->bytes.size(), state_.streamOffset, state_.streamStride, layout.size);
}

// Common start of the draws. A draw outside a scene is counted but not failed for it, so the scene
// count and the refused count are separate.
DeviceCall& RecordingDevice::RecordDraw(DeviceOp op, PrimitiveType type) {
  if (!inScene_) ++drawsOutsideScene_;
  DeviceCall& call = Record(op, static_cast<uint32_t>(type));
  // A full copy, so that later state changes do not alter what this draw is seen to have used.
  call.state = state_;
  return call;
}

void RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  DeviceCall& call = RecordDraw(DeviceOp::DrawPrimitive, type);
  call.args[0] = startVertex;
  call.args[1] = primitiveCount;
  uint64_t count = PrimitiveVertexCount(type, primitiveCount);
  // The sum is made in 64 bits, since a large start vertex would wrap in 32 and appear to fit.
  // With room for 6 vertices, a draw of 3 passes from vertex 3 and is refused from vertex 4.
  call.succeeded = count > 0 && static_cast<uint64_t>(startVertex) + count <= StreamCapacity();
  if (!call.succeeded) ++refusedDraws_;
}

void RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                           uint32_t vertexCount, uint32_t startIndex,
                                           uint32_t primitiveCount) {
  DeviceCall& call = RecordDraw(DeviceOp::DrawIndexedPrimitive, type);
  call.args[0] = baseVertex;
  call.args[1] = minIndex;
  call.args[2] = vertexCount;
  call.args[3] = startIndex;
  call.args[4] = primitiveCount;
  const Buffer* indices = FindBuffer(state_.indexBuffer);
  uint64_t count = PrimitiveVertexCount(type, primitiveCount);
  // The index buffer must exist and have been created as one before its bytes are examined. The
  // check uses the index contents at the time of the draw, so the indices have to be written
  // first. minIndex and vertexCount are logged but take no part in it.
  call.succeeded = count > 0 && indices != nullptr && indices->index &&
                   IndexedDrawFits(indices->bytes.data(), indices->bytes.size(), startIndex, count,
                                   baseVertex, StreamCapacity());
  if (!call.succeeded) ++refusedDraws_;
}

void RecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride) {
  // Recorded before the stream fields are cleared at the end, so the call's state still shows the
  // stream that was bound when the draw came.
  DeviceCall& call = RecordDraw(DeviceOp::DrawPrimitiveUP, type);
  call.args[0] = primitiveCount;
  call.args[1] = stride;
  VertexLayout layout = DescribeFvf(state_.fvf);
  uint64_t count = PrimitiveVertexCount(type, primitiveCount);
  // The stream buffer plays no part here, as the vertices come from the caller. A stride larger
  // than the format's vertex is accepted, a smaller one is refused.
  call.succeeded =
      count > 0 && vertices != nullptr && layout.valid && stride >= static_cast<uint32_t>(layout.size);
  if (call.succeeded) {
    const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
    // Copies whole strides, padding included, because the caller's memory may change after the
    // call: 4 vertices at stride 28 give 112 bytes. VerticesAs later steps through them by the
    // stride in args[1].
    call.vertices.assign(bytes, bytes + count * stride);
  } else {
    ++refusedDraws_;
  }
  // Drawing from memory leaves no stream source behind.
  state_.streamBuffer = 0;
  // Cleared after a refused draw as well, so a following DrawPrimitive needs a new
  // SetStreamSource. The index buffer binding is left alone.
  state_.streamOffset = 0;
  state_.streamStride = 0;
}

}  // namespace kq
