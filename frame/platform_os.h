// The operating system's side of the platform layer: one implementation per
// system (platform_posix.cpp, platform_win32.cpp). Only platform.cpp calls it.
#pragma once

#include "frame/platform.h"

namespace vormik::platform::os {

FileHandle OpenFile(const char* path, OpenMode mode, bool* created);
bool GetFileSize(FileHandle file, std::uint64_t* size);
bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);
bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);
bool SetFileLength(FileHandle file, std::uint32_t length);
bool SeekTo(FileHandle file, std::uint32_t position);
bool CloseFile(FileHandle file);
FileHandle DuplicateFile(FileHandle file);
bool RemoveFile(const char* path);
bool IdentifyFile(FileHandle file, FileIdentity* identity);
bool BeginReplacement(const char* path, const FileIdentity& original, Replacement* replacement);
// Both leave replacement->file as kNoFile.
bool CommitReplacement(Replacement* replacement);
void AbandonReplacement(Replacement* replacement);
void* AllocateZeroed(std::size_t size);
void FreeMemory(void* block);
void* AllocateKept(std::size_t size);
void FreeKept(void* block, std::size_t size);
void ZeroAgain(void* start, std::size_t size);

}  // namespace vormik::platform::os
