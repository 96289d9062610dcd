// Line-break removal: what it deletes, where it leaves the bytes alone, its
// result, and the export.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/corpus_sweep.h"
#include "support/files.h"
#include "support/literal_rules.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using namespace std::string_literals;
using testing::ToBytes;
using testing::View;

Output DeleteBr(Bytes d, const testing::Arguments&) { return DeleteBRTag(d); }

TEST(DeleteBRTag, DeletesEveryBrWhereverItStands) {
  testing::ExpectFilterCases(
      {
          {"in the text", "a<br>b", {}, "ab", 1},
          {"capitals fold", "<BR>x<Br>", {}, "x", 1},
          {"two adjacent tags both go", "a<br><br>b", {}, "ab", 1},
          {"the line end next to it stays", "line<br>\r\nnext", {}, "line\r\nnext", 1},
          {"inside a comment", "<!-- <br> -->", {}, "<!--  -->", 1},
          {"inside an attribute value", "<img alt='<br>'>", {}, "<img alt=''>", 1},
          {"one pass: a tag that the deletion forms stays", "<<br>br>>", {}, "<br>>", 1},
          {"the document's own zero byte is kept", "a<br>\0"s, {}, "a\0"s, 1},
      },
      DeleteBr);
}

// A run of tags goes at once; where it stops and what it leaves, in both
// forms of the scan.
TEST(DeleteBRTag, RunsOfAdjacentTags) {
  const testing::FilterCase cases[] = {
      {"a run of three, capitals folded", "<br><BR><bR>", {}, "", 1},
      {"a run that ends in a cut tag", "<br><br><br", {}, "<br", 1},
      {"a run that ends in another form", "<br><br/><br>", {}, "<br/>", 1},
      {"a tag behind a run's end is found again", "<br><br>x<br>", {}, "x", 1},
      {"a tag inside a cut one", "<br<br>>", {}, "<br>", 1},
      {"the run reaches the end of the document", "x<br><br>", {}, "x", 1},
  };
  testing::ExpectFilterCasesInBothForms(cases, DeleteBr);
}

TEST(DeleteBRTag, LeavesOtherFormsAndReturnsZeroWhenNothingGoes) {
  testing::ExpectFilterCases(
      {
          {"only the four-byte form", "<br/><br /><br clear=all>", {}, "<br/><br /><br clear=all>", 0},
          {"cut off by the end of the document", "x<br", {}, "x<br", 0},
          {"unchanged", "no tags", {}, "no tags", 0},
          {"zero bytes of the document's own", "\0\0"s, {}, "\0\0"s, 0},
          {"empty document", "", {}, "", 0},
      },
      DeleteBr);
}

// The filter as it is stated, one position at a time.
testing::ByteVector LiteralDeleteBR(std::string_view input) {
  using namespace testing::literal;
  const Doc doc = Loaded(input);
  Doc out;
  for (std::size_t i = 0; i < doc.size();) {
    if (Literal(doc, i, "<br>")) {
      i += 4;
    } else {
      out.push_back(doc[i++]);
    }
  }
  out.resize(out.size() - 2);
  return out;
}

TEST(DeleteBRTagLiteralForm, AgreesOnGeneratedDocumentsAndPages) {
  testing::ForEachGeneratedDocumentAndPage(
      3000, [](std::string_view doc) { EXPECT_TRUE(DeleteBRTag(View(doc)).bytes == LiteralDeleteBR(doc)); });
}

// The export around the same core: file in, file out, and the failures.
TEST(DeleteBRTagExports, WriteWhatTheCoreMakes) {
  testing::ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  testing::WriteFile(in, std::string("a<br>b&nbsp;c"));
  testing::WriteFile(out, std::string(100, 'z'));
  EXPECT_EQ(fHtmlDeleteBRTag(in.c_str(), out.c_str(), 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(out), ToBytes("ab&nbsp;c"));

  // Nothing to delete: written unchanged, and the result is 0.
  testing::WriteFile(in, std::string("none"));
  EXPECT_EQ(fHtmlDeleteBRTag(in.c_str(), out.c_str(), 0, 0), 0);
  EXPECT_EQ(testing::ReadFile(out), ToBytes("none"));
}

TEST(DeleteBRTagExports, FailuresReturnZeroAndWriteNothing) {
  testing::ScratchDir dir;
  const std::string missing = dir.File("missing.html");
  const std::string out = dir.File("out.html");
  EXPECT_EQ(fHtmlDeleteBRTag(missing.c_str(), out.c_str(), 0, 0), 0);
  EXPECT_FALSE(testing::ReadFile(out).has_value());

  const std::string in = dir.File("in.html");
  testing::WriteFile(in, std::string("a<br>&nbsp;"));
  const std::string unreachable = dir.File("no/such/dir/out.html");
  EXPECT_EQ(fHtmlDeleteBRTag(in.c_str(), unreachable.c_str(), 0, 0), 0);
}

std::size_t Count(const testing::ByteVector& bytes, std::string_view what) {
  std::size_t count = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), what.begin(), what.end())) != bytes.end(); ++it) {
    ++count;
  }
  return count;
}

// Properties over real pages; the export and the in-memory call agree.
TEST(DeleteBRTagCorpus, PropertiesHoldOnEveryPage) {
  testing::ScratchDir dir;
  const std::string out = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const auto& bytes = page.bytes;
    const Output deleted = DeleteBRTag(page.View());
    ASSERT_TRUE(deleted.written);
    EXPECT_EQ(deleted.value == 1, deleted.bytes != bytes);
    // Four bytes go per tag, in any case of its letters, and nothing else.
    const std::size_t tags = Count(bytes, "<br>") + Count(bytes, "<BR>") + Count(bytes, "<Br>") + Count(bytes, "<bR>");
    EXPECT_EQ(bytes.size() - deleted.bytes.size(), 4 * tags);
    EXPECT_EQ(fHtmlDeleteBRTag(page.path.c_str(), out.c_str(), 0, 0), deleted.value);
    EXPECT_EQ(testing::ReadFile(out), deleted.bytes);
  });
}

}  // namespace
}  // namespace vormik
