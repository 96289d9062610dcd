// The image source list: one row per image tag with a quoted src value, the
// quotation marks that open and close a value, the src-seen flag that an
// unquoted value leaves set, and the file export's failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "filters/extraction/list_rows.h"
#include "frame/document_io.h"
#include "frame/platform.h"
#include "support/both_forms.h"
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

TEST(ImgSrcRows, OneRowPerQuotedSource) {
  const testing::DocumentCase cases[] = {
      {"a double-quoted src", "<p><img src=\"a.gif\"></p>", "<tr><td>a.gif</td></tr>"},
      {"a src in apostrophes", "<img src='a.gif'>", "<tr><td>a.gif</td></tr>"},
      {"attributes around src give nothing", "<img alt=\"pic\" src=\"a.gif\" width=\"10\" height='5'>",
       "<tr><td>a.gif</td></tr>"},
      {"three images: three rows, the text and markup between them dropped",
       "<img src=\"1\">one<b>two</b><img src=\"2\"> <br><img src=\"3\">",
       "<tr><td>1</td></tr><tr><td>2</td></tr><tr><td>3</td></tr>"},
      {"upper case", "<IMG SRC=\"A.GIF\">", "<tr><td>A.GIF</td></tr>"},
      {"a tab or a line feed may follow the tag name", "<img\tsrc=\"t\"><img\nsrc=\"n\">",
       "<tr><td>t</td></tr><tr><td>n</td></tr>"},
      {"an apostrophe closes a double-quoted value", "<img src=\"it's.gif\">", "<tr><td>it</td></tr>"},
      {"a missing closing quotation mark: the tag's '>' closes the row", "<img src=\"a.gif>text",
       "<tr><td>a.gif</td></tr>"},
      {"a '>' inside the value ends the tag and the value", "<img src=\"a>b.gif\">", "<tr><td>a</td></tr>"},
      {"a value open at the end of the document: its row stays open", "x<img src=\"a.gif", "<tr><td>a.gif"},
      {"one row per tag: a second src in the same tag gives none", "<img src=\"a\" src=\"b\">", "<tr><td>a</td></tr>"},
      {"an unquoted src: the next quoted value of the same tag becomes the row", "<img src=a.gif alt=\"x\">",
       "<tr><td>x</td></tr>"},
      {"... or the next quoted value of the next image tag, past other tags",
       "<img src=a.gif><p class=\"c\"><img alt=\"b\">", "<tr><td>b</td></tr>"},
      {"a src without '=' right behind it is not one", "<img src = \"a.gif\">", ""},
      {"an image inside a comment", "<!-- <img src=\"a.gif\"> -->", ""},
      {"src on other tags", "<script src=\"x.js\"></script><imgx src=\"y\">", ""},
      {"no image", "<p>text</p>", ""},
      {"an empty document", "", ""},
  };
  testing::ExpectCases(cases, [](Bytes d) { return LeaveImgSrc(d); });
}

// The scan passes over the bytes that cannot change its state: the cases
// turn on the bytes it must still see (a comment's closer, the '<!' and '>'
// in an image tag, an 's' behind a blank, the quotation marks), in both
// forms of the scan.
TEST(ImgSrcRows, TheBytesThatChangeTheStateInBothForms) {
  const testing::DocumentCase cases[] = {
      {"an image in a comment, then one outside", "<!-- <img src=\"a\"> --><img src=\"b\">", "<tr><td>b</td></tr>"},
      {"the shortest comment <!--> ends at once", "<!--><img src=\"a\">", "<tr><td>a</td></tr>"},
      {"a comment opened in a value: its bytes are copied, its quotation mark does not close, the closer's '>' does",
       "<img src=\"a<!--\"-->b\">", "<tr><td>a<!--\"--</td></tr>"},
      {"src seen again after the row: the next image's first quoted value is its row",
       "<img src=\"a\" src=x><img alt=\"b\">", "<tr><td>a</td></tr><tr><td>b</td></tr>"},
      {"quoted values after the row, before and after a second src, give nothing",
       "<img src=\"a\" alt=\"b\" src=\"c\">", "<tr><td>a</td></tr>"},
      {"a comment in an image tag: its '>' ends nothing, its closer's ends the tag",
       "<img <!-- > --> src=\"a\"><img src=\"b\">", "<tr><td>b</td></tr>"},
      {"tags that begin with <i but are no image", "<b><i>x</i><iframe src=\"f\"><img\rsrc='g'>", "<tr><td>g</td></tr>"},
      {"an upper-case SRC behind a blank; an s behind a letter begins no name",
       "<img ALT=x SRC=\"a\"><img xsrc=\"b\" src=\"c\">", "<tr><td>a</td></tr><tr><td>c</td></tr>"},
  };
  testing::ExpectCases(cases, [](Bytes d) { return LeaveImgSrc(d); });
  const testing::LiteralScansOn literal;
  testing::ExpectCases(cases, [](Bytes d) { return LeaveImgSrc(d); });
}

// Short image tags give rows longer than the tags themselves.
TEST(ImgSrcRows, RowsOfAPageOfShortTagsAreAllWritten) {
  std::string page;
  std::string rows;
  for (int k = 0; k < 1000; ++k) {
    page += "<img src=\"\">";
    rows += "<tr><td></td></tr>";
  }
  EXPECT_EQ(testing::ToString(LeaveImgSrc(View(page)).bytes), rows);
}

class ImgSrcFile : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
  std::string input = dir.File("in.html");
  std::string output = dir.File("out.html");
};

TEST_F(ImgSrcFile, WritesExactlyTheRows) {
  // A zero byte of the document inside a value is kept.
  testing::WriteFile(input, "x<img src=\"a\0b\">y"s);
  testing::WriteFile(output, "an older and longer output file");
  EXPECT_EQ(fHtmlLeaveImgSrc(input.c_str(), output.c_str(), 0, 0), 1);
  EXPECT_EQ(testing::ReadFile(output), testing::ToBytes("<tr><td>a\0b</td></tr>"s));
}

TEST_F(ImgSrcFile, FailuresWriteNothingAndLeakNothing) {
  testing::WriteFile(input, "<img src=\"a.gif\">");
  testing::ExpectCleanFailures(
      {
          {"the input cannot be opened", platform::Call::kOpen, 1},
          {"the input cannot be read", platform::Call::kRead, 1},
          {"the document buffers", platform::Call::kAllocate, 2},
          {"the source buffer", platform::Call::kAllocate, 1},
      },
      [&] { return fHtmlLeaveImgSrc(input.c_str(), output.c_str(), 0, 0); }, output);
  EXPECT_EQ(fHtmlLeaveImgSrc(dir.File("missing.html").c_str(), output.c_str(), 0, 0), 0);
  EXPECT_EQ(fHtmlLeaveImgSrc(input.c_str(), dir.File("no/such/dir.html").c_str(), 0, 0), 0);
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

// Every corpus page: the file export writes what the in-memory call gives,
// and the output is nothing but rows.
TEST(ImgSrcCorpus, OutputsAreRowsOnly) {
  testing::ScratchDir dir;
  const std::string output = dir.File("out.html");
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string& path = page.path;
    const testing::ByteVector& bytes = page.bytes;
    const Output out = LeaveImgSrc(Bytes(bytes.data(), bytes.size()));
    ASSERT_TRUE(out.written);
    const std::string rows = testing::ToString(out.bytes);
    std::size_t at = 0;
    while (at < rows.size()) {
      ASSERT_EQ(rows.compare(at, 8, "<tr><td>"), 0) << "at " << at;
      const std::size_t end = rows.find("</td></tr>", at + 8);
      ASSERT_NE(end, std::string::npos);
      at = end + 10;
    }
    ASSERT_EQ(fHtmlLeaveImgSrc(path.c_str(), output.c_str(), 0, 0), 1);
    EXPECT_EQ(testing::ReadFile(output), out.bytes);
  });
}

}  // namespace
}  // namespace vormik

namespace vormik {
namespace {

using testing::View;

// The rows are written straight into the result: a call holds the document
// (L = size + 2 bytes) and its result room of 2L, and nothing else.
TEST(ImgSrcMemory, ACallHoldsThreeTimesTheLoadedDocumentAtMost) {
  std::string short_tags;
  std::string text_page;
  for (int k = 0; k < 20000; ++k) {
    short_tags += "<img src=\"\">";
    text_page += "<p>some text <img alt=\"x\" src=\"pictures/a.gif\"> more text</p>\n";
  }
  for (const std::string* page : {&short_tags, &text_page}) {
    platform::ResetPeakBytes();
    const Output out = LeaveImgSrc(View(*page));
    ASSERT_TRUE(out.written);
    const platform::CallCounts counts = platform::CurrentCounts();
    EXPECT_LE(counts.peak_bytes - counts.live_bytes, 3 * (page->size() + 2)) << page->substr(0, 20);
  }
}

// A RowSink writes what fits in its room and counts every byte it would
// write: the bytes of a copy, the literal of a code, nothing for a drop or at
// the loaded document's two zero bytes.
TEST(ImgSrcRowSink, WritesWhatFitsAndCountsTheWhole) {
  const std::uint8_t source[] = {'a', 'b', 'c', 0, 0};
  const auto feed = [&](RowSink& rows) {
    rows.Put(0, kRowOpenAddress);  // "<tr><td>"
    rows.Put(1, kRowCopy);         // "b"
    rows.Put(2, kRowDrop);
    rows.Drop(3, 3);
    rows.Put(2, kRowCloseAddress); // "</td></tr>"
    rows.Put(3, kRowCopy);         // a zero byte of the padding: nothing
  };
  const std::string whole = "<tr><td>b</td></tr>";
  for (std::size_t room : {std::size_t{0}, std::size_t{8}, std::size_t{9}, std::size_t{10}, whole.size(),
                           whole.size() + 5}) {
    SCOPED_TRACE(room);
    std::string destination(whole.size() + 5, '.');
    RowSink rows(source, 3, reinterpret_cast<std::uint8_t*>(destination.data()), room);
    feed(rows);
    EXPECT_EQ(rows.length(), whole.size());
    EXPECT_EQ(rows.fits(), room >= whole.size());
    // The prefix of whole pieces that fit is written, and nothing past the room.
    const std::size_t written = room >= whole.size() ? whole.size() : room >= 9 ? 9 : room >= 8 ? 8 : 0;
    EXPECT_EQ(destination.substr(0, written), whole.substr(0, written));
    EXPECT_EQ(destination.substr(written), std::string(destination.size() - written, '.'));
  }
}

// A run of copied bytes (the link list's) is written in one piece when it
// fits whole, and only its bytes before the loaded document's two zero bytes
// count.
TEST(ImgSrcRowSink, CopiesARunInOnePieceWhenItFits) {
  const std::uint8_t source[] = {'a', 'b', 'c', 'd', 'e', 'f', 0, 0};
  const auto feed = [&](RowSink& rows) {
    rows.Put(0, kRowOpenAddress);   // "<tr><td>"
    rows.Copy(1, 3);                // "bc"
    rows.Drop(3, 4);
    rows.Put(4, kRowCloseAddress);  // "</td></tr>"
    rows.Copy(5, 8);                // "f", then the two zero bytes: nothing
  };
  const std::string whole = "<tr><td>bc</td></tr>f";
  // Room, and the bytes written: the whole pieces that fit, in order.
  const std::pair<std::size_t, std::string> rows_by_room[] = {
      {0, ""},
      {8, "<tr><td>"},
      {9, "<tr><td>"},
      {10, "<tr><td>bc"},
      {19, "<tr><td>bc"},
      {20, "<tr><td>bc</td></tr>"},
      {21, whole},
      {30, whole},
  };
  for (const auto& [room, written] : rows_by_room) {
    SCOPED_TRACE(room);
    std::string destination(whole.size() + 9, '.');
    RowSink rows(source, 6, reinterpret_cast<std::uint8_t*>(destination.data()), room);
    feed(rows);
    EXPECT_EQ(rows.length(), whole.size());
    EXPECT_EQ(rows.fits(), room >= whole.size());
    EXPECT_EQ(destination, written + std::string(destination.size() - written.size(), '.'));
  }
}

// Rows longer than the result room: the scan runs again into a room grown
// to their length, which the document hands back as its result; when that
// room cannot be had, the run is refused and nothing is left allocated.
TEST(ImgSrcRowSink, RowsLongerThanTheResultGoToABufferOfTheirOwn) {
  // Every byte opens a row: 8 bytes of rows per byte of the document.
  const auto every_byte_a_row = [](const std::uint8_t*, std::uint32_t n, RowSink& rows) {
    for (std::uint32_t i = 0; i < n; ++i) rows.Put(i, kRowOpenCell);
  };
  std::string expected;
  for (int k = 0; k < 6; ++k) expected += "<tr><td>";

  std::uint8_t text[] = {'a', 'b', 'c', 'd', 'e', 'f', 0, 0};
  std::uint8_t room[sizeof text] = {};
  {
    Document document(text, sizeof text, room, sizeof room);
    const FilterRun run = RunRowScan(document, every_byte_a_row);
    ASSERT_TRUE(run.ok());
    ASSERT_NE(document.result(), room);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(document.result()), run.length()), expected);
  }

  platform::FaultPlan plan;
  plan.fail_at[static_cast<int>(platform::Call::kAllocate)] = 1;
  platform::InstallFaultPlan(plan);
  const long blocks_before = platform::CurrentCounts().live_blocks;
  bool refused_ok = true;
  bool room_kept = false;
  {
    Document document(text, sizeof text, room, sizeof room);
    refused_ok = RunRowScan(document, every_byte_a_row).ok();
    room_kept = document.result() == room;
  }
  const long blocks_after = platform::CurrentCounts().live_blocks;
  platform::ClearFaultPlan();
  EXPECT_FALSE(refused_ok);
  EXPECT_TRUE(room_kept);
  EXPECT_EQ(blocks_after, blocks_before);
}

}  // namespace
}  // namespace vormik
