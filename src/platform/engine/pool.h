// Storage for scene objects and components.
//
// A frame walks every listed component and touches its object: a thousand of each, every frame. Taken
// from the general heap they lie scattered among strings, vectors and life tokens, and the walk waits on
// memory. This pool hands out blocks from large slabs, one free list per size class, so objects made one
// after another (a scene's build, a template's copy) lie one after another, and every block of more than
// 64 bytes starts on a cache line: the head of a component (its vtable and the flags a pass reads) and
// the transform of a scene object fill one line each.
//
// Freed blocks go back to their class's list and serve the next allocation of that class; slabs are
// kept for the life of the process (the engine's objects peak at a few thousand). Under AddressSanitizer
// a freed block is poisoned and never handed out again, so a use after free is still caught.
#pragma once

#include <cstddef>

namespace zv::detail {

void* PoolAllocate(std::size_t bytes);
// `bytes` must be the size given to PoolAllocate for this block.
void PoolFree(void* p, std::size_t bytes) noexcept;

// What the pool holds now, for tests and figures.
struct PoolStats {
  std::size_t slabBytes = 0;   // reserved in slabs
  std::size_t liveBlocks = 0;  // handed out and not freed
};
PoolStats PoolStatistics();
// False under AddressSanitizer, where freed blocks are never handed out again.
bool PoolReusesBlocks();

}  // namespace zv::detail
