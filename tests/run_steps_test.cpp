// RunSteps against the same steps applied one call at a time: the same
// values, the same bytes, the same failing step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "frame/platform.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/faults.h"
#include "support/generated_documents.h"
#include "support/step_chain.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::Chained;
using testing::ForEachCase;


void ExpectSame(const StepsOutput& got, const StepsOutput& want) {
  ASSERT_EQ(got.written, want.written);
  EXPECT_EQ(got.values, want.values);
  if (want.written) {
    EXPECT_TRUE(got.bytes == want.bytes) << got.bytes.size() << " bytes against " << want.bytes.size();
  } else {
    EXPECT_EQ(got.failed_step, want.failed_step);
  }
}

struct StepList {
  const char* why;
  std::vector<FilterStep> steps;
};

// Lists whose steps size their rooms differently (L, 2L, 2L + 100, links
// that may outgrow L, the column spans in place) and follow one another in
// every order of those sizes.
std::vector<StepList> StepLists() {
  const std::string alphabet(MarkerAlphabet());
  return {
      {"the README's steps",
       {FilterStep::Of(FilterStep::kDeleteMarqueeTag), FilterStep::Of(FilterStep::kDeleteFormInfo, 0x3FF), FilterStep::Of(FilterStep::kDeleteNothingEndTag),
        FilterStep::Of(FilterStep::kChangeNbsp), FilterStep::Of(FilterStep::kCheckAndCharset, FilterStep::kFoundCharset)}},
      {"br with the marker chosen, then nbsp, then a declared charset",
       {FilterStep::Of(FilterStep::kChangeBR, 0, 0, 1), FilterStep::Of(FilterStep::kChangeNbsp), FilterStep::Of(FilterStep::kCheckAndCharset, 3),
        FilterStep::Of(FilterStep::kDeleteMarqueeTag)}},
      {"br with a marker given, the entity marker, strip-br",
       {FilterStep::Of(FilterStep::kChangeBR, 5, 1, 2), FilterStep::Of(FilterStep::kChangeBR, MarkerEntityCode(), 1, 0),
        FilterStep::Of(FilterStep::kDeleteBRTag)}},
      {"links (rows may outgrow the document), then column spans, then tables",
       {FilterStep::Of(FilterStep::kLeaveLinkTag, 1), FilterStep::Of(FilterStep::kCheckColSpan), FilterStep::Of(FilterStep::kDeleteTableTag, 3),
        FilterStep::Of(FilterStep::kLeaveLinkTag, 0)}},
      {"column spans first and last, outer tables and table-only between",
       {FilterStep::Of(FilterStep::kCheckColSpan), FilterStep::Of(FilterStep::kDeleteOutSideTableTag), FilterStep::Of(FilterStep::kLeaveTableOnlyTag),
        FilterStep::Of(FilterStep::kCheckColSpan)}},
      {"images by name, sections cut and kept, image sources",
       {FilterStep::Of(FilterStep::kDeleteImgTag, 1, 0, 0, "i.gif\r\nj"), FilterStep::Of(FilterStep::kDeleteSelectCommentData, 0, 0, 0, "<!--", "-->"),
        FilterStep::Of(FilterStep::kLeaveSelectCommentData, 0, 0, 0, "<body", "</body>"), FilterStep::Of(FilterStep::kLeaveImgSrc)}},
      {"the guessed charset declared twice", 
       {FilterStep::Of(FilterStep::kCheckAndCharset, FilterStep::kGuessedCharset), FilterStep::Of(FilterStep::kDeleteImgTag, 0),
        FilterStep::Of(FilterStep::kCheckAndCharset, FilterStep::kGuessedCharset)}},
      {"a step that refuses: a section filter without its end marker",
       {FilterStep::Of(FilterStep::kDeleteMarqueeTag), FilterStep::Of(FilterStep::kDeleteSelectCommentData, 0, 0, 0, "<!--"),
        FilterStep::Of(FilterStep::kChangeNbsp)}},
  };
}

TEST(RunSteps, HandWorkedChains) {
  struct Case {
    const char* why;
    std::string document;
    std::vector<FilterStep> steps;
    bool written;
    std::vector<std::int32_t> values;
    std::string bytes;
  };
  const Case cases[] = {
      {"no steps: the document itself", "a<b>", {}, true, {}, "a<b>"},
      {"marquee tags go, then the nbsp becomes a space",
       "<marquee>a&nbsp;b</marquee>", {FilterStep::Of(FilterStep::kDeleteMarqueeTag), FilterStep::Of(FilterStep::kChangeNbsp)}, true, {1, 1},
       "a b"},
      {"strip-br, then the end tag that closes nothing goes",
       "x<br>y</i>", {FilterStep::Of(FilterStep::kDeleteBRTag), FilterStep::Of(FilterStep::kDeleteNothingEndTag)}, true, {1, 1}, "xy"},
      {"a page without a declared charset is left as it is",
       "<p>x", {FilterStep::Of(FilterStep::kChangeNbsp), FilterStep::Of(FilterStep::kCheckAndCharset, FilterStep::kFoundCharset)}, true,
       {1, FilterStep::kCharsetNotKnown}, "<p>x"},
      {"the second step refuses: a section filter needs both markers",
       "<img src=a>", {FilterStep::Of(FilterStep::kDeleteMarqueeTag), FilterStep::Of(FilterStep::kLeaveSelectCommentData, 0, 0, 0, "", "b")},
       false, {1}, ""},
  };
  ForEachCase(cases, [](const Case& c) {
    const StepsOutput out =
        RunSteps({reinterpret_cast<const std::uint8_t*>(c.document.data()), c.document.size()}, c.steps);
    ASSERT_EQ(out.written, c.written);
    EXPECT_EQ(out.values, c.values);
    if (c.written) {
      EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), c.bytes);
    } else {
      EXPECT_EQ(out.failed_step, 1u);
    }
  });
}

TEST(RunSteps, EqualsChainedCallsOnTheCorpus) {
  const auto lists = StepLists();
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    ForEachCase(lists, [&](const StepList& list) { ExpectSame(RunSteps(page.View(), list.steps), Chained(page.View(), list.steps)); });
  });
}

TEST(RunSteps, EqualsChainedCallsOnGeneratedDocuments) {
  const auto lists = StepLists();
  auto documents = testing::GeneratedMarkupDocuments(400, 60);
  for (auto& d : testing::GeneratedTableDocuments(300, 60)) documents.push_back(std::move(d));
  // A large document before small ones: the kept buffers hold its bytes.
  documents.insert(documents.begin() + 1, std::string(3 << 20, 'x') + "<br><a href=u>&nbsp;</a>");
  for (const std::string& d : documents) {
    SCOPED_TRACE(d.substr(0, 200));
    const Bytes bytes{reinterpret_cast<const std::uint8_t*>(d.data()), d.size()};
    ForEachCase(lists, [&](const StepList& list) { ExpectSame(RunSteps(bytes, list.steps), Chained(bytes, list.steps)); });
  }
}

// Threads each keep their own two buffers: RunSteps on several threads at
// once gives what the chained calls give on one.
TEST(RunSteps, EqualsChainedCallsOnSeveralThreads) {
  const auto lists = StepLists();
  const auto documents = testing::GeneratedMarkupDocuments(120, 80);
  std::vector<StepsOutput> want;
  for (const std::string& d : documents)
    for (const StepList& list : lists)
      want.push_back(Chained({reinterpret_cast<const std::uint8_t*>(d.data()), d.size()}, list.steps));
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < want.size(); ++k) {
        // Each thread starts at another document, so that they differ in size.
        const std::size_t at = (k + t * 37) % want.size();
        const std::string& d = documents[at / lists.size()];
        const StepsOutput got =
            RunSteps({reinterpret_cast<const std::uint8_t*>(d.data()), d.size()}, lists[at % lists.size()].steps);
        if (got.written != want[at].written || got.values != want[at].values || got.bytes != want[at].bytes)
          ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

// Every allocation of the call fails in turn: the call writes nothing and
// leaves no block behind, or (where an allocation has a fallback) gives the
// same bytes.
TEST(RunSteps, FailsCleanlyWhenEachAllocationFails) {
  const std::string page =
      "<html><head></head><body><marquee>a<br>b&nbsp;<a href=\"u\">l</a><table><tr><td colspan=3>x</table>"
      "</i></body></html>";
  const Bytes bytes{reinterpret_cast<const std::uint8_t*>(page.data()), page.size()};
  ForEachCase(StepLists(), [&](const StepList& list) {
    const StepsOutput want = Chained(bytes, list.steps);
    StepsOutput got;
    const auto call = [&] {
      got = RunSteps(bytes, list.steps);
      return got.written ? 1 : 0;
    };
    const testing::FaultOutcome whole = testing::RunWithFault(platform::Call::kAllocate, 0, call);
    ExpectSame(got, want);
    const platform::CallCounts counted = [&] {
      platform::InstallFaultPlan(platform::FaultPlan{});
      call();
      const platform::CallCounts c = platform::CurrentCounts();
      platform::ClearFaultPlan();
      return c;
    }();
    EXPECT_EQ(whole.live_blocks, 0);
    const unsigned allocations = counted.calls[static_cast<int>(platform::Call::kAllocate)];
    EXPECT_GT(allocations, 0u);
    for (unsigned k = 1; k <= allocations; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k));
      const testing::FaultOutcome outcome = testing::RunWithFault(platform::Call::kAllocate, k, call);
      EXPECT_EQ(outcome.live_blocks, 0);
      if (got.written) {
        EXPECT_TRUE(got.bytes == want.bytes);
        EXPECT_EQ(got.values, want.values);
      } else {
        EXPECT_LT(got.failed_step, list.steps.size());
        EXPECT_TRUE(std::equal(got.values.begin(), got.values.end(), want.values.begin()));
      }
    }
  });
}

}  // namespace
}  // namespace vormik
