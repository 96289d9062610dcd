// The loaded document: the two per-thread buffers and the operations that
// fill, write and free them.
//
// SourceText holds the input's bytes followed by kClosingZeros zero bytes
// (L = size + kClosingZeros bytes in all); every scan runs over all L bytes,
// and the zero bytes end every literal comparison before the end of the
// buffer. ResultText receives what a filter produces; its size comes from
// the sizing mode (frame/document.h). Both are zero-filled when allocated
// and belong to the calling thread, so exports can run on several threads
// at once, each call on its own document. The runners hand the two to a
// core as a Document.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/document.h"
#include "frame/platform.h"
#include "frame/thread_state.h"

namespace vormik {

VORMIK_OWN_TLS extern constinit thread_local std::uint8_t* SourceText;
VORMIK_OWN_TLS extern constinit thread_local std::uint8_t* ResultText;
// Sizes of the two buffers while a document is loaded (0 otherwise).
VORMIK_OWN_TLS extern constinit thread_local std::uint32_t SourceSize;
VORMIK_OWN_TLS extern constinit thread_local std::uint32_t ResultSize;

// Inputs of this size or more are refused: the loaded length would not fit
// in 32 bits.
inline constexpr std::uint64_t kLargestInput = 0xFFFFFFFDull;

// Reads the file at `path` into SourceText and allocates ResultText.
// Returns L, or -1 when the file cannot be opened, sized, buffered or read
// whole (a read that gives fewer bytes than the size fails), is too large, or
// is not a regular file. Whatever was allocated stays until ReleaseDocument.
// `identity` (may be null) receives who the file is, for SaveResult.
std::int64_t LoadDocument(const char* path, std::uint32_t extra, std::uint32_t mode,
                          platform::FileIdentity* identity = nullptr);

// The same from a file that the caller has open for reading: the regular
// file is read whole from its first byte and stays open. -1 also when
// `file` is no regular file or cannot be positioned at its start.
std::int64_t LoadOpenDocument(platform::FileHandle file, std::uint32_t extra, std::uint32_t mode);

// The same from bytes in memory (`bytes` may be null when `size` is 0).
std::int64_t LoadDocumentFromMemory(const std::uint8_t* bytes, std::size_t size,
                                    std::uint32_t extra, std::uint32_t mode);

// Writes exactly the first n bytes of `buffer` to `path`, opening the file
// when it exists and creating it otherwise, and ends the file at n.
// Returns 1 when the file holds the n bytes. Returns 0 when the file cannot be
// opened, or when growing, writing, cutting or closing it fails (a file
// system that writes behind reports a write error only at the close); then
// an existing file keeps its old bytes and size, and a file that this call
// created is removed.
//
// Three outputs are written otherwise:
// - a character device, FIFO or socket takes the n bytes as they are (no
//   growing, no cut, nothing to put back); it is never replaced;
// - a symbolic link is followed: its target is written, the link stays;
// - the input itself (`input`, from LoadDocument, names the same device and
//   file): the bytes go to a new file in the same folder, flushed to the disk
//   and renamed over the input with its mode, owner and group, so that a
//   crash mid-write leaves the old file or the new one, never a mixture. The
//   file then is a new one: other hard links to it keep the old bytes. When
//   no new file can be made there (a folder that cannot be written, an owner
//   that cannot be given), the input is rewritten in place as any output.
std::int32_t SaveResult(const char* path, const std::uint8_t* buffer, std::uint32_t n,
                        const platform::FileIdentity* input = nullptr);

// Exchanges SourceText and ResultText with their sizes: what a filter wrote
// into ResultText becomes the document, and the old document's buffer the
// room for the next result.
void ExchangeDocumentBuffers();

// Makes a core's output the next document without copying it out: the
// `length` bytes at `output` (ResultText, SourceText for a core that works in
// place, or a room the core grew, which must still be alive) become
// SourceText with the kClosingZeros zero bytes behind them, and ResultText is
// sized for the next core by `extra` and `mode` (the two blocks trade places
// when the output is in ResultText). Both read exactly as the zero-filled
// buffers of a fresh load of those bytes wherever a core may read. Returns
// the new L, or -1 when a buffer cannot be had; the document then must be
// released.
std::int64_t AdoptOutput(const std::uint8_t* output, std::uint32_t length, std::uint32_t extra, std::uint32_t mode);

// Frees SourceText and ResultText when they are set, and nulls them.
void ReleaseDocument();

// One block of the loaded document taken out of it, so that an output in
// it outlives its call: its bytes stay where the core left them.
struct HeldBlock {
  std::uint8_t* block = nullptr;
  std::size_t capacity = 0;
  std::size_t dirty = 0;  // bytes from the start that may not be zero
  bool kept = false;      // one of the thread's kept blocks (else a fresh one)
};

// Takes the block of SourceText or ResultText in which the `length` bytes at
// `output` lie out of the loaded document: ReleaseDocument then gives back
// only the other, and the caller owns this one until ReleaseHeldBlock. An
// empty HeldBlock when they lie in neither (a room that the core grew).
HeldBlock HoldDocumentBlock(const std::uint8_t* output, std::size_t length);

// Gives a held block back and empties `held`: to the thread's kept blocks
// when `keep`, no document is loaded, a slot is free and the block is no
// larger than platform::kLargestKept; else to the system. A thread that
// ends gives its block back with `keep` false.
void ReleaseHeldBlock(HeldBlock& held, bool keep = true);

// For the filters that keep a document in a buffer of their own: reads the
// file into a new zero-filled buffer of size + 2 bytes. Returns the buffer's
// length (size + 2) and sets *buffer, or returns -1 with nothing allocated
// (the file cannot be opened in `mode`, sized, buffered or read whole, or is
// too large). The file is closed before the call returns. `identity` (may be
// null) receives who the file is.
std::int64_t ReadPaddedFile(const char* path, std::uint8_t** buffer,
                            platform::OpenMode mode = platform::OpenMode::kReadExisting,
                            platform::FileIdentity* identity = nullptr);

// Whether bytes in memory can be loaded as a document: they are there (a
// null pointer only with no bytes) and no more than kLargestInput.
inline bool LoadableBytes(const std::uint8_t* bytes, std::size_t size) {
  return (bytes != nullptr || size == 0) && size <= kLargestInput;
}

// The same from bytes in memory (-1 where they are not LoadableBytes).
std::int64_t CopyPadded(const std::uint8_t* bytes, std::size_t size, std::uint8_t** buffer);

// The blocks of an export that keeps its documents in buffers of its own
// (the union's two; the column-span repair's and the office detection's
// one), under the rules of the document buffers: a thread
// keeps them from one call to the next and grows them as needed; one larger
// than kLargestKept is given back when its call ends. Under a fault plan, in
// the DLL and in a call made while the kept ones are taken, the call takes
// fresh zero-filled blocks and frees them when it ends.
class OwnBlocks {
 public:
  static constexpr int kCount = 2;
  OwnBlocks();
  OwnBlocks(const OwnBlocks&) = delete;
  OwnBlocks& operator=(const OwnBlocks&) = delete;
  ~OwnBlocks();

  // Block `which` (below kCount) of at least `size` bytes, or null when none
  // can be had. Its bytes from `filled` to `zeroed` read as zero, as in a
  // fresh block; the first `filled` are the caller's to fill, and those from
  // `zeroed` to `size` may hold what an earlier call left: the caller writes
  // each of them before it reads it. Taking a block again gives it anew.
  std::uint8_t* Take(int which, std::size_t size, std::size_t filled, std::size_t zeroed);

 private:
  bool kept_ = false;
  std::uint8_t* fresh_[kCount] = {};
  std::size_t in_use_[kCount] = {};
};

// ReadPaddedFile and CopyPadded into block `which` of `blocks` (taken anew,
// its closing zeros reading as zero): the block stays theirs, given back
// when `blocks` ends, also after a failed read.
std::int64_t ReadPaddedFile(const char* path, OwnBlocks& blocks, int which, std::uint8_t** buffer,
                            platform::OpenMode mode = platform::OpenMode::kReadExisting,
                            platform::FileIdentity* identity = nullptr);
std::int64_t CopyPadded(const std::uint8_t* bytes, std::size_t size, OwnBlocks& blocks, int which,
                        std::uint8_t** buffer);

// One read of `size` bytes from the current position. A read that gives
// fewer (the file shrank since its size was taken, or its size is not what it
// holds) fails like a read error, so zero bytes never stand in for the file's
// own.
bool ReadWhole(platform::FileHandle file, std::uint8_t* buffer, std::uint32_t size);

// Replaces the content of an open file with the n bytes of `buffer`, keeping
// the file itself: grows it to n first (so that a lack of space shows before
// any byte changes), writes from the start, and cuts it at n. On failure the
// file gets its old bytes and size back and false is returned.
bool RewriteOpenFile(std::intptr_t file, const std::uint8_t* buffer, std::uint32_t n);

// The same, and closes the file in every case. The close is part of the
// write: a file system that writes behind (NFS) reports the write errors it
// deferred there. A close that reports one fails the call, and the file gets
// its old bytes and size back through a second handle taken before it.
bool RewriteAndClose(platform::FileHandle file, const std::uint8_t* buffer, std::uint32_t n);

}  // namespace vormik
