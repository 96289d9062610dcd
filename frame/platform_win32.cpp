// Win32 implementation of the platform layer, and the library's entry point.
//
// Paths are ANSI strings handed to CreateFileA as they are. A FileHandle
// holds the HANDLE itself; a failed open gives kNoFile.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "frame/platform_os.h"

namespace vormik::platform::os {
namespace {

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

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
  if (mode == OpenMode::kReadWriteAlways && created != nullptr) {
    *created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  }
  return reinterpret_cast<FileHandle>(file);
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
  DWORD got = 0;
  const BOOL ok = ::ReadFile(AsHandle(file), buffer, count, &got, nullptr);
  *done = got;
  return ok != FALSE;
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

bool RemoveFile(const char* path) { return ::DeleteFileA(path) != FALSE; }

// Committed pages read as zero.
void* AllocateZeroed(std::size_t size) {
  return ::VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_COMMIT, PAGE_READWRITE);
}

void FreeMemory(void* block) { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace vormik::platform::os

// The entry point sets nothing up and tears nothing down: every call brings
// its own state, so each notification just reports success.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
