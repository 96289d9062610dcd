// POSIX implementation of the platform layer.
//
// Sharing modes have no POSIX counterpart and are not enforced; everything
// else (open-existing versus open-always, the size, one read, one write, the
// length set at a position, zero-filled memory) behaves as the Win32 calls do.
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/platform_os.h"

namespace vormik::platform::os {

namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::kStream;
  return FileKind::kOther;
}

// Opens without waiting: a FIFO with no writer (or no reader) would block
// open(2) for ever. The descriptor is put back to blocking I/O at once, so
// reads and writes behave as usual.
int OpenWithoutWaiting(const char* path, int flags) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

// An existing output: a regular file is opened for reading and writing (its
// old bytes are kept for a failed write); a FIFO or character device for
// writing only, as a shell's redirection opens it, so a FIFO waits for its
// reader.
int OpenExistingOutput(const char* path) {
  struct stat st {};
  if (::stat(path, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
    return ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  return OpenWithoutWaiting(path, O_RDWR);
}

}  // namespace

FileHandle OpenFile(const char* path, OpenMode mode, bool* created) {
  int fd = -1;
  bool output = false;
  switch (mode) {
    case OpenMode::kReadExisting:
      fd = OpenWithoutWaiting(path, O_RDONLY);
      break;
    case OpenMode::kReadWriteExisting:
      fd = OpenWithoutWaiting(path, O_RDWR);
      break;
    case OpenMode::kReadWriteAlways:
      output = true;
      // O_EXCL first, so that the call knows whether it made the file.
      fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        if (created != nullptr) *created = true;
      } else if (errno == EEXIST) {
        fd = OpenExistingOutput(path);
      }
      break;
  }
  if (fd < 0) return kNoFile;
  // Inputs are regular files only; an output may also be a stream. A
  // directory opens on POSIX but is no document: refused, as on Win32.
  struct stat st {};
  const FileKind kind = ::fstat(fd, &st) == 0 ? KindOf(st.st_mode) : FileKind::kOther;
  if (kind == FileKind::kOther || (kind == FileKind::kStream && !output)) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

bool IdentifyFile(FileHandle file, FileIdentity* identity) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return false;
  identity->kind = KindOf(st.st_mode);
  identity->device = static_cast<std::uint64_t>(st.st_dev);
  identity->index = static_cast<std::uint64_t>(st.st_ino);
  identity->mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  identity->owner = static_cast<std::uint32_t>(st.st_uid);
  identity->group = static_cast<std::uint32_t>(st.st_gid);
  return true;
}

bool GetFileSize(FileHandle file, std::uint64_t* size) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
  // One logical read: read(2) may return less than asked for large counts,
  // so keep going until the count is met or the file ends.
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint32_t total = 0;
  while (total < count) {
    const ssize_t got = ::read(static_cast<int>(file), out + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      *done = total;
      return false;
    }
    if (got == 0) break;
    total += static_cast<std::uint32_t>(got);
  }
  *done = total;
  return true;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::uint32_t total = 0;
  while (total < count) {
    const ssize_t put = ::write(static_cast<int>(file), in + total, count - total);
    if (put < 0) {
      if (errno == EINTR) continue;
      *done = total;
      return false;
    }
    if (put == 0) break;
    total += static_cast<std::uint32_t>(put);
  }
  *done = total;
  return true;
}

bool SetFileLength(FileHandle file, std::uint32_t length) {
  const int fd = static_cast<int>(file);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  bool reserved = false;
  if (static_cast<std::uint64_t>(st.st_size) < length) {
    // Reserve the blocks, as SetEndOfFile does on Windows; ftruncate alone
    // would make a sparse file and leave a full disk to the write. The
    // reservation itself gives the file its new length.
    const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) return false;
    reserved = rc == 0;
  }
  if (!reserved && ::ftruncate(fd, static_cast<off_t>(length)) != 0) return false;
  return ::lseek(fd, static_cast<off_t>(length), SEEK_SET) >= 0;
}

bool SeekTo(FileHandle file, std::uint32_t position) {
  return ::lseek(static_cast<int>(file), static_cast<off_t>(position), SEEK_SET) >= 0;
}

// Linux closes the descriptor even when close(2) reports an error (EINTR
// included): it is never closed again.
bool CloseFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

FileHandle DuplicateFile(FileHandle file) {
  const int fd = ::fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? kNoFile : fd;
}

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

namespace {

// Sixteen hex digits that no one can guess: from the kernel's random
// source, or, where it has none to give, from the clock, the process and a
// counter (the exclusive create still refuses any name that exists).
void RandomName(char* out) {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static std::atomic<std::uint64_t> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) out[i] = kHex[(bits >> (4 * i)) & 0xF];
  out[16] = '\0';
}

}  // namespace

bool BeginReplacement(const char* path, const FileIdentity& original, Replacement* replacement) {
  // The file itself, not a link to it, is what the new file replaces.
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) == nullptr) return false;
  const std::size_t length = std::strlen(resolved);
  const char* slash = std::strrchr(resolved, '/');
  // The folder, a name of 9 + 16 + 4 bytes and its terminating zero.
  if (slash == nullptr || length + 1 > sizeof replacement->target ||
      static_cast<std::size_t>(slash - resolved) + 31 > sizeof replacement->temporary) {
    return false;
  }
  std::memcpy(replacement->target, resolved, length + 1);
  const auto folder = static_cast<std::size_t>(slash - resolved) + 1;
  std::memcpy(replacement->temporary, resolved, folder);
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    char name[17];
    RandomName(name);
    std::snprintf(replacement->temporary + folder, sizeof replacement->temporary - folder, ".vormik-%s.tmp", name);
    fd = ::open(replacement->temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;
  // The owner and group first (a change of owner clears the set-id bits),
  // then the mode.
  struct stat st {};
  const bool owned = ::fstat(fd, &st) == 0 &&
                     ((st.st_uid == original.owner && st.st_gid == original.group) ||
                      ::fchown(fd, static_cast<uid_t>(original.owner), static_cast<gid_t>(original.group)) == 0);
  if (!owned || ::fchmod(fd, static_cast<mode_t>(original.mode & 07777)) != 0) {
    ::close(fd);
    ::unlink(replacement->temporary);
    return false;
  }
  replacement->file = fd;
  return true;
}

bool CommitReplacement(Replacement* replacement) {
  const int fd = static_cast<int>(replacement->file);
  replacement->file = kNoFile;
  const bool flushed = ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!flushed || !closed || ::rename(replacement->temporary, replacement->target) != 0) {
    ::unlink(replacement->temporary);
    return false;
  }
  // The rename itself reaches the disk with its folder; the file is already
  // whole there, so a failure here loses nothing.
  char* slash = std::strrchr(replacement->target, '/');
  *slash = '\0';
  const int folder = ::open(slash == replacement->target ? "/" : replacement->target, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *slash = '/';
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void AbandonReplacement(Replacement* replacement) {
  ::close(static_cast<int>(replacement->file));
  replacement->file = kNoFile;
  ::unlink(replacement->temporary);
}

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Blocks of this size or more are backed by huge pages.
constexpr std::size_t kHugePagesFrom = 2 * kHugePageBytes;

// A large block is asked to be backed by huge pages where the system offers
// them, over the whole huge pages that lie within it: its first touch then
// costs one fault per 2 MB instead of one per 4 KB, which for a document of
// tens of megabytes is most of the cost of a call. The advice changes no
// byte of the block.
void AdviseHugePages(void* block, std::size_t size) {
#if defined(MADV_HUGEPAGE)
  if (block == nullptr || size < kHugePagesFrom) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kHugePageBytes - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

// calloc gives zero-filled memory, as committed VirtualAlloc pages are, and
// lets the memory checkers see every block.
void* AllocateZeroed(std::size_t size) {
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  AdviseHugePages(block, size);
  return block;
}

void FreeMemory(void* block) { std::free(block); }

// A kept block starts on a page (on a huge page when it is large): the
// kernel's copy of a read into a buffer that starts 16 bytes into a page,
// as a large calloc block does, runs at less than half the speed of the
// same copy into an aligned one. Fresh pages of an anonymous mapping read
// as zero.
//
// Sanitizer builds take calloc blocks instead, so that a read past a kept
// block lands in the checker's guard bytes and not in the rest of a page.
#if defined(__SANITIZE_ADDRESS__)
#define VORMIK_KEPT_FROM_CALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORMIK_KEPT_FROM_CALLOC 1
#endif
#endif

#if defined(VORMIK_KEPT_FROM_CALLOC)
void* AllocateKept(std::size_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void FreeKept(void* block, std::size_t) { std::free(block); }
#else
namespace {

// A kept block's mapping: whole pages, and whole huge pages for a large
// block.
std::size_t KeptMapping(std::size_t size) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t unit = size >= kHugePagesFrom ? kHugePageBytes : page;
  return (size + unit - 1) / unit * unit;
}

}  // namespace

void* AllocateKept(std::size_t size) {
  const std::size_t length = KeptMapping(size == 0 ? 1 : size);
  const bool huge = length % kHugePageBytes == 0;
  // Room to move the start to a huge page, cut off again at once.
  const std::size_t mapped = huge ? length + kHugePageBytes : length;
  void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  auto* start = static_cast<unsigned char*>(area);
  if (huge) {
    const auto at = reinterpret_cast<std::uintptr_t>(area);
    const std::size_t lead = ((at + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1}) - at;
    if (lead != 0) ::munmap(area, lead);
    ::munmap(start + lead + length, kHugePageBytes - lead);
    start += lead;
    AdviseHugePages(start, length);
  }
  return start;
}

void FreeKept(void* block, std::size_t size) {
  if (block != nullptr) ::munmap(block, KeptMapping(size == 0 ? 1 : size));
}
#endif

// Below this, zero bytes are written: cheaper than faulting the pages in
// again.
constexpr std::size_t kGiveBackFrom = std::size_t{4} << 20;

void ZeroAgain(void* start, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(start);
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(page - 1);
  // Private anonymous pages given back read as zero when touched again.
  if (size >= kGiveBackFrom && last > first &&
      ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
    std::memset(bytes, 0, first - reinterpret_cast<std::uintptr_t>(bytes));
    std::memset(reinterpret_cast<unsigned char*>(last), 0, reinterpret_cast<std::uintptr_t>(bytes) + size - last);
    return;
  }
  std::memset(bytes, 0, size);
}

}  // namespace vormik::platform::os
