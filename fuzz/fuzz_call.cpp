#include "fuzz/fuzz_call.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "frame/byte_search.h"
#include "frame/document_io.h"
#include "frame/platform.h"
#include "frame/scanner.h"
#include "support/files.h"

namespace vormik::fuzz {
namespace {

// Values that sit on the edges of what the exports read: the flags and codes
// they know, the edges of the low 16 bits they read, values with high bits
// set above them, and the ends of the 32-bit range.
constexpr std::int32_t kEdgeValues[] = {
    0, 1, 2, 3, 4, 5, -1, -2, 80, 81, 82, 0x3FF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x10001, 0x10002,
    static_cast<std::int32_t>(0xFFFF0001u), static_cast<std::int32_t>(0x80000000u), 0x7FFFFFFF,
};

std::int32_t ConsumeArgument(FuzzedDataProvider& p) {
  const auto pick = p.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdgeValues));
  if (pick < std::size(kEdgeValues)) return kEdgeValues[pick];
  return p.ConsumeIntegral<std::int32_t>();
}

// A list of names joined by CR LF (image names), or any bytes (markers).
std::string ConsumeListBytes(FuzzedDataProvider& p) {
  std::string s;
  const auto pieces = p.ConsumeIntegralInRange<int>(0, 4);
  for (int k = 0; k < pieces; ++k) {
    if (k != 0) s += "\r\n";
    const auto length = p.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < length; ++i) s += static_cast<char>(p.ConsumeIntegral<std::uint8_t>());
  }
  return s;
}

// A pointer and a length as a caller may pass them: the list's own length,
// the same with high bits set above the low 16, no pointer with a length,
// a zero or negative length, an empty list.
void ConsumeList(FuzzedDataProvider& p, std::string& storage, const char** pointer, std::int32_t* length) {
  storage = ConsumeListBytes(p);
  const auto own = static_cast<std::int32_t>(storage.size());
  *pointer = storage.c_str();
  switch (p.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      *length = own;
      break;
    case 1:
      *length = own | static_cast<std::int32_t>(p.ConsumeIntegralInRange<std::uint32_t>(1, 0xFFFF) << 16);
      break;
    case 2:
      *pointer = nullptr;
      *length = ConsumeArgument(p);
      break;
    case 3:
      *length = static_cast<std::int32_t>(p.ConsumeIntegralInRange<std::uint32_t>(0x8000, 0xFFFF));
      break;
    case 4:
      *length = 0;
      break;
    default:
      // Shorter than the list: a marker cut out of a longer string.
      *length = own == 0 ? 0 : p.ConsumeIntegralInRange<std::int32_t>(1, own);
      break;
  }
}

std::vector<const ExportEntry*> Members(Family family) {
  std::vector<const ExportEntry*> members;
  for (const ExportEntry& e : testing::ExportTable()) {
    if (e.family == family) members.push_back(&e);
  }
  return members;
}

// Small inputs whose hash falls in one of eight buckets also run on files.
bool Sampled(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return false;
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h % 8 == 0;
}

Bytes AsBytes(const std::vector<std::uint8_t>& v) { return {v.data(), v.size()}; }

// The many-bytes-at-a-time search finds what the plain loop finds, in each
// of its forms, from `from` on.
template <std::uint8_t... kBytes>
void CheckByteSearch(const FuzzCall& call, std::uint32_t from) {
  const std::uint8_t* doc = call.document.data();
  const auto to = static_cast<std::uint32_t>(call.document.size());
  std::uint32_t plain = from;
  while (plain < to && ((doc[plain] != kBytes) && ...)) ++plain;
  Require(FindAnyOf<kBytes...>(doc, from, to) == plain && FindAnyOfPortable<kBytes...>(doc, from, to) == plain,
          call, "the byte search and the plain loop disagree from " + std::to_string(from));
}

}  // namespace

void Require(bool holds, const FuzzCall& call, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "\n%s: %s\n  args %d %d %d, list %s/%d, list2 %s/%d\n  document %s\n",
               call.entry->name, what.c_str(), call.args.first, call.args.second, call.args.third,
               call.args.list == nullptr ? "null" : testing::Excerpt(testing::View(call.list)).c_str(),
               call.args.list_length, call.args.list2 == nullptr ? "null" : testing::Excerpt(testing::View(call.list2)).c_str(),
               call.args.list2_length, testing::Excerpt(AsBytes(call.document)).c_str());
  std::abort();
}

void RequireLiteralFormAgrees(const FuzzCall& call) {
  LiteralScans = true;
  const Output literal = call.entry->in_memory(AsBytes(call.document), AsBytes(call.first), call.args);
  LiteralScans = false;
  Require(literal.value == call.output.value && literal.written == call.output.written &&
              literal.bytes == call.output.bytes,
          call, "the fast form and the literal form disagree");
}

void RunCall(const std::uint8_t* data, std::size_t size, Family family, FuzzCall& call) {
  static const std::vector<const ExportEntry*> members[] = {
      Members(Family::kRemoval), Members(Family::kTables), Members(Family::kCleanup),
      Members(Family::kExtraction), Members(Family::kEncoding)};
  const auto& family_members = members[static_cast<int>(family)];

  FuzzedDataProvider p(data, size);
  call.entry = family_members[p.ConsumeIntegralInRange<std::size_t>(0, family_members.size() - 1)];
  call.args.first = ConsumeArgument(p);
  call.args.second = ConsumeArgument(p);
  call.args.third = ConsumeArgument(p);
  ConsumeList(p, call.list, &call.args.list, &call.args.list_length);
  ConsumeList(p, call.list2, &call.args.list2, &call.args.list2_length);
  const bool existing_output = p.ConsumeBool();
  const bool is_union = call.entry->shape == testing::Shape::kRewritesFirst;
  const std::size_t split = is_union ? p.ConsumeIntegralInRange<std::size_t>(0, p.remaining_bytes()) : 0;
  call.first = p.ConsumeBytes<std::uint8_t>(split);
  call.document = p.ConsumeRemainingBytes<std::uint8_t>();

  if (!call.document.empty()) {
    const auto from = static_cast<std::uint32_t>(call.args.third) % static_cast<std::uint32_t>(call.document.size());
    CheckByteSearch<'<'>(call, from);
    CheckByteSearch<'<', '>', '-'>(call, from);
    CheckByteSearch<'&', '<', '>', 0>(call, 0);
  }

  const ExportEntry& e = *call.entry;
  call.output = e.in_memory(AsBytes(call.document), AsBytes(call.first), call.args);

  const platform::CallCounts counts = platform::CurrentCounts();
  Require(counts.open_files == 0 && counts.live_blocks == 0, call, "a file or a block outlived the call");
  Require(SourceText == nullptr && ResultText == nullptr, call, "the document stayed loaded");
  Require(call.output.value >= e.lowest && call.output.value <= e.highest, call,
          "result " + std::to_string(call.output.value) + " is none the export gives");
  if (e.shape == testing::Shape::kWritesFile && !call.output.written) {
    Require(call.output.value == e.failure, call, "nothing written, yet not the failure result");
  }
  if (call.output.written) {
    Require(testing::WithinBound(e, AsBytes(call.document), AsBytes(call.first), call.output), call, "the output leaves its bound");
  }

  if (!Sampled(data, size)) return;
  const Output again = e.in_memory(AsBytes(call.document), AsBytes(call.first), call.args);
  Require(again.value == call.output.value && again.written == call.output.written &&
              again.bytes == call.output.bytes,
          call, "a second call gave something else");
  static const testing::ScratchDir dir;
  // The union needs its first file; for the others an existing output
  // exercises the rewrite in place, a missing one the creation.
  const std::string old(call.first.begin(), call.first.end());
  const std::string old_other = "an older output file";
  const std::string* before = is_union ? &old : existing_output ? &old_other : nullptr;
  const std::string differs =
      testing::CompareFilesWithMemory(e, call.args, AsBytes(call.document), before, dir.path().string());
  Require(differs.empty(), call, "on files and in memory: " + differs);
}

}  // namespace vormik::fuzz
