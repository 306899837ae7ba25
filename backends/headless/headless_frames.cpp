// The headless GL device and PNG frames.
#include "headless/headless_frames.h"

#include <png.h>

#include <cstring>

#include "gl/egl_context.h"
#include "gl/gl_device.h"
#include "gl/gl_program.h"

namespace kq {

HeadlessGraphics::HeadlessGraphics() = default;

HeadlessGraphics::~HeadlessGraphics() {
  if (maker_.joinable()) maker_.join();
  if (builder_.joinable()) builder_.join();
  // The device's GL objects go while its context is current on this thread.
  if (context_ != nullptr) context_->MakeCurrent();
  device_.reset();
  context_.reset();
  // A program the device did not take goes with the last context of its share group.
  programContext_.reset();
}

void HeadlessGraphics::BuildGeneralProgram() {
  std::string error;
  programContext_ = EglContext::Create(error);
  programContextMade_.set_value();
  bool built = false;
  if (programContext_ != nullptr) {
    program_ = std::make_unique<GlProgram>();
    built = BuildGlProgram(*program_, error);
    // Complete before the device's context uses it.
    glFinish();
    programContext_->Release();
  }
  programBuilt_.set_value(built);
}

void HeadlessGraphics::Make(int width, int height) {
  // The display is set up once, by the first context made on it: the device's context is made
  // right after the builder's, sharing its objects (on its own where the builder had none).
  programContextReady_.wait();
  bool shared = programContext_ != nullptr;
  context_ = EglContext::Create(makeError_, programContext_.get());
  if (context_ == nullptr && shared) {
    shared = false;
    context_ = EglContext::Create(makeError_);
  }
  if (context_ == nullptr) return;
  PresentParameters parameters;
  parameters.width = width;
  parameters.height = height;
  // The player asks for antialiasing as it starts: a back buffer made so now is kept then.
  parameters.multisample = true;
  // A program built in a context that this one does not share with cannot be used here.
  device_ = GlDevice::Create(parameters, makeError_, [this, shared](GlProgram& program) {
    const bool taken = programReady_.get() && shared;
    if (taken) program = *program_;
    // The builder's context has done its work (the program lives on in the share group): it goes
    // now rather than keep the driver's resources for it through the run.
    programContext_.reset();
    return taken;
  });
  if (device_ == nullptr) {
    context_.reset();
    return;
  }
  // The GL work is done: the drawing thread takes the context over.
  context_->Release();
}

void HeadlessGraphics::Start(int width, int height) {
  if (maker_.joinable() || context_ != nullptr) return;
  programContextReady_ = programContextMade_.get_future();
  programReady_ = programBuilt_.get_future();
  builder_ = std::thread([this] { BuildGeneralProgram(); });
  maker_ = std::thread([this, width, height] { Make(width, height); });
}

bool HeadlessGraphics::Finish(std::string& error) {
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
