#include "frame/document_io.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>
#include <utility>

#include "frame/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORMIK_POISON_KEPT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORMIK_POISON_KEPT 1
#endif
#endif
#if defined(VORMIK_POISON_KEPT)
#include <sanitizer/asan_interface.h>
#endif

namespace vormik {

VORMIK_OWN_TLS constinit thread_local std::uint8_t* SourceText = nullptr;
VORMIK_OWN_TLS constinit thread_local std::uint8_t* ResultText = nullptr;
VORMIK_OWN_TLS constinit thread_local std::uint32_t SourceSize = 0;
VORMIK_OWN_TLS constinit thread_local std::uint32_t ResultSize = 0;

namespace {

// Size of ResultText for a mode, or 0 when it would not fit in 32 bits.
std::uint64_t ResultSizeFor(std::uint32_t loaded, std::uint32_t extra, std::uint32_t mode) {
  std::uint64_t size = 0;
  switch (mode) {
    case kSizeTwiceLoaded: size = 2ull * loaded; break;
    case kSizeTwiceLoadedPlusExtra: size = 2ull * loaded + extra; break;
    default: size = std::uint64_t{loaded} + extra; break;
  }
  return size > 0xFFFFFFFFull ? 0 : size;
}

// ---- buffers kept from one call to the next ----------------------------------
//
// Each thread keeps the two blocks of its last document and gives them to
// the next call, so that a batch does not map, fault in and zero fresh pages
// for every page it filters. Each block records how far earlier calls may
// have written it; a call zeroes that part of what it may read, and no more,
// so it sees exactly the zero-filled buffers of a fresh allocation. Blocks
// larger than kLargestKept are given back after their call, so that one
// very large page does not pin its memory. Kept blocks start on a page (see
// platform::AllocateKept): the reads into them and the writes from them run
// at the speed of a copy between aligned buffers.
//
// Under a fault plan every call takes fresh blocks and gives them back, so
// the seam counts and fails each call's allocations as a whole. The DLL
// takes fresh blocks always: its threads' storage is not destroyed reliably.

constexpr bool kKeepBuffers = platform::kKeepBlocks;
using platform::kLargestKept;

struct KeptBuffer {
  std::uint8_t* block = nullptr;
  std::size_t capacity = 0;
  // Bytes from the start that an earlier call may have written; every byte
  // behind them is zero.
  std::size_t dirty = 0;
};

// Sanitizer builds make the part of a kept block behind a call's buffer
// unreadable, so a read past SourceText or ResultText is still found.
void Poison(const KeptBuffer& kept, std::size_t used) {
#if defined(VORMIK_POISON_KEPT)
  ASAN_UNPOISON_MEMORY_REGION(kept.block, kept.capacity);
  ASAN_POISON_MEMORY_REGION(kept.block + used, kept.capacity - used);
#else
  (void)kept;
  (void)used;
#endif
}

void GiveBack(KeptBuffer& kept) {
  Poison(kept, kept.capacity);
  platform::FreeKept(kept.block, kept.capacity);
  kept = KeptBuffer{};
}

using platform::KeepsBlocks;

// A kept block whose call ended: given back when it is larger than
// kLargestKept, so that one very large page does not pin its memory.
void GiveBackLarge(KeptBuffer& kept) {
  if (kept.capacity > kLargestKept) GiveBack(kept);
}

// The guard of a set of blocks that a thread keeps (the document's, and
// those of OwnBlocks): a call holds the set from Hold to Leave. It takes
// the kept blocks only where KeepsBlocks and while no other call holds them,
// and gives back, when it leaves, each block larger than the bound.
struct KeptGuard {
  bool in_use = false;

  bool Hold() {
    if (in_use || !KeepsBlocks()) return false;
    in_use = true;
    return true;
  }
  void Leave(std::initializer_list<KeptBuffer*> blocks) {
    in_use = false;
    for (KeptBuffer* kept : blocks) GiveBackLarge(*kept);
  }
  void Leave(std::span<KeptBuffer> blocks) {
    in_use = false;
    for (KeptBuffer& kept : blocks) GiveBackLarge(kept);
  }
};

struct KeptBuffers : KeptGuard {
  KeptBuffer source;  // the block behind SourceText while a document is loaded
  KeptBuffer result;  // the block behind ResultText
  KeptBuffer backup;  // the old bytes of an output while it is rewritten
  // in_use: the loaded document lives in the first two blocks.
  KeptBuffers() = default;
  KeptBuffers(const KeptBuffers&) = delete;
  KeptBuffers& operator=(const KeptBuffers&) = delete;
  ~KeptBuffers() {
    GiveBack(source);
    GiveBack(result);
    GiveBack(backup);
  }
};

thread_local KeptBuffers kept_buffers;

// A block of at least `size` bytes whose first `size` bytes read as zero,
// except the first `filled` ones, which the caller is about to overwrite.
// Null when a larger block cannot be allocated.
std::uint8_t* Take(KeptBuffer& kept, std::size_t size, std::size_t filled) {
  if (kept.capacity < size) {
    GiveBack(kept);
    kept.block = static_cast<std::uint8_t*>(platform::AllocateKept(size));
    if (kept.block == nullptr) return nullptr;
    kept.capacity = size;
  }
  Poison(kept, size);
  platform::NoteBytesInUse(size, true);
  const std::size_t stale = std::min(kept.dirty, size);
  if (stale > filled) platform::ZeroAgain(kept.block + filled, stale - filled);
  kept.dirty = std::max(kept.dirty, size);
  return kept.block;
}

// Sets SourceText (L bytes, of which the first `size` the caller fills) and
// ResultText, from kept blocks or fresh ones. A document loaded again before
// its release (no runner does that) takes the same kept blocks again.
void TakeBuffers(std::uint32_t loaded, std::uint64_t result_size, std::uint32_t size) {
  if (kept_buffers.in_use || kept_buffers.Hold()) {
    SourceText = Take(kept_buffers.source, loaded, size);
    if (result_size != 0) ResultText = Take(kept_buffers.result, result_size, 0);
  } else {
    SourceText = static_cast<std::uint8_t*>(platform::AllocateZeroed(loaded));
    if (result_size != 0) ResultText = static_cast<std::uint8_t*>(platform::AllocateZeroed(result_size));
  }
  if (SourceText != nullptr) SourceSize = loaded;
  if (ResultText != nullptr) ResultSize = static_cast<std::uint32_t>(result_size);
}

// Sets up both buffers for a document of `size` bytes. Returns L, or -1.
std::int64_t AllocateDocument(std::uint64_t size, std::uint32_t extra, std::uint32_t mode) {
  if (size > kLargestInput) return -1;
  const auto loaded = static_cast<std::uint32_t>(size + kClosingZeros);
  TakeBuffers(loaded, ResultSizeFor(loaded, extra, mode), static_cast<std::uint32_t>(size));
  if (SourceText == nullptr || ResultText == nullptr) return -1;
  return loaded;
}

}  // namespace

// The read never reaches past `size`, so a file that grows meanwhile cannot
// fill the two zero bytes behind a document.
bool ReadWhole(platform::FileHandle file, std::uint8_t* buffer, std::uint32_t size) {
  std::uint32_t done = 0;
  return platform::ReadFile(file, buffer, size, &done) && done == size;
}

namespace {

// LoadDocument's read, from the file's current position.
std::int64_t LoadFrom(platform::FileHandle file, std::uint32_t extra, std::uint32_t mode,
                      platform::FileIdentity* identity) {
  std::uint64_t size = 0;
  std::int64_t loaded = -1;
  if (platform::GetFileSize(file, &size) && (identity == nullptr || platform::IdentifyFile(file, identity))) {
    loaded = AllocateDocument(size, extra, mode);
    if (loaded >= 0 && !ReadWhole(file, SourceText, static_cast<std::uint32_t>(size))) loaded = -1;
  }
  return loaded;
}

}  // namespace

std::int64_t LoadDocument(const char* path, std::uint32_t extra, std::uint32_t mode, platform::FileIdentity* identity) {
  const platform::FileHandle file = platform::OpenFile(path, platform::OpenMode::kReadExisting, nullptr);
  if (file == platform::kNoFile) return -1;
  const std::int64_t loaded = LoadFrom(file, extra, mode, identity);
  platform::CloseFile(file);
  return loaded;
}

std::int64_t LoadOpenDocument(platform::FileHandle file, std::uint32_t extra, std::uint32_t mode) {
  platform::FileIdentity identity;
  if (!platform::IdentifyFile(file, &identity) || identity.kind != platform::FileKind::kRegular ||
      !platform::SeekTo(file, 0))
    return -1;
  return LoadFrom(file, extra, mode, nullptr);
}

std::int64_t LoadDocumentFromMemory(const std::uint8_t* bytes, std::size_t size, std::uint32_t extra,
                                    std::uint32_t mode) {
  if (bytes == nullptr && size != 0) return -1;
  const std::int64_t loaded = AllocateDocument(size, extra, mode);
  if (loaded >= 0 && size != 0) std::memcpy(SourceText, bytes, size);
  return loaded;
}

namespace {

// The old content of a file being rewritten: its size, and the bytes that the
// write covers, kept to put them back on failure.
struct OldContent {
  std::uint32_t length = 0;
  std::uint32_t covered = 0;
  std::uint8_t* backup = nullptr;
};

void PutBack(platform::FileHandle file, const OldContent& old) {
  std::uint32_t done = 0;
  if (old.covered != 0 && platform::SeekTo(file, 0)) platform::WriteFile(file, old.backup, old.covered, &done);
  platform::SetFileLength(file, old.length);
}

// Closes a file just written with its first `n` bytes, cuts it at n when it
// was longer, and tells whether all that found no error. A file system that
// writes behind reports the errors it deferred at the close of each handle
// to the file: the first handle's close is checked while a second one is
// still open, and when it fails, the old content is put back through the
// second one. The cut comes after that check, so that until then the bytes
// behind n are still the old ones. When no second handle can be had, the old
// content is put back at once and the write fails: a success is reported
// only for a close that could still have been undone.
bool CloseWritten(platform::FileHandle file, const OldContent& old, std::uint32_t n) {
  const platform::FileHandle second = platform::DuplicateFile(file);
  if (second == platform::kNoFile) {
    PutBack(file, old);
    platform::CloseFile(file);
    return false;
  }
  if (!platform::CloseFile(file) || (n < old.length && !platform::SetFileLength(second, n))) {
    PutBack(second, old);
    platform::CloseFile(second);
    return false;
  }
  return platform::CloseFile(second);
}

// RewriteOpenFile's work; `close_after`: the file is closed before the
// backup is given back, a failing close failing the rewrite.
bool Rewrite(platform::FileHandle file, const std::uint8_t* buffer, std::uint32_t n, bool close_after) {
  const auto closed = [&](bool ok) {
    if (close_after) platform::CloseFile(file);
    return ok;
  };
  std::uint64_t old_size = 0;
  if (!platform::GetFileSize(file, &old_size) || old_size > 0xFFFFFFFFull) return closed(false);
  OldContent old;
  old.length = static_cast<std::uint32_t>(old_size);

  // Keep the bytes that the write will cover, to put them back on failure.
  // A new or empty output has none: nothing is read. The backup's block is
  // kept like the document's (the read fills every byte that is used).
  old.covered = old.length < n ? old.length : n;
  const bool kept = KeepsBlocks();
  const auto give_back = [&] {
    if (!kept) {
      platform::FreeMemory(old.backup);
    } else if (old.backup != nullptr) {
      platform::NoteBytesInUse(old.covered, false);
      GiveBackLarge(kept_buffers.backup);
    }
  };
  if (old.covered != 0) {
    old.backup = kept ? Take(kept_buffers.backup, old.covered, old.covered)
                      : static_cast<std::uint8_t*>(platform::AllocateZeroed(old.covered));
    if (old.backup == nullptr || !platform::SeekTo(file, 0) || !ReadWhole(file, old.backup, old.covered)) {
      give_back();
      return closed(false);
    }
  }

  // Growing an output that has bytes reserves the space first, so that a
  // full disk shows before any of them changes. An output with none has
  // nothing to lose: its write finds a full disk itself, and a failure cuts
  // it back to nothing. A write of n bytes from the start leaves a file of
  // n bytes when it had no more: only a longer one is cut.
  bool ok = true;
  bool touched = false;
  if (n > old.length && old.length != 0) {
    touched = true;
    ok = platform::SetFileLength(file, n);
  }
  if (ok) {
    std::uint32_t done = 0;
    touched = true;
    ok = platform::SeekTo(file, 0) && platform::WriteFile(file, buffer, n, &done) && done == n;
  }
  if (ok && n < old.length && !close_after) ok = platform::SetFileLength(file, n);

  if (!ok && touched) PutBack(file, old);
  if (close_after) ok = ok ? CloseWritten(file, old, n) : closed(false);
  give_back();
  return ok;
}

}  // namespace

bool RewriteOpenFile(std::intptr_t file, const std::uint8_t* buffer, std::uint32_t n) {
  return Rewrite(file, buffer, n, false);
}

bool RewriteAndClose(platform::FileHandle file, const std::uint8_t* buffer, std::uint32_t n) {
  return Rewrite(file, buffer, n, true);
}

namespace {

// A stream takes the bytes as they come: nothing to grow, cut or put back.
bool WriteStream(platform::FileHandle file, const std::uint8_t* buffer, std::uint32_t n) {
  std::uint32_t done = 0;
  return n == 0 || (platform::WriteFile(file, buffer, n, &done) && done == n);
}

// The whole output into the new file, then the new file over the old one.
bool WriteReplacement(platform::Replacement* replacement, const std::uint8_t* buffer, std::uint32_t n) {
  std::uint32_t done = 0;
  if (n != 0 && !(platform::WriteFile(replacement->file, buffer, n, &done) && done == n)) {
    platform::AbandonReplacement(replacement);
    return false;
  }
  return platform::CommitReplacement(replacement);
}

}  // namespace

std::int32_t SaveResult(const char* path, const std::uint8_t* buffer, std::uint32_t n,
                        const platform::FileIdentity* input) {
  bool created = false;
  const platform::FileHandle file = platform::OpenFile(path, platform::OpenMode::kReadWriteAlways, &created);
  if (file == platform::kNoFile) return 0;
  platform::FileIdentity output;
  bool ok = platform::IdentifyFile(file, &output);
  if (ok && output.kind == platform::FileKind::kStream) {
    ok = WriteStream(file, buffer, n);
    // A device may report a deferred write error at its close.
    ok = platform::CloseFile(file) && ok;
    return ok ? 1 : 0;
  }
  platform::Replacement replacement;
  if (ok && input != nullptr && platform::SameFile(*input, output) &&
      platform::BeginReplacement(path, output, &replacement)) {
    platform::CloseFile(file);
    return WriteReplacement(&replacement, buffer, n) ? 1 : 0;
  }
  if (ok) {
    ok = RewriteAndClose(file, buffer, n);
  } else {
    platform::CloseFile(file);
  }
  if (!ok && created) platform::RemoveFile(path);
  return ok ? 1 : 0;
}

void ExchangeDocumentBuffers() {
  if (kKeepBuffers && kept_buffers.in_use) std::swap(kept_buffers.source, kept_buffers.result);
  std::uint8_t* const text = SourceText;
  SourceText = ResultText;
  ResultText = text;
  const std::uint32_t size = SourceSize;
  SourceSize = ResultSize;
  ResultSize = size;
}

namespace {

// Kept blocks: SourceText becomes `loaded` bytes of its block, the output's
// `length` bytes at its start already.
bool FitKeptSource(const std::uint8_t* output, std::uint32_t length, std::uint32_t loaded) {
  KeptBuffer& kept = kept_buffers.source;
  platform::NoteBytesInUse(SourceSize, false);
  SourceSize = 0;
  if (output != kept.block) {
    // The output lies in a room of its own: it is copied in.
    SourceText = Take(kept, loaded, length);
    if (SourceText == nullptr) return false;
    std::memcpy(SourceText, output, length);
  } else if (kept.capacity < loaded) {
    // The output filled its room to the last byte or two.
    auto* grown = static_cast<std::uint8_t*>(platform::AllocateKept(loaded));
    if (grown == nullptr) return false;
    std::memcpy(grown, output, length);
    GiveBack(kept);
    kept.block = grown;
    kept.capacity = loaded;
    kept.dirty = loaded;
    Poison(kept, loaded);
    platform::NoteBytesInUse(loaded, true);
    SourceText = grown;
  } else {
    Poison(kept, loaded);
    platform::NoteBytesInUse(loaded, true);
    kept.dirty = std::max<std::size_t>(kept.dirty, loaded);
  }
  // A core may leave bytes of its work behind its output.
  std::memset(SourceText + length, 0, kClosingZeros);
  SourceSize = loaded;
  return true;
}

}  // namespace

std::int64_t AdoptOutput(const std::uint8_t* output, std::uint32_t length, std::uint32_t extra, std::uint32_t mode) {
  if (length > kLargestInput) return -1;
  const auto loaded = static_cast<std::uint32_t>(length + kClosingZeros);
  const std::uint64_t result_size = ResultSizeFor(loaded, extra, mode);
  if (output == ResultText) ExchangeDocumentBuffers();
  if (kKeepBuffers && kept_buffers.in_use) {
    if (!FitKeptSource(output, length, loaded)) return -1;
    platform::NoteBytesInUse(ResultSize, false);
    ResultSize = 0;
    ResultText = result_size == 0 ? nullptr : Take(kept_buffers.result, result_size, 0);
  } else {
    // Fresh blocks, as a fresh load takes them.
    auto* text = static_cast<std::uint8_t*>(platform::AllocateZeroed(loaded));
    if (text != nullptr && length != 0) std::memcpy(text, output, length);
    platform::FreeMemory(SourceText);
    platform::FreeMemory(ResultText);
    SourceText = text;
    SourceSize = text != nullptr ? loaded : 0;
    ResultText = text == nullptr || result_size == 0
                     ? nullptr
                     : static_cast<std::uint8_t*>(platform::AllocateZeroed(result_size));
    ResultSize = 0;
  }
  if (SourceText == nullptr || ResultText == nullptr) return -1;
  ResultSize = static_cast<std::uint32_t>(result_size);
  return loaded;
}

void ReleaseDocument() {
  if (kKeepBuffers && kept_buffers.in_use) {
    platform::NoteBytesInUse(SourceText != nullptr ? SourceSize : 0, false);
    platform::NoteBytesInUse(ResultText != nullptr ? ResultSize : 0, false);
    kept_buffers.Leave({&kept_buffers.source, &kept_buffers.result});
    SourceText = nullptr;
    ResultText = nullptr;
  }
  if (SourceText != nullptr) {
    platform::FreeMemory(SourceText);
    SourceText = nullptr;
  }
  if (ResultText != nullptr) {
    platform::FreeMemory(ResultText);
    ResultText = nullptr;
  }
  SourceSize = 0;
  ResultSize = 0;
}

namespace {

// Whether the `length` bytes at `bytes` lie in the `size` bytes at `block`.
bool LiesIn(const std::uint8_t* bytes, std::size_t length, const std::uint8_t* block, std::size_t size) {
  const auto at = reinterpret_cast<std::uintptr_t>(bytes);
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  return block != nullptr && at >= start && at - start <= size && length <= size - (at - start);
}

}  // namespace

HeldBlock HoldDocumentBlock(const std::uint8_t* output, std::size_t length) {
  HeldBlock held;
  if (kKeepBuffers && kept_buffers.in_use) {
    const std::pair<KeptBuffer*, std::uint8_t**> pairs[] = {{&kept_buffers.source, &SourceText},
                                                            {&kept_buffers.result, &ResultText}};
    for (const auto& [kept, text] : pairs) {
      if (*text == nullptr || !LiesIn(output, length, kept->block, kept->capacity)) continue;
      platform::NoteBytesInUse(text == &SourceText ? SourceSize : ResultSize, false);
      (text == &SourceText ? SourceSize : ResultSize) = 0;
      held = HeldBlock{kept->block, kept->capacity, kept->dirty, true};
      *kept = KeptBuffer{};
      *text = nullptr;
      return held;
    }
    return held;
  }
  const std::pair<std::uint8_t**, std::uint32_t*> pairs[] = {{&SourceText, &SourceSize}, {&ResultText, &ResultSize}};
  for (const auto& [text, size] : pairs) {
    if (!LiesIn(output, length, *text, *size)) continue;
    held = HeldBlock{*text, *size, *size, false};
    *text = nullptr;
    *size = 0;
    return held;
  }
  return held;
}

void ReleaseHeldBlock(HeldBlock& held, bool keep) {
  if (held.block == nullptr) return;
  if (!held.kept) {
    platform::FreeMemory(held.block);
  } else {
    KeptBuffer block{held.block, held.capacity, held.dirty};
    KeptBuffer* slot = nullptr;
    if (keep && !kept_buffers.in_use && held.capacity <= kLargestKept)
      slot = kept_buffers.source.block == nullptr   ? &kept_buffers.source
             : kept_buffers.result.block == nullptr ? &kept_buffers.result
                                                    : nullptr;
    if (slot != nullptr) {
      *slot = block;
    } else {
      GiveBack(block);
    }
  }
  held = HeldBlock{};
}

namespace {

struct KeptOwnBlocks : KeptGuard {
  KeptBuffer blocks[OwnBlocks::kCount];
  KeptOwnBlocks() = default;
  KeptOwnBlocks(const KeptOwnBlocks&) = delete;
  KeptOwnBlocks& operator=(const KeptOwnBlocks&) = delete;
  ~KeptOwnBlocks() {
    for (KeptBuffer& kept : blocks) GiveBack(kept);
  }
};

thread_local KeptOwnBlocks kept_own_blocks;

}  // namespace

OwnBlocks::OwnBlocks() : kept_(kept_own_blocks.Hold()) {}

OwnBlocks::~OwnBlocks() {
  if (!kept_) {
    for (std::uint8_t* fresh : fresh_) platform::FreeMemory(fresh);
    return;
  }
  for (const std::size_t bytes : in_use_) platform::NoteBytesInUse(bytes, false);
  kept_own_blocks.Leave(kept_own_blocks.blocks);
}

std::uint8_t* OwnBlocks::Take(int which, std::size_t size, std::size_t filled, std::size_t zeroed) {
  if (!kept_) {
    platform::FreeMemory(fresh_[which]);
    fresh_[which] = static_cast<std::uint8_t*>(platform::AllocateZeroed(size));
    return fresh_[which];
  }
  KeptBuffer& kept = kept_own_blocks.blocks[which];
  platform::NoteBytesInUse(in_use_[which], false);
  in_use_[which] = 0;
  // What earlier calls left; a block grown anew is all zero. Only what the
  // caller may read before it writes it is zeroed again.
  const std::size_t dirty = kept.capacity < size ? 0 : kept.dirty;
  if (vormik::Take(kept, size, size) == nullptr) return nullptr;
  in_use_[which] = size;
  const std::size_t stale = std::min(dirty, zeroed);
  if (stale > filled) platform::ZeroAgain(kept.block + filled, stale - filled);
  return kept.block;
}

namespace {

// Reads the file into the block that `take(length)` gives (the file's size
// and its two closing zeros, those reading as zero); `drop` gives it back on
// a failed read.
template <typename TakeBlock, typename DropBlock>
std::int64_t ReadPaddedInto(const char* path, std::uint8_t** buffer, platform::OpenMode mode,
                            platform::FileIdentity* identity, TakeBlock take, DropBlock drop) {
  *buffer = nullptr;
  const platform::FileHandle file = platform::OpenFile(path, mode, nullptr);
  if (file == platform::kNoFile) return -1;
  std::uint64_t size = 0;
  std::int64_t loaded = -1;
  if (platform::GetFileSize(file, &size) && size <= kLargestInput &&
      (identity == nullptr || platform::IdentifyFile(file, identity))) {
    const auto length = static_cast<std::uint32_t>(size + kClosingZeros);
    std::uint8_t* block = take(length);
    if (block != nullptr && ReadWhole(file, block, length - kClosingZeros)) {
      *buffer = block;
      loaded = length;
    } else {
      drop(block);
    }
  }
  platform::CloseFile(file);
  return loaded;
}

// Copies the bytes into the block that `take(length)` gives.
template <typename TakeBlock>
std::int64_t CopyPaddedInto(const std::uint8_t* bytes, std::size_t size, std::uint8_t** buffer, TakeBlock take) {
  *buffer = nullptr;
  if (!LoadableBytes(bytes, size)) return -1;
  const auto length = static_cast<std::uint32_t>(size + kClosingZeros);
  std::uint8_t* block = take(length);
  if (block == nullptr) return -1;
  if (size != 0) std::memcpy(block, bytes, size);
  *buffer = block;
  return length;
}

std::uint8_t* FreshBlock(std::uint32_t length) {
  return static_cast<std::uint8_t*>(platform::AllocateZeroed(length));
}

// A block of `length` bytes whose last two (the closing zeros) read as zero;
// the caller fills the others.
auto OwnPadded(OwnBlocks& blocks, int which) {
  return [&blocks, which](std::uint32_t length) {
    return blocks.Take(which, length, length - kClosingZeros, length);
  };
}

}  // namespace

std::int64_t ReadPaddedFile(const char* path, std::uint8_t** buffer, platform::OpenMode mode,
                            platform::FileIdentity* identity) {
  return ReadPaddedInto(path, buffer, mode, identity, FreshBlock,
                        [](std::uint8_t* block) { platform::FreeMemory(block); });
}

std::int64_t ReadPaddedFile(const char* path, OwnBlocks& blocks, int which, std::uint8_t** buffer,
                            platform::OpenMode mode, platform::FileIdentity* identity) {
  // A block of `blocks` is theirs to give back, when the call ends.
  return ReadPaddedInto(path, buffer, mode, identity, OwnPadded(blocks, which), [](std::uint8_t*) {});
}

std::int64_t CopyPadded(const std::uint8_t* bytes, std::size_t size, std::uint8_t** buffer) {
  return CopyPaddedInto(bytes, size, buffer, FreshBlock);
}

std::int64_t CopyPadded(const std::uint8_t* bytes, std::size_t size, OwnBlocks& blocks, int which,
                        std::uint8_t** buffer) {
  return CopyPaddedInto(bytes, size, buffer, OwnPadded(blocks, which));
}

}  // namespace vormik
