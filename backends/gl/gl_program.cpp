// The fixed-function emulation program: shader sources, compilation and uniform look-up.
#include "gl_program.h"

#include <vector>

namespace kq {
namespace {

// Matrices arrive as the row-major memory of row-vector matrices, so M * v here is v x M there.
const char* const VERTEX_SOURCE = R"(#version 330 core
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
uniform bool uScreen;
uniform bool uBlend;
uniform vec2 uViewport;
uniform bool uDepthFromUnit;
uniform bool uLighting;
uniform bool uNormalize;
uniform bool uSpecularEnable;
uniform bool uVertexDiffuse;
uniform bool uVertexSpecular;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform int uLightCount;
uniform int uLightType[8];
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
      for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight;
        float factor = 1.0;
        if (uLightType[i] == 2) {
          toLight = -uLightDirection[i];
        } else {
          vec3 offset = uLightPosition[i] - position;
          float distance = length(offset);
          if (distance > uLightAttenuation[i].w) continue;
          toLight = distance > 0.0 ? offset / distance : vec3(0.0);
          float attenuation = uLightAttenuation[i].x + uLightAttenuation[i].y * distance +
                              uLightAttenuation[i].z * distance * distance;
          factor = attenuation > 0.0 ? 1.0 / attenuation : 1.0;
          if (uLightType[i] == 1) {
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

const char* const FRAGMENT_SOURCE = R"(#version 330 core
in vec4 vDiffuse;
flat in vec4 vDiffuseFlat;
in vec4 vSpecular;
flat in vec4 vSpecularFlat;
in vec2 vTexCoord;

uniform bool uFlat;
uniform bool uHasTexture;
uniform sampler2D uTexture;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform bool uSpecularEnable;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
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

GLuint CompileShader(GLenum kind, const char* source, std::string& error) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

bool BuildGlProgram(GlProgram& out, std::string& error) {
  GLuint vertex = CompileShader(GL_VERTEX_SHADER, VERTEX_SOURCE, error);
  if (vertex == 0) return false;
  GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, FRAGMENT_SOURCE, error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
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
  auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  out.worldView = at("uWorldView");
  out.secondWorldView = at("uSecondWorldView");
  out.normalMatrix = at("uNormalMatrix");
  out.secondNormalMatrix = at("uSecondNormalMatrix");
  out.projection = at("uProjection");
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
  return true;
}

void DestroyGlProgram(GlProgram& program) {
  if (program.program != 0) glDeleteProgram(program.program);
  program = GlProgram{};
}

}  // namespace kq
