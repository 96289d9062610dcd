// The document buffers that a thread keeps from one call to the next: every
// export, on files and in memory, called on small pages right after large
// ones (whose bytes are left in the kept buffers), gives exactly what the
// same call gives on a fresh thread, whose buffers are new and zero-filled.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/document_io.h"
#include "frame/platform.h"
#include "support/export_table.h"
#include "support/faults.h"
#include "support/files.h"

namespace vormik {
namespace {

using testing::ByteVector;
using testing::CallArgs;
using testing::ExportEntry;
using testing::ReadFile;
using testing::ScratchDir;
using testing::ToString;
using testing::Shape;
using testing::View;
using testing::WriteFile;

struct Outcome {
  std::int32_t result = 0;
  std::optional<ByteVector> file;
  Output memory;
};

// One call on files and the same call in memory. The union's first document
// (its output) starts as the rich page; every other output starts missing.
Outcome CallBoth(const ExportEntry& entry, const CallArgs& args, const std::string& page, const ScratchDir& dir) {
  const std::string in = dir.File("warm-in.html");
  const std::string out = dir.File("warm-out.html");
  const std::string first = testing::RichPage();
  WriteFile(in, page);
  std::filesystem::remove(out);
  if (entry.shape == Shape::kRewritesFirst) WriteFile(out, first);
  Outcome outcome;
  outcome.result = entry.on_files(in.c_str(), out.c_str(), args);
  if (entry.shape != Shape::kValue) outcome.file = ReadFile(out);
  outcome.memory = entry.in_memory(View(page), View(first), args);
  return outcome;
}

Outcome OnAFreshThread(const ExportEntry& entry, const CallArgs& args, const std::string& page,
                       const ScratchDir& dir) {
  Outcome outcome;
  std::thread fresh([&] { outcome = CallBoth(entry, args, page, dir); });
  fresh.join();
  return outcome;
}

// Pages that leave many non-zero bytes behind: the rich page many times over
// with its tags and text varied, and, for a call whose result buffer is
// larger than the bound of what a thread keeps, one of several megabytes.
std::string LargePage(std::size_t copies) {
  const std::string rich = testing::RichPage();
  const std::size_t body = rich.find("<body>") + 6;
  std::string page = rich.substr(0, body);
  for (std::size_t i = 0; i < copies; ++i) {
    page += rich.substr(body, rich.find("</body>") - body);
    page += "<p title=\"" + std::to_string(i) + "\">text " + std::string(i % 97, static_cast<char>('a' + i % 26)) + "\n";
  }
  return page + rich.substr(rich.find("</body>"));
}

// Small pages, each shorter than what the large one left: empty, cut off
// inside a tag, without a closing tag, and whole; and pages that one more
// byte ('>' or ';', as the pages of those bytes leave behind) would change.
std::vector<std::string> SmallPages(const ExportEntry& entry) {
  const std::string page = testing::PageFor(entry);
  return {"",
          "<",
          page.substr(0, 40),
          page.substr(0, page.size() / 2),
          "<br>x",
          page,
          "<marquee>x</marquee",
          "a<br",
          "x&nbsp",
          "<!--x--",
          "<table><tr><td colspan=2>a</td></tr><tr><td",
          "<a href=\"x\">y</a"};
}

void ExpectSameOutcome(const Outcome& got, const Outcome& fresh) {
  EXPECT_EQ(got.result, fresh.result);
  EXPECT_EQ(got.file, fresh.file);
  EXPECT_EQ(got.memory.value, fresh.memory.value);
  EXPECT_EQ(got.memory.written, fresh.memory.written);
  EXPECT_EQ(got.memory.bytes, fresh.memory.bytes);
}

class WarmBuffers : public ::testing::TestWithParam<std::string> {};

TEST_P(WarmBuffers, SmallPagesAfterLargeOnesGiveWhatFreshBuffersGive) {
  const ExportEntry& entry = testing::FindExport(GetParam());
  ScratchDir dir;
  const std::vector<std::string> large = {LargePage(300), LargePage(40), std::string(100000, '>'),
                                          std::string(100000, ';')};
  for (const CallArgs& args : entry.representative) {
    std::vector<Outcome> fresh;
    for (const std::string& small : SmallPages(entry)) fresh.push_back(OnAFreshThread(entry, args, small, dir));

    // One thread: each small page right after each large one.
    std::thread warm([&] {
      const std::vector<std::string> smalls = SmallPages(entry);
      for (const std::string& big : large) {
        for (std::size_t i = 0; i < smalls.size(); ++i) {
          CallBoth(entry, args, big, dir);
          SCOPED_TRACE("small page " + std::to_string(i) + " after " + std::to_string(big.size()) + " bytes");
          const Outcome got = CallBoth(entry, args, smalls[i], dir);
          ExpectSameOutcome(got, fresh[i]);
        }
      }
    });
    warm.join();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExport, WarmBuffers, ::testing::ValuesIn(testing::ExportNames()),
                         [](const auto& info) { return info.param; });

// A buffer larger than what a thread keeps is given back after its call;
// the next call takes a new one and still sees zero bytes only.
TEST(WarmBuffersBound, ACallAfterOneBeyondTheBoundSeesFreshBuffers) {
  ScratchDir dir;
  const ExportEntry& entry = testing::FindExport("fHtmlChange_nbsp");
  // Its result buffer holds twice the document: more than the 64 MB a
  // thread keeps.
  const std::string huge = LargePage(72000);
  ASSERT_GT(2 * huge.size(), std::size_t{64} << 20);
  const std::string small = testing::PageFor(entry);
  const Outcome fresh = OnAFreshThread(entry, entry.representative.front(), small, dir);
  std::thread warm([&] {
    CallBoth(entry, entry.representative.front(), huge, dir);
    const Outcome got = CallBoth(entry, entry.representative.front(), small, dir);
    EXPECT_EQ(got.result, fresh.result);
    EXPECT_EQ(got.file, fresh.file);
    EXPECT_EQ(got.memory.bytes, fresh.memory.bytes);
  });
  warm.join();
}

// The union keeps its two blocks (the joining buffer and the second
// document's) from one call to the next. Only the two closing zeros behind
// each document are read before they are written, so those are what a call
// must find zero again. Each case's second call ends both of its documents
// where the bytes that its first call left behind would complete a literal:
// "x<ht" before "ml" makes "<html" (its closing tag would be built from
// "<html", "</html>", instead of "</HTML>"), and "</h" or "</ht" before what
// follows in "</html>" makes it (the copy of the second document would end
// there).
struct UnionAfterUnion {
  const char* name;
  std::string first_before;
  std::string second_before;
  std::string joined_before;
  std::string first;
  std::string second;
  std::string joined;
};

const std::vector<UnionAfterUnion> kUnionAfterUnion = {
    // The joining buffer holds "x<html><head>ab</html>" and the second one
    // "y<head>ab</html>" when the second call starts.
    {"built tag and copy end", "x<html>", "y<head>ab</html>", "x<html><head>ab</html>", "x<ht", "y<head>ab</h",
     "x<ht<head>ab</h</HTML>"},
    // A first document with its own closing tag: only the second buffer's
    // zeros are read.
    {"own tag, copy end", "<html><body>x</body></html>", "y<head>ab</html>", "<html><body>x</body><head>ab</html>",
     "<html><body>x</body></html>", "y<head>ab</h", "<html><body>x</body><head>ab</h</html>"},
    // The second call's first document is shorter than the joined text left
    // behind, and ends where that text goes on with "ml>".
    {"first ends inside the old join", "<p>x<html></p>", "z<HEAD>y</html>", "<p>x<html></p><HEAD>y</html>",
     "<p>x<ht", "z<HEAD>y</ht", "<p>x<ht<HEAD>y</ht</HTML>"},
};

// One union on files (the first file rewritten in place) and in memory.
Outcome Union(const std::string& first, const std::string& second, const ScratchDir& dir) {
  const ExportEntry& entry = testing::FindExport("fHtmlUnionHtml");
  const std::string first_path = dir.File("union-first.html");
  const std::string second_path = dir.File("union-second.html");
  WriteFile(first_path, first);
  WriteFile(second_path, second);
  Outcome outcome;
  outcome.result = entry.on_files(second_path.c_str(), first_path.c_str(), CallArgs{});
  outcome.file = ReadFile(first_path);
  outcome.memory = entry.in_memory(View(second), View(first), CallArgs{});
  return outcome;
}

void ExpectJoined(const Outcome& got, const std::string& joined) {
  EXPECT_EQ(got.file, testing::ToBytes(joined));
  EXPECT_TRUE(got.memory.written);
  EXPECT_EQ(testing::ToString(got.memory.bytes), joined);
}

TEST(WarmUnionBlocks, AUnionAfterAnotherReadsZeroWhereAFreshBlockDoes) {
  ScratchDir dir;
  for (const UnionAfterUnion& c : kUnionAfterUnion) {
    SCOPED_TRACE(c.name);
    std::thread warm([&] {
      ExpectJoined(Union(c.first_before, c.second_before, dir), c.joined_before);
      ExpectJoined(Union(c.first, c.second, dir), c.joined);
    });
    warm.join();
    // The blocks are given back when the thread ends: a fresh one starts empty.
    std::thread fresh([&] { ExpectJoined(Union(c.first, c.second, dir), c.joined); });
    fresh.join();
  }
}

// Blocks larger than what a thread keeps (a joining buffer over 64 MB) are
// given back after their call; the cases above still hold right after one.
TEST(WarmUnionBlocks, AUnionAfterOneBeyondTheBoundReadsZeroToo) {
  ScratchDir dir;
  const std::string large = "x<html>" + std::string(std::size_t{33} << 20, 'l');
  const std::string large_second = "y<head>" + std::string(std::size_t{33} << 20, 'm') + "</html>";
  std::thread warm([&] {
    for (const UnionAfterUnion& c : kUnionAfterUnion) {
      SCOPED_TRACE(c.name);
      const Outcome big = Union(large, large_second, dir);
      ASSERT_TRUE(big.memory.written);
      ASSERT_GT(big.memory.bytes.size(), std::size_t{64} << 20);
      ExpectJoined(Union(c.first_before, c.second_before, dir), c.joined_before);
      ExpectJoined(Union(c.first, c.second, dir), c.joined);
    }
  });
  warm.join();
}


// The exports whose passes mark deletions in a mask that a thread keeps
// from one call to the next: a call reads only what it has filled itself.
const std::vector<std::string> kPassLoopExports = {"fHtmlDeleteMarqueeTag", "fHtmlDeleteFormInfo", "fHtmlDeleteTableTag",
                                                   "fHtmlDeleteOutSideTableTag", "fHtmlDeleteNothingEndTag"};

// Every element these exports remove, nested `depth` deep, with stray end
// tags behind: a page whose passes delete bytes all through the mask, at
// places that move with the depth.
std::string NestedRemovals(std::size_t depth) {
  std::string page = "<html><body>";
  for (std::size_t i = 0; i < depth; ++i) {
    page += "<marquee><table border=";
    page += static_cast<char>('0' + i % 3);
    page += "><tr><td><form><select><option>";
    if (i % 2 == 1) page += "<b>";
    page += 't';
    page += static_cast<char>('0' + i % 10);
  }
  for (std::size_t i = 0; i < depth; ++i) {
    if (i % 2 == 0) page += "</b></b>";
    page += "</option></select></form></td></tr></table></marquee>";
  }
  return page + "</table></body></html>";
}

class WarmPassMemory : public ::testing::TestWithParam<std::string> {};

// Pages of every size, called one after another in every order: each call
// gives what it gives on a fresh thread, whatever size of call came before.
TEST_P(WarmPassMemory, EachCallAfterAnyOtherGivesWhatAFreshThreadGives) {
  const ExportEntry& entry = testing::FindExport(GetParam());
  ScratchDir dir;
  const std::vector<std::string> pages = {NestedRemovals(1500), LargePage(40),   NestedRemovals(200),
                                          NestedRemovals(20),   NestedRemovals(1), "</b></marquee></b>",
                                          "",                   "<"};
  for (const CallArgs& args : entry.representative) {
    std::vector<Outcome> fresh;
    for (const std::string& page : pages) fresh.push_back(OnAFreshThread(entry, args, page, dir));
    std::thread warm([&] {
      for (std::size_t before = 0; before < pages.size(); ++before) {
        for (std::size_t i = 0; i < pages.size(); ++i) {
          if (i == before) continue;
          CallBoth(entry, args, pages[before], dir);
          SCOPED_TRACE("page " + std::to_string(i) + " after page " + std::to_string(before));
          const Outcome got = CallBoth(entry, args, pages[i], dir);
          ExpectSameOutcome(got, fresh[i]);
        }
      }
    });
    warm.join();
  }
}

INSTANTIATE_TEST_SUITE_P(PassLoopExports, WarmPassMemory, ::testing::ValuesIn(kPassLoopExports),
                         [](const auto& info) { return info.param; });

// A mask larger than what a thread keeps is given back after its call; the
// calls after it, small and large, still give what fresh threads give.
TEST(WarmPassMemoryBound, CallsAroundOneBeyondTheBoundGiveWhatFreshThreadsGive) {
  ScratchDir dir;
  const ExportEntry& entry = testing::FindExport("fHtmlDeleteMarqueeTag");
  std::string huge;
  while (huge.size() <= (std::size_t{64} << 20)) huge += "<marquee>a<marquee>b</marquee>c</marquee>d";
  const std::vector<std::string> after = {NestedRemovals(20), NestedRemovals(1500)};
  std::vector<Outcome> fresh;
  for (const std::string& page : after) fresh.push_back(OnAFreshThread(entry, CallArgs{}, page, dir));
  std::thread warm([&] {
    for (std::size_t i = 0; i < after.size(); ++i) {
      CallBoth(entry, CallArgs{}, huge, dir);
      const Outcome got = CallBoth(entry, CallArgs{}, after[i], dir);
      EXPECT_EQ(got.result, fresh[i].result);
      EXPECT_EQ(got.file, fresh[i].file);
      EXPECT_EQ(got.memory.bytes, fresh[i].memory.bytes);
    }
  });
  warm.join();
}

// The column-span repair and the office detection keep the block their
// document is read into from one call to the next. Only the two closing
// zeros behind a document are read before they are written, so those are
// what a call must find zero again. Each case's second document is the
// first one cut short by two bytes or more, so the bytes that the first call
// left behind continue it: "wo" then "rd" would make "word", "exc" then "el"
// would make "excel", and a value left open would read on into "word".
struct DetectionAfterDetection {
  const char* name;
  std::string before;
  std::int32_t before_code;
  std::string after;
  std::int32_t after_code;
};

const std::vector<DetectionAfterDetection> kDetectionAfterDetection = {
    {"word cut after wo", "<meta name=generator content=word>", 1, "<meta name=generator content=wo", 0},
    {"excel cut after exc", "<meta name=generator content=excel>", 2, "<meta name=generator content=exc", 0},
    {"powerpoint cut after powerpoi", "<meta name=Generator content=\"PowerPoint\">", 3,
     "<meta name=Generator content=\"PowerPoi", 0},
    // "wo" behind an Excel value: the first position that names an
    // application is still the one of "excel".
    {"excel before a cut word", "<meta name=generator content=excel word>", 2,
     "<meta name=generator content=excel wo", 2},
    // The leftover "el" would begin nothing here: the value ended at '>'.
    {"a tag ended before the cut", "<meta name=generator content=x>excel", 0, "<meta name=generator content=x>exc", 0},
};

TEST(WarmDetectionBlock, ADetectionAfterALongerOneReadsZeroWhereAFreshBlockDoes) {
  ScratchDir dir;
  const ExportEntry& entry = testing::FindExport("fCheckOfficeApp");
  for (const DetectionAfterDetection& c : kDetectionAfterDetection) {
    SCOPED_TRACE(c.name);
    std::thread warm([&] {
      const Outcome before = CallBoth(entry, CallArgs{}, c.before, dir);
      EXPECT_EQ(before.result, c.before_code);
      EXPECT_EQ(before.memory.value, c.before_code);
      const Outcome after = CallBoth(entry, CallArgs{}, c.after, dir);
      EXPECT_EQ(after.result, c.after_code);
      EXPECT_EQ(after.memory.value, c.after_code);
    });
    warm.join();
  }
}

// Pages rich in what each of the two reads: column definitions, rows too
// wide, digits up to a tag end, nested tables; and generator tags.
const std::vector<std::pair<std::string, std::string>> kCutPages = {
    {"fHtmlCheckColSpan",
     "<table><col span=2><tr><td colspan=3>a</td></tr><tr><td colspan=10>b</td><td>c</td></tr>"
     "<tr><td colspan=2>d</td><td><table><tr><td>e</td></tr><tr><td colspan=4>f</td></tr></table></td>"
     "<td colspan=12>g</td></tr></table><table><tr><th>h</th><th>i</th></tr><tr><td colspan=3>j</td></tr>"
     "<tr><td colspan=23>k</td></tr></table>"},
    {"fCheckOfficeApp",
     "<html><head><!-- c --><meta name=\"ProgId\" content=\"x\"><meta name=Generator content=\"Microsoft "
     "PowerPoint 15\"><meta name=generator content=excel></head>"},
};

// Whether the block that a call of the two takes on this thread for
// `document` reads zero in the two closing bytes behind it, as it takes it
// (block 0 of OwnBlocks, CopyPadded). A scan of the column-span repair can
// run on without end past a document whose closing zeros are missing, so
// the case checks them first and stops at once where they read otherwise.
// The check fills the block as the call would.
bool OwnBlockClosesWithZeros(const std::string& document) {
  OwnBlocks blocks;
  std::uint8_t* buffer = nullptr;
  const std::int64_t length =
      CopyPadded(reinterpret_cast<const std::uint8_t*>(document.data()), document.size(), blocks, 0, &buffer);
  return length == static_cast<std::int64_t>(document.size() + kClosingZeros) && buffer[document.size()] == 0 &&
         buffer[document.size() + 1] == 0;
}

// Every cut of such a page, each right after the whole page on one thread,
// gives what it gives on a fresh thread: the whole page's bytes behind the
// cut are what the kept block holds there.
TEST(WarmDetectionBlock, EveryCutAfterTheWholePageGivesWhatAFreshThreadGives) {
  ScratchDir dir;
  for (const auto& cut_page : kCutPages) {
    SCOPED_TRACE(cut_page.first);
    const ExportEntry& entry = testing::FindExport(cut_page.first);
    const std::string& page = cut_page.second;
    // Cuts from the shortest up, on a new thread: no call reads a byte that
    // one before it wrote, so each gives what a fresh block gives.
    std::vector<Outcome> fresh;
    std::thread fresh_thread([&] {
      for (std::size_t cut = 0; cut <= page.size(); ++cut)
        fresh.push_back(CallBoth(entry, CallArgs{}, page.substr(0, cut), dir));
    });
    fresh_thread.join();
    std::thread warm([&] {
      for (std::size_t cut = 0; cut <= page.size(); ++cut) {
        CallBoth(entry, CallArgs{}, page, dir);
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ASSERT_TRUE(OwnBlockClosesWithZeros(page.substr(0, cut))) << "the closing zeros read otherwise";
        // The block as the whole page's call leaves it, for the cut's call.
        CallBoth(entry, CallArgs{}, page, dir);
        ExpectSameOutcome(CallBoth(entry, CallArgs{}, page.substr(0, cut), dir), fresh[cut]);
      }
    });
    warm.join();
  }
}

// A call whose block cannot be had fails as a whole and leaves nothing
// allocated; the kept block of the thread serves the calls after it.
TEST(WarmDetectionBlock, AFailedAllocationFailsTheCallAndTheNextCallsStillHold) {
  const std::string colspan = "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=3>c</td></tr></table>";
  const std::string repaired = "<table><tr><td>a</td><td>b</td></tr><tr><td colspan=2>c</td></tr></table>";
  const std::string office = "<meta name=generator content=word>";
  std::thread warm([&] {
    // Blocks kept from calls before the fault.
    EXPECT_EQ(ToString(CheckColSpan(View(colspan)).bytes), repaired);
    EXPECT_EQ(CheckOfficeApp(View(office)), 1);
    // The first allocation of each call fails.
    platform::InstallFaultPlan(testing::PlanAt(platform::Call::kAllocate, 1));
    const Output repair = CheckColSpan(View(colspan));
    platform::CallCounts counts = platform::CurrentCounts();
    platform::ClearFaultPlan();
    EXPECT_GE(counts.calls[static_cast<int>(platform::Call::kAllocate)], 1u);
    EXPECT_EQ(counts.live_blocks, 0);
    EXPECT_FALSE(repair.written);
    EXPECT_TRUE(repair.bytes.empty());

    platform::InstallFaultPlan(testing::PlanAt(platform::Call::kAllocate, 1));
    const std::int32_t code = CheckOfficeApp(View(office));
    counts = platform::CurrentCounts();
    platform::ClearFaultPlan();
    EXPECT_GE(counts.calls[static_cast<int>(platform::Call::kAllocate)], 1u);
    EXPECT_EQ(counts.live_blocks, 0);
    EXPECT_EQ(code, 0);

    // "wo" at the end again after the fault: the block's last two bytes
    // read as zero still.
    EXPECT_EQ(CheckOfficeApp(View(office)), 1);
    EXPECT_EQ(CheckOfficeApp(View(office.substr(0, 31))), 0);
    EXPECT_EQ(ToString(CheckColSpan(View(colspan)).bytes), repaired);
  });
  warm.join();
}

}  // namespace
}  // namespace vormik
