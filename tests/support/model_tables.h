// The model slots without the player: the slots, their device buffers and textures and the model
// passes' staging state, releasing a freed slot's device objects as the player does.
#pragma once

#include <memory>

#include "render/model_device_buffers.h"
#include "render/model_drawing.h"
#include "render/model_textures.h"
#include "render/slot_release.h"
#include "render/staging_buffer.h"
#include "scene/model_slots.h"

namespace kq::testing {

struct ModelTables {
  // A freed slot's buffers, then its textures, go back to the device set at that moment.
  ModelTables() { models->releaseHook = SlotReleaseHook{ReleaseOnDevice, this}; }
  ModelTables(const ModelTables&) = delete;
  ModelTables& operator=(const ModelTables&) = delete;

  // Reached as a player is reached (tables->models, *tables), so fixtures take either.
  ModelTables* operator->() { return this; }
  ModelTables& operator*() { return *this; }

  GraphicsDevice* device = nullptr;  // none: only the handles go
  std::unique_ptr<ModelSlotTable> models = std::make_unique<ModelSlotTable>();
  std::unique_ptr<ModelDeviceBufferTable> modelBuffers = std::make_unique<ModelDeviceBufferTable>();
  std::unique_ptr<ModelTextureTable> modelTextures = std::make_unique<ModelTextureTable>();
  std::unique_ptr<ModelDrawState> modelDrawing = std::make_unique<ModelDrawState>();

 private:
  static void ReleaseOnDevice(void* context, int slot, SlotResources& resources) {
    ModelTables& tables = *static_cast<ModelTables*>(context);
    ReleaseSlotResources(tables.device, *tables.modelBuffers, slot, resources);
    ReleaseModelTextures(tables.device, *tables.modelTextures, slot);
  }
};

// The model passes' inputs on the tables.
inline ModelPassInputs ModelPassInputsOf(ModelTables& tables) {
  return ModelPassInputs{*tables.models, *tables.modelTextures, *tables.modelBuffers, *tables.modelDrawing};
}

}  // namespace kq::testing
