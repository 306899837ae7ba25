// Key location shared by the flat animated kinds (KQB bones and 2D-animation parts): which key of a
// list the current frame lies after, and how far towards the next key (wrapping into the next loop
// after the last key).
#pragma once

#include <cstdint>

namespace kq {

// `Key` has an int32 `frame`. Keys are expected in ascending frame order. With fewer than two keys
// the result is key 0 at blend 0. Frame arithmetic is integer, the division float; a span of 0
// gives blend 0.
template <typename Key>
void LocateKeyInList(const Key* keys, int count, int32_t frame, int32_t frameCount, int32_t& poseKey,
                     float& poseBlend) {
  if (count <= 1 || keys == nullptr) {
    poseKey = 0;
    poseBlend = 0.0f;
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (keys[i].frame <= frame) poseKey = i;
  }
  auto ratio = [](int64_t num, int64_t span) {
    return span == 0 ? 0.0f : static_cast<float>(num) / static_cast<float>(span);
  };
  const int64_t f = frame;
  const int64_t length = frameCount;
  const int64_t first = keys[0].frame;
  const int64_t last = keys[count - 1].frame;
  if (poseKey == count - 1 || f < first || poseKey < 0 || poseKey >= count) {
    // Wrap segment: from the last key to the first key of the next loop.
    const int64_t num = f < first ? f + length - last : f - last;
    poseBlend = ratio(num, first + length - last);
    poseKey = count - 1;
    return;
  }
  const int p = poseKey;
  poseBlend = ratio(f - keys[p].frame, static_cast<int64_t>(keys[p + 1].frame) - keys[p].frame);
}

// The neighbours of key i in a list of n keys, each wrapping around the list.
struct KeyNeighbours {
  int prev;
  int next;
  int next2;
};

inline KeyNeighbours NeighboursOf(int i, int n) {
  KeyNeighbours k{i - 1, i + 1, 0};
  if (k.prev < 0) k.prev = n - 1;
  if (k.next >= n) k.next = 0;
  k.next2 = k.next + 1;
  if (k.next2 >= n) k.next2 = 0;
  return k;
}

}  // namespace kq
