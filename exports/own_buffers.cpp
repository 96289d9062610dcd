#include "exports/own_buffers.h"

#include <algorithm>

#include "filters/filters.h"
#include "frame/document_io.h"
#include "frame/platform.h"

namespace vormik {

// ---- column-span repair: read into its own buffer, repair, SaveResult -------

// The input is opened for reading and writing (an existing file only), so a
// read-only or missing input gives 0 and nothing is written. It is closed
// before the output is opened, so the output may name it. The output holds
// the file's own bytes, repaired: the same length as the input.
std::int32_t CheckColSpanFile(const char* input, const char* output) {
  std::uint8_t* buffer = nullptr;
  platform::FileIdentity identity;
  const std::int64_t length = ReadPaddedFile(input, &buffer, platform::OpenMode::kReadWriteExisting, &identity);
  if (length < 0) return 0;
  const auto l = static_cast<std::uint32_t>(length);
  std::int32_t result = 0;
  if (CheckColSpan(buffer, l)) result = SaveResult(output, buffer, l - 2, &identity);
  platform::FreeMemory(buffer);
  return result;
}

Output CheckColSpanMemory(Bytes document) {
  Output out;
  std::uint8_t* buffer = nullptr;
  const std::int64_t length = CopyPadded(document.data(), document.size(), &buffer);
  if (length < 0) return out;
  const auto l = static_cast<std::uint32_t>(length);
  if (CheckColSpan(buffer, l)) {
    out.value = 1;
    out.written = true;
    out.bytes.assign(buffer, buffer + (l - 2));
  }
  platform::FreeMemory(buffer);
  return out;
}

// ---- union: the first file is opened for reading and writing, existing only --

namespace {

// Joining buffer: room for the joined text (at most s1 + s2 + 4 bytes) and
// zero bytes behind it; second buffer: s2 bytes and two zero bytes.
bool AllocateUnionBuffers(std::uint64_t s1, std::uint64_t s2, std::uint8_t** join, std::uint8_t** second) {
  *join = nullptr;
  *second = nullptr;
  if (s1 > kLargestInput || s2 > kLargestInput || s1 + s2 + 8 > 0xFFFFFFFFull) return false;
  *join = static_cast<std::uint8_t*>(platform::AllocateZeroed(static_cast<std::size_t>(s1 + s2 + 8)));
  *second = static_cast<std::uint8_t*>(platform::AllocateZeroed(static_cast<std::size_t>(s2 + 2)));
  return *join != nullptr && *second != nullptr;
}

}  // namespace

std::int32_t UnionHtmlFiles(const char* first_path, const char* second_path) {
  const platform::FileHandle first = platform::OpenFile(first_path, platform::OpenMode::kReadWriteExisting, nullptr);
  if (first == platform::kNoFile) return 0;
  const platform::FileHandle second = platform::OpenFile(second_path, platform::OpenMode::kReadExisting, nullptr);
  if (second == platform::kNoFile) {
    platform::CloseFile(first);
    return 0;
  }
  std::uint64_t s1 = 0;
  std::uint64_t s2 = 0;
  std::uint8_t* join = nullptr;
  std::uint8_t* other = nullptr;
  if (platform::GetFileSize(first, &s1) && platform::GetFileSize(second, &s2) &&
      AllocateUnionBuffers(s1, s2, &join, &other)) {
    // A document that reads short is not joined: nothing is written.
    if (ReadWhole(first, join, static_cast<std::uint32_t>(s1)) &&
        ReadWhole(second, other, static_cast<std::uint32_t>(s2))) {
      const std::int64_t joined =
          UnionHtml(join, static_cast<std::uint32_t>(s1), other, static_cast<std::uint32_t>(s2));
      if (joined >= 0) RewriteOpenFile(first, join, static_cast<std::uint32_t>(joined));
    }
  }
  platform::FreeMemory(join);
  platform::FreeMemory(other);
  platform::CloseFile(second);
  platform::CloseFile(first);
  return 0;
}

Output UnionHtmlMemory(Bytes first, Bytes second) {
  Output out;
  std::uint8_t* join = nullptr;
  std::uint8_t* other = nullptr;
  if ((first.data() != nullptr || first.empty()) && (second.data() != nullptr || second.empty()) &&
      AllocateUnionBuffers(first.size(), second.size(), &join, &other)) {
    if (!first.empty()) std::copy(first.begin(), first.end(), join);
    if (!second.empty()) std::copy(second.begin(), second.end(), other);
    const std::int64_t joined = UnionHtml(join, static_cast<std::uint32_t>(first.size()), other,
                                          static_cast<std::uint32_t>(second.size()));
    if (joined >= 0) {
      out.written = true;
      out.bytes.assign(join, join + joined);
    }
  }
  platform::FreeMemory(join);
  platform::FreeMemory(other);
  return out;
}

// ---- office generator: read into its own buffer, scan, free -----------------

std::int32_t CheckOfficeAppFile(const char* path) {
  std::uint8_t* buffer = nullptr;
  const std::int64_t length = ReadPaddedFile(path, &buffer);
  if (length < 0) return 0;
  const std::int32_t code = CheckOfficeApp(buffer, static_cast<std::uint32_t>(length));
  platform::FreeMemory(buffer);
  return code;
}

std::int32_t CheckOfficeAppMemory(Bytes document) {
  std::uint8_t* buffer = nullptr;
  const std::int64_t length = CopyPadded(document.data(), document.size(), &buffer);
  if (length < 0) return 0;
  const std::int32_t code = CheckOfficeApp(buffer, static_cast<std::uint32_t>(length));
  platform::FreeMemory(buffer);
  return code;
}

}  // namespace vormik
