// Dispatch of the platform operations, through the test seam in a test build.
#include "frame/platform.h"

#include "frame/platform_os.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORMIK_MARK_READS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORMIK_MARK_READS 1
#endif
#endif
#if defined(VORMIK_MARK_READS)
#include <sanitizer/asan_interface.h>
#endif

namespace vormik::platform {
namespace {

#if defined(VORMIK_FAULT_SEAM)
// The sizes of the live blocks, so that a free can subtract what it gives
// back. A call holds a handful of blocks at a time; beyond kTrackedBlocks
// the bytes of a block go uncounted.
constexpr int kTrackedBlocks = 32;
struct TrackedBlock {
  void* block;
  std::size_t size;
};

struct SeamState {
  bool active = false;
  FaultPlan plan;
  CallCounts counts;
  TrackedBlock blocks[kTrackedBlocks] = {};
};

thread_local SeamState seam;

void TrackBlock(void* block, std::size_t size) {
  for (TrackedBlock& t : seam.blocks) {
    if (t.block == nullptr) {
      t = {block, size};
      seam.counts.live_bytes += size;
      if (seam.counts.live_bytes > seam.counts.peak_bytes) seam.counts.peak_bytes = seam.counts.live_bytes;
      return;
    }
  }
}

void UntrackBlock(void* block) {
  for (TrackedBlock& t : seam.blocks) {
    if (t.block == block) {
      seam.counts.live_bytes -= t.size;
      t = {nullptr, 0};
      return;
    }
  }
}

// Counts the call and tells whether the plan makes this one fail.
bool Fails(Call call) {
  const int c = static_cast<int>(call);
  const unsigned seen = ++seam.counts.calls[c];
  return seam.active && seam.plan.fail_at[c] != 0 && seam.plan.fail_at[c] == seen;
}

// Whether the call of this kind counted last is the plan's k-th (k > 0).
bool IsPlanned(unsigned k, Call call) {
  return seam.active && k != 0 && k == seam.counts.calls[static_cast<int>(call)];
}
bool ShortRead() { return IsPlanned(seam.plan.short_read_at, Call::kRead); }
bool ShortWrite() { return IsPlanned(seam.plan.short_write_at, Call::kWrite); }

void CountOpenFiles(long change) { seam.counts.open_files += change; }
void CountBlock(void* block, std::size_t size) {
  ++seam.counts.live_blocks;
  TrackBlock(block, size);
}
void UncountBlock(void* block) {
  --seam.counts.live_blocks;
  UntrackBlock(block);
}
#else
// Without the seam nothing is counted and nothing fails.
constexpr bool Fails(Call) { return false; }
constexpr bool ShortRead() { return false; }
constexpr bool ShortWrite() { return false; }
void CountOpenFiles(long) {}
void CountBlock(void*, std::size_t) {}
void UncountBlock(void*) {}
#endif

}  // namespace

FileHandle OpenFile(const char* path, OpenMode mode, bool* created) {
  if (created != nullptr) *created = false;
  if (path == nullptr || Fails(Call::kOpen)) return kNoFile;
  const FileHandle file = os::OpenFile(path, mode, created);
  if (file != kNoFile) CountOpenFiles(1);
  return file;
}

bool GetFileSize(FileHandle file, std::uint64_t* size) {
  if (Fails(Call::kSize)) return false;
  return os::GetFileSize(file, size);
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  if (Fails(Call::kRead)) return false;
  if (ShortRead() && count > 0) return os::ReadFile(file, buffer, count / 2, done);
  return os::ReadFile(file, buffer, count, done);
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  const bool fail = Fails(Call::kWrite);
  const bool short_write = ShortWrite();
  if (fail) return false;
  if (short_write && count > 0) return os::WriteFile(file, buffer, count / 2, done);
  return os::WriteFile(file, buffer, count, done);
}

bool SetFileLength(FileHandle file, std::uint32_t length) {
  if (Fails(Call::kSetLength)) return false;
  return os::SetFileLength(file, length);
}

bool SeekTo(FileHandle file, std::uint32_t position) { return os::SeekTo(file, position); }

bool CloseFile(FileHandle file) {
  if (file == kNoFile) return false;
  CountOpenFiles(-1);
  const bool fail = Fails(Call::kClose);
  return os::CloseFile(file) && !fail;
}

FileHandle DuplicateFile(FileHandle file) {
  if (file == kNoFile || Fails(Call::kOpen)) return kNoFile;
  const FileHandle second = os::DuplicateFile(file);
  if (second != kNoFile) CountOpenFiles(1);
  return second;
}

bool RemoveFile(const char* path) { return path != nullptr && os::RemoveFile(path); }

bool IdentifyFile(FileHandle file, FileIdentity* identity) {
  *identity = FileIdentity{};
  return os::IdentifyFile(file, identity);
}

bool BeginReplacement(const char* path, const FileIdentity& original, Replacement* replacement) {
  *replacement = Replacement{};
  if (path == nullptr || Fails(Call::kReplace)) return false;
  if (!os::BeginReplacement(path, original, replacement)) return false;
  CountOpenFiles(1);
  return true;
}

bool CommitReplacement(Replacement* replacement) {
  if (replacement->file == kNoFile) return false;
  CountOpenFiles(-1);
  if (Fails(Call::kReplace)) {
    os::AbandonReplacement(replacement);
    return false;
  }
  return os::CommitReplacement(replacement);
}

void AbandonReplacement(Replacement* replacement) {
  if (replacement->file == kNoFile) return;
  CountOpenFiles(-1);
  os::AbandonReplacement(replacement);
}

void* AllocateZeroed(std::size_t size) {
  if (Fails(Call::kAllocate)) return nullptr;
  void* block = os::AllocateZeroed(size);
  if (block != nullptr) CountBlock(block, size);
  return block;
}

void FreeMemory(void* block) {
  if (block == nullptr) return;
  UncountBlock(block);
  os::FreeMemory(block);
}

void* AllocateKept(std::size_t size) {
  if (Fails(Call::kAllocate)) return nullptr;
  return os::AllocateKept(size);
}

void FreeKept(void* block, std::size_t size) {
  if (block != nullptr) os::FreeKept(block, size);
}

void ZeroAgain(void* start, std::size_t size) { os::ZeroAgain(start, size); }

#if defined(VORMIK_MARK_READS)
void MarkUnreadable(const void* start, std::size_t size) { ASAN_POISON_MEMORY_REGION(start, size); }
void MarkReadable(const void* start, std::size_t size) { ASAN_UNPOISON_MEMORY_REGION(start, size); }
#else
void MarkUnreadable(const void*, std::size_t) {}
void MarkReadable(const void*, std::size_t) {}
#endif

#if defined(VORMIK_FAULT_SEAM)
void NoteBytesInUse(std::size_t bytes, bool in_use) {
  if (!in_use) {
    seam.counts.live_bytes -= bytes < seam.counts.live_bytes ? bytes : seam.counts.live_bytes;
    return;
  }
  seam.counts.live_bytes += bytes;
  if (seam.counts.live_bytes > seam.counts.peak_bytes) seam.counts.peak_bytes = seam.counts.live_bytes;
}

void InstallFaultPlan(const FaultPlan& plan) {
  seam.active = true;
  seam.plan = plan;
  const std::size_t live_bytes = seam.counts.live_bytes;
  seam.counts = CallCounts{};
  // The bytes of blocks allocated before the plan are still tracked and
  // subtracted when they are freed.
  seam.counts.live_bytes = live_bytes;
  seam.counts.peak_bytes = live_bytes;
}

void ClearFaultPlan() {
  seam.active = false;
  seam.plan = FaultPlan{};
  for (auto& c : seam.counts.calls) c = 0;
}

bool FaultPlanInstalled() { return seam.active; }

CallCounts CurrentCounts() { return seam.counts; }

void ResetPeakBytes() { seam.counts.peak_bytes = seam.counts.live_bytes; }
#else
void NoteBytesInUse(std::size_t, bool) {}
#endif

}  // namespace vormik::platform
