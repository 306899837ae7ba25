// Building the per-mode buffers of a model slot when its draw mode changes: per-group vertex
// arrays (mode 1), the shared indexed mesh (mode 2) or the bone-pair batches (mode 3).
#pragma once

namespace kq {

struct AppState;
struct ModelRecord;
struct SlotResources;

// Every slot with a model, resources, at least one vertex and drawModeChanged set.
void RebuildModelBuffers(AppState& app);
// Clears drawModeChanged, releases the slot's buffers and builds those of its drawMode.
void RebuildModelBuffers(ModelRecord& record, SlotResources& resources);

// The per-vertex output arrays get one entry per vertex if the loader left them shorter.
void EnsureDeformArrays(ModelRecord& record);

}  // namespace kq
