// The office generator: the chain of the generator tag, the value in which
// the application is named, where the search stops, and the file work with
// its own buffer.
#include <gtest/gtest.h>

#include <string>

#include "support/corpus_pages.h"
#include "support/faults.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::View;

constexpr std::int32_t kNone = VORMIK_OFFICE_NONE;
constexpr std::int32_t kWord = VORMIK_OFFICE_WORD;
constexpr std::int32_t kExcel = VORMIK_OFFICE_EXCEL;
constexpr std::int32_t kPowerPoint = VORMIK_OFFICE_POWERPOINT;

struct OfficeCase {
  const char* why;
  std::string input;
  std::int32_t expected;
};

TEST(OfficeGenerator, TheApplicationNamedInTheGeneratorTag) {
  const OfficeCase cases[] = {
      {"Word after the vendor's name",
       "<html><head><meta name=\"Generator\" content=\"Microsoft Word 15\"></head>", kWord},
      {"Excel", "<html><head><meta name=Generator content=\"Microsoft Excel 15\">", kExcel},
      {"PowerPoint, upper case", "<HEAD><META NAME=\"GENERATOR\" CONTENT=\"MICROSOFT POWERPOINT 12\"></HEAD>",
       kPowerPoint},
      {"Excel named before Word", "<head><meta name=\"Generator\" content=\"Microsoft Excel (a Word cousin)\">",
       kExcel},
      {"an unquoted value is searched up to the tag's end", "<meta name=Generator content=Acme Word 2>", kWord},
      {"a value in apostrophes is searched up to the tag's end", "<meta name='Generator' content='Word'>", kWord},
      {"no head start tag is needed", "<meta name=\"Generator\" content=\"Microsoft PowerPoint\">", kPowerPoint},
      {"the links are prefix matches: name inside filename",
       "<meta filename=x generator content=Word>", kWord},
      {"other meta tags before it", "<head><meta name=ProgId content=Excel.Sheet><meta name=Generator content=Word>",
       kWord},
      {"a comment before it ends with its own tag", "<head><!-- a > b --><meta name=generator content=word>",
       kWord},
  };
  for (const OfficeCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CheckOfficeApp(View(c.input)), c.expected);
  }
}

TEST(OfficeGenerator, TagsThatNameNoApplication) {
  const OfficeCase cases[] = {
      {"content before name", "<head><meta content=\"Microsoft Word 15\" name=\"Generator\"></head>", kNone},
      {"ProgId names a Word document, no generator", "<head><meta name=ProgId content=Word.Document></head>",
       kNone},
      {"a tab after meta", "<head><meta\tname=\"Generator\" content=\"Microsoft Word\"></head>", kNone},
      {"a line feed after meta", "<head><meta\nname=\"Generator\" content=\"Microsoft Word\"></head>", kNone},
      {"the tag after </head>", "<head></head><meta name=\"Generator\" content=\"Microsoft Word\">", kNone},
      {"the tag inside a comment", "<head><!-- <meta name=\"Generator\" content=\"Microsoft Word\"> --></head>",
       kNone},
      {"a </head> inside a comment ends the search too",
       "<!-- </head> --><meta name=\"Generator\" content=\"Microsoft Word\">", kNone},
      {"the name after the value's closing quotation mark",
       "<meta name=\"Generator\" content=\"Acme\" title=\"Word\">", kNone},
      {"name and content in two tags", "<meta name=\"Generator\"><meta content=\"Word\">", kNone},
      {"no '=' after content", "<meta name=\"Generator\" content \"Word\">", kNone},
      {"an empty document", "", kNone},
  };
  for (const OfficeCase& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CheckOfficeApp(View(c.input)), c.expected);
  }
}

TEST(OfficeGeneratorFile, ReadsItsOwnBuffer) {
  testing::ScratchDir dir;
  const std::string path = dir.File("page.html");
  testing::WriteFile(path, "<html><head><meta name=Generator content=\"Microsoft Excel 15\"></head></html>");
  EXPECT_EQ(fCheckOfficeApp(path.c_str()), kExcel);
  EXPECT_EQ(fCheckOfficeApp(dir.File("missing.html").c_str()), kNone);
  EXPECT_EQ(fCheckOfficeApp(dir.path().string().c_str()), kNone);  // a folder
  testing::WriteFile(dir.File("empty.html"), "");
  EXPECT_EQ(fCheckOfficeApp(dir.File("empty.html").c_str()), kNone);
  testing::ExpectCleanFailures(
      {
          {"the file cannot be opened", platform::Call::kOpen, 1},
          {"its size cannot be got", platform::Call::kSize, 1},
          {"the buffer cannot be allocated", platform::Call::kAllocate, 1},
          {"the read fails", platform::Call::kRead, 1},
      },
      [&] { return fCheckOfficeApp(path.c_str()); }, "", kNone);
}

// The office pages of the corpus named after an application.
TEST(OfficeGeneratorFile, CorpusPagesOfTheThreeApplications) {
  int seen = 0;
  const bool walked = testing::ForEachCorpusPage(
      [&](const testing::CorpusPage& page) {
        const std::int32_t code = CheckOfficeApp(page.View());
        EXPECT_GE(code, kNone);
        EXPECT_LE(code, kPowerPoint);
        EXPECT_EQ(fCheckOfficeApp(page.path.c_str()), code) << page.path;
        seen += code != kNone;
      },
      "office");
  if (walked) {
    EXPECT_GT(seen, 0);
  }
}

}  // namespace
}  // namespace vormik
