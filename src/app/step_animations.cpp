// The order in which animated objects advance within one step, and the order of the drawn-frame
// deformation: each slot's buffers follow its own structures, so the device sees one slot after
// another.
#include "app/step_animations.h"

#include "anim2d/kqa_playback.h"
#include "animation/bone_deformation.h"
#include "animation/kqb_animation.h"
#include "animation/model_buffer_build.h"
#include "animation/motion_playback.h"
#include "app/app_state.h"
#include "app/movie_control.h"
#include "render/model_device_buffers.h"
#include "scene/model_slots.h"

namespace kq {

void StepAnimations(AppState& app) {
  // Nothing advances while a video clip covers the scene.
  if (app.videoPlaying) return;
  StepMovie(app);
  StepKqaAnimations(*app.kqa);
  AdvanceKqbModels(*app.kqb);
  AdvanceModelSlots(*app.models);
  UpdateKqaAnimations(*app.kqa);
  StepKqbModels(*app.kqb, app.frame.stepsRemaining);
  // Poses and meshes are evaluated only for the step whose results are drawn; catch-up steps
  // just count frames.
  if (app.frame.stepsRemaining == 0) DeformModels(app);
}

void DeformModels(AppState& app) {
  ModelSlotTable& models = *app.models;
  ModelDeviceBufferTable& deviceBuffers = *app.modelBuffers;
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    ModelSlot& entry = models.slots[slot];
    if (!entry.record || !entry.resources || !ModelBuffersNeedRebuild(*entry.record)) continue;
    // Everything of the previous mode goes before the new mode's buffers are made.
    ReleaseModelDeviceBuffers(app.device, deviceBuffers.slots[slot]);
    RebuildModelBuffers(*entry.record, entry.resources->buffers);
    CreateModelDeviceBuffers(app.device, *entry.record, entry.resources->buffers, deviceBuffers.slots[slot]);
  }
  BuildRestMatrices(models);
  BuildBonePoses(models);
  for (int slot = 0; slot < MAX_MODEL_SLOTS; ++slot) {
    ModelSlot& entry = models.slots[slot];
    if (!entry.record || !entry.resources) continue;
    BuildModelWorldMatrix(*entry.record, *entry.resources);
    if (entry.record->animated != 1) continue;
    DeformModel(*entry.record, *entry.resources);
    WriteDeformedModelBuffers(app.device, *entry.record, entry.resources->buffers, deviceBuffers.slots[slot]);
  }
}

}  // namespace kq
