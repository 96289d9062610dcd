// POSIX implementation of the platform layer.
//
// Sharing modes have no POSIX counterpart and are not enforced; everything
// else (open-existing versus open-always, the size, one read, one write, the
// length set at a position, zero-filled memory) behaves as the Win32 calls do.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "frame/platform_os.h"

namespace vormik::platform::os {

FileHandle OpenFile(const char* path, OpenMode mode, bool* created) {
  int fd = -1;
  switch (mode) {
    case OpenMode::kReadExisting:
      fd = ::open(path, O_RDONLY | O_CLOEXEC);
      break;
    case OpenMode::kReadWriteExisting:
      fd = ::open(path, O_RDWR | O_CLOEXEC);
      break;
    case OpenMode::kReadWriteAlways:
      // O_EXCL first, so that the call knows whether it made the file.
      fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        if (created != nullptr) *created = true;
      } else if (errno == EEXIST) {
        fd = ::open(path, O_RDWR | O_CLOEXEC);
      }
      break;
  }
  if (fd < 0) return kNoFile;
  // A directory opens on POSIX but is no document: refuse it as Win32 does.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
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
  if (static_cast<std::uint64_t>(st.st_size) < length) {
    // Reserve the blocks, as SetEndOfFile does on Windows; ftruncate alone
    // would make a sparse file and leave a full disk to the write.
    const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
    if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) return false;
  }
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) return false;
  return ::lseek(fd, static_cast<off_t>(length), SEEK_SET) >= 0;
}

bool SeekTo(FileHandle file, std::uint32_t position) {
  return ::lseek(static_cast<int>(file), static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool CloseFile(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

// calloc gives zero-filled memory, as committed VirtualAlloc pages are, and
// lets the memory checkers see every block. A large block is asked to be
// backed by huge pages where the system offers them: its first touch then
// costs one fault per 2 MB instead of one per 4 KB, which for a document of
// tens of megabytes is most of the cost of a call. The advice changes no
// byte of the block.
void* AllocateZeroed(std::size_t size) {
  void* block = std::calloc(size == 0 ? 1 : size, 1);
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (block != nullptr && size >= 2 * kHugePage) {
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
#endif
  return block;
}

void FreeMemory(void* block) { std::free(block); }

}  // namespace vormik::platform::os
