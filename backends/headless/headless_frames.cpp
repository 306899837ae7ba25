// The headless GL device and PNG frames.
#include "headless/headless_frames.h"

#include <png.h>

#include <cstring>

#include "gl/egl_context.h"
#include "gl/gl_device.h"
#include "gl/gl_warm_up.h"

namespace kq {

HeadlessGraphics::HeadlessGraphics() = default;

HeadlessGraphics::~HeadlessGraphics() {
  if (maker_.joinable()) maker_.join();
  if (warmer_.joinable()) warmer_.join();
  // The device's GL objects go while its context is current on this thread.
  if (context_ != nullptr) context_->MakeCurrent();
  device_.reset();
  context_.reset();
}

void HeadlessGraphics::Make(int width, int height) {
  context_ = EglContext::Create(makeError_);
  if (context_ == nullptr) return;
  PresentParameters parameters;
  parameters.width = width;
  parameters.height = height;
  // The player asks for antialiasing as it starts: a back buffer made so now is kept then.
  parameters.multisample = true;
  device_ = GlDevice::Create(parameters, makeError_);
  if (device_ == nullptr) {
    context_.reset();
    return;
  }
  // The GL work is done: the drawing thread takes the context over.
  context_->Release();
}

void HeadlessGraphics::Start(int width, int height) {
  if (maker_.joinable() || context_ != nullptr) return;
  maker_ = std::thread([this, width, height] { Make(width, height); });
  warmer_ = std::thread(WarmUpGlDriver);
}

bool HeadlessGraphics::Finish(std::string& error) {
  // The warm-up is not waited for: where it is not done yet, the first draws share its set-up.
  if (maker_.joinable()) maker_.join();
  if (device_ == nullptr) {
    error = makeError_.empty() ? "the device was not made" : makeError_;
    return false;
  }
  if (!context_->MakeCurrent()) {
    device_.reset();
    context_.reset();
    error = "the EGL context could not be made current";
    return false;
  }
  return true;
}

bool HeadlessGraphics::Create(int width, int height, std::string& error) {
  Start(width, height);
  return Finish(error);
}

GraphicsDevice* HeadlessGraphics::Device() const { return device_.get(); }

bool HeadlessGraphics::ReadFrame(std::string& error) {
  if (device_ == nullptr) {
    error = "no graphics device";
    return false;
  }
  if (!device_->ReadBackBuffer(rgba_)) {
    rgba_.clear();
    error = "the back buffer could not be read";
    return false;
  }
  return true;
}

bool HeadlessGraphics::WriteFrame(const std::string& path, std::string& error) {
  if (device_ == nullptr) {
    error = "no graphics device";
    return false;
  }
  return WriteRgbPng(path, device_->BackBufferWidth(), device_->BackBufferHeight(), rgba_, error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                 std::string& error) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || rgba.size() < pixels * 4) {
    error = "no picture to write";
    return false;
  }
  // A window's picture has no transparency: the alpha the blending left behind is dropped.
  std::vector<uint8_t> rgb(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = image.message[0] != '\0' ? image.message : "cannot write the file";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace kq
