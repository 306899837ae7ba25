// Building the per-mode structures of a model slot when its draw mode changes: the faces of each
// group (mode 1), the shared indexed mesh (mode 2) or the bone-pair batches (mode 3). The renderer
// makes the buffers from them.
#pragma once

namespace kq {

struct ModelBuffers;
struct ModelRecord;

// A slot whose structures are out of date: a record with at least one vertex and drawModeChanged set.
bool ModelBuffersNeedRebuild(const ModelRecord& record);

// Clears drawModeChanged, drops the structures of the previous mode and builds those of drawMode.
void RebuildModelBuffers(ModelRecord& record, ModelBuffers& buffers);

// Drops every per-mode structure (group faces, shared mesh, batches).
void ReleaseModelBuffers(ModelBuffers& buffers);

// The per-vertex output arrays get one entry per vertex if the loader left them shorter.
void EnsureDeformArrays(ModelRecord& record);

}  // namespace kq
