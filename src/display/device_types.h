// The values the graphics device works with: vertex formats and layouts, render, texture-stage and
// sampler states with their values, the light and material records, and the device's state block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/device_handle.h"
#include "base/math_types.h"

namespace kq {

// Flexible vertex format bits: which fields a vertex has, in this order in memory.
enum FvfBits : uint32_t {
  FVF_POSITION = 0x002,         // x, y, z
  FVF_SCREEN_POSITION = 0x004,  // x, y (pixels), z, reciprocal w: pre-transformed, never lit
  FVF_POSITION_WEIGHT = 0x006,  // x, y, z and one blend weight
  FVF_POSITION_MASK = 0x00E,
  FVF_NORMAL = 0x010,
  FVF_DIFFUSE = 0x040,   // packed A R G B from high byte to low
  FVF_SPECULAR = 0x080,  // same packing
  FVF_TEX1 = 0x100,      // one u, v pair
};

// The layouts the player draws with.
constexpr uint32_t FVF_BUFFER_VERTEX = FVF_POSITION | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;  // 0x152, 36 bytes
constexpr uint32_t FVF_STAGING_VERTEX =
    FVF_POSITION | FVF_NORMAL | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEX1;  // 0x1D2, 40 bytes
constexpr uint32_t FVF_BLEND_VERTEX =
    FVF_POSITION_WEIGHT | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;                        // 0x156, 40 bytes
constexpr uint32_t FVF_SCREEN_VERTEX = FVF_SCREEN_POSITION | FVF_DIFFUSE | FVF_TEX1;  // 0x144, 28 bytes

// Where each field of a format sits in a vertex; an offset of -1 means the field is absent.
struct VertexLayout {
  bool valid = false;  // the format is one the device can draw
  bool screen = false;
  int32_t size = 0;
  int32_t position = -1;
  int32_t weight = -1;
  int32_t normal = -1;
  int32_t diffuse = -1;
  int32_t specular = -1;
  int32_t texCoord = -1;
};

// The layout of a format; invalid for formats with bits the device does not know or without a position.
VertexLayout DescribeFvf(uint32_t fvf);

// Position, normal, diffuse, specular, u, v (the staging buffer of model drawing).
struct StagingVertex {
  Vec3 position;
  Vec3 normal;
  uint32_t diffuse = 0;
  uint32_t specular = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(StagingVertex) == 40);

// Pixel x, y, z, reciprocal w, diffuse, u, v.
struct ScreenVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float rhw = 1.0f;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(ScreenVertex) == 28);

// A point or line end of format FVF_BUFFER_VERTEX drawn with a stride of 40: the last four bytes
// carry nothing.
struct PointVertex {
  Vec3 position;
  Vec3 normal;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
  uint32_t unused = 0;
};
static_assert(sizeof(PointVertex) == 40);

enum class PrimitiveType : uint8_t { PointList, LineList, TriangleList, TriangleFan };

// Vertices a draw of `primitiveCount` primitives reads.
uint64_t PrimitiveVertexCount(PrimitiveType type, uint32_t primitiveCount);

enum class TransformKind : uint8_t { World, View, Projection, SecondWorld };
constexpr int TRANSFORM_KIND_COUNT = 4;

enum class RenderState : uint8_t {
  Lighting,
  SpecularEnable,
  NormalizeNormals,
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  AlphaTestEnable,
  AlphaRef,
  AlphaFunc,
  ZEnable,
  FillMode,
  ShadeMode,
  VertexBlend,
  DitherEnable,
  CullMode,
};
constexpr int RENDER_STATE_COUNT = 15;

enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ShadeMode : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum BlendFactor : uint32_t {
  BLEND_ZERO = 1,
  BLEND_ONE = 2,
  BLEND_SRC_COLOR = 3,
  BLEND_INV_SRC_COLOR = 4,
  BLEND_SRC_ALPHA = 5,
  BLEND_INV_SRC_ALPHA = 6,
  BLEND_DEST_ALPHA = 7,
  BLEND_INV_DEST_ALPHA = 8,
  BLEND_DEST_COLOR = 9,
  BLEND_INV_DEST_COLOR = 10,
};
enum CompareFunc : uint32_t {
  CMP_NEVER = 1,
  CMP_LESS = 2,
  CMP_EQUAL = 3,
  CMP_LESS_EQUAL = 4,
  CMP_GREATER = 5,
  CMP_NOT_EQUAL = 6,
  CMP_GREATER_EQUAL = 7,
  CMP_ALWAYS = 8,
};
enum VertexBlendMode : uint32_t { VERTEX_BLEND_DISABLE = 0, VERTEX_BLEND_ONE_WEIGHT = 1 };
// Which on-screen winding is culled; the device default culls counter-clockwise triangles.
enum CullMode : uint32_t { CULL_NONE = 1, CULL_CLOCKWISE = 2, CULL_COUNTER_CLOCKWISE = 3 };

// Texture stage 0.
enum class TextureStageState : uint8_t { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2 };
constexpr int TEXTURE_STAGE_STATE_COUNT = 6;

enum TextureOp : uint32_t {
  TEXOP_DISABLE = 1,
  TEXOP_SELECT_ARG1 = 2,
  TEXOP_SELECT_ARG2 = 3,
  TEXOP_MODULATE = 4
};
// At stage 0 the current colour is the diffuse colour.
enum TextureArg : uint32_t { TEXARG_DIFFUSE = 0, TEXARG_CURRENT = 1, TEXARG_TEXTURE = 2 };

// Sampler 0.
enum class SamplerState : uint8_t { MinFilter, MagFilter, MipFilter, AddressU, AddressV };
constexpr int SAMPLER_STATE_COUNT = 5;

// For the minifying and magnifying filters none and point both take the nearest texel; for the mip
// filter none uses level 0 only.
enum TextureFilter : uint32_t { FILTER_NONE = 0, FILTER_POINT = 1, FILTER_LINEAR = 2 };
enum TextureAddress : uint32_t { ADDRESS_WRAP = 1, ADDRESS_MIRROR = 2, ADDRESS_CLAMP = 3 };

enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_DEPTH = 2 };

// Colours as R, G, B, A floats.
struct ColorValue {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

enum class LightType : uint8_t { Point, Spot, Directional };

struct Light {
  LightType type = LightType::Directional;
  ColorValue diffuse{1.0f, 1.0f, 1.0f, 0.0f};
  ColorValue specular;
  ColorValue ambient;
  Vec3 position;
  Vec3 direction{0.0f, 0.0f, 1.0f};
  float range = 0.0f;
  float falloff = 0.0f;
  float attenuation0 = 0.0f;
  float attenuation1 = 0.0f;
  float attenuation2 = 0.0f;
  float theta = 0.0f;
  float phi = 0.0f;
};

struct Material {
  ColorValue diffuse;
  ColorValue ambient;
  ColorValue specular;
  ColorValue emissive;
  float power = 0.0f;
};

// Light indices the device keeps.
constexpr int MAX_LIGHTS = 8;
// Limits on what a caller may create.
constexpr int MAX_DEVICE_TEXTURE_SIDE = 16384;
constexpr uint32_t MAX_DEVICE_BUFFER_BYTES = 256u * 1024u * 1024u;

// One mip level of a texture to create: width x height packed A R G B colours, rows from the top.
struct TexturePixels {
  int width = 0;
  int height = 0;
  const uint32_t* argb = nullptr;
};

// How many of `levels` make a texture: level 0 must have a size within the limits and pixels,
// each further level must halve the previous size (down to 1) and have pixels; the count stops at
// the first level that does not. 0 when level 0 is unusable.
int UsableTextureLevels(const TexturePixels* levels, int levelCount);

struct PresentParameters {
  int width = 640;
  int height = 480;
  bool multisample = false;
};

enum class DeviceStatus : uint8_t { Ok, Lost, NotReset };

// Everything a draw depends on besides the vertex data; a device starts (and restarts after a
// reset) with the defaults below.
struct DeviceState {
  Matrix4 transforms[TRANSFORM_KIND_COUNT];
  uint32_t renderStates[RENDER_STATE_COUNT] = {};
  uint32_t stageStates[TEXTURE_STAGE_STATE_COUNT] = {};
  uint32_t samplerStates[SAMPLER_STATE_COUNT] = {};
  Light lights[MAX_LIGHTS];
  bool lightEnabled[MAX_LIGHTS] = {};
  Material material;
  DeviceHandle texture = 0;
  uint32_t fvf = 0;
  DeviceHandle streamBuffer = 0;
  uint32_t streamOffset = 0;
  uint32_t streamStride = 0;
  DeviceHandle indexBuffer = 0;

  uint32_t Get(RenderState state) const { return renderStates[static_cast<int>(state)]; }
  uint32_t Get(TextureStageState state) const { return stageStates[static_cast<int>(state)]; }
  uint32_t Get(SamplerState state) const { return samplerStates[static_cast<int>(state)]; }
  const Matrix4& Get(TransformKind kind) const { return transforms[static_cast<int>(kind)]; }
};

// Lighting on, specular off, no blending, no alpha test, depth test on, solid Gouraud fill,
// counter-clockwise triangles culled; stage 0 modulates texture and diffuse colour and takes the
// texture's alpha; point sampling with wrapped addressing; identity transforms; a material with
// white diffuse and nothing else; no light enabled.
DeviceState DefaultDeviceState();

// Vertices of a stream buffer of `bufferBytes` that a draw may read: vertex i starts at
// offset + i * stride and needs `vertexSize` bytes. 0 when the stride is shorter than the vertex.
uint64_t StreamVertexCapacity(uint64_t bufferBytes, uint32_t offset, uint32_t stride, int32_t vertexSize);

// Whether the `indexCount` 16-bit indices from `startIndex` lie within the index buffer and,
// each added to `baseVertex`, name vertices 0 .. vertexCapacity - 1.
bool IndexedDrawFits(const uint8_t* indexBytes, uint64_t indexBufferBytes, uint32_t startIndex,
                     uint64_t indexCount, int32_t baseVertex, uint64_t vertexCapacity);

// Names for logs and test messages.
const char* RenderStateName(RenderState state);
const char* TextureStageStateName(TextureStageState state);
const char* SamplerStateName(SamplerState state);
const char* TransformKindName(TransformKind kind);
const char* PrimitiveTypeName(PrimitiveType type);

}  // namespace kq
