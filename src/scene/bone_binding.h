// Rest matrices of a slot's bones and the automatic binding of vertices to their nearest bone,
// the steps every load shares.
#pragma once

#include "formats/model_record.h"
#include "scene/model_slots.h"
#include "scene/slot_resources.h"

namespace kq {

// Every bone's rest matrix becomes a pure translation by its rest position (the root: none),
// chained from each parent to the higher-numbered bones naming it, so a bone's matrix carries the
// sum of the rest positions along its chain. Nothing happens for a record without bones.
void BuildSlotRestMatrices(const ModelRecord& record, SlotResources& resources);

// Origin transformed by the bone's rest matrix.
Vec3 RestPivot(const SlotResources& resources, int bone);

// Binds every vertex marked autoBind to the bone (never the root) whose centre (the average of
// its pivot and its direct children's pivots) is nearest in city-block distance.
void BindVerticesToBones(ModelRecord& record, const SlotResources& resources);

}  // namespace kq
