// Platform layer: the only place that talks to the operating system about
// files and memory. Every operation maps one to one onto a Win32 call
// (named beside it) and has a POSIX implementation with the same effect.
//
// A test seam sits in front of every operation: a test can make the N-th call
// of one kind fail, or make a write come up short, without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vormik::platform {

// An open file. kNoFile is what a failed open gives.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// How a file is opened (CreateFileA's access, sharing and disposition).
enum class OpenMode {
  // GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING: an input document.
  kReadExisting,
  // GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
  // OPEN_EXISTING: a document rewritten in place (the first file of a union).
  kReadWriteExisting,
  // GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
  // OPEN_ALWAYS: an output, opened when it exists, created otherwise.
  kReadWriteAlways,
};

// CreateFileA. *created (may be null) tells whether the call made a new file.
FileHandle OpenFile(const char* path, OpenMode mode, bool* created);
// GetFileSize with its high word: the full size of an open file.
bool GetFileSize(FileHandle file, std::uint64_t* size);
// ReadFile from the current position: one call for `count` bytes.
bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);
// WriteFile at the current position: one call for `count` bytes.
bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);
// SetFilePointer(FILE_BEGIN) to `length`, then SetEndOfFile: the file ends
// at `length`, grown or cut. Growing reserves the space on the disk, so a
// lack of space shows here and not in a later write.
bool SetFileLength(FileHandle file, std::uint32_t length);
// SetFilePointer(FILE_BEGIN) alone.
bool SeekTo(FileHandle file, std::uint32_t position);
// CloseHandle.
bool CloseFile(FileHandle file);
// DeleteFileA: takes back a file that a failed call created.
bool RemoveFile(const char* path);
// VirtualAlloc(MEM_COMMIT, PAGE_READWRITE): zero-filled memory, or null.
void* AllocateZeroed(std::size_t size);
// VirtualFree(MEM_RELEASE). Null is ignored.
void FreeMemory(void* block);

// ---- test seam ------------------------------------------------------------
enum class Call { kOpen, kSize, kRead, kWrite, kSetLength, kAllocate, kCount };

// A plan of faults for the calling thread. fail_at[c] = k > 0 makes the k-th
// call of kind c (counted from the plan's installation) fail; 0 never.
// short_write_at = k > 0 makes the k-th write report fewer bytes than asked.
struct FaultPlan {
  unsigned fail_at[static_cast<int>(Call::kCount)] = {};
  unsigned short_write_at = 0;
};

// Calls seen on this thread since the plan was installed, and resources that
// are open or allocated right now (a leak shows as a non-zero count after a
// call has returned).
struct CallCounts {
  unsigned calls[static_cast<int>(Call::kCount)] = {};
  long open_files = 0;
  long live_blocks = 0;
  // Bytes of the blocks allocated right now, and the most there were at once
  // since the plan was installed or ResetPeakBytes was called.
  std::size_t live_bytes = 0;
  std::size_t peak_bytes = 0;
};

void InstallFaultPlan(const FaultPlan& plan);
void ClearFaultPlan();
CallCounts CurrentCounts();
// Starts a new peak count from the bytes allocated right now, so that the peak
// of one call can be read after it.
void ResetPeakBytes();

}  // namespace vormik::platform
