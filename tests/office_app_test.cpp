// The office generator: the chain of the generator tag, the value in which
// the application is named, where the search stops, and the file work with
// its own buffer.
#include <gtest/gtest.h>

#include <string>

#include "support/both_forms.h"
#include "support/cases.h"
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

Output Detect(Bytes d, const testing::Arguments&) { return testing::ValueOnly(CheckOfficeApp(d)); }

TEST(OfficeGenerator, TheApplicationNamedInTheGeneratorTag) {
  const testing::FilterCase cases[] = {
      {"Word after the vendor's name",
       "<html><head><meta name=\"Generator\" content=\"Microsoft Word 15\"></head>",
       {},
       std::nullopt,
       kWord},
      {"Excel", "<html><head><meta name=Generator content=\"Microsoft Excel 15\">", {}, std::nullopt, kExcel},
      {"PowerPoint, upper case",
       "<HEAD><META NAME=\"GENERATOR\" CONTENT=\"MICROSOFT POWERPOINT 12\"></HEAD>",
       {},
       std::nullopt,
       kPowerPoint},
      {"Excel named before Word",
       "<head><meta name=\"Generator\" content=\"Microsoft Excel (a Word cousin)\">",
       {},
       std::nullopt,
       kExcel},
      {"an unquoted value is searched up to the tag's end",
       "<meta name=Generator content=Acme Word 2>",
       {},
       std::nullopt,
       kWord},
      {"a value in apostrophes is searched up to the tag's end",
       "<meta name='Generator' content='Word'>",
       {},
       std::nullopt,
       kWord},
      {"no head start tag is needed",
       "<meta name=\"Generator\" content=\"Microsoft PowerPoint\">",
       {},
       std::nullopt,
       kPowerPoint},
      {"the links are prefix matches: name inside filename",
       "<meta filename=x generator content=Word>",
       {},
       std::nullopt,
       kWord},
      {"other meta tags before it",
       "<head><meta name=ProgId content=Excel.Sheet><meta name=Generator content=Word>",
       {},
       std::nullopt,
       kWord},
      {"a comment before it ends with its own tag",
       "<head><!-- a > b --><meta name=generator content=word>",
       {},
       std::nullopt,
       kWord},
  };
  testing::ExpectFilterCases(cases, Detect);
}

TEST(OfficeGenerator, TagsThatNameNoApplication) {
  const testing::FilterCase cases[] = {
      {"content before name",
       "<head><meta content=\"Microsoft Word 15\" name=\"Generator\"></head>",
       {},
       std::nullopt,
       kNone},
      {"ProgId names a Word document, no generator",
       "<head><meta name=ProgId content=Word.Document></head>",
       {},
       std::nullopt,
       kNone},
      {"a tab after meta",
       "<head><meta\tname=\"Generator\" content=\"Microsoft Word\"></head>",
       {},
       std::nullopt,
       kNone},
      {"a line feed after meta",
       "<head><meta\nname=\"Generator\" content=\"Microsoft Word\"></head>",
       {},
       std::nullopt,
       kNone},
      {"the tag after </head>",
       "<head></head><meta name=\"Generator\" content=\"Microsoft Word\">",
       {},
       std::nullopt,
       kNone},
      {"the tag inside a comment",
       "<head><!-- <meta name=\"Generator\" content=\"Microsoft Word\"> --></head>",
       {},
       std::nullopt,
       kNone},
      {"a </head> inside a comment ends the search too",
       "<!-- </head> --><meta name=\"Generator\" content=\"Microsoft Word\">",
       {},
       std::nullopt,
       kNone},
      {"the name after the value's closing quotation mark",
       "<meta name=\"Generator\" content=\"Acme\" title=\"Word\">",
       {},
       std::nullopt,
       kNone},
      {"name and content in two tags", "<meta name=\"Generator\"><meta content=\"Word\">", {}, std::nullopt, kNone},
      {"no '=' after content", "<meta name=\"Generator\" content \"Word\">", {}, std::nullopt, kNone},
      {"an empty document", "", {}, std::nullopt, kNone},
  };
  testing::ExpectFilterCases(cases, Detect);
}

// The scan passes over the bytes at which nothing can change: these cases
// put the tag's boundaries, the comments and the chain's links where a
// position passed over in error would change the answer, and hold both
// forms of the scan to it.
TEST(OfficeGenerator, TagBoundariesAndCommentsAroundTheChain) {
  const testing::FilterCase cases[] = {
      {"the chain in text behind a tag's end", "<p>meta name=generator content=word>", {}, std::nullopt, kNone},
      {"the chain in text behind an end tag", "<b>x</b>meta name=generator content=word>", {}, std::nullopt, kNone},
      {"the chain inside an end tag", "<b>x</b meta name=generator content=word>", {}, std::nullopt, kWord},
      {"a second '<' inside the tag", "<x<meta name=generator content=word>", {}, std::nullopt, kWord},
      {"a '<' after the meta link", "<meta <x name=generator content=excel>", {}, std::nullopt, kExcel},
      {"the closer's '>' ends the tag of the comment's '<'",
       "<meta <!-- x --> name=generator content=word>",
       {},
       std::nullopt,
       kNone},
      {"a comment inside the value holds the chain",
       "<meta name=generator content=<!-- word -->",
       {},
       std::nullopt,
       kNone},
      {"a comment closed at once", "<!--><meta name=generator content=word>", {}, std::nullopt, kWord},
      {"a closer of three dashes", "<!---><meta name=generator content=excel>", {}, std::nullopt, kExcel},
      {"a comment that never closes", "<!--<meta name=generator content=word>", {}, std::nullopt, kNone},
      {"'<!' opens no comment", "<!x><meta name=generator content=powerpoint>", {}, std::nullopt, kPowerPoint},
      {"</HEAD> in text stops the search", "x</HEAD><meta name=generator content=word>", {}, std::nullopt, kNone},
      {"</HEAD> inside the tag stops it", "<meta name=generator </HEAD> content=word>", {}, std::nullopt, kNone},
      {"</h that is no </head>", "</h1><meta name=generator content=word>", {}, std::nullopt, kWord},
      {"'me' that is no 'meta '", "<mem meta name=generator content=word>", {}, std::nullopt, kWord},
  };
  testing::ExpectFilterCasesInBothForms(cases, Detect);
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
