// The program variants against the general program: for a table of draw states, the same draws
// give the same bytes whichever program runs, and a variant is compiled once and only at a frame
// boundary unless asked for at once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl/gl_common_keys.h"
#include "gl_fixture.h"
#include "scene/camera_light.h"

namespace kq::testing {
namespace {

// Position, weight, normal, diffuse, u, v.
struct BlendVertex {
  // The draw hands these bytes over with sizeof as the stride, so order and sizes must agree with
  // what FVF_BLEND_VERTEX describes: 12 + 4 + 12 + 4 + 4 + 4 = 40 bytes.
  Vec3 position;
  float weight = 0.0f;
  Vec3 normal;
  uint32_t diffuse = 0;
  float u = 0.0f;
  float v = 0.0f;
};

// Only what the cases vary about a light; MakeLight fills in the rest from its index.
struct LightCase {
  LightType type;
  float range;
};

// One row of the table of draw states. The defaults give a lit, smooth-shaded, untextured draw
// with one point light, and each case changes only what it is about. Draw picks the geometry by
// looking at quads, then screen, then blend; a case with quads must set screen too, because the
// test derives the vertex layout from screen and blend alone.
struct Case {
  const char* name;
  bool screen = false;
  bool blend = false;
  bool lighting = true;
  bool specular = false;
  bool normalize = true;
  bool flat = false;
  bool texture = false;
  uint32_t colorOp = TEXOP_MODULATE;
  uint32_t colorArg1 = TEXARG_TEXTURE;
  uint32_t colorArg2 = TEXARG_DIFFUSE;
  uint32_t alphaOp = TEXOP_MODULATE;
  uint32_t alphaArg1 = TEXARG_TEXTURE;
  uint32_t alphaArg2 = TEXARG_DIFFUSE;
  bool alphaTest = false;
  uint32_t alphaFunc = CMP_GREATER_EQUAL;
  uint32_t alphaRef = 1;
  std::vector<LightCase> lights = {{LightType::Point, 65000.0f}};
  bool quads = false;  // screen draws: turned quads as fans, unfiltered, as images are drawn
};

// Colours and position shift with the index, so lights taken in the wrong order or left out change
// the picture: index 0 has diffuse red 0.8 at x = -1, index 2 has 0.6 at x = 0. Cone and
// attenuation are filled in for every kind, whether or not that kind uses them.
Light MakeLight(const LightCase& c, int index) {
  Light light;
  light.type = c.type;
  light.diffuse = {0.8f - 0.1f * index, 0.6f, 0.4f + 0.1f * index, 0.0f};
  light.specular = {1.0f, 0.9f, 0.8f, 0.0f};
  light.ambient = {0.1f, 0.05f * index, 0.2f, 0.0f};
  light.position = {0.5f * index - 1.0f, 0.7f, -3.0f};
  light.direction = {0.3f, -0.4f, 1.0f};
  light.range = c.range;
  light.attenuation0 = 0.8f;
  light.attenuation1 = 0.05f;
  light.attenuation2 = 0.01f;
  light.theta = 0.6f;
  light.phi = 1.2f;
  light.falloff = 1.5f;
  return light;
}

// A dome of 8 x 8 quads with colours, alpha and uvs that vary across it.
constexpr int CELLS = 8;
// x and y run from 0 to CELLS and map to -1..1. The middle, (4, 4), gives (0, 0, -0.8), nearest to
// the eye, and the four corners lie at depth 0.
Vec3 DomePoint(int x, int y) {
  const float u = x / static_cast<float>(CELLS) * 2.0f - 1.0f;
  const float v = y / static_cast<float>(CELLS) * 2.0f - 1.0f;
  return {1.6f * u, 1.6f * v, -0.8f * (1.0f - 0.5f * (u * u + v * v))};
}
// For arguments from 0 to 8 each channel stays within a byte, so none spills into its neighbour:
// alpha 40 to 240, red 255 down to 95, green 0 to 240, blue 90 to 210. (2, 1) gives 0x5AEB3C69.
uint32_t DomeColour(int x, int y) {
  return static_cast<uint32_t>(40 + 25 * x) << 24 | static_cast<uint32_t>(255 - 20 * y) << 16 |
         static_cast<uint32_t>(30 * x) << 8 | static_cast<uint32_t>(90 + 15 * y);
}
// Builds a triangle list of 8 x 8 x 2 = 128 triangles, 384 vertices, calling make with the grid
// coordinates 0 to 8 of each corner. Corners shared by several triangles are made again from the
// same coordinates, so neighbours meet without gaps.
template <class Vertex, class Make>
std::vector<Vertex> DomeTriangles(Make make) {
  std::vector<Vertex> out;
  for (int y = 0; y < CELLS; ++y) {
    for (int x = 0; x < CELLS; ++x) {
      // Both triangles of a cell share the diagonal from (x, y) to (x + 1, y + 1).
      const int corners[6][2] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x, y}, {x + 1, y + 1}, {x + 1, y}};
      for (const auto& c : corners) out.push_back(make(c[0], c[1]));
    }
  }
  return out;
}

// A test picks a program mode, calls Apply for the states and then Draw for the geometry. Draw
// sets nothing but the vertex format, so after one Apply the same draw can be repeated under
// another mode with only the program changed.
class ProgramVariants : public GlDeviceTest {
 protected:
  // The device is shared by the suite, so a mode set by one test would carry over into the next.
  // This also runs after a failed ASSERT.
  void TearDown() override { Device().SetProgramVariants(GlDevice::ProgramVariants::BetweenFrames); }

  // Writes every state a case can vary, not just those it turns on, so that nothing from the case
  // before shows through.
  void Apply(const Case& c) {
    GlDevice& d = Device();
    d.SetTransform(TransformKind::View, LookAtLH({0.3f, 0.2f, -5.0f}, {0, 0, 0}, {0, 1, 0}));
    d.SetTransform(TransformKind::Projection, PerspectiveFovLH(0.7853982f, 1.0f, 1.0f, 100.0f));
    // Differs from the first world matrix in scale and position, so the vertex weights have a
    // visible effect.
    Matrix4 second;
    second.m[0][0] = 0.8f;
    second.m[1][1] = 1.1f;
    second.m[3][0] = 0.3f;
    d.SetTransform(TransformKind::SecondWorld, second);
    Material material;
    material.diffuse = {0.9f, 0.8f, 0.7f, 0.6f};
    material.ambient = {1.0f, 0.9f, 1.0f, 1.0f};
    material.specular = {0.5f, 0.6f, 0.7f, 0.8f};
    material.emissive = {0.05f, 0.0f, 0.1f, 0.0f};
    material.power = 12.0f;
    d.SetMaterial(material);
    // A case with fewer lights than the one before would otherwise keep the surplus ones. The
    // case's light i then goes into slot i + 1.
    for (int i = 0; i < MAX_LIGHTS; ++i) d.LightEnable(i, false);
    for (size_t i = 0; i < c.lights.size(); ++i) {
      d.SetLight(static_cast<int>(i) + 1, MakeLight(c.lights[i], static_cast<int>(i)));
      d.LightEnable(static_cast<int>(i) + 1, true);
    }
    d.SetRenderState(RenderState::Lighting, c.lighting ? 1 : 0);
    d.SetRenderState(RenderState::SpecularEnable, c.specular ? 1 : 0);
    d.SetRenderState(RenderState::NormalizeNormals, c.normalize ? 1 : 0);
    d.SetRenderState(RenderState::ShadeMode, c.flat ? uint32_t{SHADE_FLAT} : uint32_t{SHADE_GOURAUD});
    d.SetRenderState(RenderState::VertexBlend, c.blend ? uint32_t{VERTEX_BLEND_ONE_WEIGHT} : uint32_t{0});
    d.SetRenderState(RenderState::CullMode, CULL_NONE);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, BLEND_SRC_ALPHA);
    d.SetRenderState(RenderState::DestBlend, BLEND_INV_SRC_ALPHA);
    d.SetRenderState(RenderState::AlphaTestEnable, c.alphaTest ? 1 : 0);
    d.SetRenderState(RenderState::AlphaFunc, c.alphaFunc);
    d.SetRenderState(RenderState::AlphaRef, c.alphaRef);
    d.SetTextureStageState(TextureStageState::ColorOp, c.colorOp);
    d.SetTextureStageState(TextureStageState::ColorArg1, c.colorArg1);
    d.SetTextureStageState(TextureStageState::ColorArg2, c.colorArg2);
    d.SetTextureStageState(TextureStageState::AlphaOp, c.alphaOp);
    d.SetTextureStageState(TextureStageState::AlphaArg1, c.alphaArg1);
    d.SetTextureStageState(TextureStageState::AlphaArg2, c.alphaArg2);
    d.SetSamplerState(SamplerState::MinFilter, c.quads ? FILTER_NONE : FILTER_LINEAR);
    d.SetSamplerState(SamplerState::MagFilter, c.quads ? FILTER_NONE : FILTER_LINEAR);
    // Handle 0 means no texture. A test with textured cases has to call MakeCheckerTexture first,
    // since texture_ is 0 until then.
    d.SetTexture(c.texture ? texture_ : 0);
  }

  // Clears first, so every call gives a complete picture of its own, and then draws one of four
  // shapes: turned quads, a screen grid, a blended dome or a plain dome. The same case yields the
  // same vertices on each call.
  void Draw(const Case& c) {
    GlDevice& d = Device();
    d.Clear(CLEAR_TARGET | CLEAR_DEPTH, GL_TEST_BACKGROUND, 1.0f);
    if (c.quads) {
      d.SetFVF(FVF_SCREEN_VERTEX);
      for (int q = 0; q < 5; ++q) {
        // Five quads of 24 x 18 pixels, their centres stepping from (14, 20) to (50, 44) as the
        // angle grows. Neighbours overlap, so blending takes part.
        const float angle = 0.3f + 0.55f * q;
        const float cx = 14.0f + 9.0f * q;
        const float cy = 20.0f + 6.0f * q;
        const float half[4][2] = {{-12, -9}, {12, -9}, {12, 9}, {-12, 9}};
        const float uv[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.99f, 0.99f}, {0.01f, 0.99f}};
        ScreenVertex fan[4];
        for (int k = 0; k < 4; ++k) {
          // Whole pixels, as the screen primitives truncate their corners.
          const float x = std::trunc(cx + half[k][0] * std::cos(angle) - half[k][1] * std::sin(angle));
          const float y = std::trunc(cy + half[k][0] * std::sin(angle) + half[k][1] * std::cos(angle));
          // Each quad is darker by 0x20 per colour channel. The fifth has 0xFF - 0x80 = 0x7F, so
          // no borrow reaches the alpha of 0xC0.
          fan[k] =
              Screen(x, y, 0xC0FFFFFFu - 0x00202020u * static_cast<uint32_t>(q), 0.0f, uv[k][0], uv[k][1]);
        }
        d.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, fan, sizeof(ScreenVertex));
      }
    } else if (c.screen) {
      auto vertices = DomeTriangles<ScreenVertex>([](int x, int y) {
        // The grid covers x from 4 to 60 and y from 3 to 63, inside the 64 pixel target.
        return Screen(4.0f + 7.0f * x, 3.0f + 7.5f * y, DomeColour(x, y), 0.1f * (x % 3), x / 8.0f, y / 8.0f);
      });
      // Screen takes no rhw, so it is set afterwards. Values from 0.5 to 1.1 within a triangle
      // make the interpolation of colours and uvs depend on it.
      for (size_t i = 0; i < vertices.size(); ++i) vertices[i].rhw = 0.5f + 0.1f * static_cast<float>(i % 7);
      d.SetFVF(FVF_SCREEN_VERTEX);
      d.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(vertices.size() / 3),
                        vertices.data(), sizeof(ScreenVertex));
    } else if (c.blend) {
      auto vertices = DomeTriangles<BlendVertex>([](int x, int y) {
        const Vec3 p = DomePoint(x, y);
        // The weight goes from 0 at the left edge to 1 at the right, so the dome passes gradually
        // from one world matrix to the other. The uvs reach 2, beyond the texture's edge.
        return BlendVertex{p,        x / 8.0f, {p.x * 0.4f, p.y * 0.4f, -1.0f}, DomeColour(x, y),
                           x / 4.0f, y / 4.0f};
      });
      d.SetFVF(FVF_BLEND_VERTEX);
      d.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(vertices.size() / 3),
                        vertices.data(), sizeof(BlendVertex));
    } else {
      auto vertices = DomeTriangles<StagingVertex>([](int x, int y) {
        StagingVertex v;
        v.position = DomePoint(x, y);
        v.normal = {v.position.x * 0.5f, v.position.y * 0.5f, -1.2f};
        v.diffuse = DomeColour(x, y);
        // The shift binds tighter than the or: alpha, red and green of the mirrored grid point
        // move down to red, green and blue beneath a fixed alpha bit. For x = 2, y = 1 that gives
        // 0x8041D71E, so specular varies differently from diffuse.
        v.specular = 0x80000000u | DomeColour(y, x) >> 8;
        v.u = x / 4.0f;
        v.v = y / 4.0f;
        return v;
      });
      d.SetFVF(FVF_STAGING_VERTEX);
      d.DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(vertices.size() / 3),
                        vertices.data(), sizeof(StagingVertex));
    }
  }

  std::vector<uint8_t> Picture() {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(Device().ReadBackBuffer(rgba));
    return rgba;
  }

  void MakeCheckerTexture() {
    std::vector<uint32_t> texels(8 * 8);
    for (int i = 0; i < 64; ++i) {
      // Multiplying by 37 scatters the alpha from texel to texel, so an alpha test cuts holes
      // instead of a clean edge.
      const uint32_t alpha = static_cast<uint32_t>((i * 37) % 256);
      // Adding the row number shifts every other row by one: texel 0 gives 0 and texel 8 gives 9,
      // so the colours alternate downwards as well as across.
      texels[static_cast<size_t>(i)] = alpha << 24 | ((i + i / 8) % 2 == 0 ? 0x00F0A020u : 0x002050E0u);
    }
    texture_ = MakeTexture(8, 8, texels);
  }

  DeviceHandle texture_ = 0;
};

// Draws each case with the general program and again with its variant, on a single-sampled and a
// multisampled target, and asks for equal bytes. The general program serves as the reference; no
// colours are worked out here.
TEST_F(ProgramVariants, VariantsDrawTheSameBytesAsTheGeneralProgram) {
  MakeCheckerTexture();
  std::vector<Case> cases;
  // Starts from the defaults and lets the callable change them, so a case spells out only its
  // differences.
  auto add = [&cases](const char* name, auto change) {
    Case c;
    c.name = name;
    change(c);
    cases.push_back(c);
  };
  add("lit, one point light", [](Case&) {});
  add("lit with specular", [](Case& c) { c.specular = true; });
  add("lit, flat", [](Case& c) { c.flat = true; });
  add("lit without normalising", [](Case& c) { c.normalize = false; });
  add("lit, textured, alpha test", [](Case& c) {
    c.texture = true;
    c.alphaTest = true;
    c.alphaRef = 90;
  });
  add("spot, directional and short-range point", [](Case& c) {
    c.specular = true;
    c.lights = {{LightType::Spot, 65000.0f}, {LightType::Directional, 0.0f}, {LightType::Point, 4.5f}};
  });
  add("eight lights", [](Case& c) {
    c.lights.clear();
    // The three light kinds take turns, so the variant has to handle a mixture and not eight
    // alike.
    for (int i = 0; i < 8; ++i) c.lights.push_back({static_cast<LightType>(i % 3), 65000.0f});
  });
  add("lit without lights", [](Case& c) { c.lights.clear(); });
  add("unlit with specular", [](Case& c) {
    c.lighting = false;
    c.specular = true;
  });
  add("blended, lit, textured", [](Case& c) {
    c.blend = true;
    c.texture = true;
  });
  add("blended, flat, textured, alpha test, specular", [](Case& c) {
    c.blend = true;
    c.flat = true;
    c.texture = true;
    c.alphaTest = true;
    c.alphaRef = 100;
    c.specular = true;
  });
  add("flat, unlit, textured, alpha test", [](Case& c) {
    c.lighting = false;
    c.flat = true;
    c.texture = true;
    c.alphaTest = true;
    c.alphaRef = 60;
  });
  add("turned image quads, flat", [](Case& c) {
    c.screen = true;
    c.quads = true;
    c.texture = true;
    c.alphaTest = true;
    c.flat = true;
  });
  add("blended, unlit", [](Case& c) {
    c.blend = true;
    c.lighting = false;
  });
  add("screen, textured, alpha test", [](Case& c) {
    c.screen = true;
    c.texture = true;
    c.alphaTest = true;
  });
  add("screen, untextured", [](Case& c) { c.screen = true; });
  add("turned image quads", [](Case& c) {
    c.screen = true;
    c.quads = true;
    c.texture = true;
    c.alphaTest = true;
  });
  add("select texture colour, diffuse alpha", [](Case& c) {
    c.texture = true;
    c.colorOp = TEXOP_SELECT_ARG1;
    c.alphaOp = TEXOP_SELECT_ARG2;
  });
  add("select diffuse colour, texture alpha", [](Case& c) {
    c.texture = true;
    c.colorOp = TEXOP_SELECT_ARG2;
    c.alphaOp = TEXOP_SELECT_ARG1;
  });
  add("disabled stage with a texture bound", [](Case& c) {
    c.texture = true;
    c.colorOp = TEXOP_DISABLE;
  });
  add("unknown operation and argument values", [](Case& c) {
    c.texture = true;
    // These values do not fit in a byte: 258 and 257 would be cut to 2 and 1. A key that shortened
    // them so could pick a different operation from the one the general program sees.
    c.colorOp = 258;
    c.colorArg1 = 257;
    c.alphaOp = 4;
    c.alphaArg2 = 258;
  });
  // The functions 1 to 8, then two values outside that range. 263 is 256 + 7, so it too would turn
  // into a valid function if cut to its low byte.
  for (uint32_t func : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0u, 263u}) {
    Case c;
    c.name = "alpha function";
    c.texture = true;
    c.alphaTest = true;
    c.alphaFunc = func;
    c.alphaRef = 128;
    cases.push_back(c);
  }

  for (const bool multisample : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << " (alpha function " << c.alphaFunc << ")"
                                        << (multisample ? ", multisampled" : ""));
      Device().EndScene();
      ASSERT_TRUE(Device().Reset({GL_TEST_SIDE, GL_TEST_SIDE, multisample}));
      // The reference comes first. Between the two pictures only the mode changes, as Apply is not
      // called again.
      Device().SetProgramVariants(GlDevice::ProgramVariants::GeneralOnly);
      Apply(c);
      Draw(c);
      const std::vector<uint8_t> general = Picture();
      Device().SetProgramVariants(GlDevice::ProgramVariants::WhenNeeded);
      Draw(c);
      const std::vector<uint8_t> variant = Picture();
      // Follows the choice of vertex format in Draw, so that the key below is the one the draw
      // used.
      const VertexLayout layout = DescribeFvf(c.screen  ? FVF_SCREEN_VERTEX
                                              : c.blend ? FVF_BLEND_VERTEX
                                                        : FVF_STAGING_VERTEX);
      // Without this check the second picture might have come from the general program as well,
      // and equal bytes would say nothing about the variant. DrawKey goes by the device's current
      // states, so they must still be those of the case.
      EXPECT_TRUE(Device().HasProgramVariant(Device().DrawKey(layout)));
      ASSERT_EQ(general.size(), variant.size());
      size_t differing = 0;
      for (size_t i = 0; i < general.size(); ++i) {
        differing += general[i] != variant[i];
      }
      EXPECT_EQ(0u, differing);
      int drawn = 0;
      for (size_t i = 0; i + 3 < general.size(); i += 4) {
        drawn += general[i] != 0x10 || general[i + 1] != 0x20 || general[i + 2] != 0x30;
      }
      // Under these two functions few pixels or none may pass, so a nearly empty picture is no
      // failure there.
      if (!c.alphaTest || (c.alphaFunc != CMP_NEVER && c.alphaFunc != CMP_EQUAL)) {
        EXPECT_GT(drawn, 200);  // the draw is on the picture
      }
    }
  }
}

// Keys that differ only in switches another switch makes irrelevant share one variant; keys that
// differ in a switch that matters do not.
TEST(ProgramKeys, NormalisedKeysShareVariantsOnlyWhereTheResultIsTheSame) {
  // Needs no device, since it works on keys alone. This one is the common starting point: lit,
  // textured and alpha-tested, so that each switch tried below has something to act on or to be
  // overruled by.
  GlProgramKey lit;
  lit.lighting = true;
  lit.vertexDiffuse = true;
  lit.lightCount = 1;
  lit.texture = true;
  lit.colorOp = TEXOP_MODULATE;
  lit.colorArg1 = TEXARG_TEXTURE;
  lit.alphaOp = TEXOP_MODULATE;
  lit.alphaArg1 = TEXARG_TEXTURE;
  lit.alphaTest = true;
  lit.alphaFunc = CMP_GREATER_EQUAL;
  using Change = void (*)(GlProgramKey&);
  // Each change is applied to its own copy of the starting key, and same tells whether the two
  // must normalise to one packed value. A wrong true would let two different results share a
  // program; a wrong false would only compile a program twice.
  struct Pair {
    const char* name;
    Change first;
    Change second;
    bool same;
  };
  // Leaves the starting key as it is, for pairs that compare it with a single change.
  const Change none = [](GlProgramKey&) {};
  const Pair pairs[] = {
      {"normalize without lighting", [](GlProgramKey& k) { k.lighting = false; },
       [](GlProgramKey& k) {
         k.lighting = false;
         k.normalize = true;
       },
       true},
      {"lights and blending on a screen draw", [](GlProgramKey& k) { k.screen = true; },
       [](GlProgramKey& k) {
         // Screen vertices come already transformed and coloured, so lights and matrix blending
         // have no say in the result.
         k.screen = true;
         k.blend = true;
         k.lightCount = 3;
       },
       true},
      {"a second light", none, [](GlProgramKey& k) { k.lightCount = 2; }, false},
      {"a spot light", none, [](GlProgramKey& k) { k.lightTypes[0] = 1; }, false},
      {"an unknown light kind lights as a point", none, [](GlProgramKey& k) { k.lightTypes[0] = 9; }, true},
      {"the kind of a light not enabled", none, [](GlProgramKey& k) { k.lightTypes[3] = 2; }, true},
      {"the alpha function", none, [](GlProgramKey& k) { k.alphaFunc = CMP_LESS; }, false},
      {"an out-of-range alpha function passes as always", [](GlProgramKey& k) { k.alphaFunc = CMP_ALWAYS; },
       [](GlProgramKey& k) { k.alphaFunc = 15; }, true},
      {"the alpha function without the test", [](GlProgramKey& k) { k.alphaTest = false; },
       [](GlProgramKey& k) {
         k.alphaTest = false;
         k.alphaFunc = CMP_LESS;
       },
       true},
      {"the second argument of a first-argument operation",
       [](GlProgramKey& k) { k.colorOp = TEXOP_SELECT_ARG1; },
       [](GlProgramKey& k) {
         // The operation reads only its first argument, so what the second one holds must not
         // split the variant.
         k.colorOp = TEXOP_SELECT_ARG1;
         k.colorArg2 = TEXARG_TEXTURE;
       },
       true},
      {"the first argument of a product", none, [](GlProgramKey& k) { k.colorArg1 = TEXARG_DIFFUSE; }, false},
      {"a disabled stage draws as no texture", [](GlProgramKey& k) { k.texture = false; },
       [](GlProgramKey& k) { k.colorOp = TEXOP_DISABLE; }, true},
      {"specular", none, [](GlProgramKey& k) { k.specular = true; }, false},
      {"flat", none, [](GlProgramKey& k) { k.flat = true; }, false},
      {"flat on screen draws", [](GlProgramKey& k) { k.screen = true; },
       [](GlProgramKey& k) {
         // The byte comparison above backs this up with its flat case of turned image quads.
         k.screen = true;
         k.flat = true;
       },
       true},
      {"vertex specular colours", none, [](GlProgramKey& k) { k.vertexSpecular = true; }, false},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    // Fresh copies for every pair, so changes do not pile up from one to the next.
    GlProgramKey first = lit;
    GlProgramKey second = lit;
    p.first(first);
    p.second(second);
    EXPECT_EQ(p.same, NormalisedKey(first).Packed() == NormalisedKey(second).Packed());
  }
}

TEST_F(ProgramVariants, ANewStateDrawsWithTheGeneralProgramUntilTheNextFrame) {
  Device().SetProgramVariants(GlDevice::ProgramVariants::BetweenFrames);
  Case c;
  // An unusual mixture of lights, because the device and its compiled variants outlive a single
  // test. The ASSERT_FALSE below stops the test if another one has already had this variant
  // compiled.
  c.lights = {{LightType::Spot, 65000.0f},
              {LightType::Spot, 65000.0f},
              {LightType::Directional, 0.0f},
              {LightType::Point, 65000.0f},
              {LightType::Spot, 65000.0f}};
  c.flat = true;
  Apply(c);
  // Taken after Apply, since the key is made from the states set there.
  const GlProgramKey key = Device().DrawKey(DescribeFvf(FVF_STAGING_VERTEX));
  ASSERT_FALSE(Device().HasProgramVariant(key));
  // Other tests may have left variants on the shared device, so only the increase is checked.
  const int before = Device().ProgramVariantCount();
  Draw(c);
  Draw(c);
  EXPECT_FALSE(Device().HasProgramVariant(key));
  EXPECT_EQ(1, Device().PendingProgramVariantCount());  // asked for once, however often drawn
  Device().EndScene();
  // Ending one scene and beginning the next is the frame boundary at which the waiting variant
  // gets compiled; no Present is needed for it.
  ASSERT_TRUE(Device().BeginScene());
  Device().EndScene();
  EXPECT_TRUE(Device().HasProgramVariant(key));
  EXPECT_EQ(0, Device().PendingProgramVariantCount());
  EXPECT_EQ(before + 1, Device().ProgramVariantCount());
}

// A frame's new variants are compiled once it is presented, not before: the callback that shows it
// runs before any compile, and the next frame has them.
TEST_F(ProgramVariants, AFramesNewVariantsAreCompiledAfterItIsPresented) {
  Device().SetProgramVariants(GlDevice::ProgramVariants::BetweenFrames);
  Case c;
  // Again a mixture the other tests do not use, so that its variant is still missing when the
  // frame is drawn.
  c.lights = {{LightType::Spot, 65000.0f}, {LightType::Directional, 0.0f}, {LightType::Spot, 65000.0f}};
  c.specular = true;
  Apply(c);
  const GlProgramKey key = Device().DrawKey(DescribeFvf(FVF_STAGING_VERTEX));
  ASSERT_FALSE(Device().HasProgramVariant(key));
  Draw(c);
  Device().EndScene();
  // What the callback needs and what it finds. It reaches the callback as a plain context pointer,
  // since a lambda given as a function pointer cannot capture.
  struct Seen {
    GlDevice* device;
    GlProgramKey key;
    int calls = 0;
    bool compiledBefore = false;
  } seen{&Device(), key};
  Device().SetPresentCallback(
      [](void* context) {
        Seen& s = *static_cast<Seen*>(context);
        ++s.calls;
        // Asks at the moment of presentation, which is what tells compiling after the frame from
        // compiling before it.
        s.compiledBefore = s.device->HasProgramVariant(s.key);
      },
      &seen);
  Device().Present();
  // The context points at a local of this test, so the callback is removed before that goes out of
  // scope.
  Device().SetPresentCallback(nullptr, nullptr);
  // compiledBefore starts as false, so the next check means something only if the callback really
  // ran.
  EXPECT_EQ(1, seen.calls);
  EXPECT_FALSE(seen.compiledBefore);
  ASSERT_TRUE(Device().BeginScene());
  EXPECT_TRUE(Device().HasProgramVariant(key));
}

// A new device compiles only the general program; the common variants follow a few per presented
// frame until all are there.
TEST_F(ProgramVariants, ANewDeviceCompilesTheCommonVariantsOverItsFirstFrames) {
  std::string error;
  // A device of its own, because the suite's shared one may already hold variants and could not
  // show the start from none.
  std::unique_ptr<GlDevice> device = GlDevice::Create({GL_TEST_SIDE, GL_TEST_SIDE, false}, error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_EQ(0, device->ProgramVariantCount());
  GlProgramKey common[MAX_COMMON_PROGRAM_KEYS];
  // The depthFromUnit switch is taken from a key of this very device, so the common keys match
  // those its draws will ask for.
  const int count = CommonProgramKeys(device->DrawKey(DescribeFvf(FVF_SCREEN_VERTEX)).depthFromUnit, common);
  ASSERT_GT(count, 8);
  int frames = 0;
  // The bound of count frames allows for as little as one variant a frame and ends the loop if
  // they stop coming. Had all arrived with the first frame, it would stop at frames = 1 and fail
  // the check below.
  for (; frames < count && device->ProgramVariantCount() < count; ++frames) {
    ASSERT_TRUE(device->BeginScene());
    device->EndScene();
    device->Present();
  }
  EXPECT_GT(frames, 1);  // not all in one frame
  // Reaching the count is not enough: each common key is looked up, so a variant compiled for some
  // other key cannot stand in for it.
  for (int i = 0; i < count; ++i) EXPECT_TRUE(device->HasProgramVariant(common[i])) << i;
}

}  // namespace
}  // namespace kq::testing
