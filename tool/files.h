// Which files a batch works on, and how the tool reads and writes them.
//
// Tested by tests/tool_files_test.sh (links, devices, FIFOs, in place,
// lost updates, stale temporary files, walks) and tests/tool_batch_test.sh.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tool/memory.h"

namespace vormik::tool {

struct InputOptions {
  std::vector<std::string> paths;  // files and folders; "-" is standard input
  bool recursive = false;          // walk folders
  // Globs for the files found in folders, matched against the path under
  // the walked folder ("**" stands for any number of folders) or, for a glob
  // without '/', against the name. `include` adds to the pages taken by
  // name unless `include_only`.
  std::vector<std::string> include, exclude;
  bool include_only = false;
  std::string files_from;          // a list of paths, one a line; "-" is standard input
  bool null_separated = false;     // the list's paths end in NUL bytes, not line ends
  std::string shard;               // "K/N": the K-th of N slices of the sorted list
  std::string out_dir;             // never walked into
  unsigned threads = 1;            // folders walked at the same time
};

// Which file a path reaches, and its state when it was read.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool known = false;
  bool SameFile(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

struct InputFile {
  std::string path;      // as given or found; "-" for standard input
  std::string relative;  // where it goes under an output folder
  std::uint64_t size = 0;  // as the folder listing gave it, for the progress bar
  FileIdentity identity;   // when the path could be looked at
  std::string error;       // a folder of the walk that could not be read: the entry fails with this
};

// The files of a batch, sorted by path; a file reached by several names
// (links, "./a" and "a") is taken once, by its first name. Throws
// UsageError for a folder without -r, or a walked folder that is the
// output folder. A subfolder that cannot be read becomes an entry with its
// `error`, and the walk goes on.
std::vector<InputFile> GatherInputs(const InputOptions& options);

// Whether a file found in a folder walk is a page by its name alone.
bool IsPageName(const std::string& name);

// Room for the bytes of a file as it is read: not zero-filled first (the
// read fills every byte that is used), on a 64-byte boundary, a large block
// on huge pages (AllocateReadBlock). A batch keeps one per thread from one
// file to the next.
template <class T>
struct ReadAllocator {
  using value_type = T;
  ReadAllocator() = default;
  template <class U>
  ReadAllocator(const ReadAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    void* block = AllocateReadBlock(n * sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { std::free(block); }
  // Default-initialised: a resize leaves the new bytes as they are.
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ReadAllocator<U>&) const noexcept {
    return true;
  }
};

using ReadBytes = std::vector<std::uint8_t, ReadAllocator<std::uint8_t>>;

// The largest input the filters take: 4 GiB - 3 bytes.
inline constexpr std::uint64_t kLargestInput = 0xFFFFFFFDull;

// The whole of a regular file ("-": standard input), or the cause why not:
// a FIFO, device or socket is refused at once, a file above kLargestInput
// before any byte is read, and a file that shrinks while it is read (a
// short read) fails. `identity` receives the state of the file as read.
std::optional<std::string> ReadWhole(const std::string& path, ReadBytes& bytes,
                                     FileIdentity* identity = nullptr);

// The regular file at `path` open for reading in `*fd`, with the checks of
// ReadWhole made before any byte is read (a FIFO, device or socket refused
// at once, a file above kLargestInput). Not for "-": standard input is read
// from where it stands, by ReadWhole. On a failure `*fd` is -1 and nothing
// is open.
// `identity` receives the state of the file as opened.
std::optional<std::string> OpenRegularInput(const std::string& path, int* fd, FileIdentity* identity = nullptr);

// How the regular file open at `fd` stands beside `bytes`, the output made
// from the `read_length` bytes that were read from it after it was opened
// with `identity`. The file is read again from its first byte in blocks of
// a fixed size (pread), so that no copy of it is held: kSame when `bytes`
// are its bytes exactly, kDiffers when not. kNotAsRead when it no longer
// ends at `read_length` (it grew, or its size said less than it holds), a
// read fails or comes up short, or its size or modification time is no
// longer that of `identity`: the caller reads it again, whole. `compare`
// false: only whether it is as read (kDiffers then stands for "not asked").
enum class FileBeside { kSame, kDiffers, kNotAsRead };
FileBeside CompareWithFile(int fd, const FileIdentity& identity, std::uint64_t read_length,
                           std::span<const std::uint8_t> bytes, bool compare);

// How an output may be written.
struct OutputRules {
  // The file that was read: an output that is that same file is refused
  // unless `in_place`.
  const FileIdentity* input = nullptr;
  bool in_place = false;
};

// Writes `bytes` to `path` ("-": standard output). A character device,
// FIFO or socket is written to as it is. A symbolic link is followed and
// its target written. A regular file is written under a fresh temporary
// name in the target's folder (created exclusively, never through a link,
// with the mode of the file it replaces from the start), flushed, and
// renamed over the target, so that a reader never sees a part of it and a
// failure leaves the old file as it was; owner, group and mode are kept. In
// place, the rename happens only when the input is still as it was read.
// Returns the cause of a failure.
std::optional<std::string> WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes,
                                       const OutputRules& rules = {});

// The path as it stands in a line of a report: a backslash, a line end, a
// tab and every other control byte are written as escapes (\\, \n, \t,
// \ooo), so that each line names one file; `raw` (with -0) leaves it as it is.
std::string PathInLine(const std::string& path, bool raw);

}  // namespace vormik::tool
