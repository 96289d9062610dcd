// The office generator: the chain of the generator tag, the value in which
// the application is named, where the search stops, and the file work with
// its own buffer.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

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

// The in-memory call scans the first 256 bytes, then the first 4 096, and
// so on while they are at most a sixteenth of the document, before it
// copies the whole document: these cases put the answer, and the bytes it
// depends on, around those bounds, where an answer taken from a head that
// did not decide it would be wrong. Each document is followed by 70 000
// bytes of text that change no answer, so that both bounds are tried.
TEST(OfficeGenerator, AnswersAroundTheFirstBytesScanned) {
  const std::string x240(240, 'x');
  const std::string tag = "<meta name=generator content=word>";  // "word" 29 bytes in
  const testing::FilterCase cases[] = {
      {"</head> 16 bytes before the first bound", x240 + "</head>" + tag, {}, std::nullopt, kNone},
      {"</head> 11 bytes before it", std::string(245, 'x') + "</head>" + tag, {}, std::nullopt, kNone},
      {"</head> across it", std::string(252, 'x') + "</head>" + tag, {}, std::nullopt, kNone},
      {"a generator tag begun before it", std::string(230, 'x') + tag, {}, std::nullopt, kWord},
      {"the name across it", std::string(225, 'x') + tag, {}, std::nullopt, kWord},
      {"the name right before it", std::string(223, 'x') + tag + "</head>", {}, std::nullopt, kWord},
      {"a comment open across it", "<!--" + std::string(300, 'x') + "-->" + tag, {}, std::nullopt, kWord},
      {"a comment that hides a tag in the first bytes",
       "<!--" + tag + std::string(300, 'x') + "-->" + "<meta name=generator content=excel>",
       {},
       std::nullopt,
       kExcel},
      {"the tag behind the second bound", std::string(5000, 'x') + "<meta name=generator content=excel>", {},
       std::nullopt, kExcel},
      {"</head> in the first bytes, the tag behind the second bound",
       std::string(100, 'x') + "</head>" + std::string(5000, 'x') + tag,
       {},
       std::nullopt,
       kNone},
      {"a tag begun before the second bound", std::string(4070, 'x') + tag + "</head>", {}, std::nullopt, kWord},
      {"a value that runs on behind the first bound",
       x240 + "<meta name=generator content=\"Acme" + std::string(100, 'x') + "\" title=word>",
       {},
       std::nullopt,
       kNone},
  };
  testing::ExpectFilterCasesInBothForms(cases, Detect);
  std::vector<testing::FilterCase> long_cases(std::begin(cases), std::end(cases));
  for (testing::FilterCase& c : long_cases) c.input += std::string(70000, 'y');
  testing::ExpectFilterCasesInBothForms(long_cases, Detect);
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
