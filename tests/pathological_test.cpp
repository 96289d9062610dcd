// Every export on the worst inputs there are (tests/support/pathological_pages.h):
// each call finishes, well within a generous bound, and what it writes keeps
// its bound. A call that runs past the bound fails its test and is left to
// run on its own thread, so that the other cases still report.
//
// Sizes: tens of megabytes and nesting ten thousand deep in an optimised
// build; smaller under the sanitizers and in a debug build. The environment
// variables VORMIK_PATHOLOGICAL_SIZE and VORMIK_PATHOLOGICAL_DEPTH set other
// sizes (a hundred thousand deep, say), for a run by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/export_table.h"
#include "support/files.h"
#include "support/pathological_pages.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORMIK_INSTRUMENTED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
#define VORMIK_INSTRUMENTED 1
#endif

namespace vormik {
namespace {

using testing::CallArgs;
using testing::ExportEntry;
using testing::ExportTable;
using testing::Shape;
using testing::View;

constexpr std::chrono::seconds kGenerousBound{120};

#ifdef VORMIK_INSTRUMENTED
constexpr std::size_t kFlatSize = 2u << 20;
constexpr std::size_t kDepth = 2000;
constexpr std::size_t kRemovalDepth = 20000;
#else
constexpr std::size_t kFlatSize = 24u << 20;
constexpr std::size_t kDepth = 10000;
constexpr std::size_t kRemovalDepth = 100000;
#endif

std::size_t FromEnvironment(const char* name, std::size_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : fallback;
}

struct Work {
  const ExportEntry* entry;
  CallArgs args;
  std::string input;
  std::string first;
  std::string list;
  std::string list2;
  Output output;
};

// Runs the call on a thread of its own. False when it has not returned
// within the bound; the thread then keeps `work` alive until it returns.
bool FinishesInTime(const std::shared_ptr<Work>& work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([work, done] {
    if (!work->list.empty()) work->args.list = work->list.c_str();
    if (!work->list2.empty()) work->args.list2 = work->list2.c_str();
    work->output = work->entry->in_memory(View(work->input), View(work->first), work->args);
    done->set_value();
  }).detach();
  return finished.wait_for(kGenerousBound) == std::future_status::ready;
}

void ExpectFinishes(std::shared_ptr<Work> work, const std::string& why) {
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(FinishesInTime(work)) << why << ": no result after " << kGenerousBound.count() << " s";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (work->output.written) {
    EXPECT_TRUE(testing::WithinBound(*work->entry, View(work->input), View(work->first), work->output)) << why;
  }
  // Shown with the test's output, so that a run tells how costs grow.
  if (seconds > 1.0) std::printf("  %-28s %-26s %7.2f s\n", work->entry->name, why.c_str(), seconds);
}

class Pathological : public ::testing::TestWithParam<std::string> {};

TEST_P(Pathological, EveryPageFinishes) {
  const ExportEntry& e = testing::FindExport(GetParam());
  const std::size_t size = FromEnvironment("VORMIK_PATHOLOGICAL_SIZE", kFlatSize);
  const std::size_t depth = FromEnvironment("VORMIK_PATHOLOGICAL_DEPTH", kDepth);
  for (const auto& kind : testing::PathologicalKinds()) {
    const std::string page = kind.make(kind.nested ? depth : size);
    for (const CallArgs& args : e.representative) {
      auto work = std::make_shared<Work>(Work{&e, args, page, {}, {}, {}, {}});
      // The union joins the page into itself: both documents pathological.
      if (e.shape == Shape::kRewritesFirst) work->first = page;
      if (args.list != nullptr) work->list = args.list;
      if (args.list2 != nullptr) work->list2 = args.list2;
      ExpectFinishes(work, kind.name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExport, Pathological, ::testing::ValuesIn(testing::ExportNames()),
                         [](const auto& info) { return info.param; });

// The elements of the removal filters nested deep, with one end tag too
// many for the unmatched end tags: every level goes, whatever the depth.
TEST(PathologicalNesting, EveryLevelGoes) {
  const std::size_t depth = FromEnvironment("VORMIK_REMOVAL_DEPTH", kRemovalDepth);
  struct Nesting {
    const char* export_name;
    std::int32_t first;
    const char* open;
    const char* close;
    std::string expected;
  };
  const Nesting nestings[] = {
      {"fHtmlDeleteMarqueeTag", 0, "<marquee>", "</marquee>", "deep"},
      {"fHtmlDeleteFormInfo", 0x3FF, "<form><select><option>", "</option></select></form>", "deep"},
      {"fHtmlDeleteFormInfo", 0x3FF, "<fieldset><legend>a</legend><label><input>", "</label></fieldset>",
       testing::Repeat("a", depth) + "deep"},
      {"fHtmlDeleteTableTag", 3, "<table border=0><tr><td>", "</td></tr></table>",
       testing::Nested("<tr><td>", "</td></tr>", depth)},
      {"fHtmlDeleteTableTag", 1, "<table border=0><table border=1>", "</table></table>",
       testing::Nested("<table border=1>", "</table>", depth)},
      {"fHtmlDeleteNothingEndTag", 0, "<b>", "</b>", testing::Nested("<b>", "</b>", depth)},
  };
  for (const Nesting& nesting : nestings) {
    std::string page = testing::Nested(nesting.open, nesting.close, depth);
    if (std::string_view(nesting.export_name) == "fHtmlDeleteNothingEndTag") page += nesting.close;
    auto work = std::make_shared<Work>(Work{&testing::FindExport(nesting.export_name), {}, page, {}, {}, {}, {}});
    work->args.first = nesting.first;
    ExpectFinishes(work, std::string(nesting.open) + " nested");
    EXPECT_TRUE(work->output.written) << nesting.open;
    EXPECT_TRUE(testing::ToString(work->output.bytes) == nesting.expected) << nesting.export_name << " " << nesting.open;
  }
}

// Ten thousand image names against a page of image tags, in both modes that
// read the list.
TEST(PathologicalLists, TenThousandImageNames) {
  const ExportEntry& e = testing::FindExport("fHtmlDeleteImgTag");
  const std::string list = testing::ImageNameList(10000);
  ASSERT_LE(list.size(), 32767u);
  for (const std::int32_t mode : {1, 2}) {
    auto work = std::make_shared<Work>(Work{&e, {}, testing::ImageTagsPage(kFlatSize / 32), {}, list, {}, {}});
    work->args.first = mode;
    work->args.list_length = static_cast<std::int32_t>(list.size());
    ExpectFinishes(work, "mode " + std::to_string(mode));
  }
}

// Markers of the longest length a caller can give (32 767 bytes), on a page
// of that length: one that is the page itself, one that differs from the
// page in its last byte only (each start is a near match).
TEST(PathologicalLists, MarkersAsLongAsThePage) {
  const std::string page(32767, 'a');
  const std::string near = std::string(32766, 'a') + "b";
  const std::string exact = page;
  for (const char* name : {"fHtmlDeleteSelectCommentData", "fHtmlLeaveSelectCommentData"}) {
    const ExportEntry& e = testing::FindExport(name);
    for (const std::string* marker : {&near, &exact}) {
      auto work = std::make_shared<Work>(Work{&e, {}, page, {}, *marker, *marker, {}});
      work->args.list_length = static_cast<std::int32_t>(marker->size());
      work->args.list2_length = static_cast<std::int32_t>(marker->size());
      ExpectFinishes(work, marker == &near ? "near-miss markers" : "the page as marker");
    }
  }
}

}  // namespace
}  // namespace vormik
