// The multisampled back buffer put on the window in one pass: each pixel's samples averaged and the
// rows turned over (the back buffer keeps its top row first, a window its bottom row), drawn
// straight into the window's framebuffer. For drivers that refuse a resolving blit into a
// turned-over rectangle; two blits (resolve, then flip) would cost a second full pass.
#pragma once

#include <epoxy/gl.h>

namespace kq {

struct PresentPass {
  GLuint program = 0;
  GLuint vertexArray = 0;  // empty: the triangle comes from the vertex index
  GLint source = -1;
  GLint height = -1;
  GLint samples = -1;
};

// Compiles the pass in the current context; false when the context cannot.
bool BuildPresentPass(PresentPass& pass);
void DestroyPresentPass(PresentPass& pass);

// Draws the multisampled texture `source` (width x height, `samples` samples) resolved and turned
// over into the bound draw framebuffer of the same size. Leaves texture unit 0 active; changes the
// program, vertex array, viewport and the blend, depth, cull, scissor and colour-mask states.
void DrawPresentPass(const PresentPass& pass, GLuint source, int width, int height, int samples);

}  // namespace kq
