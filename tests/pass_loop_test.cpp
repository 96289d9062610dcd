// The removal pass loop against its literal form: a range list that holds
// every record of a pass, MarkRanges over it after the scan, CompactKept
// and ReloadSource in every pass. The loop marks its records a block at a
// time and exchanges the two buffers instead of copying; the results must
// not show it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/document_io.h"
#include "frame/scanner.h"
#include "support/files.h"

namespace vormik {
namespace {

using testing::ByteVector;

// A scan that removes the outermost "(" ")" pairs of a pass, one nesting
// level per pass as the removal filters do, and every "#" as a record of
// its own (so that a pass can commit far more records than the list holds).
struct PairRemoval {
  void Pass(const std::uint8_t* doc, std::uint32_t n, RangeList& ranges) {
    TagRange record{};
    for (std::uint32_t i = 0; i < n; ++i) {
      if (doc[i] == '#') {
        const TagRange hash{0, i, i, 1, 0, 1, 1};  // the closing half lies backwards: only '#' goes
        ranges.Commit(hash);
      } else if (doc[i] == '(') {
        if (record.depth++ == 0) {
          record.openStart = i;
          record.openEnd = i;
        }
      } else if (doc[i] == ')' && record.depth > 0 && --record.depth == 0) {
        CommitBothTags(record, i, i, ranges);
      }
    }
  }
};

// The loop as the rules state it.
ByteVector LiteralPasses(const std::string& text, std::uint32_t max_passes) {
  ByteVector source(text.begin(), text.end());
  source.resize(text.size() + 2, 0);
  ByteVector result(source.size(), 0);
  // Four bytes of list per loaded byte: a record per seven bytes; records
  // beyond that are refused, as the loop's capacity refuses them.
  std::vector<TagRange> slots(source.size() * 4 / sizeof(TagRange));
  std::vector<std::uint8_t> mask(source.size());
  auto n = static_cast<std::uint32_t>(source.size());
  std::uint32_t m = n;
  PairRemoval scan;
  for (std::uint32_t pass = 0; pass < max_passes; ++pass) {
    // A list with room for every record the capacity lets in, so that it
    // never fills; Commit marks nothing until Flush, and the records are
    // taken as they were held.
    RangeList collect{slots.data(), static_cast<std::uint32_t>(slots.size()) + 1, mask.data(), n,
                      static_cast<std::uint32_t>(slots.size()), 0, 0};
    scan.Pass(source.data(), n, collect);
    std::fill(mask.begin(), mask.begin() + n, ' ');
    MarkRanges(slots.data(), collect.held, mask.data());
    m = CompactKept(mask.data(), source.data(), result.data(), n);
    if (collect.count == 0) break;
    n = m;
    ReloadSource(m, source.data(), result.data());
  }
  // The two zero bytes behind the document stay; they are not part of it.
  result.resize(m >= 2 ? m - 2 : 0);
  return result;
}

ByteVector LoopPasses(const std::string& text, std::uint32_t max_passes, std::uint32_t extra) {
  const std::int64_t loaded = LoadDocumentFromMemory(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                     text.size(), extra, kSizeLoadedPlusExtra);
  EXPECT_GE(loaded, 0);
  PairRemoval scan;
  const FilterRun run = RunRemovalPasses(static_cast<std::uint32_t>(loaded), scan, max_passes);
  EXPECT_TRUE(run.ok);
  ByteVector out(ResultText, ResultText + run.length);
  ReleaseDocument();
  return out;
}

std::vector<std::string> Documents() {
  // Short documents have room for no record, or for one.
  std::vector<std::string> docs = {"", "a", "()", "a(b)c", "((x))", "(((#)))", "a)(b", "((", "a((b)#)c"};
  std::mt19937 random(7);
  const char pieces[] = "()#abc";
  for (int d = 0; d < 300; ++d) {
    std::string doc;
    const int length = d < 280 ? d % 40 : 3000;  // the long ones commit more records than the list holds
    for (int k = 0; k < length; ++k) doc += pieces[random() % 6];
    if (d % 2 == 1) doc += std::string(static_cast<std::size_t>(d % 40) * 6, 'x');
    docs.push_back(doc);
  }
  return docs;
}

TEST(RemovalPasses, AgreeWithTheLiteralLoop) {
  for (const std::string& doc : Documents()) {
    ASSERT_EQ(LoopPasses(doc, 0xFFFFFFFFu, 0), LiteralPasses(doc, 0xFFFFFFFFu)) << doc;
  }
}

TEST(RemovalPasses, AgreeWithTheLiteralLoopInOnePass) {
  for (const std::string& doc : Documents()) ASSERT_EQ(LoopPasses(doc, 1, 0), LiteralPasses(doc, 1)) << doc;
}

// A result buffer larger than the document's is not exchanged but copied.
TEST(RemovalPasses, AgreeWithTheLiteralLoopWhenTheBuffersDiffer) {
  for (const std::string& doc : Documents()) {
    ASSERT_EQ(LoopPasses(doc, 0xFFFFFFFFu, 16), LiteralPasses(doc, 0xFFFFFFFFu)) << doc;
  }
}

TEST(RemovalPasses, RemoveOneNestingLevelPerPass) {
  const std::string room(40, 'x');
  EXPECT_EQ(testing::ToString(LoopPasses("a((b)#)c" + room, 1, 0)), "a(b)c" + room);
  EXPECT_EQ(testing::ToString(LoopPasses("a((b)#)c" + room, 0xFFFFFFFFu, 0)), "abc" + room);
}

}  // namespace
}  // namespace vormik
