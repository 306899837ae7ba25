// The window's device and the blit of its back buffer onto the window's surface.
#include "gtk/area_device.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "gl/gl_device.h"
#include "gtk/area_frame.h"

namespace kq {

AreaDevice::AreaDevice(AppState& app, GtkShell& shell) : app_(app), shell_(shell) {}

AreaDevice::~AreaDevice() {
  // The window normally outlives nothing of this: its unrealize released the device already.
  if (app_.device == device_.get()) app_.device = nullptr;
}

GlAreaHooks AreaDevice::Hooks() {
  GlAreaHooks hooks;
  hooks.context = this;
  hooks.realize = Realize;
  hooks.render = Render;
  hooks.unrealize = Unrealize;
  return hooks;
}

void AreaDevice::Realize(void* context) {
  AreaDevice* self = static_cast<AreaDevice*>(context);
  PresentParameters parameters;
  parameters.width = self->app_.backBufferWidth;
  parameters.height = self->app_.backBufferHeight;
  // Start-up asks for a multisampled back buffer right after the device is made: making the first
  // one multisampled lets that reset keep it instead of building a second buffer.
  parameters.multisample = self->madeBefore_ ? self->app_.antialiasing : true;
  std::string error;
  self->device_ = GlDevice::Create(parameters, error);
  if (self->device_ == nullptr) {
    std::fprintf(stderr, "kqplayer: no graphics device for the window (%s)\n", error.c_str());
    return;
  }
  self->madeBefore_ = true;
  self->device_->SetPresentCallback(Presented, self);
  self->presented_ = false;
  self->app_.device = self->device_.get();
}

void AreaDevice::Presented(void* context) {
  AreaDevice* self = static_cast<AreaDevice*>(context);
  self->presented_ = true;
  self->shell_.FramePresented();
}

void AreaDevice::Render(void* context, int width, int height) {
  AreaDevice* self = static_cast<AreaDevice*>(context);
  if (self->device_ == nullptr || !self->presented_) {
    ClearToBackground(self->app_.scene, width, height);
    return;
  }
  GLint areaFramebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &areaFramebuffer);
  self->device_->BlitTo(static_cast<unsigned int>(areaFramebuffer), width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(areaFramebuffer));  // the area shows what it holds
}

void AreaDevice::Unrealize(void* context) {
  AreaDevice* self = static_cast<AreaDevice*>(context);
  if (self->app_.device == self->device_.get()) self->app_.device = nullptr;
  self->device_.reset();
  self->presented_ = false;
}

}  // namespace kq
