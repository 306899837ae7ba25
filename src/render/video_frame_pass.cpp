// The video picture drawn over the whole back buffer.
#include "render/video_frame_pass.h"

#include <vector>

#include "display/graphics_device.h"
#include "media/video_decoder.h"

namespace kq {
namespace {

// Copies the picture into the cached texture, making the texture again when its size changed.
bool UploadPicture(GraphicsDevice& device, VideoTextureCache& cache, const VideoFrame& picture) {
  // The product is taken in size_t so that a large picture does not overflow int. A negative size
  // wraps here, but the sign tests on the next line reject it before the product is used.
  size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  if (picture.width <= 0 || picture.height <= 0 || picture.rgba.size() < pixels * 4) return false;
  // The same serial at the same size means the texture already holds this picture, so the
  // conversion and upload are skipped.
  if (cache.filled && cache.texture != 0 && cache.serial == picture.serial && cache.width == picture.width &&
      cache.height == picture.height) {
    return true;
  }
  std::vector<uint32_t> argb(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = picture.rgba.data() + i * 4;
    // Reorders R, G, B, A bytes into a packed A R G B value and forces alpha to opaque: bytes
    // 0x10, 0x20, 0x30 give 0xFF102030 whatever the fourth byte is.
    argb[i] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
  }
  TexturePixels level{picture.width, picture.height, argb.data()};
  if (cache.texture != 0 && cache.width == picture.width && cache.height == picture.height) {
    // A failed update leaves the old serial in place, so the next call with this picture tries
    // again.
    if (!device.UpdateTexture(cache.texture, 0, 0, level)) return false;
  } else {
    // Releasing also resets the cache, so if the creation below fails no stale handle or size
    // remains.
    ReleaseVideoTexture(&device, cache);
    cache.texture = device.CreateTexture(&level, 1);
    if (cache.texture == 0) return false;
    cache.width = picture.width;
    cache.height = picture.height;
  }
  cache.serial = picture.serial;
  cache.filled = true;
  return true;
}

}  // namespace

bool RenderVideoFrame(GraphicsDevice& device, VideoTextureCache& cache, const VideoFrame& picture) {
  // Uploading comes before the scene begins. If it fails, the frame is still cleared and presented
  // as black, and the result can still be true.
  bool textured = UploadPicture(device, cache, picture);
  device.Clear(CLEAR_TARGET | CLEAR_DEPTH, 0xFF000000u, 1.0f);
  if (!device.BeginScene()) return false;
  if (textured) {
    device.SetRenderState(RenderState::Lighting, 0);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
    device.SetRenderState(RenderState::AlphaTestEnable, 0);
    device.SetRenderState(RenderState::FillMode, FILL_SOLID);
    device.SetSamplerState(SamplerState::MinFilter, FILTER_LINEAR);
    device.SetSamplerState(SamplerState::MagFilter, FILTER_LINEAR);
    device.SetSamplerState(SamplerState::MipFilter, FILTER_NONE);
    device.SetTextureStageState(TextureStageState::ColorArg1, TEXARG_TEXTURE);
    device.SetTextureStageState(TextureStageState::ColorArg2, TEXARG_DIFFUSE);
    // The quad's diffuse colour is white, so modulating leaves the picture's colours unchanged.
    device.SetTextureStageState(TextureStageState::ColorOp, TEXOP_MODULATE);
    device.SetTexture(cache.texture);
    // Clockwise on screen, so the quad is not culled; pixel edges, not centres, bound it.
    const float w = static_cast<float>(device.BackBufferWidth());
    const float h = static_cast<float>(device.BackBufferHeight());
    // With a back buffer 640 wide, x runs from -0.5 to 639.5, so texels line up with pixels when
    // the picture has the same size.
    const ScreenVertex quad[4] = {
        {-0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
        {w - 0.5f, -0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
        {w - 0.5f, h - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
        {-0.5f, h - 0.5f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
    };
    device.SetFVF(FVF_SCREEN_VERTEX);
    device.DrawPrimitiveUP(PrimitiveType::TriangleFan, 2, quad, sizeof(ScreenVertex));
    device.SetTexture(0);
    // Only the depth test is turned back on. The other states set above stay, so later drawing
    // must set those it depends on.
    device.SetRenderState(RenderState::ZEnable, 1);
  }
  device.EndScene();
  return true;
}

void ReleaseVideoTexture(GraphicsDevice* device, VideoTextureCache& cache) {
  if (cache.texture != 0 && device != nullptr) device->ReleaseTexture(cache.texture);
  cache = VideoTextureCache{};
}

}  // namespace kq
