// Large blocks of the tool's process: backed by huge pages where the system
// offers them.
#pragma once

#include <cstddef>

namespace vormik::tool {

// A block of `size` bytes, not zero-filled; null when memory runs out. A
// block of 4 MB or more is aligned to 2 MB and asked to be backed by huge
// pages, so that its first touch costs one fault per 2 MB instead of one
// per 4 KB: for a page of tens of megabytes the faults are most of the cost
// of a copy into fresh memory. Freed by std::free.
void* AllocateBlock(std::size_t size) noexcept;

// The same for a buffer that read() fills: a block below 4 MB starts on a
// 64-byte boundary as well. The kernel copies into a destination 16 bytes
// past such a boundary (where malloc puts its blocks) several times slower:
// a 1 MB read from tmpfs ran at 2.4 GB/s there and at 15 GB/s on the
// boundary. Freed by std::free.
void* AllocateReadBlock(std::size_t size) noexcept;

}  // namespace vormik::tool
