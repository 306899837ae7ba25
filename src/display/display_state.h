// What the display framework keeps about the device: the one it set up, the parameters it made the
// back buffer with, and whether a fatal device error was shown.
#pragma once

namespace kq {

class GraphicsDevice;

struct DisplayState {
  GraphicsDevice* preparedDevice =
      nullptr;  // the device the back-buffer size, font and projection are set for
  // What the back buffer was last made with (the device's present parameters).
  int width = 640;
  int height = 480;
  bool multisample = false;
  bool fatalError = false;  // a fatal device error was shown; later ones are not
};

}  // namespace kq
