// Platform layer: the only place that talks to the operating system about
// files and memory. Every operation maps one to one onto a Win32 call
// (named beside it) and has a POSIX implementation with the same effect.
//
// In a test build (VORMIK_FAULT_SEAM) a test seam sits in front of every
// operation: a test can make the N-th call of one kind fail, or make a write
// come up short, without touching the disk. The shipped library has no seam:
// there every operation goes straight to the system.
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
// An input (kReadExisting, kReadWriteExisting) opens only when it is a
// regular file: a FIFO, a device or a socket is refused at once, without
// waiting for a writer. An output (kReadWriteAlways) may also be a character
// device, a FIFO or a socket, opened for writing as it is; a symbolic link is
// followed to its target.
FileHandle OpenFile(const char* path, OpenMode mode, bool* created);

// What an open file is. A stream (a character device, FIFO or socket) is
// written as it is: it has no size to grow or cut and no bytes to put back.
enum class FileKind { kRegular, kStream, kOther };

// Who a file is: two handles with the same device and index name the same
// file (st_dev and st_ino; the volume serial and file index of
// GetFileInformationByHandle). Mode, owner and group are what a replacement
// of the file keeps.
struct FileIdentity {
  FileKind kind = FileKind::kOther;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};
bool IdentifyFile(FileHandle file, FileIdentity* identity);
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.kind == FileKind::kRegular && b.kind == FileKind::kRegular && a.device == b.device && a.index == b.index;
}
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
// CloseHandle. The handle is closed even when the call reports an error. A
// file system that writes behind (NFS) reports the write errors it deferred
// at the close of each handle to the written file, so a writer that must put
// the old bytes back takes a second handle first (DuplicateFile).
bool CloseFile(FileHandle file);
// DuplicateHandle (DUPLICATE_SAME_ACCESS): a second handle to the same open
// file, sharing its position, closed on its own; kNoFile when none is had.
FileHandle DuplicateFile(FileHandle file);
// DeleteFileA: takes back a file that a failed call created.
bool RemoveFile(const char* path);

// A new file that is to take the place of an existing one, made in the
// existing file's folder (a symbolic link at `path` is followed first, so the
// link stays and its target is replaced).
struct Replacement {
  FileHandle file = kNoFile;
  // Where the new file is, and the file it replaces, both as full names.
  char temporary[4200] = {};
  char target[4200] = {};
};
// Creates the new file under a name no one can guess, exclusively and
// without following links (O_CREAT|O_EXCL|O_NOFOLLOW; CREATE_NEW), readable
// by its owner only until it gets `original`'s mode, owner and group. Fails
// (and creates nothing) when the owner or group cannot be given.
bool BeginReplacement(const char* path, const FileIdentity& original, Replacement* replacement);
// Flushes the new file to the disk, closes it and renames it over the
// target (MoveFileExA with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH):
// the target is the old file or the new one, never a mixture. On failure the
// new file is removed and the target is left as it was.
bool CommitReplacement(Replacement* replacement);
// Closes and removes the new file; the target is left as it was.
void AbandonReplacement(Replacement* replacement);
// VirtualAlloc(MEM_COMMIT, PAGE_READWRITE): zero-filled memory, or null.
void* AllocateZeroed(std::size_t size);
// VirtualFree(MEM_RELEASE). Null is ignored.
void FreeMemory(void* block);
// The same for a block that the frame keeps from one call to the next on
// purpose: it is not counted as live between calls (CallCounts), only its
// bytes while a call uses them (NoteBytesInUse). It starts on a page, and is
// given back with the size it was allocated with.
void* AllocateKept(std::size_t size);
void FreeKept(void* block, std::size_t size);
void NoteBytesInUse(std::size_t bytes, bool in_use);
// Makes `size` bytes of an allocated block read as zero again. A large range
// gives its whole pages back to the system (madvise MADV_DONTNEED), so that
// only the pages touched again cost anything, as with a fresh block; a small
// one, and the partial pages at its ends, are filled with zero bytes.
void ZeroAgain(void* start, std::size_t size);
// Whether the frame keeps its blocks from one call to the next. The DLL
// takes fresh blocks always: its threads' storage is not destroyed reliably.
#if defined(_WIN32)
inline constexpr bool kKeepBlocks = false;
#else
inline constexpr bool kKeepBlocks = true;
#endif
// A kept block larger than this is given back after its call, so that one
// very large page does not pin its memory.
inline constexpr std::size_t kLargestKept = std::size_t{64} << 20;
// Sanitizer builds (address) make `size` bytes from `start` unreadable, or
// readable again, so that a read of bytes that the caller has not written
// since is found; elsewhere both do nothing.
void MarkUnreadable(const void* start, std::size_t size);
void MarkReadable(const void* start, std::size_t size);

// ---- test seam ------------------------------------------------------------
// The kinds of calls the seam counts.
enum class Call { kOpen, kSize, kRead, kWrite, kSetLength, kAllocate, kReplace, kClose, kCount };

#if defined(VORMIK_FAULT_SEAM)

// A plan of faults for the calling thread. fail_at[c] = k > 0 makes the k-th
// call of kind c (counted from the plan's installation) fail; 0 never.
// short_write_at = k > 0 makes the k-th write report fewer bytes than asked;
// short_read_at = k > 0 makes the k-th read give half the bytes asked for and
// report success, as a file that shrank since its size was taken does.
// kReplace counts BeginReplacement and CommitReplacement; kOpen counts
// OpenFile and DuplicateFile. A close made to fail closes the handle and
// reports an error, as a close that finds a deferred write error does.
struct FaultPlan {
  unsigned fail_at[static_cast<int>(Call::kCount)] = {};
  unsigned short_write_at = 0;
  unsigned short_read_at = 0;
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
// Whether a plan is installed on this thread.
bool FaultPlanInstalled();
CallCounts CurrentCounts();
// Starts a new peak count from the bytes allocated right now, so that the peak
// of one call can be read after it.
void ResetPeakBytes();
#else
// Without the seam no plan is ever installed.
inline bool FaultPlanInstalled() { return false; }
#endif

// Whether a call keeps its blocks for the next one: not in the DLL, and not
// under a fault plan, so that the seam counts and fails each call's blocks
// whole.
inline bool KeepsBlocks() { return kKeepBlocks && !FaultPlanInstalled(); }

}  // namespace vormik::platform
