// Every export on arguments a careless host may pass: no path, an empty path,
// a folder for a file, one path for input and output, a list or marker that
// is missing while its length says it is there. Nothing crashes: a path that
// names no file gives the failure result and leaves nothing behind; the same
// path for input and output replaces the file by the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/export_table.h"
#include "support/files.h"

namespace vormik {
namespace {

using testing::CallArgs;
using testing::ExportEntry;
using testing::ExportTable;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Shape;
using testing::ToString;
using testing::View;
using testing::WriteFile;

class ExportArguments : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    entry_ = &testing::FindExport(GetParam());
    WriteFile(in_, testing::PageFor(*entry_));
  }
  std::int32_t Call(const char* input, const char* output) const {
    return entry_->on_files(input, output, entry_->representative.front());
  }
  // The union reads its second document from the input path and rewrites the
  // output path: give it one to rewrite.
  void PrepareOutput() const {
    std::filesystem::remove(out_);
    if (entry_->shape == Shape::kRewritesFirst) WriteFile(out_, testing::RichPage());
  }
  bool OutputAsPrepared() const {
    const auto bytes = ReadFile(out_);
    return entry_->shape == Shape::kRewritesFirst ? bytes && ToString(*bytes) == testing::RichPage() : !bytes;
  }

  const ExportEntry* entry_ = nullptr;
  ScratchDir dir_;
  std::string in_ = dir_.File("in.html");
  std::string out_ = dir_.File("out.html");
};

TEST_P(ExportArguments, PathsThatNameNoFileFail) {
  const std::string folder = dir_.File("folder");
  const std::string missing = dir_.File("missing.html");
  const std::string nowhere = dir_.File("no/such/out.html");
  std::filesystem::create_directory(folder);
  struct Case {
    const char* why;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"no input path", nullptr, out_.c_str()},
      {"an empty input path", "", out_.c_str()},
      {"a folder as input", folder.c_str(), out_.c_str()},
      {"a missing input", missing.c_str(), out_.c_str()},
  };
  testing::ForEachCase(cases, [&](const Case& c) {
    PrepareOutput();
    EXPECT_EQ(Call(c.input, c.output), entry_->failure);
    EXPECT_TRUE(OutputAsPrepared());
  });
  if (entry_->shape == Shape::kValue) return;
  const Case outputs[] = {
      {"no output path", in_.c_str(), nullptr},
      {"an empty output path", in_.c_str(), ""},
      {"a folder as output", in_.c_str(), folder.c_str()},
      {"an output in a missing folder", in_.c_str(), nowhere.c_str()},
  };
  testing::ForEachCase(outputs, [&](const Case& c) {
    EXPECT_EQ(Call(c.input, c.output), entry_->failure);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(ToString(*ReadFile(in_)), testing::PageFor(*entry_)) << "the input was changed";
  });
}

TEST_P(ExportArguments, OnePathForInputAndOutputGetsTheResult) {
  const std::string page = testing::PageFor(*entry_);
  for (const CallArgs& args : entry_->representative) {
    WriteFile(in_, page);
    const Output want = entry_->in_memory(View(page), View(page), args);
    const std::int32_t result = entry_->on_files(in_.c_str(), in_.c_str(), args);
    EXPECT_EQ(result, want.written || entry_->shape == Shape::kValue ? want.value : entry_->failure);
    const auto bytes = ReadFile(in_);
    ASSERT_TRUE(bytes);
    if (want.written) {
      EXPECT_EQ(*bytes, want.bytes);
    } else {
      EXPECT_EQ(ToString(*bytes), page);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ExportArguments, ::testing::ValuesIn(testing::ExportNames()),
                         [](const auto& info) { return info.param; });

// The exports that read a caller's list: a null list whose length says it
// holds bytes is a failure, never a read.
TEST(ExportArgumentLists, MissingListWithALengthFails) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  WriteFile(in, testing::RichPage());
  const char marker[] = "<!--cut-->";
  struct Case {
    const char* why;
    const char* name;
    CallArgs args;
  };
  auto with = [](std::int32_t mode, const char* list, std::int32_t length, const char* list2, std::int32_t length2) {
    CallArgs a;
    a.first = mode;
    a.list = list;
    a.list_length = length;
    a.list2 = list2;
    a.list2_length = length2;
    return a;
  };
  const Case cases[] = {
      {"no names, length 5, mode 1", "fHtmlDeleteImgTag", with(1, nullptr, 5, nullptr, 0)},
      {"no names, length 5, mode 2", "fHtmlDeleteImgTag", with(2, nullptr, 5, nullptr, 0)},
      {"no names, length 0x10005, mode 1", "fHtmlDeleteImgTag", with(1, nullptr, 0x10005, nullptr, 0)},
      {"no start marker", "fHtmlDeleteSelectCommentData", with(0, nullptr, 10, marker, 10)},
      {"no end marker", "fHtmlDeleteSelectCommentData", with(0, marker, 10, nullptr, 10)},
      {"no start marker", "fHtmlLeaveSelectCommentData", with(0, nullptr, 10, marker, 10)},
      {"no end marker", "fHtmlLeaveSelectCommentData", with(0, marker, 10, nullptr, 10)},
      {"no markers at all", "fHtmlLeaveSelectCommentData", with(0, nullptr, 0x7FFF, nullptr, -1)},
  };
  testing::ForEachCase(cases, [&](const Case& c) {
    const ExportEntry& e = testing::FindExport(c.name);
    std::filesystem::remove(out);
    EXPECT_EQ(e.on_files(in.c_str(), out.c_str(), c.args), e.failure) << c.name;
    EXPECT_FALSE(ReadFile(out)) << c.name;
    const Output memory = e.in_memory(View(testing::RichPage()), {}, c.args);
    EXPECT_FALSE(memory.written) << c.name << " in memory";
  });
}

// Outside modes 1 and 2 the image list is not read at all: a missing one
// changes nothing.
TEST(ExportArgumentLists, ImageListUnreadOutsideModesOneAndTwo) {
  const ExportEntry& e = testing::FindExport("fHtmlDeleteImgTag");
  for (const std::int32_t mode : {0, 3, -1, 0x20000}) {
    CallArgs missing;
    missing.first = mode;
    missing.list_length = 5;
    CallArgs present = missing;
    present.list = "a.gif";
    const Output a = e.in_memory(View(testing::RichPage()), {}, missing);
    const Output b = e.in_memory(View(testing::RichPage()), {}, present);
    EXPECT_EQ(a.written, b.written) << mode;
    EXPECT_EQ(a.bytes, b.bytes) << mode;
  }
}

}  // namespace
}  // namespace vormik
