// The in-memory entry vormik_run_steps: its steps are checked as
// vormik_filter checks one call (names, counts, pointers, lengths in their
// low 16 bits), a step that writes nothing is named, and a run gives the
// bytes and values of the same calls of vormik_filter one after the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "vormik.h"

namespace vormik {
namespace {

using testing::ByteVector;
using testing::ToBytes;

// One step as the test writes it: a name, its integers and its blobs.
struct StepCall {
  const char* name;
  std::vector<std::int32_t> args;
  std::vector<std::string> blobs;
};

// The arrays that a VormikStep points into, kept alive with it.
struct StepArrays {
  std::vector<const std::uint8_t*> blobs;
  std::vector<std::size_t> lengths;
};

// What one vormik_run_steps call gave.
struct RunResult {
  std::int32_t status = 0;
  std::vector<std::int32_t> values;
  std::size_t failed_step = 0;
  bool output_null = true;
  ByteVector bytes;
};

std::vector<VormikStep> CStepsOf(const std::vector<StepCall>& calls, std::vector<StepArrays>& arrays) {
  arrays.resize(calls.size());
  std::vector<VormikStep> steps;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    for (const std::string& blob : calls[i].blobs) {
      arrays[i].blobs.push_back(reinterpret_cast<const std::uint8_t*>(blob.data()));
      arrays[i].lengths.push_back(blob.size());
    }
    steps.push_back(VormikStep{calls[i].name, calls[i].args.data(), calls[i].args.size(), arrays[i].blobs.data(),
                               arrays[i].lengths.data(), calls[i].blobs.size()});
  }
  return steps;
}

RunResult RunCSteps(const ByteVector& input, const std::vector<VormikStep>& steps) {
  RunResult r;
  r.values.assign(steps.size(), 77);  // the call must set every one
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  r.status = vormik_run_steps(input.data(), input.size(), steps.data(), steps.size(), r.values.data(),
                              &r.failed_step, &output, &length);
  r.output_null = output == nullptr;
  if (output != nullptr) r.bytes.assign(output, output + length);
  vormik_free(output);
  return r;
}

RunResult RunEntry(const ByteVector& input, const std::vector<StepCall>& calls) {
  std::vector<StepArrays> arrays;
  return RunCSteps(input, CStepsOf(calls, arrays));
}

// The same steps as vormik_filter calls, one after the other; a declaration
// of the charset found takes it from fHtmlGetCharset on the step's document.
RunResult Chained(const ByteVector& input, const std::vector<StepCall>& calls) {
  RunResult r;
  r.values.assign(calls.size(), 0);
  r.failed_step = calls.size();
  r.bytes = input;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    StepCall call = calls[i];
    std::int32_t value = 0;
    std::uint8_t* output = nullptr;
    std::size_t length = 0;
    if (std::string(call.name) == "fHtmlCheckAndCharset" && call.args[0] == VORMIK_CHARSET_FOUND) {
      vormik_filter("fHtmlGetCharset", r.bytes.data(), r.bytes.size(), nullptr, 0, nullptr, nullptr, 0, &value,
                    &output, &length);
      if (value < 0) {
        r.values[i] = -1;
        continue;
      }
      call.args[0] = value;
    }
    const std::vector<StepCall> one{call};
    std::vector<StepArrays> arrays;
    const VormikStep step = CStepsOf(one, arrays)[0];
    const std::int32_t status = vormik_filter(step.name, r.bytes.data(), r.bytes.size(), step.args, step.arg_count,
                                              step.blobs, step.blob_lengths, step.blob_count, &value, &output,
                                              &length);
    if (status != VORMIK_STATUS_OK) {
      r.status = status;
      r.failed_step = i;
      r.bytes.clear();
      return r;
    }
    r.values[i] = value;
    r.bytes.assign(output, output + length);
    vormik_free(output);
  }
  r.output_null = r.bytes.empty();
  return r;
}

void ExpectNothingRan(const RunResult& r) {
  EXPECT_TRUE(r.output_null);
  EXPECT_EQ(r.values, std::vector<std::int32_t>(r.values.size(), 0));
}

const ByteVector kPage = ToBytes("a<marquee>b</marquee>c<img src=\"x.gif\">d<!--s-->e<!--t-->f");

struct CheckCase {
  const char* why;
  std::vector<StepCall> steps;
  std::int32_t status;
  std::size_t failed_step;
};

TEST(RunStepsEntry, RefusesStepsThatVormikFilterWouldRefuse) {
  const CheckCase cases[] = {
      {"a name that no export has", {{"fHtmlDeleteMarqueeTag", {}, {}}, {"fHtmlNothing", {}, {}}},
       VORMIK_STATUS_UNKNOWN_FILTER, 1},
      {"the union is no step", {{"fHtmlUnionHtml", {}, {"x"}}}, VORMIK_STATUS_UNKNOWN_FILTER, 0},
      {"a detection is no step", {{"fHtmlChange_nbsp", {}, {}}, {"fHtmlGetCharset", {}, {}}},
       VORMIK_STATUS_UNKNOWN_FILTER, 1},
      {"the conversion is no step", {{"ToUtf8", {0}, {""}}}, VORMIK_STATUS_UNKNOWN_FILTER, 0},
      {"a null name", {{"fHtmlDeleteMarqueeTag", {}, {}}, {nullptr, {}, {}}}, VORMIK_STATUS_BAD_ARGUMENTS, 1},
      {"an argument too few", {{"fHtmlDeleteFormInfo", {}, {}}}, VORMIK_STATUS_BAD_ARGUMENTS, 0},
      {"an argument too many", {{"fHtmlDeleteMarqueeTag", {1}, {}}}, VORMIK_STATUS_BAD_ARGUMENTS, 0},
      {"the br call without its run mode", {{"fHtmlChangeBR", {0, 1}, {}}}, VORMIK_STATUS_BAD_ARGUMENTS, 0},
      {"the image names missing", {{"fHtmlDeleteImgTag", {0, 0}, {}}}, VORMIK_STATUS_BAD_ARGUMENTS, 0},
      {"an end marker missing", {{"fHtmlDeleteSelectCommentData", {5, 5}, {"<!--s"}}}, VORMIK_STATUS_BAD_ARGUMENTS,
       0},
      {"a names length beyond its blob",
       {{"fHtmlDeleteMarqueeTag", {}, {}}, {"fHtmlDeleteImgTag", {4, 1}, {"x.g"}}}, VORMIK_STATUS_BAD_ARGUMENTS, 1},
      {"a names length whose low 16 bits pass its blob", {{"fHtmlDeleteImgTag", {0x10005, 1}, {"x.gi"}}},
       VORMIK_STATUS_BAD_ARGUMENTS, 0},
      {"an end length beyond its blob", {{"fHtmlLeaveSelectCommentData", {6, 7}, {"<!--s-", "<!--t-"}}},
       VORMIK_STATUS_BAD_ARGUMENTS, 0},
  };
  testing::ForEachCase(cases, [](const CheckCase& c) {
    const RunResult r = RunEntry(kPage, c.steps);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.failed_step, c.failed_step);
    ExpectNothingRan(r);
  });
}

TEST(RunStepsEntry, LengthsAreReadInTheirLow16Bits) {
  // 0x10003 reads as 3: "x.g" is listed, the image goes; 0x20003 as 3 too;
  // 0x10001 reads as 1: "x" alone is listed, the image goes; 0x10002 as 2:
  // "xy" is not in "x.gif", the image stays.
  const ByteVector without_image = ToBytes("a<marquee>b</marquee>cd<!--s-->e<!--t-->f");
  EXPECT_EQ(RunEntry(kPage, {{"fHtmlDeleteImgTag", {0x10003, 1}, {"x.gif"}}}).bytes, without_image);
  EXPECT_EQ(RunEntry(kPage, {{"fHtmlDeleteImgTag", {0x20003, 1}, {"x.gif"}}}).bytes, without_image);
  EXPECT_EQ(RunEntry(kPage, {{"fHtmlDeleteImgTag", {0x10001, 1}, {"xyyy"}}}).bytes, without_image);
  EXPECT_EQ(RunEntry(kPage, {{"fHtmlDeleteImgTag", {0x10002, 1}, {"xyyy"}}}).bytes, kPage);
  // A length that reads as negative is not bounded by its blob: the filter
  // refuses it (modes 1 and 2), or does not read the names (every image).
  struct Case {
    const char* why;
    StepCall step;
    std::int32_t status;
    const char* bytes;
  };
  const Case cases[] = {
      {"names length -1, mode 1", {"fHtmlDeleteImgTag", {-1, 1}, {""}}, VORMIK_STATUS_NOT_WRITTEN, ""},
      {"names length 0x8000, mode 2", {"fHtmlDeleteImgTag", {0x8000, 2}, {"x"}}, VORMIK_STATUS_NOT_WRITTEN, ""},
      {"names length -1, every image", {"fHtmlDeleteImgTag", {-1, 0}, {""}}, VORMIK_STATUS_OK,
       "a<marquee>b</marquee>cd<!--s-->e<!--t-->f"},
      {"a start length 0", {"fHtmlDeleteSelectCommentData", {0, 6}, {"<!--s-", "<!--t-"}},
       VORMIK_STATUS_NOT_WRITTEN, ""},
      {"an end length 0x1FFFF", {"fHtmlLeaveSelectCommentData", {6, 0x1FFFF}, {"<!--s-", ""}},
       VORMIK_STATUS_NOT_WRITTEN, ""},
      {"a start length 0x10006", {"fHtmlDeleteSelectCommentData", {0x10006, 6}, {"<!--s-", "<!--t-"}},
       VORMIK_STATUS_OK, "a<marquee>b</marquee>c<img src=\"x.gif\">d->f"},
  };
  testing::ForEachCase(cases, [](const Case& c) {
    const RunResult r = RunEntry(kPage, {{"fHtmlDeleteMarqueeTag", {}, {}}, c.step});
    EXPECT_EQ(r.status, c.status);
    if (c.status == VORMIK_STATUS_OK) {
      // After the marquee step: its tags are gone as well.
      std::string want = c.bytes;
      for (const char* tag : {"<marquee>", "</marquee>"}) want.erase(want.find(tag), std::string(tag).size());
      EXPECT_EQ(r.bytes, ToBytes(want));
      EXPECT_EQ(r.failed_step, 2u);
    } else {
      EXPECT_EQ(r.failed_step, 1u);
      EXPECT_TRUE(r.output_null);
      EXPECT_EQ(r.values, (std::vector<std::int32_t>{1, 0}));
    }
  });
}

TEST(RunStepsEntry, RefusesNullPointersOfTheCall) {
  const std::int32_t kinds = VORMIK_FORM_ALL;
  const std::vector<VormikStep> one{VormikStep{"fHtmlDeleteFormInfo", &kinds, 1, nullptr, nullptr, 0}};
  std::int32_t value = 5;
  std::size_t failed = 9;
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  const std::uint8_t* page = kPage.data();
  EXPECT_EQ(vormik_run_steps(page, kPage.size(), one.data(), 1, &value, nullptr, &output, &length),
            VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_run_steps(page, kPage.size(), one.data(), 1, &value, &failed, nullptr, &length),
            VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_run_steps(page, kPage.size(), one.data(), 1, &value, &failed, &output, nullptr),
            VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_run_steps(page, kPage.size(), nullptr, 1, &value, &failed, &output, &length),
            VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(vormik_run_steps(page, kPage.size(), one.data(), 1, nullptr, &failed, &output, &length),
            VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_run_steps(nullptr, 3, one.data(), 1, &value, &failed, &output, &length),
            VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(output, nullptr);
  // Within a step: integers or blobs missing where their count is not 0, a
  // null blob of nonzero length.
  const char* marker = "<!--s-";
  const std::uint8_t* blobs[] = {reinterpret_cast<const std::uint8_t*>(marker), nullptr};
  const std::size_t lengths[] = {6, 6};
  const std::int32_t marker_lengths[] = {6, 6};
  const VormikStep bad[] = {
      {"fHtmlDeleteFormInfo", nullptr, 1, nullptr, nullptr, 0},
      {"fHtmlDeleteSelectCommentData", marker_lengths, 2, nullptr, lengths, 2},
      {"fHtmlDeleteSelectCommentData", marker_lengths, 2, blobs, nullptr, 2},
      {"fHtmlDeleteSelectCommentData", marker_lengths, 2, blobs, lengths, 2},
  };
  for (const VormikStep& step : bad) {
    SCOPED_TRACE(step.name);
    const VormikStep steps[] = {one[0], step};
    std::int32_t values[2] = {7, 7};
    EXPECT_EQ(vormik_run_steps(page, kPage.size(), steps, 2, values, &failed, &output, &length),
              VORMIK_STATUS_BAD_ARGUMENTS);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(output, nullptr);
  }
}

TEST(RunStepsEntry, HandWorkedRuns) {
  // No steps: the document as it is; an empty one gives no output block.
  RunResult r = RunEntry(kPage, {});
  EXPECT_EQ(r.status, VORMIK_STATUS_OK);
  EXPECT_EQ(r.bytes, kPage);
  EXPECT_TRUE(RunEntry({}, {}).output_null);
  // marquee, then every "<br>", then "&nbsp;": each on the output before.
  r = RunEntry(ToBytes("a<marquee>b</marquee>c<br>d&nbsp;"),
               {{"fHtmlDeleteMarqueeTag", {}, {}}, {"fHtmlDeleteBRTag", {}, {}}, {"fHtmlChange_nbsp", {}, {}}});
  EXPECT_EQ(r.status, VORMIK_STATUS_OK);
  EXPECT_EQ(r.bytes, ToBytes("abcd "));
  EXPECT_EQ(r.values, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(r.failed_step, 3u);
  // A "<br>" deletion that finds none returns 0 and still writes.
  r = RunEntry(ToBytes("x"), {{"fHtmlDeleteBRTag", {}, {}}, {"fHtmlChange_nbsp", {}, {}}});
  EXPECT_EQ(r.status, VORMIK_STATUS_OK);
  EXPECT_EQ(r.bytes, ToBytes("x"));
  EXPECT_EQ(r.values, (std::vector<std::int32_t>{0, 1}));
  // The section markers in their order, start then end; a kept section
  // keeps them.
  r = RunEntry(kPage, {{"fHtmlLeaveSelectCommentData", {6, 6}, {"<!--s-", "<!--t-"}}});
  EXPECT_EQ(r.bytes, ToBytes("<!--s-->e<!--t-"));
  // The form controls by their flags, the image by its mode after its length.
  r = RunEntry(ToBytes("<form><input>x</form><img src=\"a.png\"><img src=\"b.gif\">"),
               {{"fHtmlDeleteFormInfo", {VORMIK_FORM_INPUT}, {}}, {"fHtmlDeleteImgTag", {3, 2}, {"gif"}}});
  EXPECT_EQ(r.bytes, ToBytes("<form>x</form><img src=\"b.gif\">"));
}

TEST(RunStepsEntry, EqualsChainedFilterCallsOnTheCorpus) {
  const std::vector<std::vector<StepCall>> lists = {
      {{"fHtmlDeleteMarqueeTag", {}, {}},
       {"fHtmlDeleteFormInfo", {VORMIK_FORM_ALL}, {}},
       {"fHtmlDeleteNothingEndTag", {}, {}},
       {"fHtmlChange_nbsp", {}, {}},
       {"fHtmlCheckAndCharset", {VORMIK_CHARSET_FOUND}, {}}},
      {{"fHtmlDeleteImgTag", {7, 1}, {"gif\r\njp"}},
       {"fHtmlDeleteTableTag", {3}, {}},
       {"fHtmlCheckColSpan", {}, {}},
       {"fHtmlChangeBR", {5, 1, 2}, {}},
       {"fHtmlDeleteSelectCommentData", {4, 3}, {"<!--", "-->"}},
       {"fHtmlCheckAndCharset", {VORMIK_CHARSET_EUC_JP}, {}}},
      {{"fHtmlChangeBR", {0, 0, 1}, {}},
       {"fHtmlDeleteOutSideTableTag", {}, {}},
       {"fHtmlLeaveTableOnlyTag", {}, {}},
       {"fHtmlDeleteBRTag", {}, {}}},
      {{"fHtmlLeaveSelectCommentData", {5, 6}, {"<body", "</body"}},
       {"fHtmlLeaveLinkTag", {1}, {}},
       {"fHtmlDeleteImgTag", {0, 0}, {""}}},
      {{"fHtmlLeaveImgSrc", {}, {}}, {"fHtmlDeleteTableTag", {1}, {}}},
  };
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    for (std::size_t k = 0; k < lists.size(); ++k) {
      SCOPED_TRACE("step list " + std::to_string(k));
      const RunResult want = Chained(page.bytes, lists[k]);
      const RunResult got = RunEntry(page.bytes, lists[k]);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.failed_step, want.failed_step);
      EXPECT_EQ(got.values, want.values);
      EXPECT_TRUE(got.bytes == want.bytes);
    }
  });
}

}  // namespace
}  // namespace vormik
