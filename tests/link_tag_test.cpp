// The link list: the rows of both forms, the rules that decide where a link
// begins and ends, the quotation marks of form 1, rows longer than the page,
// and the file export's failures.
#include <gtest/gtest.h>

#include <string>

#include "support/cases.h"
#include "support/corpus_sweep.h"
#include "support/faults.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::View;
using namespace std::string_literals;

Output Leave(Bytes d, const testing::Arguments& a) { return LeaveLinkTag(d, a.first); }

TEST(LinkListWholeElement, RowsHoldTheLinkUnchanged) {
  const testing::FilterCase cases[] = {
      {"one link: the element between the row tags",
       "<p>see <a href=\"x.html\">Next</a> now</p>",
       {0},
       "<tr><td><a href=\"x.html\">Next</a></td></tr>"},
      {"two links: two rows side by side, the text between dropped",
       "<a href=\"1\">A</a> and <a href=\"2\">B</a>!",
       {0},
       "<tr><td><a href=\"1\">A</a></td></tr><tr><td><a href=\"2\">B</a></td></tr>"},
      {"upper-case start and end tags", "<A HREF=\"x\">X</A>", {0}, "<tr><td><A HREF=\"x\">X</A></td></tr>"},
      {"a tab, a line feed or '>' may follow the tag name",
       "<a\thref=1>T</a><a\nhref=2>L</a\n><a>G</a>",
       {0},
       "<tr><td><a\thref=1>T</a></td></tr><tr><td><a\nhref=2>L</a\n></td></tr><tr><td><a>G</a></td></tr>"},
      {"abbr, area and address are no links", "<abbr>x</abbr><area href=\"m\"><address>y</address>", {0}, ""},
      {"a link inside a comment yields no row", "<!-- <a href=\"x\">X</a> --><p>t</p>", {0}, ""},
      {"comments may close on their opener's own dashes",
       "<!--><a>x</a><!---><a>y</a>",
       {0},
       "<tr><td><a>x</a></td></tr><tr><td><a>y</a></td></tr>"},
      {"a '>' inside a comment ends nothing", "<!-- > <a>no</a> --><a>y</a>", {0}, "<tr><td><a>y</a></td></tr>"},
      {"\"<!\" without two dashes opens no comment", "<!x><!-a <a>y</a> -->", {0}, "<tr><td><a>y</a></td></tr>"},
      {"a comment that never closes hides every link behind it", "<a>x</a><!-- <a>y</a>", {0}, "<tr><td><a>x</a></td></tr>"},
      {"a comment inside a link is content, its end tag unseen",
       "<a href=\"x\">a<!-- </a> -->b</a>",
       {0},
       "<tr><td><a href=\"x\">a<!-- </a> -->b</a></td></tr>"},
      {"a nested start tag is part of the link; the first end tag closes it",
       "<a href=\"1\"><a href=\"2\">x</a>y</a>",
       {0},
       "<tr><td><a href=\"1\"><a href=\"2\">x</a></td></tr>"},
      {"other end tags inside a link, \"</ab\" and \"</abbr\" among them, close nothing",
       "<a>x</b></ab></abbr>y</a>z",
       {0},
       "<tr><td><a>x</b></ab></abbr>y</a></td></tr>"},
      {"inside a link, \"<!\" without dashes and a '<' before the end tag are content",
       "<a>x<!y><</a>",
       {0},
       "<tr><td><a>x<!y><</a></td></tr>"},
      {"a link without its end tag runs to the end; the loader's zero bytes are not written",
       "<b>x</b><a href=\"x\">tail",
       {0},
       "<tr><td><a href=\"x\">tail"},
      {"the form is read in its low 16 bits", "<a>x</a>", {65536}, "<tr><td><a>x</a></td></tr>"},
      {"no link: an empty output", "<p>hello</p>", {0}, ""},
      {"an empty document", "", {0}, ""},
  };
  testing::ExpectFilterCases(cases, Leave);
}

TEST(LinkListAddressAndContent, RowsHoldTheAddressAndTheContent) {
  const testing::FilterCase cases[] = {
      {"a double-quoted address", "<p><a href=\"x.html\">Next</a></p>", {1}, "<tr><td>x.html</td><td>Next</td></tr>"},
      {"an address in apostrophes", "<a href='x.html'>Next</a>", {1}, "<tr><td>x.html</td><td>Next</td></tr>"},
      {"attributes before and after href are dropped",
       "<a class=\"c\" href=\"x.html\" target=\"_top\">Next</a>",
       {1},
       "<tr><td>x.html</td><td>Next</td></tr>"},
      {"markup in the content is copied unchanged",
       "<a href=\"x\"><b>Bold</b> <img src=\"i.gif\"></a>",
       {1},
       "<tr><td>x</td><td><b>Bold</b> <img src=\"i.gif\"></td></tr>"},
      {"an anchor without href: the row begins with the second cell",
       "<a name=\"top\">Top</a>",
       {1},
       "</td><td>Top</td></tr>"},
      {"an unquoted address gives no address and no row opening", "<a href=x.html>X</a>", {1}, "</td><td>X</td></tr>"},
      {"after an unquoted address, a later quotation mark in the start tag opens the address",
       "<a href=x.html title=\"T\">X</a>",
       {1},
       "<tr><td>T</td><td>X</td></tr>"},
      {"... or one in a tag of the content; that tag's '>' is content",
       "<a href=x.html><img src=\"i.gif\">X</a>",
       {1},
       "</td><td><img src=<tr><td>i.gif>X</td></tr>"},
      {"... or one in the start tag of the next link",
       "<a href=x.html>X</a><a name=\"y\">Y</a>",
       {1},
       "</td><td>X</td></tr><tr><td>y</td><td>Y</td></tr>"},
      {"an href without '=' right behind it is not one", "<a href = \"x\">X</a>", {1}, "</td><td>X</td></tr>"},
      {"a '>' in a quoted value ends the start tag there",
       "<a title=\"a>b\" href=\"x\">T</a>",
       {1},
       "</td><td>b\" href=\"x\">T</td></tr>"},
      {"upper case", "<A HREF=\"X\">Y</A>", {1}, "<tr><td>X</td><td>Y</td></tr>"},
      {"the form is read in its low 16 bits", "<a href=\"x\">y</a>", {65537}, "<tr><td>x</td><td>y</td></tr>"},
  };
  testing::ExpectFilterCases(cases, Leave);
}

TEST(LinkListForms, AnyOtherFormWritesNothing) {
  for (const std::int32_t form : {2, -1, 0x7FFF, 0x10002}) {
    SCOPED_TRACE(form);
    const Output out = LeaveLinkTag(View("<a href=\"x\">y</a>"), form);
    EXPECT_FALSE(out.written);
    EXPECT_EQ(out.value, 0);
  }
}

// A list page: every byte belongs to a link, so the rows are longer than the
// page and than the buffer the document was loaded with.
TEST(LinkListLongRows, RowsLongerThanThePageAreAllWritten) {
  std::string page;
  std::string whole;
  std::string cells;
  for (int k = 0; k < 1000; ++k) {
    const std::string n = std::to_string(k);
    page += "<a href=\"" + n + "\">" + n + "</a>";
    whole += "<tr><td><a href=\"" + n + "\">" + n + "</a></td></tr>";
    cells += "<tr><td>" + n + "</td><td>" + n + "</td></tr>";
  }
  ASSERT_GT(whole.size(), page.size() + 2);
  ASSERT_GT(cells.size(), page.size() + 2);
  EXPECT_EQ(testing::ToString(LeaveLinkTag(View(page), 0).bytes), whole);
  EXPECT_EQ(testing::ToString(LeaveLinkTag(View(page), 1).bytes), cells);
}

class LinkListFile : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  std::string input = dir.File("in.html");
  std::string output = dir.File("out.html");
};

TEST_F(LinkListFile, WritesExactlyTheRows) {
  // A document ending in a zero byte of its own, inside a link: kept.
  testing::WriteFile(input, "x<a href=\"a\">A</a>y<a>t\0"s);
  EXPECT_EQ(fHtmlLeaveLinkTag(input.c_str(), output.c_str(), 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(output), testing::ToBytes("<tr><td><a href=\"a\">A</a></td></tr><tr><td><a>t\0"s));
}

TEST_F(LinkListFile, FailuresWriteNothingAndLeakNothing) {
  std::string page;
  for (int k = 0; k < 50; ++k) page += "<a>x</a>";
  testing::WriteFile(input, page);
  testing::ExpectCleanFailures(
      {
          {"the input cannot be opened", platform::Call::kOpen, 1},
          {"the document buffers", platform::Call::kAllocate, 1},
          {"the result room", platform::Call::kAllocate, 2},
          {"the buffer for rows longer than the page", platform::Call::kAllocate, 3},
      },
      [&] { return fHtmlLeaveLinkTag(input.c_str(), output.c_str(), 0, 0); }, output);
  EXPECT_EQ(fHtmlLeaveLinkTag(dir.File("missing.html").c_str(), output.c_str(), 0, 0), 0);
  EXPECT_EQ(fHtmlLeaveLinkTag(input.c_str(), dir.File("no/such/dir.html").c_str(), 0, 0), 0);
  EXPECT_EQ(fHtmlLeaveLinkTag(input.c_str(), output.c_str(), 3, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// Every corpus page, both forms: the file export writes what the in-memory
// call gives, and a page without "<a" gives an empty list.
TEST(LinkListCorpus, ExportsAgreeWithTheInMemoryCalls) {
  testing::ScratchDir dir;
  const std::string output = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& path = page.path;
    const testing::ByteVector& bytes = page.bytes;
    const bool has_link_start = testing::Lowered(bytes).find("<a") != std::string::npos;
    for (const std::int32_t form : {0, 1}) {
      const Output out = LeaveLinkTag(Bytes(bytes.data(), bytes.size()), form);
      ASSERT_TRUE(out.written);
      if (!has_link_start) {
        EXPECT_TRUE(out.bytes.empty());
      }
      ASSERT_EQ(fHtmlLeaveLinkTag(path.c_str(), output.c_str(), form, 0), 1);
      EXPECT_EQ(testing::ReadFile(output), out.bytes);
    }
  });
}

}  // namespace
}  // namespace vormik
