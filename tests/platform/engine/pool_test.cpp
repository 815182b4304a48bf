// The pool that scene objects and components come from: blocks start on cache lines, a freed block goes
// back to its own size (also when freed through a base pointer) and serves the next object of that size.
#include "platform/engine/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/engine/engine.h"

using namespace zv;

namespace {

bool OnLine(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

class Small : public Component {
  ZV_COMPONENT(Small)
};
class Big : public Component {
  ZV_COMPONENT(Big)
 public:
  char payload[400] = {};
};

}  // namespace

TEST(Pool, BlocksStartOnCacheLinesAndAFreedOneServesTheNextOfItsSize) {
  for (std::size_t bytes : {1u, 56u, 64u, 65u, 200u, 296u, 1024u}) {
    SCOPED_TRACE("bytes " + std::to_string(bytes));
    const std::size_t liveBefore = detail::PoolStatistics().liveBlocks;
    void* a = detail::PoolAllocate(bytes);
    void* b = detail::PoolAllocate(bytes);
    ASSERT_NE(a, b);
    EXPECT_TRUE(OnLine(a));
    EXPECT_TRUE(OnLine(b));
    std::memset(a, 0xA5, bytes);  // the whole block is usable, and leaves its neighbour alone
    std::memset(b, 0x5A, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(a)[bytes - 1], 0xA5);
    EXPECT_EQ(detail::PoolStatistics().liveBlocks, liveBefore + 2);
    detail::PoolFree(a, bytes);
    void* c = detail::PoolAllocate(bytes);
    if (detail::PoolReusesBlocks()) {
      EXPECT_EQ(c, a);
    }
    detail::PoolFree(b, bytes);
    detail::PoolFree(c, bytes);
    EXPECT_EQ(detail::PoolStatistics().liveBlocks, liveBefore);
  }
}

TEST(Pool, BlocksBeyondTheLargestSizeComeFromTheHeap) {
  const detail::PoolStats before = detail::PoolStatistics();
  void* p = detail::PoolAllocate(5000);
  std::memset(p, 1, 5000);
  EXPECT_EQ(detail::PoolStatistics().liveBlocks, before.liveBlocks);
  detail::PoolFree(p, 5000);
  detail::PoolFree(nullptr, 64);  // freeing nothing is allowed, as for delete
  EXPECT_EQ(detail::PoolStatistics().liveBlocks, before.liveBlocks);
}

TEST(Pool, AComponentDestroyedThroughItsBaseGoesBackToItsOwnSize) {
  Engine engine;
  Ref<Big> big;
  engine.LoadSceneNow(engine.RegisterScene("S", [&](Scene& s) { big = s.CreateObject("o")->AddComponent<Big>(); }));
  const void* where = big.get();
  EXPECT_TRUE(OnLine(where));
  const std::size_t live = detail::PoolStatistics().liveBlocks;
  Destroy(big.get());
  engine.Frame(0.0f);  // freed as a Component, through the scene object's list
  EXPECT_FALSE(big);
  EXPECT_EQ(detail::PoolStatistics().liveBlocks, live - 1);
  SceneObject* o = engine.Find("o");
  Small* small = o->AddComponent<Small>();
  Big* again = o->AddComponent<Big>();
  if (detail::PoolReusesBlocks()) {
    EXPECT_NE(static_cast<const void*>(small), where) << "a block of one size never serves another";
    EXPECT_EQ(static_cast<const void*>(again), where);
  }
}
