#include "frame/scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "frame/platform.h"

namespace vormik {

constinit std::atomic<std::uint32_t> LiteralScansSwitch::threads_on_{0};
VORMIK_OWN_TLS constinit thread_local LiteralScansSwitch LiteralScans;

namespace {

// Marks mask[first..last]. Most tags are 8 to 16 bytes long: two 8-byte
// stores that overlap mark them without a call.
inline void MarkSpan(std::uint8_t* mask, std::uint32_t first, std::uint32_t last) {
  const std::uint32_t length = last - first + 1;
  if (length >= 8 && length <= 16) {
    constexpr std::uint64_t kOnes = 0x3131313131313131ull;
    std::memcpy(mask + first, &kOnes, 8);
    std::memcpy(mask + last - 7, &kOnes, 8);
    return;
  }
  std::memset(mask + first, '1', length);
}

}  // namespace

void MarkRanges(const TagRange* ranges, std::uint32_t count, std::uint8_t* mask) {
  for (std::uint32_t r = 0; r < count; ++r) {
    const TagRange& range = ranges[r];
    if (range.dropOpen != 0 && range.openStart <= range.openEnd) MarkSpan(mask, range.openStart, range.openEnd);
    if (range.dropClose != 0 && range.closeStart <= range.closeEnd) MarkSpan(mask, range.closeStart, range.closeEnd);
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
    if (run_end == n) break;
    // And skip each run of deleted bytes with one search.
    const void* kept = std::memchr(mask + run_end, ' ', n - run_end);
    i = kept == nullptr ? n : static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(kept) - mask);
  }
  if (m < n) dest[m] = 0;
  if (m + 1 < n) dest[m + 1] = 0;
  return m;
}

void FillMask(std::uint8_t* mask, std::uint32_t length) {
  platform::MarkReadable(mask, length);
  std::memset(mask, ' ', length);
}

std::uint32_t CompactRecords(const TagRange* records, std::uint32_t count, const std::uint8_t* source,
                             std::uint8_t* dest, std::uint32_t n, std::uint32_t* padding, DeletedSpan* room) {
  // The deleted spans, first to last byte, in the order of their starts.
  std::array<DeletedSpan, 2 * kMostRecordsCompacted> own;
  DeletedSpan* const spans = room != nullptr ? room : own.data();
  if (room == nullptr && count > kMostRecordsCompacted) count = kMostRecordsCompacted;
  std::uint32_t spans_count = 0;
  const auto add = [&](std::uint32_t drop, std::uint32_t start, std::uint32_t end) {
    if (drop != 0 && start <= end && start < n) spans[spans_count++] = {start, end < n ? end : n - 1};
  };
  for (std::uint32_t r = 0; r < count; ++r) {
    add(records[r].dropOpen, records[r].openStart, records[r].openEnd);
    add(records[r].dropClose, records[r].closeStart, records[r].closeEnd);
  }
  std::sort(spans, spans + spans_count);
  const std::uint32_t padding_from = n - *padding;
  std::uint32_t padding_deleted = 0;
  std::uint32_t m = 0;
  std::uint32_t next = 0;  // the first byte not yet kept or deleted
  for (std::uint32_t k = 0; k < spans_count; ++k) {
    const auto [start, end] = spans[k];
    if (end < next) continue;
    const std::uint32_t from = start > next ? start : next;
    if (from > next) {
      std::memmove(dest + m, source + next, from - next);
      m += from - next;
    }
    // The deleted bytes from..end that are padding.
    if (end >= padding_from) padding_deleted += end + 1 - (from > padding_from ? from : padding_from);
    next = end + 1;
  }
  if (next < n) {
    std::memmove(dest + m, source + next, n - next);
    m += n - next;
  }
  if (m < n) dest[m] = 0;
  if (m + 1 < n) dest[m + 1] = 0;
  *padding -= padding_deleted;
  return m;
}

void ReloadSource(std::uint32_t m, std::uint8_t* source, const std::uint8_t* result) {
  std::memcpy(source, result, m);
}

namespace {

// Room for 146 records: marked a block at a time, however many a pass commits.
constexpr std::size_t kRangeListBytes = 4096;
static_assert(kRangeListBytes / sizeof(TagRange) == kMostRecordsCompacted);

// The slots of a document of `loaded` bytes: 146, or on a larger document one
// for every 4 KB, so that a pass over a large real page (well under one
// record a KB) finds its kept bytes from its records and never fills a mask
// as large as the document. The 146 of a small document lie in the pass
// loop's block, and the mask starts on a page boundary behind them. Those of
// a larger one lie at the start of the result room, which a pass neither
// reads nor writes before its records are all in: a pass whose records all
// fit turns them into deleted spans (in the mask) before it writes its first
// kept byte, and one that flushes marks them into the mask first. So they
// take no memory of their own, and the loop holds its document, its result
// and one mask. Pages of the slots that no record reaches are never touched.
constexpr std::uint32_t kBytesPerSlot = 4096;
std::uint32_t SlotRoom(std::uint32_t loaded) { return std::max(kMostRecordsCompacted, loaded / kBytesPerSlot); }
std::size_t SlotBytes(std::uint32_t room) {
  const std::size_t bytes = std::size_t{room} * sizeof(TagRange);
  return (bytes + kRangeListBytes - 1) / kRangeListBytes * kRangeListBytes;
}

// The pass loop's memory: the record slots, then the deletion mask. A thread
// keeps its block from one call to the next, as it keeps the document
// buffers, so that a batch does not map and fault in a fresh mask for every
// page; a block larger than kLargestKept is given back after its call. No
// byte of it needs to be zero: the slots are read only where a record was
// written, and the mask only within the length that the pass filled when
// it first marked records. Sanitizer builds make the whole mask unreadable before each
// pass (FillMask makes the pass's length readable again), so that a read of
// a byte the pass did not fill is found whether the block is fresh or kept.
// Under a fault plan each call takes fresh blocks, counted by the seam, and
// so does a call made while the kept block is taken.
struct KeptPassMemory {
  std::uint8_t* block = nullptr;
  std::size_t capacity = 0;
  bool in_use = false;
  KeptPassMemory() = default;
  KeptPassMemory(const KeptPassMemory&) = delete;
  KeptPassMemory& operator=(const KeptPassMemory&) = delete;
  ~KeptPassMemory() { GiveBack(); }

  void GiveBack() {
    if (block == nullptr) return;
    platform::MarkReadable(block, capacity);
    platform::FreeKept(block, capacity);
    block = nullptr;
    capacity = 0;
  }
};

thread_local KeptPassMemory kept_pass_memory;

// Whether the slots of `document`'s passes can lie in its result room: a
// document with more than a small one's slots whose two buffers (which the
// passes may exchange) both start where a record can and both hold them.
bool SlotsInResult(const Document& document, std::uint32_t room) {
  const auto fits = [&](const std::uint8_t* block, std::size_t size) {
    return reinterpret_cast<std::uintptr_t>(block) % alignof(TagRange) == 0 &&
           size >= std::size_t{room} * sizeof(TagRange);
  };
  return room > kMostRecordsCompacted && fits(document.text(), document.loaded()) &&
         fits(document.result(), document.result_size());
}

// The slots and the mask of one call, from the kept block or fresh ones, and
// given back when the call ends, however it ends.
class PassMemory {
 public:
  explicit PassMemory(const Document& document)
      : loaded_(document.loaded()),
        extent_(loaded_),
        room_(SlotRoom(loaded_)),
        in_result_(SlotsInResult(document, room_)),
        slot_bytes_(in_result_ ? 0 : SlotBytes(room_)) {
    const std::uint32_t loaded = loaded_;
    KeptPassMemory& kept = kept_pass_memory;
    if (platform::KeepsBlocks() && !kept.in_use) {
      const std::size_t size = slot_bytes_ + std::size_t{loaded};
      if (kept.capacity < size) {
        kept.GiveBack();
        kept.block = static_cast<std::uint8_t*>(platform::AllocateKept(size));
        if (kept.block == nullptr) return;
        kept.capacity = size;
      }
      kept.in_use = true;
      kept_ = true;
      if (!in_result_) slots_ = reinterpret_cast<TagRange*>(kept.block);
      mask_ = kept.block + slot_bytes_;
      extent_ = kept.capacity - slot_bytes_;
      platform::NoteBytesInUse(size, true);
      return;
    }
    mask_ = static_cast<std::uint8_t*>(platform::AllocateZeroed(loaded));
    if (!in_result_) slots_ = static_cast<TagRange*>(platform::AllocateZeroed(slot_bytes_));
  }
  PassMemory(const PassMemory&) = delete;
  PassMemory& operator=(const PassMemory&) = delete;
  ~PassMemory() {
    if (mask_ != nullptr) platform::MarkReadable(mask_, extent_);
    if (!kept_) {
      platform::FreeMemory(mask_);
      platform::FreeMemory(slots_);
      return;
    }
    KeptPassMemory& kept = kept_pass_memory;
    platform::NoteBytesInUse(slot_bytes_ + std::size_t{loaded_}, false);
    kept.in_use = false;
    if (kept.capacity > platform::kLargestKept) kept.GiveBack();
  }

  bool ready() const { return mask_ != nullptr && (in_result_ || slots_ != nullptr); }
  // The slots of a pass whose result goes to `result`.
  TagRange* slots(std::uint8_t* result) const {
    return in_result_ ? reinterpret_cast<TagRange*>(result) : slots_;
  }
  std::uint32_t room() const { return room_; }
  // Room for the two deleted spans of each slot, for a pass whose records
  // all fit (CompactRecords): the mask, which such a pass never reads; none
  // (CompactRecords' own) for the 146 slots of a small document.
  DeletedSpan* spans() const {
    if (room_ == kMostRecordsCompacted) return nullptr;
    const std::size_t bytes = std::size_t{room_} * 2 * sizeof(DeletedSpan);
    platform::MarkReadable(mask_, bytes);
    return reinterpret_cast<DeletedSpan*>(mask_);
  }
  std::uint8_t* mask() const { return mask_; }

  // Before a pass: no byte of the mask, nor of the block behind it, is to be
  // read until the pass fills it.
  void Unfill() const { platform::MarkUnreadable(mask_, extent_); }

 private:
  std::uint32_t loaded_;
  std::size_t extent_;  // bytes of the block from mask() on
  std::uint32_t room_;
  bool in_result_;  // the slots lie in the result room (slot_bytes_ is 0)
  std::size_t slot_bytes_;
  bool kept_ = false;
  TagRange* slots_ = nullptr;
  std::uint8_t* mask_ = nullptr;
};

}  // namespace

// ---- the storage kept for TagPairs -----------------------------------------
//
// A walk holds a few TagPairs at once (the form walk one for each of its
// kinds, and one more while it sets them up). When one ends, the thread keeps
// its two vectors, emptied, for the next TagPairs it makes: up to kSlots of
// them and no more than kLargestKept bytes of room in all, so that one very
// deep page does not pin its memory. Under a fault plan, and in the DLL, every
// TagPairs takes fresh storage, as the document buffers do.
struct TagPairs::Kept {
  static constexpr int kSlots = 16;
  struct Slot {
    std::vector<OpenTag> open;
    std::vector<HeldPair> held;
  };
  std::array<Slot, kSlots> slots;
  int count = 0;          // slots[0..count) hold kept storage
  std::size_t bytes = 0;  // the room of the vectors kept

  static std::size_t Room(const std::vector<OpenTag>& open, const std::vector<HeldPair>& held) {
    return open.capacity() * sizeof(OpenTag) + held.capacity() * sizeof(HeldPair);
  }

  static Kept& OfThisThread() {
    thread_local Kept kept;
    return kept;
  }
};

void TagPairs::TakeKept() {
  if (!platform::KeepsBlocks()) return;
  Kept& kept = Kept::OfThisThread();
  if (kept.count == 0) return;
  Kept::Slot& slot = kept.slots[static_cast<std::size_t>(--kept.count)];
  kept.bytes -= Kept::Room(slot.open, slot.held);
  open_.swap(slot.open);
  held_.swap(slot.held);
}

void TagPairs::GiveBackKept() noexcept {
  open_.clear();
  held_.clear();
  if (!platform::KeepsBlocks()) return;
  const std::size_t room = Kept::Room(open_, held_);
  Kept& kept = Kept::OfThisThread();
  if (room == 0 || kept.count == Kept::kSlots || kept.bytes + room > platform::kLargestKept) return;
  Kept::Slot& slot = kept.slots[static_cast<std::size_t>(kept.count++)];
  open_.swap(slot.open);
  held_.swap(slot.held);
  kept.bytes += room;
}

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
  const PassMemory memory(document);
  if (!memory.ready()) return FilterRun::Refused();
  std::uint8_t* const mask = memory.mask();
  const std::uint64_t capacity = std::uint64_t{range_bytes_per_loaded_byte} * loaded / sizeof(TagRange);
  RangeList ranges;
  ranges.room = memory.room();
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
    ranges.slots = memory.slots(document.result());
    ranges.length = n;
    ranges.count = 0;
    ranges.held = 0;
    memory.Unfill();
    WalkOutcome outcome = WalkOutcome::kPasses;
    if ((pass == 0 || walk_again) && walk != nullptr && !LiteralScans) {
      outcome = WalkFirstPass(walk, filter, document.text(), n, ranges);
      if (outcome == WalkOutcome::kPasses) {
        // Nothing the walk marked is read: the pass fills the mask afresh
        // when it first marks records.
        ranges.count = 0;
        ranges.held = 0;
      }
    }
    if (outcome == WalkOutcome::kPasses) scan(filter, document.text(), n, ranges);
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
    if (ranges.held == ranges.count) {
      // Every record of the pass is still in the slots: the kept bytes are
      // found from them, and the mask is not touched.
      m = CompactRecords(ranges.slots, ranges.held, document.text(), document.result(), n, &padding,
                         memory.spans());
    } else {
      ranges.Flush();
      padding = KeptPadding(mask, n, padding);
      m = CompactKept(mask, document.text(), document.result(), n);
    }
    n = m;
    if (pass + 1 == max_passes || outcome == WalkOutcome::kFinal) break;
    walk_again = outcome == WalkOutcome::kSomePasses;
    if (exchange) {
      document.Exchange(m);
    } else {
      ReloadSource(m, document.text(), document.result());
    }
  }

  return FilterRun::Written(m - padding);
}

}  // namespace vormik
