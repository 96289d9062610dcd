// The held outputs of the in-memory entry: vormik_run_steps_fd reads an open
// file straight into the document and gives the bytes and values of
// vormik_run_steps on the same bytes; vormik_filter_held gives those of
// vormik_filter; vormik_held_output shows the last held output, untouched by
// other calls, until the next held call. A descriptor that cannot be read
// whole is refused, never taken short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/faults.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ByteVector;
using testing::ScratchDir;
using testing::ToBytes;
using testing::WriteFile;

// A step without byte arguments.
struct PlainStep {
  const char* name;
  std::vector<std::int32_t> args;
};

std::vector<VormikStep> CSteps(const std::vector<PlainStep>& steps) {
  std::vector<VormikStep> c;
  for (const PlainStep& s : steps) c.push_back(VormikStep{s.name, s.args.data(), s.args.size(), nullptr, nullptr, 0});
  return c;
}

// The held output as bytes, or none when the view gives no output.
struct View {
  std::int32_t status = 0;
  bool null = true;
  ByteVector bytes;
};

View HeldView() {
  View v;
  const std::uint8_t* output = reinterpret_cast<const std::uint8_t*>(&v);  // must be overwritten
  std::size_t length = 99;
  v.status = vormik_held_output(&output, &length);
  v.null = output == nullptr;
  if (output != nullptr) v.bytes.assign(output, output + length);
  if (output == nullptr) {
    EXPECT_EQ(length, 0u);
  }
  return v;
}

// What one vormik_run_steps_fd call gave, with the view after it.
struct FdRun {
  std::int32_t status = 0;
  std::vector<std::int32_t> values;
  std::size_t failed_step = 0;
  std::size_t input_length = 0;
  View view;
};

FdRun RunFd(int fd, const std::vector<PlainStep>& steps) {
  FdRun r;
  r.values.assign(steps.size(), 77);  // the call must set every one
  r.input_length = 77;
  const auto c = CSteps(steps);
  r.status = vormik_run_steps_fd(fd, c.data(), c.size(), r.values.data(), &r.failed_step, &r.input_length);
  r.view = HeldView();
  return r;
}

// A file of `bytes` in `dir`, open for reading.
int OpenWith(const ScratchDir& dir, const std::string& name, std::string_view bytes) {
  const std::string path = dir.File(name);
  WriteFile(path, bytes);
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

struct FdCase {
  const char* why;
  std::string input;
  std::vector<PlainStep> steps;
  std::string output;
  std::vector<std::int32_t> values;
};

TEST(HeldOutput, RunsStepsOnAnOpenFileAsTheCaseTableSays) {
  const FdCase cases[] = {
      {"one step: the tags of the marquee go, its text stays",
       "<p><marquee a=1>hi</marquee></p>",
       {{"fHtmlDeleteMarqueeTag", {}}},
       "<p>hi</p>",
       {1}},
      {"two steps, each on the output of the one before",
       "<p><marquee>a&nbsp;b</marquee></p>",
       {{"fHtmlDeleteMarqueeTag", {}}, {"fHtmlChange_nbsp", {}}},
       "<p>a b</p>",
       {1, 1}},
      {"a step with nothing to do still writes: its value says so", "<p>x</p>", {{"fHtmlDeleteBRTag", {}}},
       "<p>x</p>", {0}},
      {"no steps: the output is the file", "<b>as it is</b>", {}, "<b>as it is</b>", {}},
      {"an empty file gives an empty output", "", {{"fHtmlDeleteMarqueeTag", {}}}, "", {1}},
  };
  ScratchDir dir;
  testing::ForEachCase(cases, [&](const FdCase& c) {
    const int fd = OpenWith(dir, "page.html", c.input);
    ASSERT_GE(fd, 0);
    // The file is read from its first byte wherever the descriptor stands.
    if (!c.input.empty()) {
      ASSERT_EQ(lseek(fd, 1, SEEK_SET), 1);
    }
    const FdRun r = RunFd(fd, c.steps);
    EXPECT_EQ(r.status, VORMIK_STATUS_OK);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.failed_step, c.steps.size());
    EXPECT_EQ(r.input_length, c.input.size());
    EXPECT_EQ(r.view.status, VORMIK_STATUS_OK);
    EXPECT_EQ(r.view.bytes, ToBytes(c.output));
    EXPECT_EQ(r.view.null, c.output.empty());
    // The descriptor stays open, at the end of what was read.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(c.input.size()));
    close(fd);
  });
}

TEST(HeldOutput, GivesTheBytesAndValuesOfTheCopyingCallsOnEveryPage) {
  const std::vector<PlainStep> steps = {
      {"fHtmlDeleteMarqueeTag", {}}, {"fHtmlDeleteFormInfo", {VORMIK_FORM_ALL}}, {"fHtmlDeleteNothingEndTag", {}},
      {"fHtmlChange_nbsp", {}}};
  const auto c = CSteps(steps);
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    std::vector<std::int32_t> want_values(steps.size());
    std::size_t want_failed = 0;
    std::uint8_t* copy = nullptr;
    std::size_t copy_length = 0;
    const std::int32_t want = vormik_run_steps(page.bytes.data(), page.bytes.size(), c.data(), c.size(),
                                               want_values.data(), &want_failed, &copy, &copy_length);
    const ByteVector want_bytes = copy == nullptr ? ByteVector() : ByteVector(copy, copy + copy_length);
    vormik_free(copy);

    const int fd = open(page.path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FdRun r = RunFd(fd, steps);
    close(fd);
    EXPECT_EQ(r.status, want);
    EXPECT_EQ(r.values, want_values);
    EXPECT_EQ(r.view.bytes, want_bytes);

    // The last step alone, through vormik_filter and its held form.
    std::int32_t value = 0, held_value = 0;
    std::uint8_t* output = nullptr;
    std::size_t length = 0;
    const std::int32_t copied = vormik_filter("fHtmlDeleteMarqueeTag", page.bytes.data(), page.bytes.size(), nullptr,
                                              0, nullptr, nullptr, 0, &value, &output, &length);
    const ByteVector filtered = output == nullptr ? ByteVector() : ByteVector(output, output + length);
    vormik_free(output);
    EXPECT_EQ(vormik_filter_held("fHtmlDeleteMarqueeTag", page.bytes.data(), page.bytes.size(), nullptr, 0, nullptr,
                                 nullptr, 0, &held_value),
              copied);
    EXPECT_EQ(held_value, value);
    EXPECT_EQ(HeldView().bytes, filtered);

    // And the C++ form of both runs.
    std::vector<FilterStep> run = {FilterStep::Of(FilterStep::kDeleteMarqueeTag),
                                   FilterStep::Of(FilterStep::kDeleteFormInfo, VORMIK_FORM_ALL),
                                   FilterStep::Of(FilterStep::kDeleteNothingEndTag),
                                   FilterStep::Of(FilterStep::kChangeNbsp)};
    const HeldSteps in_memory = RunStepsHeld(page.View(), run);
    EXPECT_EQ(in_memory.values, want_values);
    EXPECT_EQ(ByteVector(in_memory.bytes.begin(), in_memory.bytes.end()), want_bytes);
    const int again = open(page.path.c_str(), O_RDONLY | O_CLOEXEC);
    const HeldSteps from_file = RunStepsOnFile(again, run);
    close(again);
    EXPECT_TRUE(from_file.read);
    EXPECT_EQ(from_file.input_length, page.bytes.size());
    EXPECT_EQ(from_file.values, want_values);
    EXPECT_EQ(ByteVector(from_file.bytes.begin(), from_file.bytes.end()), want_bytes);
  });
}

// The calls of vormik_filter that take another route in the held form: no
// step (the union, the detections, the conversion), or a declaration whose
// negative charset a step reads otherwise.
TEST(HeldOutput, FilterHeldGivesWhatFilterGivesOnEveryRoute) {
  const std::string second = "<html><head><title>t</title></head><body>2</body></html>";
  const auto* second_bytes = reinterpret_cast<const std::uint8_t*>(second.data());
  const std::size_t second_length = second.size();
  const std::string utf8_name;
  const auto* name_bytes = reinterpret_cast<const std::uint8_t*>(utf8_name.data());
  const std::size_t name_length = 0;
  struct Call {
    const char* why;
    const char* name;
    std::vector<std::int32_t> args;
    std::vector<const std::uint8_t*> blobs;
    std::vector<std::size_t> lengths;
  };
  const Call calls[] = {
      {"a declaration of an empty name", "fHtmlCheckAndCharset", {-1}, {}, {}},
      {"a declaration of a code that a step would take as found", "fHtmlCheckAndCharset", {-2}, {}, {}},
      {"the union", "fHtmlUnionHtml", {}, {second_bytes}, {second_length}},
      {"a detection", "fHtmlGetCharset", {}, {}, {}},
      {"the conversion", "ToUtf8", {1}, {name_bytes}, {name_length}},
      {"a refused form", "fHtmlLeaveLinkTag", {7}, {}, {}},
  };
  const ByteVector page = ToBytes("<html><head><title>a</title></head><body><a href=x>1</a></body></html>");
  testing::ForEachCase(calls, [&](const Call& c) {
    std::int32_t value = 0, held_value = 0;
    std::uint8_t* output = nullptr;
    std::size_t length = 0;
    const std::int32_t copied = vormik_filter(c.name, page.data(), page.size(), c.args.data(), c.args.size(),
                                              c.blobs.data(), c.lengths.data(), c.blobs.size(), &value, &output,
                                              &length);
    const ByteVector bytes = output == nullptr ? ByteVector() : ByteVector(output, output + length);
    vormik_free(output);
    EXPECT_EQ(vormik_filter_held(c.name, page.data(), page.size(), c.args.data(), c.args.size(), c.blobs.data(),
                                 c.lengths.data(), c.blobs.size(), &held_value),
              copied);
    EXPECT_EQ(held_value, value);
    const View view = HeldView();
    EXPECT_EQ(view.status, copied == VORMIK_STATUS_OK ? VORMIK_STATUS_OK : VORMIK_STATUS_NOT_WRITTEN);
    EXPECT_EQ(view.bytes, bytes);
  });
}

TEST(HeldOutput, RefusesADescriptorThatCannotBeReadWhole) {
  ScratchDir dir;
  const int readable = OpenWith(dir, "page.html", "<marquee>x</marquee>");
  ASSERT_GE(readable, 0);
  const int closed = dup(readable);
  close(closed);
  const std::string only_written = dir.File("written.html");
  WriteFile(only_written, "<marquee>x</marquee>");
  const int write_only = open(only_written.c_str(), O_WRONLY | O_CLOEXEC);
  const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe(pipe_ends), 0);  // a writer stays: a read would wait for ever
  ASSERT_EQ(write(pipe_ends[1], "<p>", 3), 3);
  const int device = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  struct Refused {
    const char* why;
    int fd;
  };
  const Refused refused[] = {
      {"no descriptor", -1},       {"a closed descriptor", closed}, {"open for writing only", write_only},
      {"a folder", folder},        {"a pipe", pipe_ends[0]},         {"a device", device},
  };
  const std::vector<PlainStep> steps = {{"fHtmlDeleteMarqueeTag", {}}, {"fHtmlChange_nbsp", {}}};
  testing::ForEachCase(refused, [&](const Refused& c) {
    // A held output from before goes with the next held call, failed or not.
    ASSERT_EQ(RunFd(readable, steps).status, VORMIK_STATUS_OK);
    const FdRun r = RunFd(c.fd, steps);
    EXPECT_EQ(r.status, VORMIK_STATUS_READ_FAILED);
    EXPECT_EQ(r.values, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(r.failed_step, steps.size());
    EXPECT_EQ(r.input_length, 0u);
    EXPECT_EQ(r.view.status, VORMIK_STATUS_NOT_WRITTEN);
    EXPECT_TRUE(r.view.null);
  });
  // The pipe still holds its bytes: nothing was read from it.
  char got[4] = {};
  EXPECT_EQ(read(pipe_ends[0], got, sizeof got), 3);
  for (const int fd : {readable, write_only, folder, pipe_ends[0], pipe_ends[1], device}) close(fd);
}

TEST(HeldOutput, AShortReadFailsTheRunAndHoldsNothing) {
  ScratchDir dir;
  const int fd = OpenWith(dir, "page.html", "<p><marquee>0123456789</marquee></p>");
  ASSERT_GE(fd, 0);
  const std::vector<PlainStep> steps = {{"fHtmlDeleteMarqueeTag", {}}};
  platform::InstallFaultPlan(testing::PlanAt(platform::Call::kRead, 1, testing::Short::kRead));
  const FdRun r = RunFd(fd, steps);
  const platform::CallCounts counts = platform::CurrentCounts();
  platform::ClearFaultPlan();
  EXPECT_EQ(r.status, VORMIK_STATUS_READ_FAILED);
  EXPECT_EQ(r.values, std::vector<std::int32_t>{0});
  EXPECT_EQ(r.view.status, VORMIK_STATUS_NOT_WRITTEN);
  EXPECT_EQ(counts.live_blocks, 0);
  // The same descriptor read whole afterwards gives the result.
  const FdRun again = RunFd(fd, steps);
  EXPECT_EQ(again.status, VORMIK_STATUS_OK);
  EXPECT_EQ(again.view.bytes, ToBytes("<p>0123456789</p>"));
  close(fd);
}

TEST(HeldOutput, RefusedStepsReadNothingAndAFailedStepHoldsNothing) {
  ScratchDir dir;
  const int fd = OpenWith(dir, "page.html", "<a href=x>1</a>");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 3, SEEK_SET), 3);
  struct Refusal {
    const char* why;
    std::vector<PlainStep> steps;
    std::int32_t status;
    std::size_t failed_step;
  };
  const Refusal refusals[] = {
      {"a name that is no step", {{"fHtmlChange_nbsp", {}}, {"fHtmlGetCharset", {}}}, VORMIK_STATUS_UNKNOWN_FILTER, 1},
      {"a step with too few arguments", {{"fHtmlDeleteFormInfo", {}}}, VORMIK_STATUS_BAD_ARGUMENTS, 0},
  };
  testing::ForEachCase(refusals, [&](const Refusal& c) {
    const FdRun r = RunFd(fd, c.steps);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.failed_step, c.failed_step);
    EXPECT_EQ(r.view.status, VORMIK_STATUS_NOT_WRITTEN);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);  // not read
  });
  // A link form out of range writes nothing: the step is named, the view empty.
  const FdRun failed = RunFd(fd, {{"fHtmlChange_nbsp", {}}, {"fHtmlLeaveLinkTag", {7}}});
  EXPECT_EQ(failed.status, VORMIK_STATUS_NOT_WRITTEN);
  EXPECT_EQ(failed.failed_step, 1u);
  EXPECT_EQ(failed.values, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(failed.input_length, 15u);
  EXPECT_EQ(failed.view.status, VORMIK_STATUS_NOT_WRITTEN);
  EXPECT_TRUE(failed.view.null);
  close(fd);

  const std::uint8_t* output = nullptr;
  std::size_t length = 0;
  EXPECT_EQ(vormik_held_output(nullptr, &length), VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_held_output(&output, nullptr), VORMIK_STATUS_BAD_ARGUMENTS);
  std::size_t failed_step = 0;
  EXPECT_EQ(vormik_run_steps_fd(0, nullptr, 1, nullptr, &failed_step, nullptr), VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_run_steps_fd(0, nullptr, 0, nullptr, nullptr, nullptr), VORMIK_STATUS_BAD_ARGUMENTS);
}

// The held output lies in the blocks that the document used: the calls after
// it, which take their own blocks, must leave its bytes as they were.
TEST(HeldOutput, StaysAsItWasThroughOtherCallsUntilTheNextHeldCall) {
  ScratchDir dir;
  const std::string big(3 << 20, 'x');
  const int fd = OpenWith(dir, "page.html", "<marquee>" + big + "</marquee>");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(RunFd(fd, {{"fHtmlDeleteMarqueeTag", {}}}).status, VORMIK_STATUS_OK);
  const std::uint8_t* first = nullptr;
  std::size_t first_length = 0;
  ASSERT_EQ(vormik_held_output(&first, &first_length), VORMIK_STATUS_OK);

  // Other calls on the same thread, on documents as large.
  const ByteVector other = ToBytes("<marquee>" + std::string(3 << 20, 'y') + "</marquee>");
  std::int32_t value = 0;
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  ASSERT_EQ(vormik_filter("fHtmlDeleteMarqueeTag", other.data(), other.size(), nullptr, 0, nullptr, nullptr, 0,
                          &value, &output, &length),
            VORMIK_STATUS_OK);
  vormik_free(output);
  EXPECT_EQ(RunSteps(Bytes(other.data(), other.size()), std::vector{FilterStep::Of(FilterStep::kChangeNbsp)})
                .bytes.size(),
            other.size());
  const std::string out_path = dir.File("out.html");
  WriteFile(dir.File("other.html"), std::string(other.begin(), other.end()));
  EXPECT_EQ(fHtmlDeleteMarqueeTag(dir.File("other.html").c_str(), out_path.c_str(), 0, 0), 1);

  const View still = HeldView();
  EXPECT_EQ(still.status, VORMIK_STATUS_OK);
  EXPECT_EQ(still.bytes, ToBytes(big));

  // The next held call replaces it; a release leaves none.
  const ByteVector small = ToBytes("<p>&nbsp;</p>");
  ASSERT_EQ(vormik_filter_held("fHtmlChange_nbsp", small.data(), small.size(), nullptr, 0, nullptr, nullptr, 0,
                               &value),
            VORMIK_STATUS_OK);
  EXPECT_EQ(HeldView().bytes, ToBytes("<p> </p>"));
  vormik_release_held();
  EXPECT_EQ(HeldView().status, VORMIK_STATUS_NOT_WRITTEN);
  close(fd);
}

}  // namespace
}  // namespace vormik
