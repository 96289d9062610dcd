#include "tool/memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vormik::tool {

void* AllocateBlock(std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  if (size >= 2 * kHugePage && size <= SIZE_MAX - kHugePage) {
    const std::size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, whole);
    if (block != nullptr) madvise(block, whole, MADV_HUGEPAGE);
    return block;
  }
#endif
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateReadBlock(std::size_t size) noexcept {
  constexpr std::size_t kLine = 64;
  if (size >= (std::size_t{4} << 20) || size > SIZE_MAX - kLine) return AllocateBlock(size);
  return std::aligned_alloc(kLine, (size + kLine) & ~(kLine - 1));
}

}  // namespace vormik::tool

// The process's operator new takes its blocks from AllocateBlock, so that
// the output of an in-memory call (a vector the library fills) is backed by
// huge pages as well when it is large. Every form of operator delete frees
// with std::free, which takes these blocks as they are. Sanitizer builds
// keep the checker's own operator new.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORMIK_TOOL_CHECKER_NEW 1
#endif
#endif
#if !defined(VORMIK_TOOL_CHECKER_NEW)
void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = vormik::tool::AllocateBlock(size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
#endif
#endif
