// Win32 implementation of the platform layer, and the library's entry point.
//
// Paths are ANSI strings handed to CreateFileA as they are. A FileHandle
// holds the HANDLE itself; a failed open gives kNoFile.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "frame/platform_os.h"

namespace vormik::platform::os {
namespace {

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// A disk file is a regular file; a character device (the console, NUL) or a
// pipe is a stream.
FileKind KindOf(HANDLE file) {
  switch (::GetFileType(file)) {
    case FILE_TYPE_DISK: return FileKind::kRegular;
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE: return FileKind::kStream;
    default: return FileKind::kOther;
  }
}

// Sixty-four bits that are hard to guess, from what kernel32 alone gives:
// the performance counter, the tick count, the process and thread, where the
// stack lies, and a counter, mixed. CREATE_NEW never opens a name that
// exists, so a name that someone did guess only costs another attempt.
unsigned long long HardToGuess() {
  static volatile LONG counter = 0;
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  unsigned long long x = static_cast<unsigned long long>(ticks.QuadPart) ^ (::GetTickCount64() << 32) ^
                         (static_cast<unsigned long long>(::GetCurrentProcessId()) << 16) ^
                         (static_cast<unsigned long long>(::GetCurrentThreadId()) << 40) ^
                         reinterpret_cast<std::uintptr_t>(&ticks) ^
                         (static_cast<unsigned long long>(::InterlockedIncrement(&counter)) << 48);
  // splitmix64's finaliser: every input bit reaches every output bit.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

FileHandle OpenFile(const char* path, OpenMode mode, bool* created) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  DWORD disposition = OPEN_EXISTING;
  switch (mode) {
    case OpenMode::kReadExisting:
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      break;
    case OpenMode::kReadWriteExisting:
      break;
    case OpenMode::kReadWriteAlways:
      disposition = OPEN_ALWAYS;
      break;
  }
  const HANDLE file = ::CreateFileA(path, access, share, nullptr, disposition, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoFile;
  // OPEN_ALWAYS sets ERROR_ALREADY_EXISTS when it opened a file that was
  // there; otherwise the call made the file.
  const bool made = mode == OpenMode::kReadWriteAlways && ::GetLastError() != ERROR_ALREADY_EXISTS;
  // Inputs are disk files only; an output may also be a stream.
  const FileKind kind = KindOf(file);
  if (kind == FileKind::kOther || (kind == FileKind::kStream && mode != OpenMode::kReadWriteAlways)) {
    ::CloseHandle(file);
    return kNoFile;
  }
  if (created != nullptr) *created = made;
  return reinterpret_cast<FileHandle>(file);
}

bool IdentifyFile(FileHandle file, FileIdentity* identity) {
  identity->kind = KindOf(AsHandle(file));
  if (identity->kind != FileKind::kRegular) return true;
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileInformationByHandle(AsHandle(file), &info) == FALSE) return false;
  identity->device = info.dwVolumeSerialNumber;
  identity->index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  // The attributes (hidden, system, archive) stand for the mode; the owner
  // and the access list come with the folder.
  identity->mode = info.dwFileAttributes;
  return true;
}

bool GetFileSize(FileHandle file, std::uint64_t* size) {
  DWORD high = 0;
  ::SetLastError(NO_ERROR);
  const DWORD low = ::GetFileSize(AsHandle(file), &high);
  // With the high word asked for, 0xFFFFFFFF is a real low word unless the
  // call set an error.
  if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return false;
  *size = (std::uint64_t{high} << 32) | low;
  return true;
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
  // One logical read: ReadFile may give fewer bytes than asked, so keep
  // going until the count is met or the file ends (a read of 0 bytes). The
  // caller compares *done with the count.
  auto* out = static_cast<unsigned char*>(buffer);
  std::uint32_t total = 0;
  while (total < count) {
    DWORD got = 0;
    if (::ReadFile(AsHandle(file), out + total, count - total, &got, nullptr) == FALSE) {
      *done = total;
      return false;
    }
    if (got == 0) break;
    total += got;
  }
  *done = total;
  return true;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  DWORD put = 0;
  const BOOL ok = ::WriteFile(AsHandle(file), buffer, count, &put, nullptr);
  *done = put;
  return ok != FALSE;
}

bool SeekTo(FileHandle file, std::uint32_t position) {
  // The high word is passed (as zero), so positions from 2 GiB up are read
  // as unsigned and not as negative distances.
  LONG high = 0;
  ::SetLastError(NO_ERROR);
  const DWORD low = ::SetFilePointer(AsHandle(file), static_cast<LONG>(position), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR);
}

// SetEndOfFile allocates the space of a grown file (it is not sparse), so a
// full disk fails here, before the write.
bool SetFileLength(FileHandle file, std::uint32_t length) {
  return SeekTo(file, length) && ::SetEndOfFile(AsHandle(file)) != FALSE;
}

bool CloseFile(FileHandle file) { return ::CloseHandle(AsHandle(file)) != FALSE; }

FileHandle DuplicateFile(FileHandle file) {
  HANDLE second = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (::DuplicateHandle(process, AsHandle(file), process, &second, 0, FALSE, DUPLICATE_SAME_ACCESS) == FALSE) {
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(second);
}

bool RemoveFile(const char* path) { return ::DeleteFileA(path) != FALSE; }

bool BeginReplacement(const char* path, const FileIdentity& original, Replacement* replacement) {
  const DWORD length = ::GetFullPathNameA(path, sizeof replacement->target, replacement->target, nullptr);
  if (length == 0 || length >= sizeof replacement->target) return false;
  const char* slash = std::strrchr(replacement->target, '\\');
  const char* other = std::strrchr(replacement->target, '/');
  if (other != nullptr && (slash == nullptr || other > slash)) slash = other;
  if (slash == nullptr || static_cast<std::size_t>(slash - replacement->target) + 31 > sizeof replacement->temporary) {
    return false;
  }
  const auto folder = static_cast<std::size_t>(slash - replacement->target) + 1;
  std::memcpy(replacement->temporary, replacement->target, folder);
  // The new file gets the old one's attributes.
  DWORD attributes = original.mode & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 16; ++attempt) {
    const unsigned long long bits = HardToGuess();
    std::snprintf(replacement->temporary + folder, sizeof replacement->temporary - folder, ".vormik-%016llx.tmp",
                  bits);
    // CREATE_NEW never opens what is there, a link included.
    file = ::CreateFileA(replacement->temporary, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  replacement->file = reinterpret_cast<FileHandle>(file);
  return true;
}

bool CommitReplacement(Replacement* replacement) {
  const HANDLE file = AsHandle(replacement->file);
  replacement->file = kNoFile;
  const bool flushed = ::FlushFileBuffers(file) != FALSE;
  const bool closed = ::CloseHandle(file) != FALSE;
  if (!flushed || !closed ||
      ::MoveFileExA(replacement->temporary, replacement->target,
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == FALSE) {
    ::DeleteFileA(replacement->temporary);
    return false;
  }
  return true;
}

void AbandonReplacement(Replacement* replacement) {
  ::CloseHandle(AsHandle(replacement->file));
  replacement->file = kNoFile;
  ::DeleteFileA(replacement->temporary);
}

// Committed pages read as zero.
void* AllocateZeroed(std::size_t size) {
  return ::VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_COMMIT, PAGE_READWRITE);
}

void FreeMemory(void* block) { ::VirtualFree(block, 0, MEM_RELEASE); }

// VirtualAlloc's blocks start on a page already.
void* AllocateKept(std::size_t size) { return AllocateZeroed(size); }

void FreeKept(void* block, std::size_t) { FreeMemory(block); }

void ZeroAgain(void* start, std::size_t size) { std::memset(start, 0, size); }

}  // namespace vormik::platform::os

// The entry point sets nothing up and tears nothing down: every call brings
// its own state, so each notification just reports success.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
