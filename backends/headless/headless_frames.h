// The headless runner's pictures: an offscreen GL device in an EGL context, and the frames it drew
// written as PNG files.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "headless/headless_options.h"

namespace kq {

class EglContext;
class GlDevice;
struct GlProgram;
class GraphicsDevice;

class HeadlessGraphics {
 public:
  HeadlessGraphics();
  ~HeadlessGraphics();
  HeadlessGraphics(const HeadlessGraphics&) = delete;
  HeadlessGraphics& operator=(const HeadlessGraphics&) = delete;

  // Starts making the context and a device with a width x height back buffer on a thread of its
  // own, and the device's general program on another, so that the caller goes on meanwhile; Finish
  // waits for the device, whose first scene waits for the program where it is not built yet.
  void Start(int width, int height);
  // Waits for Start's work and makes the context current on this thread; false with the reason.
  bool Finish(std::string& error);
  // Start and Finish.
  bool Create(int width, int height, std::string& error);
  // The device, null until Create succeeded.
  GraphicsDevice* Device() const;

  // Reads the back buffer into Frame(); false with the reason.
  bool ReadFrame(std::string& error);
  // The last frame read: width x height RGBA, top row first.
  const std::vector<uint8_t>& Frame() const { return rgba_; }
  // Writes the last frame read as an RGB PNG file; false with the reason.
  bool WriteFrame(const std::string& path, std::string& error);

 private:
  // Made on the thread; the context is released there and taken over by Finish.
  void Make(int width, int height);
  // On a thread of its own: the display's set-up, a context whose objects the device's shares, and
  // the device's general program in it, built while the device makes its back buffer and the
  // player is set up.
  void BuildGeneralProgram();

  std::thread maker_;
  std::thread builder_;
  std::promise<void> programContextMade_;
  std::future<void> programContextReady_;
  std::promise<bool> programBuilt_;
  std::future<bool> programReady_;
  std::unique_ptr<EglContext> programContext_;
  std::unique_ptr<GlProgram> program_;
  std::string makeError_;
  std::unique_ptr<EglContext> context_;
  std::unique_ptr<GlDevice> device_;
  std::vector<uint8_t> rgba_;
};

// Writes width x height RGBA pixels (rows from the top) as an 8-bit RGB PNG file.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                 std::string& error);

}  // namespace kq
