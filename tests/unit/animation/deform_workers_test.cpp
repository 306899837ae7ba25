// The deformation's parts: every part runs once per call, the ranges tile the items in whole
// blocks, small loops stay on one part and the parts follow the machine.
#include "animation/deform_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kq {
namespace {

TEST(DeformWorkers, EveryPartRunsOncePerCallOverManyCalls) {
  for (int parts : {1, 2, 3, 4, 7, 70000}) {
    for (int call = 0; call < (parts > 100 ? 2 : 200); ++call) {
      std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
      auto task = [&](int part) { runs[static_cast<size_t>(part)].fetch_add(1); };
      ForEachDeformPart(parts, task);
      for (int p = 0; p < parts; ++p) ASSERT_EQ(1, runs[static_cast<size_t>(p)].load()) << parts << " parts, part " << p;
    }
  }
}

TEST(DeformWorkers, RangesTileTheItemsInWholeBlocks) {
  struct Case {
    size_t items;
    int parts;
  };
  for (const Case c : {Case{0, 3}, Case{3, 4}, Case{40000, 4}, Case{40001, 3}, Case{17, 2}, Case{5, 1}}) {
    size_t next = 0;
    for (int p = 0; p < c.parts; ++p) {
      size_t begin = 0, end = 0;
      PartRange(c.items, p, c.parts, 4, begin, end);
      EXPECT_EQ(next, begin);
      EXPECT_LE(begin, end);
      if (end < c.items) {
        EXPECT_EQ(0u, end % 4);
      }
      next = end;
    }
    EXPECT_EQ(c.items, next);
  }
}

TEST(DeformWorkers, SmallLoopsStayOnOnePart) {
  EXPECT_EQ(1, DeformPartCount(0));
  EXPECT_EQ(1, DeformPartCount(4000));
  EXPECT_GE(DeformPartCount(40000), 1);
  EXPECT_LE(DeformPartCount(40000), MAX_DEFORM_PARTS);
}

// Two-core machines keep the deformation on the calling thread; larger ones use up to half
// their threads.
TEST(DeformWorkers, PartsFollowTheMachinesThreads) {
  struct Case {
    unsigned threads;
    int parts;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{7, 2}, Case{8, 4},
                       Case{15, 7}, Case{16, 8}, Case{128, 8}}) {
    EXPECT_EQ(c.parts, DeformPartsFor(c.threads)) << c.threads << " threads";
  }
}

}  // namespace
}  // namespace kq
