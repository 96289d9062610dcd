#include "frame/scanner.h"

#include <cstring>
#include <new>

#include "frame/platform.h"

namespace vormik {

constinit std::atomic<std::uint32_t> LiteralScansSwitch::threads_on_{0};
VORMIK_OWN_TLS constinit thread_local LiteralScansSwitch LiteralScans;

void MarkRanges(const TagRange* ranges, std::uint32_t count, std::uint8_t* mask) {
  for (std::uint32_t r = 0; r < count; ++r) {
    const TagRange& range = ranges[r];
    if (range.dropOpen != 0 && range.openStart <= range.openEnd) {
      std::memset(mask + range.openStart, '1', range.openEnd - range.openStart + 1);
    }
    if (range.dropClose != 0 && range.closeStart <= range.closeEnd) {
      std::memset(mask + range.closeStart, '1', range.closeEnd - range.closeStart + 1);
    }
  }
}

std::uint32_t CompactKept(const std::uint8_t* mask, const std::uint8_t* source, std::uint8_t* dest,
                          std::uint32_t n) {
  std::uint32_t m = 0;
  std::uint32_t i = 0;
  while (i < n) {
    // Move each run of kept bytes with one copy.
    const void* mark = std::memchr(mask + i, '1', n - i);
    const std::uint32_t run_end = mark == nullptr ? n : static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(mark) - mask);
    if (run_end > i) {
      std::memmove(dest + m, source + i, run_end - i);
      m += run_end - i;
    }
    i = run_end;
    while (i < n && mask[i] != ' ') ++i;
  }
  if (m < n) dest[m] = 0;
  if (m + 1 < n) dest[m + 1] = 0;
  return m;
}

void ReloadSource(std::uint32_t m, std::uint8_t* source, const std::uint8_t* result) {
  std::memcpy(source, result, m);
}

namespace {

// Room for 146 records: marked a block at a time, however many a pass commits.
constexpr std::size_t kRangeListBytes = 4096;

}  // namespace

namespace {

// The walk's outcome; a walk that cannot get the memory it needs leaves the
// passes to the loop.
WalkOutcome WalkFirstPass(WalkScan walk, void* filter, const std::uint8_t* doc, std::uint32_t n,
                          RangeList& ranges) {
  try {
    return walk(filter, doc, n, ranges);
  } catch (const std::bad_alloc&) {
    return WalkOutcome::kPasses;
  }
}

}  // namespace

FilterRun RunRemovalPasses(Document& document, PassScan scan, void* filter, std::uint32_t max_passes,
                           std::uint32_t range_bytes_per_loaded_byte, WalkScan walk) {
  const std::uint32_t loaded = document.loaded();
  auto* mask = static_cast<std::uint8_t*>(platform::AllocateZeroed(loaded));
  auto* slots = static_cast<TagRange*>(platform::AllocateZeroed(kRangeListBytes));
  if (mask == nullptr || slots == nullptr) {
    platform::FreeMemory(mask);
    platform::FreeMemory(slots);
    return FilterRun::Refused();
  }
  const std::uint64_t capacity = std::uint64_t{range_bytes_per_loaded_byte} * loaded / sizeof(TagRange);
  RangeList ranges;
  ranges.slots = slots;
  ranges.room = kRangeListBytes / sizeof(TagRange);
  ranges.mask = mask;
  ranges.capacity = static_cast<std::uint32_t>(capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : capacity);
  const bool exchange = document.result_size() == loaded;

  std::uint32_t n = loaded;
  // The two zero bytes behind the document end every pass's document; no
  // record covers them, but count what stays of them all the same.
  std::uint32_t padding = loaded < kClosingZeros ? loaded : kClosingZeros;
  std::uint32_t m = n;
  bool walk_again = false;
  for (std::uint32_t pass = 0; pass < max_passes; ++pass) {
    ranges.length = n;
    ranges.count = 0;
    ranges.held = 0;
    WalkOutcome outcome = WalkOutcome::kPasses;
    if ((pass == 0 || walk_again) && walk != nullptr && !LiteralScans) {
      outcome = WalkFirstPass(walk, filter, document.text(), n, ranges);
      if (outcome == WalkOutcome::kPasses) {
        // Nothing the walk marked is read: the pass fills the mask afresh
        // at its first commit.
        ranges.count = 0;
        ranges.held = 0;
      }
    }
    if (outcome == WalkOutcome::kPasses) scan(filter, document.text(), n, ranges);
    ranges.Flush();
    if (ranges.count == 0) {
      // The result is the document as it is.
      m = n;
      if (exchange) {
        document.Exchange(n);
      } else {
        std::memcpy(document.result(), document.text(), n);
      }
      break;
    }
    padding = KeptPadding(mask, n, padding);
    m = CompactKept(mask, document.text(), document.result(), n);
    n = m;
    if (pass + 1 == max_passes || outcome == WalkOutcome::kFinal) break;
    walk_again = outcome == WalkOutcome::kSomePasses;
    if (exchange) {
      document.Exchange(m);
    } else {
      ReloadSource(m, document.text(), document.result());
    }
  }

  platform::FreeMemory(mask);
  platform::FreeMemory(slots);
  return FilterRun::Written(m - padding);
}

}  // namespace vormik
