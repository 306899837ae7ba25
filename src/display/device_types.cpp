// Vertex layouts, texture level checks, the default device state and the names of device values.
#include "display/device_types.h"

namespace kq {

// Turns vertex format bits into byte offsets, works out how much texture, vertex and index data a
// draw can use, and builds the state a device starts with. The functions share no state and report
// bad input through an invalid layout, a zero count or false. They chain by value: the size found
// by DescribeFvf is the kind of number StreamVertexCapacity takes as vertexSize, and its result
// suits the vertexCapacity that IndexedDrawFits checks indices against. DescribeFvf walks the
// fields in memory order with a running offset, so the order of its tests is the layout itself.
VertexLayout DescribeFvf(uint32_t fvf) {
  constexpr uint32_t KNOWN = FVF_POSITION_MASK | FVF_NORMAL | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX1;
  VertexLayout layout;
  // An unknown bit could stand for a field that shifts all later offsets, so the untouched layout,
  // with valid still false, is returned.
  if ((fvf & ~KNOWN) != 0) return layout;
  // The position bits form one code, not separate flags: 0x006 contains both 0x002 and 0x004, so
  // the masked value has to be compared whole.
  uint32_t position = fvf & FVF_POSITION_MASK;
  int32_t offset = 0;
  layout.position = 0;
  if (position == FVF_POSITION) {
    offset = 12;
  } else if (position == FVF_SCREEN_POSITION) {
    layout.screen = true;
    offset = 16;
  } else if (position == FVF_POSITION_WEIGHT) {
    // The weight follows x, y and z at byte 12, which moves the next field to byte 16.
    layout.weight = 12;
    offset = 16;
  } else {
    // With no known position code, the offset 0 set above is taken back and valid stays false.
    layout.position = -1;
    return layout;
  }
  // A screen vertex carries no normal: its colour is never lit.
  if ((fvf & FVF_NORMAL) != 0) {
    // A fresh layout is returned so that the screen flag and position already filled in do not
    // leak out with the refusal.
    if (layout.screen) return VertexLayout{};
    layout.normal = offset;
    offset += 12;
  }
  // For 0x152 the normal is at 12, so diffuse lands at 24, the texture pair at 28 and the size
  // comes to 36.
  if ((fvf & FVF_DIFFUSE) != 0) {
    layout.diffuse = offset;
    offset += 4;
  }
  if ((fvf & FVF_SPECULAR) != 0) {
    layout.specular = offset;
    offset += 4;
  }
  if ((fvf & FVF_TEX1) != 0) {
    layout.texCoord = offset;
    offset += 8;
  }
  layout.size = offset;
  // Set only here, after every refusal has had its chance to return.
  layout.valid = true;
  return layout;
}

uint64_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount) {
  // Without this check an empty fan would count 0 + 2 vertices.
  if (primitiveCount == 0) return 0;
  // Widened to 64 bits first, so that tripling a large 32-bit count cannot overflow.
  uint64_t count = primitiveCount;
  switch (type) {
    case PrimitiveType::PointList:
      return count;
    case PrimitiveType::LineList:
      return count * 2;
    case PrimitiveType::TriangleList:
      return count * 3;
    // Each triangle after the first adds one vertex to the shared centre and previous edge: 4
    // triangles read 6 vertices.
    case PrimitiveType::TriangleFan:
      return count + 2;
  }
  return 0;
}

// Counts level 0 and then the unbroken run of correctly halved levels after it. A 4 x 2 base
// expects 2 x 1 and then 1 x 1; if the last one is 2 x 1 instead, the result is 2.
int UsableTextureLevels(const TexturePixels* levels, int levelCount) {
  if (levels == nullptr || levelCount < 1) return 0;
  const TexturePixels& base = levels[0];
  if (base.argb == nullptr || base.width < 1 || base.height < 1 || base.width > MAX_DEVICE_TEXTURE_SIDE ||
      base.height > MAX_DEVICE_TEXTURE_SIDE) {
    return 0;
  }
  int usable = 1;
  int width = base.width;
  int height = base.height;
  // Stops at 1 x 1, so surplus levels beyond a full chain are ignored. Halving rounds down and
  // each side stays at least 1: 5 x 1 leads to 2 x 1, then 1 x 1.
  while (usable < levelCount && (width > 1 || height > 1)) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    const TexturePixels& level = levels[usable];
    if (level.argb == nullptr || level.width != width || level.height != height) break;
    ++usable;
  }
  return usable;
}

// The last vertex needs only its own size, not a whole stride. With 116 bytes, offset 0, stride 40
// and size 36 the result is (116 - 36) / 40 + 1 = 3, the third vertex filling bytes 80 to 115.
uint64_t StreamVertexCapacity(uint64_t bufferBytes, uint32_t offset, uint32_t stride, int32_t vertexSize) {
  // As the size is positive here, this also rules out a zero stride before the division below.
  if (vertexSize <= 0 || stride < static_cast<uint32_t>(vertexSize)) return 0;
  uint64_t needed = static_cast<uint64_t>(offset) + static_cast<uint64_t>(vertexSize);
  // Keeps the unsigned subtraction below from wrapping to a huge count.
  if (bufferBytes < needed) return 0;
  return (bufferBytes - needed) / stride + 1;
}

bool IndexedDrawFits(const uint8_t* indexBytes, uint64_t indexBufferBytes, uint32_t startIndex,
                     uint64_t indexCount, int32_t baseVertex, uint64_t vertexCapacity) {
  if (indexBytes == nullptr) return false;
  uint64_t available = indexBufferBytes / 2;
  // Compares against the remainder instead of adding startIndex and indexCount, whose sum could
  // wrap. An empty range passes as long as startIndex is not past the end.
  if (startIndex > available || indexCount > available - startIndex) return false;
  for (uint64_t i = 0; i < indexCount; ++i) {
    uint64_t at = (startIndex + i) * 2;
    // Joins two bytes, low byte first, and adds baseVertex in signed 64-bit arithmetic. Index 3
    // with base -5 gives -2 and is refused instead of wrapping to a large vertex number.
    int64_t index = static_cast<int64_t>(indexBytes[at] | (indexBytes[at + 1] << 8)) + baseVertex;
    if (index < 0 || static_cast<uint64_t>(index) >= vertexCapacity) return false;
  }
  return true;
}

DeviceState DefaultDeviceState() {
  DeviceState state;
  // Enumerator values serve directly as array positions, so the enums and their count constants
  // must change together.
  auto set = [&state](RenderState key, uint32_t value) { state.renderStates[static_cast<int>(key)] = value; };
  set(RenderState::Lighting, 1);
  set(RenderState::SpecularEnable, 0);
  set(RenderState::NormalizeNormals, 0);
  set(RenderState::AlphaBlendEnable, 0);
  set(RenderState::SrcBlend, BLEND_ONE);
  set(RenderState::DestBlend, BLEND_ZERO);
  set(RenderState::AlphaTestEnable, 0);
  set(RenderState::AlphaRef, 0);
  set(RenderState::AlphaFunc, CMP_ALWAYS);
  set(RenderState::ZEnable, 1);
  set(RenderState::FillMode, FILL_SOLID);
  set(RenderState::ShadeMode, SHADE_GOURAUD);
  set(RenderState::VertexBlend, VERTEX_BLEND_DISABLE);
  set(RenderState::DitherEnable, 0);
  set(RenderState::CullMode, CULL_COUNTER_CLOCKWISE);
  auto stage = [&state](TextureStageState key, uint32_t value) {
    state.stageStates[static_cast<int>(key)] = value;
  };
  stage(TextureStageState::ColorOp, TEXOP_MODULATE);
  stage(TextureStageState::ColorArg1, TEXARG_TEXTURE);
  stage(TextureStageState::ColorArg2, TEXARG_CURRENT);
  // Selecting the first argument means the texture's alpha passes through alone; AlphaArg2 has no
  // effect until the operation changes.
  stage(TextureStageState::AlphaOp, TEXOP_SELECT_ARG1);
  stage(TextureStageState::AlphaArg1, TEXARG_TEXTURE);
  stage(TextureStageState::AlphaArg2, TEXARG_CURRENT);
  auto sampler = [&state](SamplerState key, uint32_t value) {
    state.samplerStates[static_cast<int>(key)] = value;
  };
  sampler(SamplerState::MinFilter, FILTER_POINT);
  sampler(SamplerState::MagFilter, FILTER_POINT);
  sampler(SamplerState::MipFilter, FILTER_NONE);
  sampler(SamplerState::AddressU, ADDRESS_WRAP);
  sampler(SamplerState::AddressV, ADDRESS_WRAP);
  // ColorValue starts with all zeros, so the other material colours stay black and only diffuse
  // needs setting.
  state.material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  return state;
}

// The switch has no default, which lets compilers warn when a new enumerator has no name here; a
// value outside the enum falls through to "?". The results are string literals, so callers must
// not free them.
const char* RenderStateName(RenderState state) {
  switch (state) {
    case RenderState::Lighting:
      return "Lighting";
    case RenderState::SpecularEnable:
      return "SpecularEnable";
    case RenderState::NormalizeNormals:
      return "NormalizeNormals";
    case RenderState::AlphaBlendEnable:
      return "AlphaBlendEnable";
    case RenderState::SrcBlend:
      return "SrcBlend";
    case RenderState::DestBlend:
      return "DestBlend";
    case RenderState::AlphaTestEnable:
      return "AlphaTestEnable";
    case RenderState::AlphaRef:
      return "AlphaRef";
    case RenderState::AlphaFunc:
      return "AlphaFunc";
    case RenderState::ZEnable:
      return "ZEnable";
    case RenderState::FillMode:
      return "FillMode";
    case RenderState::ShadeMode:
      return "ShadeMode";
    case RenderState::VertexBlend:
      return "VertexBlend";
    case RenderState::DitherEnable:
      return "DitherEnable";
    case RenderState::CullMode:
      return "CullMode";
  }
  return "?";
}

// Takes the same approach as RenderStateName, with "?" for a value outside the enum.
const char* TextureStageStateName(TextureStageState state) {
  switch (state) {
    case TextureStageState::ColorOp:
      return "ColorOp";
    case TextureStageState::ColorArg1:
      return "ColorArg1";
    case TextureStageState::ColorArg2:
      return "ColorArg2";
    case TextureStageState::AlphaOp:
      return "AlphaOp";
    case TextureStageState::AlphaArg1:
      return "AlphaArg1";
    case TextureStageState::AlphaArg2:
      return "AlphaArg2";
  }
  return "?";
}

const char* SamplerStateName(SamplerState state) {
  switch (state) {
    case SamplerState::MinFilter:
      return "MinFilter";
    case SamplerState::MagFilter:
      return "MagFilter";
    case SamplerState::MipFilter:
      return "MipFilter";
    case SamplerState::AddressU:
      return "AddressU";
    case SamplerState::AddressV:
      return "AddressV";
  }
  return "?";
}

// Names the slots of DeviceState::transforms, which are indexed by the same enumerators.
const char* TransformKindName(TransformKind kind) {
  switch (kind) {
    case TransformKind::World:
      return "World";
    case TransformKind::View:
      return "View";
    case TransformKind::Projection:
      return "Projection";
    case TransformKind::SecondWorld:
      return "SecondWorld";
  }
  return "?";
}

const char* PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::PointList:
      return "PointList";
    case PrimitiveType::LineList:
      return "LineList";
    case PrimitiveType::TriangleList:
      return "TriangleList";
    case PrimitiveType::TriangleFan:
      return "TriangleFan";
  }
  return "?";
}

}  // namespace kq
