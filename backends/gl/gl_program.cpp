// The fixed-function emulation programs: shader sources, variant keys, compilation and uniform look-up.
#include "gl_program.h"

#include <vector>

namespace kq {
namespace {

// Matrices arrive as the row-major memory of row-vector matrices, so M * v here is v x M there.
// The shader text after the version line. Compiled as it is, every switch is a uniform (the general
// program); with KQ_VARIANT defined the switches are the KQ_ constants the variant defines, and
// KQ_LIGHTS lists one AddLight call per enabled light, so the compiler drops whatever the draw
// cannot reach. Both read the same expressions, so they compute the same values.
// Matrices arrive as the row-major memory of row-vector matrices, so M * v here is v x M there.
const char* const VERTEX_SOURCE = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in float aWeight;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 aDiffuse;
layout(location = 4) in vec4 aSpecular;
layout(location = 5) in vec2 aTexCoord;

uniform mat4 uWorldView;
uniform mat4 uSecondWorldView;
uniform mat3 uNormalMatrix;
uniform mat3 uSecondNormalMatrix;
uniform mat4 uProjection;
uniform vec2 uViewport;
// The screen switch stays a uniform in the variants too: the final offset and flip then meet the
// two branches' positions exactly as in the general program, and round the same way.
uniform bool uScreen;
#ifdef KQ_VARIANT
const bool uBlend = KQ_BLEND;
const bool uDepthFromUnit = KQ_DEPTH_FROM_UNIT;
const bool uLighting = KQ_LIGHTING;
const bool uNormalize = KQ_NORMALIZE;
const bool uSpecularEnable = KQ_SPECULAR;
const bool uVertexDiffuse = KQ_VERTEX_DIFFUSE;
const bool uVertexSpecular = KQ_VERTEX_SPECULAR;
#else
uniform bool uBlend;
uniform bool uDepthFromUnit;
uniform bool uLighting;
uniform bool uNormalize;
uniform bool uSpecularEnable;
uniform bool uVertexDiffuse;
uniform bool uVertexSpecular;
uniform int uLightCount;
uniform int uLightType[8];
#endif
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform vec3 uLightPosition[8];
uniform vec3 uLightDirection[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAttenuation[8];
uniform vec3 uLightSpot[8];

out vec4 vDiffuse;
flat out vec4 vDiffuseFlat;
out vec4 vSpecular;
flat out vec4 vSpecularFlat;
out vec2 vTexCoord;

// Light i of `type` (0 point, 1 spot, 2 directional) added to the sums at a camera-space position.
void AddLight(int i, int type, vec3 position, vec3 normal, inout vec3 ambientSum, inout vec3 diffuseSum,
              inout vec3 specularSum) {
  vec3 toLight;
  float factor = 1.0;
  if (type == 2) {
    toLight = -uLightDirection[i];
  } else {
    vec3 offset = uLightPosition[i] - position;
    float distance = length(offset);
    if (distance > uLightAttenuation[i].w) return;
    toLight = distance > 0.0 ? offset / distance : vec3(0.0);
    float attenuation = uLightAttenuation[i].x + uLightAttenuation[i].y * distance +
                        uLightAttenuation[i].z * distance * distance;
    factor = attenuation > 0.0 ? 1.0 / attenuation : 1.0;
    if (type == 1) {
      float rho = dot(-toLight, uLightDirection[i]);
      if (rho <= uLightSpot[i].y) {
        factor = 0.0;
      } else if (rho < uLightSpot[i].x) {
        factor *= pow((rho - uLightSpot[i].y) / (uLightSpot[i].x - uLightSpot[i].y), uLightSpot[i].z);
      }
    }
  }
  ambientSum += factor * uLightAmbient[i].rgb;
  float lambert = dot(normal, toLight);
  if (lambert > 0.0) {
    diffuseSum += factor * lambert * uLightDiffuse[i].rgb;
    if (uSpecularEnable) {
      vec3 halfway = normalize(toLight - normalize(position));
      float highlight = max(dot(normal, halfway), 0.0);
      specularSum += factor * pow(highlight, uMaterialPower) * uLightSpecular[i].rgb;
    }
  }
}

void main() {
  vec4 diffuseSource = uVertexDiffuse ? aDiffuse : uMaterialDiffuse;
  vec4 specularSource = uVertexSpecular ? aSpecular : uMaterialSpecular;
  vec4 diffuse;
  vec4 specular;
  if (uScreen) {
    // Pixels to clip space; 1 / rhw becomes w so that attributes interpolate as the device did.
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2(aPosition.x * 2.0 / uViewport.x - 1.0, 1.0 - aPosition.y * 2.0 / uViewport.y);
    gl_Position = vec4(ndc * w, aPosition.z * w, w);
    diffuse = uVertexDiffuse ? aDiffuse : vec4(1.0);
    specular = uVertexSpecular ? aSpecular : vec4(0.0);
  } else {
    vec4 point = vec4(aPosition.xyz, 1.0);
    vec4 camera;
    vec3 normal;
    if (uBlend) {
      camera = aWeight * (uWorldView * point) + (1.0 - aWeight) * (uSecondWorldView * point);
      normal = aWeight * (uNormalMatrix * aNormal) + (1.0 - aWeight) * (uSecondNormalMatrix * aNormal);
    } else {
      camera = uWorldView * point;
      normal = uNormalMatrix * aNormal;
    }
    gl_Position = uProjection * camera;
    if (uLighting) {
      if (uNormalize && dot(normal, normal) > 0.0) normal = normalize(normal);
      vec3 position = camera.xyz / camera.w;
      vec3 ambientSum = vec3(0.0);
      vec3 diffuseSum = vec3(0.0);
      vec3 specularSum = vec3(0.0);
#ifdef KQ_VARIANT
      KQ_LIGHTS
#else
      for (int i = 0; i < uLightCount; ++i) {
        AddLight(i, uLightType[i], position, normal, ambientSum, diffuseSum, specularSum);
      }
#endif
      diffuse = vec4(clamp(uMaterialEmissive.rgb + uMaterialAmbient.rgb * ambientSum +
                           diffuseSource.rgb * diffuseSum, 0.0, 1.0), diffuseSource.a);
      specular = vec4(clamp(specularSource.rgb * specularSum, 0.0, 1.0), specularSource.a);
    } else {
      diffuse = uVertexDiffuse ? aDiffuse : vec4(1.0);
      specular = uVertexSpecular ? aSpecular : vec4(0.0);
    }
  }
  if (uDepthFromUnit) gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
  // The device put pixel centres on integer coordinates, GL puts them half a pixel further on.
  gl_Position.xy += vec2(1.0 / uViewport.x, -1.0 / uViewport.y) * gl_Position.w;
  // The back buffer is kept upside down, top row first as the device's was: rows read back in
  // picture order, and GL's rule for edges through pixel centres then keeps the pixels on the top
  // and left edges, as the device did.
  gl_Position.y = -gl_Position.y;
  vDiffuse = diffuse;
  vDiffuseFlat = diffuse;
  vSpecular = specular;
  vSpecularFlat = specular;
  vTexCoord = aTexCoord;
}
)";

// Picks flat or interpolated colours, runs stage 0, adds specular to rgb only, then tests alpha,
// so the test sees the stage's alpha untouched by the specular add. Alpha is rounded to a whole
// step of 255 before comparing: 0.5 gives floor(127.5 + 0.5) = 128, so uAlphaRef has to be
// supplied on the 0..255 scale, not as a fraction. Operation works on whole vec4s and the caller
// keeps .rgb or .a, which lets colour and alpha use different operations. The codes compared here
// are the ones NormalisedKey reduces to; change both together.
const char* const FRAGMENT_SOURCE = R"(
in vec4 vDiffuse;
flat in vec4 vDiffuseFlat;
in vec4 vSpecular;
flat in vec4 vSpecularFlat;
in vec2 vTexCoord;

uniform sampler2D uTexture;
// For screen draws the shading switch stays a uniform: with one of the two colour inputs dropped
// the rasterizer takes a shortcut for such simple programs that picks texels a little differently.
#ifdef KQ_FOLD_FLAT
const bool uFlat = KQ_FLAT;
#else
uniform bool uFlat;
#endif
#ifdef KQ_VARIANT
const bool uHasTexture = KQ_TEXTURE;
const int uColorOp = KQ_COLOR_OP;
const int uColorArg1 = KQ_COLOR_ARG1;
const int uColorArg2 = KQ_COLOR_ARG2;
const int uAlphaOp = KQ_ALPHA_OP;
const int uAlphaArg1 = KQ_ALPHA_ARG1;
const int uAlphaArg2 = KQ_ALPHA_ARG2;
const bool uSpecularEnable = KQ_SPECULAR;
const bool uAlphaTest = KQ_ALPHA_TEST;
const int uAlphaFunc = KQ_ALPHA_FUNC;
#else
uniform bool uHasTexture;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform bool uSpecularEnable;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
#endif
uniform float uAlphaRef;

out vec4 fragColor;

// Stage 0: the current colour is the diffuse colour.
vec4 Argument(int argument, vec4 diffuse, vec4 texel) { return argument == 2 ? texel : diffuse; }

vec4 Operation(int op, vec4 first, vec4 second, vec4 current) {
  if (op == 2) return first;
  if (op == 3) return second;
  if (op == 4) return first * second;
  return current;
}

bool Compare(int func, float value, float reference) {
  if (func == 1) return false;
  if (func == 2) return value < reference;
  if (func == 3) return value == reference;
  if (func == 4) return value <= reference;
  if (func == 5) return value > reference;
  if (func == 6) return value != reference;
  if (func == 7) return value >= reference;
  return true;
}

void main() {
  vec4 diffuse = uFlat ? vDiffuseFlat : vDiffuse;
  vec4 specular = uFlat ? vSpecularFlat : vSpecular;
  vec4 color = diffuse;
  // Without a texture the stage passes the diffuse colour and alpha through.
  if (uHasTexture && uColorOp != 1) {
    vec4 texel = texture(uTexture, vTexCoord);
    color.rgb = Operation(uColorOp, Argument(uColorArg1, diffuse, texel), Argument(uColorArg2, diffuse, texel),
                          diffuse).rgb;
    color.a = Operation(uAlphaOp, Argument(uAlphaArg1, diffuse, texel), Argument(uAlphaArg2, diffuse, texel),
                        diffuse).a;
  }
  if (uSpecularEnable) color.rgb = min(color.rgb + specular.rgb, vec3(1.0));
  if (uAlphaTest && !Compare(uAlphaFunc, floor(color.a * 255.0 + 0.5), uAlphaRef)) discard;
  fragColor = color;
}
)";

// The lines between the version line and the sources: the variant's constants, or nothing.
std::string VariantDefines(const GlProgramKey* key) {
  // With no macros defined, both #ifdef KQ_VARIANT and #ifdef KQ_FOLD_FLAT take their uniform
  // branch. The line break ends the version line, which CompileShader passes without one.
  if (key == nullptr) return "\n";
  // Writes the words true and false because GLSL does not convert an integer to a bool implicitly:
  // const bool uBlend = 1 would not compile.
  auto flag = [](const char* name, bool value) {
    return std::string("#define ") + name + (value ? " true\n" : " false\n");
  };
  auto number = [](const char* name, int value) {
    return std::string("#define ") + name + " " + std::to_string(value) + "\n";
  };
  // The leading break matters: without it this define would run on in the version line. The same
  // text goes in front of both stages, so KQ_SPECULAR switches the lighting highlight and the
  // fragment add together.
  std::string out = "\n#define KQ_VARIANT 1\n";
  out += flag("KQ_BLEND", key->blend);
  out += flag("KQ_DEPTH_FROM_UNIT", key->depthFromUnit);
  out += flag("KQ_LIGHTING", key->lighting);
  out += flag("KQ_NORMALIZE", key->normalize);
  out += flag("KQ_SPECULAR", key->specular);
  out += flag("KQ_VERTEX_DIFFUSE", key->vertexDiffuse);
  out += flag("KQ_VERTEX_SPECULAR", key->vertexSpecular);
  // Screen variants get neither macro, so their uFlat remains a uniform that has to be set for the
  // draw. The key's flat field then has no effect on the text, which is why NormalisedKey can
  // clear it for screen draws.
  if (!key->screen) out += "#define KQ_FOLD_FLAT 1\n" + flag("KQ_FLAT", key->flat);
  out += flag("KQ_TEXTURE", key->texture);
  out += number("KQ_COLOR_OP", key->colorOp);
  out += number("KQ_COLOR_ARG1", key->colorArg1);
  out += number("KQ_COLOR_ARG2", key->colorArg2);
  out += number("KQ_ALPHA_OP", key->alphaOp);
  out += number("KQ_ALPHA_ARG1", key->alphaArg1);
  out += number("KQ_ALPHA_ARG2", key->alphaArg2);
  out += flag("KQ_ALPHA_TEST", key->alphaTest);
  out += number("KQ_ALPHA_FUNC", key->alphaFunc);
  // Defined even with no lights or with lighting off, because main() names KQ_LIGHTS in code that
  // is compiled either way. With no lights it expands to nothing and the three sums stay zero.
  out += "#define KQ_LIGHTS";
  // Bounds the loop for a key that did not pass through NormalisedKey; lightTypes and the shader's
  // light arrays both have eight entries.
  const int count = key->lightCount < GL_PROGRAM_LIGHTS ? key->lightCount : GL_PROGRAM_LIGHTS;
  for (int i = 0; i < count; ++i) {
    // The calls stay on one line, as a macro body must, and use the names of main()'s local
    // variables, so renaming those breaks variants only. Two lights of types 2 and 0 give
    // AddLight(0, 2, ...); AddLight(1, 0, ...); where the first number is the slot in the light
    // uniform arrays and the second is a literal that settles the type branches at compile time.
    out += " AddLight(" + std::to_string(i) + ", " + std::to_string(key->lightTypes[i]) +
           ", position, normal, ambientSum, diffuseSum, specularSum);";
  }
  return out + "\n";
}

// Returns the shader, owned by the caller, or 0 with the stage's name and the driver's log in
// `error`. On success `error` is left as it was, so test the return value and not the text.
GLuint CompileShader(GLenum kind, const std::string& defines, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  // GL joins the pieces with nothing between them, so each has to bring its own line breaks. The
  // null length array below means each piece is read up to its terminating zero.
  const char* const pieces[3] = {"#version 330 core", defines.c_str(), source};
  glShaderSource(shader, 3, pieces, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so that log.data() is a valid, possibly empty, C string even when
  // the driver reports a log length of 0.
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

// Lays the fields end to end from bit 0: the eight leading flags take bits 0 to 7, lightCount bits
// 8 to 11 and the light types bits 12 to 27. A new field that alters the shader text must be added
// here too, or two different variants would share one number and a look-up would return the wrong
// program.
uint64_t GlProgramKey::Packed() const {
  uint64_t bits = 0;
  int at = 0;
  auto put = [&bits, &at](uint64_t value, int width) {
    // The mask keeps an oversized value from spilling into its neighbours, but the cut bits are
    // lost: a light type of 5 would pack as 1. Normalised keys fit their widths.
    bits |= (value & ((uint64_t{1} << width) - 1)) << at;
    at += width;
  };
  put(screen, 1);
  put(blend, 1);
  put(lighting, 1);
  put(normalize, 1);
  put(specular, 1);
  put(vertexDiffuse, 1);
  put(vertexSpecular, 1);
  put(depthFromUnit, 1);
  // Four bits because the count runs from 0 to 8 inclusive; three would turn 8 into 0. alphaFunc
  // has four for the same reason.
  put(lightCount, 4);
  for (uint8_t type : lightTypes) put(type, 2);
  put(flat, 1);
  put(texture, 1);
  put(colorOp, 3);
  put(colorArg1, 2);
  put(colorArg2, 2);
  put(alphaOp, 3);
  put(alphaArg1, 2);
  put(alphaArg2, 2);
  put(alphaTest, 1);
  put(alphaFunc, 4);  // 50 bits in all
  return bits;
}

// The steps run from cause to effect: screen clears lighting, which clears the light count, which
// clears the light types. Reordering them would leave stale values behind, and draws that need the
// same program would get separate variants. Normalising a key a second time changes nothing.
GlProgramKey NormalisedKey(const GlProgramKey& key) {
  GlProgramKey out = key;
  // The shader's screen branch reads neither the blend nor the lighting switch. The specular
  // switch is kept, since the fragment stage still adds the vertices' specular colour.
  if (out.screen) {
    out.blend = false;
    out.lighting = false;
    out.flat = false;
  }
  if (out.lightCount > GL_PROGRAM_LIGHTS) out.lightCount = GL_PROGRAM_LIGHTS;
  if (!out.lighting) {
    out.normalize = false;
    out.lightCount = 0;
  }
  for (int i = 0; i < GL_PROGRAM_LIGHTS; ++i) {
    // Kinds other than spot and directional light as points.
    if (i >= out.lightCount || out.lightTypes[i] > 2) out.lightTypes[i] = 0;
  }
  // Codes outside 2 to 4 make the shader's Operation return the current colour, so they all become
  // 0; 7 and 0 then share a variant. Likewise an argument other than 2 reads the diffuse colour.
  auto operation = [](uint8_t op) { return static_cast<uint8_t>(op >= 2 && op <= 4 ? op : 0); };
  auto argument = [](uint8_t arg) { return static_cast<uint8_t>(arg == 2 ? 2 : 0); };
  // A disabled stage draws the diffuse colour as if no texture were bound.
  if (out.colorOp == 1) out.texture = false;
  if (out.texture) {
    out.colorOp = operation(out.colorOp);
    out.alphaOp = operation(out.alphaOp);
    // Operation 2 reads the first argument, 3 the second, 4 both and 0 neither; an argument that
    // is not read is cleared. With colorOp 2, a colorArg2 of 2 or 0 therefore gives the same key.
    // The alpha lines follow the same rule.
    out.colorArg1 = out.colorOp == 2 || out.colorOp == 4 ? argument(out.colorArg1) : 0;
    out.colorArg2 = out.colorOp == 3 || out.colorOp == 4 ? argument(out.colorArg2) : 0;
    out.alphaArg1 = out.alphaOp == 2 || out.alphaOp == 4 ? argument(out.alphaArg1) : 0;
    out.alphaArg2 = out.alphaOp == 3 || out.alphaOp == 4 ? argument(out.alphaArg2) : 0;
  } else {
    out.colorOp = out.colorArg1 = out.colorArg2 = 0;
    out.alphaOp = out.alphaArg1 = out.alphaArg2 = 0;
  }
  // The shader's Compare passes each code outside 1 to 7, so with the test on, 0 and 9 both become
  // 8. With the test off the code is not read and is zero.
  if (!out.alphaTest) {
    out.alphaFunc = 0;
  } else if (out.alphaFunc < 1 || out.alphaFunc > 7) {
    out.alphaFunc = 8;
  }
  return out;
}

// Needs a current GL context. `out` is written only after a successful link, so a failed build
// leaves it as the caller passed it. On success its old contents are overwritten without being
// deleted, and the caller owns the new program until DestroyGlProgram.
bool BuildGlProgram(GlProgram& out, const GlProgramKey* key, std::string& error) {
  const std::string defines = VariantDefines(key);
  GLuint vertex = CompileShader(GL_VERTEX_SHADER, defines, VERTEX_SOURCE, error);
  if (vertex == 0) return false;
  GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, defines, FRAGMENT_SOURCE, error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion and goes when the program does, so from here on
  // deleting the program frees all three objects, on the failure path below as well.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("link: ") + log.data();
    glDeleteProgram(program);
    return false;
  }
  out.program = program;
  // GL gives -1 for a uniform that is not active, whether folded into a constant or dropped by the
  // compiler, and ignores glUniform calls on location -1. One set-up routine can therefore serve
  // the general program and the variants without asking which it has.
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  out.worldView = at("uWorldView");
  out.secondWorldView = at("uSecondWorldView");
  out.normalMatrix = at("uNormalMatrix");
  out.secondNormalMatrix = at("uSecondNormalMatrix");
  out.projection = at("uProjection");
  // Still a uniform in variants, so it has to be set for them as well; the key's screen field does
  // not put it in the text.
  out.screen = at("uScreen");
  out.blend = at("uBlend");
  out.viewport = at("uViewport");
  out.depthFromUnit = at("uDepthFromUnit");
  out.lighting = at("uLighting");
  out.normalize = at("uNormalize");
  out.specularEnable = at("uSpecularEnable");
  out.vertexDiffuse = at("uVertexDiffuse");
  out.vertexSpecular = at("uVertexSpecular");
  out.materialDiffuse = at("uMaterialDiffuse");
  out.materialAmbient = at("uMaterialAmbient");
  out.materialSpecular = at("uMaterialSpecular");
  out.materialEmissive = at("uMaterialEmissive");
  out.materialPower = at("uMaterialPower");
  out.lightCount = at("uLightCount");
  // For an array the plain name gives the location of element 0, from which one glUniform call
  // with a count can fill the entries.
  out.lightType = at("uLightType");
  out.lightPosition = at("uLightPosition");
  out.lightDirection = at("uLightDirection");
  out.lightDiffuse = at("uLightDiffuse");
  out.lightSpecular = at("uLightSpecular");
  out.lightAmbient = at("uLightAmbient");
  out.lightAttenuation = at("uLightAttenuation");
  out.lightSpot = at("uLightSpot");
  out.flat = at("uFlat");
  out.hasTexture = at("uHasTexture");
  out.texture = at("uTexture");
  out.colorOp = at("uColorOp");
  out.colorArg1 = at("uColorArg1");
  out.colorArg2 = at("uColorArg2");
  out.alphaOp = at("uAlphaOp");
  out.alphaArg1 = at("uAlphaArg1");
  out.alphaArg2 = at("uAlphaArg2");
  out.alphaTest = at("uAlphaTest");
  out.alphaFunc = at("uAlphaFunc");
  out.alphaRef = at("uAlphaRef");
  // glUniform1i acts on the program in use, so this one is bound briefly and the previous one put
  // back. Without that, a build between draws would leave the wrong program bound for a caller
  // that believes its own is still current.
  GLint previous = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  glUseProgram(program);
  glUniform1i(out.texture, 0);
  glUseProgram(static_cast<GLuint>(previous));
  return true;
}

// Needs a current context that holds the program. Resetting the struct clears the name and the
// locations, so a second call does nothing and the struct can be built into again. GL keeps a
// program that is still in use until another replaces it.
void DestroyGlProgram(GlProgram& program) {
  if (program.program != 0) glDeleteProgram(program.program);
  program = GlProgram{};
}

}  // namespace kq
