// Building the per-mode buffers of a model slot when its draw mode changes: per-group vertex
// buffers (mode 1), the shared indexed mesh (mode 2) or the bone-pair batches (mode 3), made on the
// graphics device when there is one and in CPU arrays otherwise.
#pragma once

namespace kq {

struct AppState;
struct ModelRecord;
struct SlotResources;
class GraphicsDevice;

// Every slot with a model, resources, at least one vertex and drawModeChanged set.
void RebuildModelBuffers(AppState& app);
// Clears drawModeChanged, releases the slot's buffers and builds those of its drawMode; `device`
// null builds the CPU arrays instead.
void RebuildModelBuffers(GraphicsDevice* device, ModelRecord& record, SlotResources& resources);

// Releases every buffer of the slot (group buffers, shared mesh, batches) and its per-mode
// structures; all counts become 0.
void ReleaseModelBuffers(GraphicsDevice* device, SlotResources& resources);

// The per-vertex output arrays get one entry per vertex if the loader left them shorter.
void EnsureDeformArrays(ModelRecord& record);

}  // namespace kq
