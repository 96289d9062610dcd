// Document union: the second document's head and body joined into the first
// file in front of its closing html tag.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "exports/own_buffers.h"
#include "frame/platform.h"
#include "support/both_forms.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "support/pathological_pages.h"
#include "support/unprivileged.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ToString;
using testing::View;

// The first document is the input; the second one, joined into it, is the list.
const testing::FilterCase kCases[] = {
    {"two documents: the first one's tail behind its closing tag goes",
     "<html><head><title>A</title></head><body>a</body></html>\r\n",
     {0, 0, 0, "<!DOCTYPE x><html><head><title>B</title></head><body>b</body></html>\r\n"},
     "<html><head><title>A</title></head><body>a</body><head><title>B</title></head><body>b</body></html>",
     0},
    {"an upper-case closing tag is kept as written",
     "<HTML><BODY>a</BODY></HTML>",
     {0, 0, 0, "x<head>h</head>"},
     "<HTML><BODY>a</BODY><head>h</head></HTML>",
     0},
    {"the last closing tag of the first document is the one",
     "<html>a</html>b</html>c",
     {0, 0, 0, "x<head>h"},
     "<html>a</html>b<head>h</html>",
     0},
    {"no closing tag, \"<HTML\": a final CR LF gives way to the union",
     "<HTML><BODY>a\r\n",
     {0, 0, 0, "x<head>h</head>"},
     "<HTML><BODY>a<head>h</head></HTML>",
     0},
    {"no closing tag, \"<html\": the built tag is lower case",
     "<html><body>a\r\n",
     {0, 0, 0, "x<head>h</head>"},
     "<html><body>a<head>h</head></html>",
     0},
    {"only the 'h' of the start tag decides the case",
     "<Html>a\r\n",
     {0, 0, 0, "x<head>h"},
     "<Html>a<head>h</HTML>",
     0},
    {"no html tag at all: the built tag is upper case",
     "plain text\r\n",
     {0, 0, 0, "x<head>h</head>"},
     "plain text<head>h</head></HTML>",
     0},
    {"no closing tag and no final CR LF: nothing of the first document is lost",
     "<html>ab",
     {0, 0, 0, "x<head>h"},
     "<html>ab<head>h</html>",
     0},
    {"a closing tag at index 0 only does not count",
     "</html>abc\r\n",
     {0, 0, 0, "x<head>h"},
     "</html>abc<head>h</HTML>",
     0},
    {"a first document of 7 bytes has no closing tag to find",
     "</html>",
     {0, 0, 0, "x<head>h"},
     "</html><head>h</HTML>",
     0},
    {"the copy stops before the second document's first closing tag, in any case",
     "<html></html>",
     {0, 0, 0, "x<head>h</HTML>tail</html>"},
     "<html><head>h</html>",
     0},
    // "x<head>" and the near misses take bytes 0 to 28: with 35 (36) bytes
    // of text, the closing tag's '<' stands at 64 (65), the last (first)
    // position of a 64-byte stretch from the head at 1.
    {"near misses pass, and a closing tag at the end of a long stretch from the head ends the copy",
     "<html></html>",
     {0, 0, 0, "x<head></htm></ html><//html>" + std::string(35, 'y') + "</HTML>tail"},
     "<html><head></htm></ html><//html>" + std::string(35, 'y') + "</html>",
     0},
    {"a closing tag at the start of the next stretch ends the copy",
     "<html></html>",
     {0, 0, 0, "x<head></htm></ html><//html>" + std::string(36, 'y') + "</html>tail"},
     "<html><head></htm></ html><//html>" + std::string(36, 'y') + "</html>",
     0},
    {"a second document without a closing tag is copied to its end",
     "<html>a</html>",
     {0, 0, 0, "x<head>h"},
     "<html>a<head>h</html>",
     0},
    {"\"<head\" is a prefix", "<html></html>", {0, 0, 0, "x<header>h"}, "<html><header>h</html>", 0},
    {"a \"<head\" at index 0 does not count; the next one does",
     "<html></html>",
     {0, 0, 0, "<head>x<head>y"},
     "<html><head>y</html>",
     0},
    {"a second document with \"<head\" only at index 0 changes nothing",
     "<html></html>",
     {0, 0, 0, "<head>h</head>"},
     std::nullopt,
     0},
    {"a second document without \"<head\" changes nothing",
     "<html></html>",
     {0, 0, 0, "<body>b</body>"},
     std::nullopt,
     0},
    {"an empty second document changes nothing", "<html></html>", {0, 0, 0, ""}, std::nullopt, 0},
    {"a first document of 2 bytes without a closing tag changes nothing",
     "\r\n",
     {0, 0, 0, "x<head>h"},
     std::nullopt,
     0},
    {"an empty first document changes nothing", "", {0, 0, 0, "x<head>h"}, std::nullopt, 0},
};

TEST(UnionHtml, CasesWorkedOutByHand) {
  testing::ExpectFilterCases(kCases,
                             [](Bytes first, const testing::Arguments& a) { return UnionHtml(first, View(a.list)); });
}

// The searches of the join visit only the '<' that can begin what they seek
// ("</" for the closing tags, "<h" for "<html" and "<head"), 64 positions at
// a time; the closing tag of the first document is sought from its end back.
// Each case holds the fast form and the literal one (every byte stepped) to
// the same bytes.
const testing::FilterCase kSearchCases[] = {
    {"the last closing tag stands many stretches before the end, behind near misses",
     "<html></html>" + testing::Repeat("</b>", 50),
     {0, 0, 0, "x<head>h"},
     "<html><head>h</html>",
     0},
    {"a closing tag at index 1 of a first document of 8 bytes", "x</html>", {0, 0, 0, "x<head>h"},
     "x<head>h</html>", 0},
    // Stretches of 64 positions from index 1: a tag at 64 ends the first.
    {"a closing tag at the last position of the first stretch, the document's last",
     std::string(64, 'a') + "</HTML>",
     {0, 0, 0, "x<head>h"},
     std::string(64, 'a') + "<head>h</HTML>",
     0},
    {"a closing tag at the first position of the second stretch, a \"</\" behind it too late",
     std::string(65, 'a') + "</html></b>",
     {0, 0, 0, "x<head>h"},
     std::string(65, 'a') + "<head>h</html>",
     0},
    {"near misses of \"<html\" pass; the first \"<html\" gives the case of the built tag",
     "<b><hr><HEAD><Htm><HtmL>a<html>\r\n",
     {0, 0, 0, "x<head>h"},
     "<b><hr><HEAD><Htm><HtmL>a<html><head>h</HTML>",
     0},
    {"a \"<html\" behind a run of '<'", std::string(70, '<') + "<html>\r\n", {0, 0, 0, "x<head>h"},
     std::string(70, '<') + "<html><head>h</html>", 0},
    {"a \"<htm\" at the end is no html tag", "ab<htm", {0, 0, 0, "x<head>h"}, "ab<htm<head>h</HTML>", 0},
    {"a \"<head\" behind a run of '<'", "<html></html>", {0, 0, 0, std::string(100, '<') + "<head>h"},
     "<html><head>h</html>", 0},
    {"near misses of \"<head\" pass", "<html></html>", {0, 0, 0, "x<h<he<hea<HEAD>y"}, "<html><HEAD>y</html>", 0},
    {"a \"<head\" that ends the second document", "<html></html>", {0, 0, 0, "x<head"}, "<html><head</html>", 0},
    {"a \"<hea\" at the end is no head", "<html></html>", {0, 0, 0, "x<hea"}, std::nullopt, 0},
    {"a \"</h\" at the end of the second document is copied", "<html></html>", {0, 0, 0, "x<head></h"},
     "<html><head></h</html>", 0},
};

TEST(UnionHtml, SearchesGiveTheSameJoinInBothForms) {
  const auto call = [](Bytes first, const testing::Arguments& a) { return UnionHtml(first, View(a.list)); };
  testing::ExpectFilterCasesInBothForms(kSearchCases, call);
  testing::ExpectFilterCasesInBothForms(kCases, call);
}

class UnionFiles : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  const std::string first = dir.File("first.html");
  const std::string second = dir.File("second.html");
  // The joined text is shorter than the old first file: the file is cut.
  const std::string first_page = "<html><body>a</body></html>" + std::string(100, 'z');
  const std::string second_page = "<html><head>h</head><body>b</body></html>";
  const std::string joined = "<html><body>a</body><head>h</head><body>b</body></html>";

  void SetUp() override {
    testing::WriteFile(first, first_page);
    testing::WriteFile(second, second_page);
  }
  std::string First() const { return ToString(*testing::ReadFile(first)); }
};

TEST_F(UnionFiles, TheFirstFileIsCutAtTheJoinedLength) {
  EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0);
  EXPECT_EQ(First(), joined);
  EXPECT_EQ(ToString(*testing::ReadFile(second)), second_page);
}

TEST_F(UnionFiles, AMissingFileChangesNothing) {
  const std::string missing = dir.File("missing.html");
  EXPECT_EQ(UnionHtmlFiles(missing.c_str(), second.c_str()), 0);
  EXPECT_FALSE(testing::ReadFile(missing).has_value());
  EXPECT_EQ(UnionHtmlFiles(first.c_str(), missing.c_str()), 0);
  EXPECT_EQ(First(), first_page);
  EXPECT_EQ(platform::CurrentCounts().open_files, 0);
}

TEST_F(UnionFiles, AReadOnlyFirstFileChangesNothing) {
  ASSERT_EQ(::chmod(first.c_str(), 0444), 0);
  EXPECT_EQ(testing::RunUnprivileged([&] { return UnionHtmlFiles(first.c_str(), second.c_str()) == 0 ? 7 : 1; }), 7);
  EXPECT_EQ(First(), first_page);
  // Writable, the same call joins: the file was left alone for its mode.
  ASSERT_EQ(::chmod(first.c_str(), 0666), 0);
  EXPECT_EQ(testing::RunUnprivileged([&] { return UnionHtmlFiles(first.c_str(), second.c_str()) == 0 ? 7 : 1; }), 7);
  EXPECT_EQ(First(), joined);
}

TEST_F(UnionFiles, ASecondDocumentWithoutAUsableHeadChangesNothing) {
  for (const char* page : {"<html><body>b</body></html>", "<head>h</head><body>b</body>", ""}) {
    testing::WriteFile(second, page);
    EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0) << page;
    EXPECT_EQ(First(), first_page) << page;
  }
}

// A write that comes up short, a failing cut, or a close that reports a
// deferred write error leaves the first file with its old bytes and size.
TEST_F(UnionFiles, AFailedWriteKeepsTheFirstFile) {
  platform::FaultPlan plan;
  plan.short_write_at = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0);
  platform::ClearFaultPlan();
  EXPECT_EQ(First(), first_page);

  plan = platform::FaultPlan{};
  plan.fail_at[static_cast<int>(platform::Call::kSetLength)] = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0);
  platform::ClearFaultPlan();
  EXPECT_EQ(First(), first_page);

  // The first file's handle is the first one closed.
  plan = platform::FaultPlan{};
  plan.fail_at[static_cast<int>(platform::Call::kClose)] = 1;
  platform::InstallFaultPlan(plan);
  EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0);
  EXPECT_EQ(platform::CurrentCounts().open_files, 0);
  platform::ClearFaultPlan();
  EXPECT_EQ(First(), first_page);
}

TEST_F(UnionFiles, FailuresOfSizeReadAndBuffersLeakNothing) {
  const std::pair<platform::Call, unsigned> faults[] = {
      {platform::Call::kOpen, 1},     {platform::Call::kOpen, 2}, {platform::Call::kSize, 1},
      {platform::Call::kSize, 2},     {platform::Call::kRead, 1}, {platform::Call::kRead, 2},
      {platform::Call::kAllocate, 1}, {platform::Call::kAllocate, 2},
      // The second handle to the first file, for the check of its close.
      {platform::Call::kOpen, 3}};
  for (const auto& [call, k] : faults) {
    platform::FaultPlan plan;
    plan.fail_at[static_cast<int>(call)] = k;
    platform::InstallFaultPlan(plan);
    EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(platform::CurrentCounts().open_files, 0) << static_cast<int>(call) << " " << k;
    EXPECT_EQ(platform::CurrentCounts().live_blocks, 0) << static_cast<int>(call) << " " << k;
    platform::ClearFaultPlan();
    EXPECT_EQ(First(), first_page) << static_cast<int>(call) << " " << k;
  }
}

TEST_F(UnionFiles, AFirstFileOf4GiBMinus2IsRefused) {
  if (::truncate(first.c_str(), 0xFFFFFFFEll) != 0) GTEST_SKIP() << "no sparse file here";
  EXPECT_EQ(UnionHtmlFiles(first.c_str(), second.c_str()), 0);
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0xFFFFFFFEll);
}

#ifdef VORMIK_LIBRARY_FILE
// The built library exports the union under its decorated name.
TEST_F(UnionFiles, TheSharedLibraryJoinsByTheDecoratedName) {
  void* library = ::dlopen(VORMIK_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using UnionFunction = std::int32_t (*)(FolderFileName*, FolderFileName*, std::int16_t, std::int16_t);
  void* symbol = ::dlsym(library, "?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z");
  ASSERT_NE(symbol, nullptr) << ::dlerror();
  UnionFunction join = nullptr;
  std::memcpy(&join, &symbol, sizeof join);

  FolderFileName a{};
  FolderFileName b{};
  std::strncpy(a.path, first.c_str(), sizeof a.path - 1);
  std::strncpy(b.path, second.c_str(), sizeof b.path - 1);
  EXPECT_EQ(join(&a, &b, 0, 0), 0);
  EXPECT_EQ(First(), joined);

  // A second document without "<head": the first file stays.
  testing::WriteFile(second, "<body>b</body>");
  EXPECT_EQ(join(&a, &b, 0, 0), 0);
  EXPECT_EQ(First(), joined);
  ::dlclose(library);
}
#endif

// Pages of the corpus joined pairwise: the file export writes what the
// in-memory call gives, and a written union is the first document up to its
// insertion point, then a part of the second, then a closing tag.
TEST(UnionHtml, CorpusExportAgreesWithTheInMemoryUnion) {
  testing::ScratchDir dir;
  const std::string first = dir.File("first.html");
  testing::ForEachCorpusPair([&](const testing::CorpusPage& page, const testing::CorpusPage& next) {
    const auto& a = page.bytes;
    const std::string& other = next.path;
    const auto& b = next.bytes;
    const Output out = UnionHtml(a, b);
    EXPECT_EQ(out.value, 0);
    testing::WriteFile(first, a);
    EXPECT_EQ(UnionHtmlFiles(first.c_str(), other.c_str()), 0);
    EXPECT_EQ(*testing::ReadFile(first), out.written ? out.bytes : a) << page.path;
    if (!out.written) return;
    ASSERT_GE(out.bytes.size(), 7u);
    std::string tail(out.bytes.end() - 7, out.bytes.end());
    for (char& c : tail) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    EXPECT_EQ(tail, "</html>") << page.path;
    EXPECT_LE(out.bytes.size(), a.size() + b.size() + 6) << page.path;
  });
}

}  // namespace
}  // namespace vormik
