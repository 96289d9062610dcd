#include "exports/own_buffers.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "filters/filters.h"
#include "frame/document_io.h"
#include "frame/platform.h"

namespace vormik {

namespace {

// A document read into a buffer of its own (ReadPaddedFile, CopyPadded:
// `length` bytes, the closing zeros included), worked on in place.
Document InPlace(std::uint8_t* buffer, std::int64_t length) {
  const auto l = static_cast<std::uint32_t>(length);
  return Document(buffer, l, buffer, l);
}

}  // namespace

// ---- column-span repair: read into its own buffer, repair, SaveResult -------

// The input is opened for reading and writing (an existing file only), so a
// read-only or missing input gives 0 and nothing is written. It is closed
// before the output is opened, so the output may name it. The output holds
// the file's own bytes, repaired: the same length as the input. The document
// is repaired in a block the thread keeps (OwnBlocks), its closing zeros
// made zero again.
std::int32_t CheckColSpanFile(const char* input, const char* output) {
  OwnBlocks blocks;
  std::uint8_t* buffer = nullptr;
  platform::FileIdentity identity;
  const std::int64_t length =
      ReadPaddedFile(input, blocks, 0, &buffer, platform::OpenMode::kReadWriteExisting, &identity);
  if (length < 0) return 0;
  Document document = InPlace(buffer, length);
  const FilterRun run = core::CheckColSpan(document);
  if (run.ok() && SaveResult(output, document.result(), run.length(), &identity) == 1) return run.value();
  return 0;
}

// In memory the repair works in the output's own vector: the bytes and their
// closing zeros are copied into it once, repaired there, and the vector is
// cut to the output's length. No copy of the result is made, and the call
// holds no block of its own for the document.
Output CheckColSpanMemory(Bytes document) {
  Output out;
  if (!LoadableBytes(document.data(), document.size())) return out;
  // Room for the closing zeros first: the two insertions stay in it.
  out.bytes.reserve(document.size() + kClosingZeros);
  out.bytes.insert(out.bytes.end(), document.begin(), document.end());
  out.bytes.insert(out.bytes.end(), kClosingZeros, 0);
  Document padded = InPlace(out.bytes.data(), static_cast<std::int64_t>(out.bytes.size()));
  const FilterRun run = core::CheckColSpan(padded);
  if (!run.ok()) {
    std::vector<std::uint8_t>().swap(out.bytes);
    return out;
  }
  out.value = run.value();
  out.written = true;
  if (padded.result() == out.bytes.data()) {
    out.bytes.resize(run.length());
  } else {
    // An output in a room that the core grew is copied out of it.
    out.bytes.assign(padded.result(), padded.result() + run.length());
  }
  return out;
}

// ---- union: the first file is opened for reading and writing, existing only --

namespace {

// Bytes of the joining buffer beyond the two documents' own.
constexpr std::uint64_t kUnionRoom = 8;

// Joining buffer: room for the joined text (at most s1 + s2 + 4 bytes),
// the first document's s1 bytes to be filled and its closing zeros behind
// them; second buffer: s2 bytes to be filled and the closing zeros. The join
// reads no byte of the room behind the first document's closing zeros before
// it writes it, so only the closing zeros are made to read as zero.
bool AllocateUnionBuffers(OwnBlocks& blocks, std::uint64_t s1, std::uint64_t s2, std::uint8_t** join,
                          std::uint8_t** second) {
  *join = nullptr;
  *second = nullptr;
  if (s1 > kLargestInput || s2 > kLargestInput || s1 + s2 + kUnionRoom > 0xFFFFFFFFull) return false;
  const auto first_size = static_cast<std::size_t>(s1);
  const auto second_size = static_cast<std::size_t>(s2);
  *join = blocks.Take(0, first_size + second_size + kUnionRoom, first_size, first_size + kClosingZeros);
  *second = blocks.Take(1, second_size + kClosingZeros, second_size, second_size + kClosingZeros);
  return *join != nullptr && *second != nullptr;
}

// Joins the two documents in their buffers; the run's output is at the
// start of `join`.
FilterRun JoinDocuments(std::uint8_t* join, std::uint64_t s1, std::uint8_t* other, std::uint64_t s2) {
  Document first(join, static_cast<std::uint32_t>(s1 + kClosingZeros), join,
                 static_cast<std::uint32_t>(s1 + s2 + kUnionRoom));
  const Document second(other, static_cast<std::uint32_t>(s2 + kClosingZeros), nullptr, 0);
  return core::UnionHtml(first, second);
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
  OwnBlocks blocks;
  std::uint8_t* join = nullptr;
  std::uint8_t* other = nullptr;
  // The rewrite closes the first file itself: its close is part of the write.
  bool rewritten = false;
  if (platform::GetFileSize(first, &s1) && platform::GetFileSize(second, &s2) &&
      AllocateUnionBuffers(blocks, s1, s2, &join, &other)) {
    // A document that reads short is not joined: nothing is written.
    if (ReadWhole(first, join, static_cast<std::uint32_t>(s1)) &&
        ReadWhole(second, other, static_cast<std::uint32_t>(s2))) {
      const FilterRun run = JoinDocuments(join, s1, other, s2);
      if (run.ok()) {
        RewriteAndClose(first, join, run.length());
        rewritten = true;
      }
    }
  }
  platform::CloseFile(second);
  if (!rewritten) platform::CloseFile(first);
  return 0;
}

Output UnionHtmlMemory(Bytes first, Bytes second) {
  Output out;
  // Given back when the call leaves, by its return or by an exception (an
  // output's copy that runs out of memory).
  OwnBlocks blocks;
  std::uint8_t* join = nullptr;
  std::uint8_t* other = nullptr;
  if ((first.data() != nullptr || first.empty()) && (second.data() != nullptr || second.empty()) &&
      AllocateUnionBuffers(blocks, first.size(), second.size(), &join, &other)) {
    if (!first.empty()) std::copy(first.begin(), first.end(), join);
    if (!second.empty()) std::copy(second.begin(), second.end(), other);
    const FilterRun run = JoinDocuments(join, first.size(), other, second.size());
    if (run.ok()) {
      out.written = true;
      out.bytes.assign(join, join + run.length());
    }
  }
  return out;
}

// ---- office generator: read into a kept block of its own, scan ------------

std::int32_t CheckOfficeAppFile(const char* path) {
  OwnBlocks blocks;
  std::uint8_t* buffer = nullptr;
  const std::int64_t length = ReadPaddedFile(path, blocks, 0, &buffer);
  if (length < 0) return 0;
  return core::CheckOfficeApp(InPlace(buffer, length)).value();
}

// A page names its generator, or ends its head, in its first kilobytes: the
// scan is made first over a padded copy of the first 256 bytes, then of 16
// times as many, and so on while a head is at most a sixteenth of the
// document, and the whole document is copied only when none of them decides
// it (the heads cost at most a fifteenth of one copy and scan of the whole).
constexpr std::uint64_t kFirstOfficeHead = 256;

std::int32_t CheckOfficeAppMemory(Bytes document) {
  OwnBlocks blocks;
  std::uint8_t* buffer = nullptr;
  // A document that cannot be copied whole gives 0, whatever its head says.
  if (!LoadableBytes(document.data(), document.size())) return 0;
  // 64 bits: sixteen times a head may pass what a 32-bit size can hold.
  for (std::uint64_t head = kFirstOfficeHead; head <= document.size() / 16; head *= 16) {
    const std::int64_t length = CopyPadded(document.data(), static_cast<std::size_t>(head), blocks, 0, &buffer);
    if (length < 0) return 0;
    if (const std::optional<std::int32_t> code = core::CheckOfficeAppHead(InPlace(buffer, length))) return *code;
  }
  const std::int64_t length = CopyPadded(document.data(), document.size(), blocks, 0, &buffer);
  if (length < 0) return 0;
  return core::CheckOfficeApp(InPlace(buffer, length)).value();
}

}  // namespace vormik
