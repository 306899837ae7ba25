// A small persistent set of worker threads that the deformation splits its larger loops over:
// each part writes only its own range, so the results do not depend on the number of parts.
#pragma once

#include <cstddef>

namespace kq {

constexpr int MAX_DEFORM_PARTS = 8;

// Parts to split `items` over: 1 for small loops, otherwise up to the parts of the machine.
int DeformPartCount(size_t items);

// The parts a machine of `hardwareThreads` splits into: one (the caller alone) below four
// threads, two on four to seven, and half the threads (up to eight) from eight on, leaving the
// rest to the rest of the player and the system.
int DeformPartsFor(unsigned hardwareThreads);

// Runs task(context, part) for every part in [0, parts), part 0 on the calling thread, and returns
// when all have finished. Parts beyond the workers that could be started run on the caller.
void RunDeformParts(int parts, void (*task)(void* context, int part), void* context);

// The [begin, end) share of `items` for `part` of `parts`, in whole blocks of `block` items.
inline void PartRange(size_t items, int part, int parts, size_t block, size_t& begin, size_t& end) {
  const size_t blocks = (items + block - 1) / block;
  const auto share = [&](int p) {
    const size_t b = blocks * static_cast<size_t>(p) / static_cast<size_t>(parts) * block;
    return b < items ? b : items;
  };
  begin = share(part);
  end = share(part + 1);
}

// Runs fn(part) over `parts` parts with RunDeformParts.
template <class Fn>
void ForEachDeformPart(int parts, Fn& fn) {
  if (parts <= 1) {
    fn(0);
    return;
  }
  RunDeformParts(parts, [](void* context, int part) { (*static_cast<Fn*>(context))(part); }, &fn);
}

}  // namespace kq
