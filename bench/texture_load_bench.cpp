// Loading a 1024 x 1024 image into a texture by the load-texture operation, for PNG, JPEG, BMP and KQI
// files: read and decode alone (a player without a device), and decode plus upload through the GL
// device in an offscreen context where the machine has one.
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/native_file_system.h"
#include "display/graphics_device.h"
#include "gl/egl_context.h"
#include "gl/gl_device.h"
#include "app/loading/texture_loading.h"
#include "support/kqi_writer.h"
#include "support/temp_dir.h"

namespace kq {
namespace {

constexpr int SIDE = 1024;
const char* const FILE_NAMES[] = {"image.png", "image.jpg", "image.bmp", "image.kqi"};

// A picture-like image: smooth gradients with a little noise, so that the compressed formats hold
// a realistic amount of detail; no pure black, so the colour key changes nothing.
uint32_t Pixel(int x, int y) {
  uint32_t noise = static_cast<uint32_t>(x) * 1103515245u + static_cast<uint32_t>(y) * 12345u;
  noise = (noise ^ (noise >> 13)) * 2654435761u;
  const uint32_t n = (noise >> 24) & 15u;
  const uint32_t r = 16 + (x * 200 / SIDE) + n;
  const uint32_t g = 16 + (y * 200 / SIDE) + n;
  const uint32_t b = 16 + ((x + y) * 100 / SIDE) + n;
  return PackArgb(255, r, g, b);
}

void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The image's files, written once into a temporary folder for the whole run.
const testing::TempDir& ImageFolder() {
  static testing::TempDir* folder = [] {
    auto* dir = new testing::TempDir;
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(SIDE) * SIDE * 3);
    for (int y = 0; y < SIDE; ++y) {
      for (int x = 0; x < SIDE; ++x) {
        const uint32_t p = Pixel(x, y);
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
      }
    }
    std::vector<uint8_t> png, jpeg, bmp;
    stbi_write_png_to_func(AppendToVector, &png, SIDE, SIDE, 3, rgb.data(), SIDE * 3);
    stbi_write_jpg_to_func(AppendToVector, &jpeg, SIDE, SIDE, 3, rgb.data(), 90);
    stbi_write_bmp_to_func(AppendToVector, &bmp, SIDE, SIDE, 3, rgb.data());
    dir->Write(FILE_NAMES[0], png);
    dir->Write(FILE_NAMES[1], jpeg);
    dir->Write(FILE_NAMES[2], bmp);
    dir->Write(FILE_NAMES[3], testing::WriteKqi(testing::MakeKqiImage(SIDE, SIDE, Pixel)));
    return dir;
  }();
  return *folder;
}

// One offscreen context and GL device for the whole run; null where the machine has none.
GlDevice* SharedGlDevice(std::string& error) {
  static std::unique_ptr<EglContext> context;
  static std::unique_ptr<GlDevice> device;
  static std::string reason;
  if (!context && reason.empty()) {
    context = EglContext::Create(reason);
    if (context) device = GlDevice::Create(PresentParameters{}, reason);
    if (!device && reason.empty()) reason = "no GL device";
  }
  error = reason;
  return device.get();
}

void Load(benchmark::State& state, GraphicsDevice* device) {
  const char* name = FILE_NAMES[state.range(0)];
  NativeFileSystem files(ImageFolder().Path());
  DeviceHandle texture = 0;
  float width = 0.0f;
  float height = 0.0f;
  for (auto _ : state) {
    if (!LoadTexture(&files, device, texture, name, width, height)) {
      state.SkipWithError((std::string("cannot load ") + name).c_str());
      break;
    }
  }
  if (texture != 0) device->ReleaseTexture(texture);
  state.SetLabel(name);
  state.SetBytesProcessed(state.iterations() * int64_t{SIDE} * SIDE * 4);
  state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(ImageFolder().File(name)));
  state.counters["width"] = width;
  state.counters["height"] = height;
}

// File read and decode (texture, mip chain, colour key) without a device.
void BM_DecodeTexture(benchmark::State& state) { Load(state, nullptr); }
BENCHMARK(BM_DecodeTexture)->ArgName("file")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same plus the upload of every level through the GL device; each load releases the previous
// texture first, as the operation does.
void BM_LoadTextureGl(benchmark::State& state) {
  std::string error;
  GlDevice* device = SharedGlDevice(error);
  if (device == nullptr) {
    state.SkipWithError(("no offscreen GL, upload not measured: " + error).c_str());
    return;
  }
  Load(state, device);
}
BENCHMARK(BM_LoadTextureGl)->ArgName("file")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kq
