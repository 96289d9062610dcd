// Character-set detection: the declaration scan (where a declaration is
// looked for, how its value is read), the byte heuristic with its UTF-8
// check, the file export, and agreement with the encoding labels of the
// corpus pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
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
using namespace std::string_literals;

constexpr std::int32_t kNone = VORMIK_CHARSET_NONE;
constexpr std::int32_t kSjis = VORMIK_CHARSET_SHIFT_JIS;
constexpr std::int32_t kJis = VORMIK_CHARSET_ISO_2022_JP;
constexpr std::int32_t kEuc = VORMIK_CHARSET_EUC_JP;
constexpr std::int32_t kUtf8 = VORMIK_CHARSET_UTF_8;

Output Detect(Bytes d, const testing::Arguments&) { return testing::ValueOnly(GetCharset(d)); }

TEST(CharsetDeclaration, NamesInTheMetaTagOfTheHead) {
  testing::ExpectFilterCases(
      {
          {"the content form",
           "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">",
           {},
           std::nullopt,
           kEuc},
          {"upper case",
           "<HTML><HEAD><META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=EUC-JP\">",
           {},
           std::nullopt,
           kEuc},
          {"Shift_JIS in the content form",
           "<head><meta content=\"text/html; charset=Shift_JIS\"></head>",
           {},
           std::nullopt,
           kSjis},
          {"x-sjis", "<head><meta content=\"text/html;charset=x-sjis\">", {}, std::nullopt, kSjis},
          {"iso_2022-jp", "<head><meta content=\"text/html; charset=ISO_2022-JP\">", {}, std::nullopt, kJis},
          {"x-euc_jp", "<head><meta content=\"text/html; charset=x-euc_jp\">", {}, std::nullopt, kEuc},
          {"utf_8", "<head><meta content=\"text/html; charset=utf_8\">", {}, std::nullopt, kUtf8},
          {"a name that continues: its prefix decides",
           "<head><meta content=\"text/html; charset=iso-2022-jp-2\">",
           {},
           std::nullopt,
           kJis},
          {"spaces after the '='",
           "<head><meta content=\"text/html; charset=  utf-8\"></head>",
           {},
           std::nullopt,
           kUtf8},
          {"a tab after the '=' defeats the name",
           "<head><meta content=\"text/html; charset=\tutf-8\"></head>",
           {},
           std::nullopt,
           kNone},
          {"the short form in double quotation marks",
           "<head><meta charset=\"utf-8\"></head>",
           {},
           std::nullopt,
           kUtf8},
          {"the short form in apostrophes", "<head><meta charset='EUC-JP'></head>", {}, std::nullopt, kEuc},
          {"spaces, then a quotation mark", "<head><meta charset= \"shift_jis\"></head>", {}, std::nullopt, kSjis},
          {"only one quotation mark is passed over",
           "<head><meta charset=\"'utf-8'\"></head>",
           {},
           std::nullopt,
           kNone},
          {"an unknown name: the next '=' inside a tag is tried, past </head>",
           "<head><meta content=\"text/html; charset=windows-31j\"></head><body>utf-8 <p class=utf-8>",
           {},
           std::nullopt,
           kUtf8},
          {"an unknown name, no later name, an ASCII page",
           "<head><meta charset=windows-31j></head><p>x</p>",
           {},
           std::nullopt,
           kNone},
          {"an unknown name, no later name, a byte 0x8E: the heuristic",
           "<head><meta charset=windows-31j></head><p>\x8e\xb1</p>",
           {},
           std::nullopt,
           kSjis},
          {"a head tag with attributes opens the head",
           "<head profile=\"p\"><meta charset=euc-jp>",
           {},
           std::nullopt,
           kEuc},
          {"so does any tag whose name begins with head", "<header><meta charset=euc-jp>", {}, std::nullopt, kEuc},
          {"charset inside a comment that never closes, opened again and again in the meta tag",
           "<head><meta <!--<!--<!-- x charset=utf-8",
           {},
           std::nullopt,
           kUtf8},
          {"a closed comment then a meta tag", "<head><!--<!--<!-- --><meta charset=x-sjis>", {}, std::nullopt, kSjis},
          {"a declaration inside a comment of the head",
           "<head><!-- <meta charset=euc-jp> --></head>",
           {},
           std::nullopt,
           kEuc},
      },
      Detect);
}

TEST(CharsetDeclaration, PlacesWhereNoDeclarationIsSeen) {
  testing::ExpectFilterCases(
      {
          {"a tab after the tag name meta", "<head><meta\tcharset=utf-8></head>", {}, std::nullopt, kNone},
          {"a meta tag before the head", "<meta charset=utf-8><head></head>", {}, std::nullopt, kNone},
          {"a meta tag after </head>", "<head></head><meta charset=utf-8>", {}, std::nullopt, kNone},
          {"no head at all", "<html><meta charset=utf-8></html>", {}, std::nullopt, kNone},
          {"charset in another tag", "<head><title charset=utf-8></title></head>", {}, std::nullopt, kNone},
          {"charset in the text after a meta tag", "<head><meta name=x>charset=utf-8</head>", {}, std::nullopt, kNone},
          {"a '=' outside a tag after charset", "<head><meta charset>=utf-8 <p></head>", {}, std::nullopt, kNone},
          {"a comment in the meta tag ends it with its closer", "<head><meta <!-- -->charset=utf-8>", {}, std::nullopt, kNone},
          {"so do comment openers closed by the shortest closer",
           "<head><meta <!--<!--<!---->charset=utf-8>",
           {},
           std::nullopt,
           kNone},
      },
      Detect);
}

// Up to the first "<head" nothing can be declared, and of the tag tracking
// only whether a comment is open there carries over: the cases turn on that
// state, in both forms of the scan.
TEST(CharsetDeclaration, TheFirstHeadAndTheCommentAroundIt) {
  const testing::FilterCase cases[] = {
      {"a head inside an open comment: a '>' there ends no tag, so the meta tag runs on to charset",
       "<!--<head><meta x>charset=utf-8", {}, std::nullopt, kUtf8},
      {"a comment with a '>' that closes nothing, closed before the head: the meta tag ends at its '>'",
       "<!-- a>b --><head><meta name=x>charset=utf-8</head>", {}, std::nullopt, kNone},
      {"the shortest comment <!--> is closed before the head",
       "<!--><head><meta name=x>charset=utf-8</head>", {}, std::nullopt, kNone},
      {"other tags that begin with <h before the head, in and out of a comment",
       "<h1>x</h1><!-- <h2> --><HTML><HEAD><META CHARSET=EUC-JP>", {}, std::nullopt, kEuc},
      {"no head after a wall of line breaks: the heuristic reads the byte 0x82",
       "<br><br><br>\x82\xa0<br>", {}, std::nullopt, kSjis},
      {"no head, a comment that never closes: none", "<!--<br><meta charset=utf-8>", {}, std::nullopt, kNone},
  };
  testing::ExpectFilterCasesInBothForms(cases, Detect);
}

TEST(CharsetHeuristic, EscapeSequencesAndHighBytes) {
  testing::ExpectFilterCases(
      {
          {"ISO-2022-JP: ESC $ B", "<p>\x1b$B$3$s\x1b(B</p>", {}, std::nullopt, kJis},
          {"ESC $ @", "x\x1b$@y", {}, std::nullopt, kJis},
          {"ESC $ (", "x\x1b$(Dyz", {}, std::nullopt, kJis},
          {"ESC ( B alone is no sign", "x\x1b(Byz", {}, std::nullopt, kNone},
          {"EUC-JP bytes all in 0xA1 to 0xFE", "<p>\xa4\xb3\xa4\xf3</p>", {}, std::nullopt, kNone},
          {"a single-shift byte 0x8E", "<p>\xa4\xb3\x8e\xb1</p>", {}, std::nullopt, kSjis},
          {"Shift_JIS text", "<p>\x82\xa0\x82\xa2</p>", {}, std::nullopt, kSjis},
          {"the first qualifying position decides", "a\x85\x1b$Bzz", {}, std::nullopt, kSjis},
          {"pure ASCII", "<html><body>plain</body></html>", {}, std::nullopt, kNone},
          {"an empty document", "", {}, std::nullopt, kNone},
          {"a high byte only as the last byte is not seen", "abc\x85", {}, std::nullopt, kNone},
          {"... but the one before it is",
           "ab\x85"
           "c",
           {},
           std::nullopt,
           kSjis},
          {"the only byte of a one-byte document is seen", "\x85", {}, std::nullopt, kSjis},
          {"the first byte of a two-byte document", "\x85z", {}, std::nullopt, kSjis},
      },
      Detect);
}

TEST(CharsetHeuristic, ValidUtf8WithoutDeclarationIsUtf8) {
  testing::ExpectFilterCases(
      {
          {"Japanese text in UTF-8", "<p>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</p>", {}, std::nullopt, kUtf8},
          {"a byte-order mark and a four-byte form", "\xef\xbb\xbf<p>\xf0\x9f\x98\x80</p>", {}, std::nullopt, kUtf8},
          {"the quoted declaration of a UTF-8 page outside the head",
           "<meta charset=\"utf-8\"><p>\xe3\x81\x82</p>",
           {},
           std::nullopt,
           kUtf8},
          {"only lead bytes in the range: no qualifying byte", "<p>\xc3\xa9t\xc3\xa9</p>", {}, std::nullopt, kNone},
          {"overlong form", "<p>\xc0\x80</p>", {}, std::nullopt, kSjis},
          {"surrogate", "<p>\xed\xa0\x80</p>", {}, std::nullopt, kSjis},
          {"above U+10FFFF", "<p>\xf4\x90\x80\x80</p>", {}, std::nullopt, kSjis},
          {"a stray continuation byte", "<p>\x81</p>", {}, std::nullopt, kSjis},
          {"a sequence cut by the end of the file", "<p>\xe3\x81\x82\xe3\x81", {}, std::nullopt, kSjis},
          {"invalid far behind the first qualifying byte",
           "\xe3\x81\x82" + std::string(5000, 'x') + "\xff",
           {},
           std::nullopt,
           kSjis},
      },
      Detect);
}

TEST(CharsetFile, ExportAgreesAndFailsWithMinusOne) {
  testing::ScratchDir dir;
  const std::string path = dir.File("page.html");
  testing::WriteFile(path, "<head><meta charset=\"euc-jp\"></head>");
  EXPECT_EQ(fHtmlGetCharset(path.c_str()), kEuc);
  EXPECT_EQ(fHtmlGetCharset(dir.File("missing.html").c_str()), kNone);
  testing::ExpectCleanFailures(
      {
          {"the file cannot be opened", platform::Call::kOpen, 1},
          {"its size cannot be got", platform::Call::kSize, 1},
          {"the document buffers", platform::Call::kAllocate, 2},
          {"the read fails", platform::Call::kRead, 1},
      },
      [&] { return fHtmlGetCharset(path.c_str()); }, "", kNone);
}

// ---- the corpus ---------------------------------------------------------------

// The code that a page's encoding label names, or nothing for labels outside
// the four encodings.
std::optional<std::int32_t> LabelCode(std::string label) {
  for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (label == "shift_jis" || label == "cp932" || label == "csshiftjis") return kSjis;
  if (label == "iso-2022-jp") return kJis;
  if (label == "euc-jp") return kEuc;
  if (label == "utf-8") return kUtf8;
  return std::nullopt;
}

std::string CodeName(std::int32_t code) {
  switch (code) {
    case kSjis: return "shift_jis";
    case kJis: return "iso-2022-jp";
    case kEuc: return "euc-jp";
    case kUtf8: return "utf-8";
    default: return "none";
  }
}

// A declaration that no reading of the rules can miss: in the page's first
// 1024 bytes, "<head>" and then, before "</head>", a tag that begins
// "<meta http-equiv=" or "<meta charset=" and holds "charset=NAME" (NAME one
// of the label's own spellings, optionally quoted), with no comment before it.
bool HasClearDeclaration(const std::string& page, std::int32_t code) {
  std::string lower = page.substr(0, 1024);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t head = lower.find("<head>");
  if (head == std::string::npos || lower.find("<!--") < lower.find("</head>")) return false;
  const std::size_t meta = lower.find("<meta ", head);
  if (meta == std::string::npos || meta > lower.find("</head>")) return false;
  const std::string tag = lower.substr(meta, lower.find('>', meta) - meta);
  if (tag.rfind("<meta http-equiv=", 0) != 0 && tag.rfind("<meta charset=", 0) != 0) return false;
  const char* names[] = {"shift_jis", "euc-jp", "iso-2022-jp", "utf-8"};
  const std::int32_t codes[] = {kSjis, kEuc, kJis, kUtf8};
  for (int k = 0; k < 4; ++k) {
    if (codes[k] != code) continue;
    for (const std::string quote : {"", "\"", "'"}) {
      if (tag.find("charset=" + quote + names[k]) != std::string::npos) return true;
    }
  }
  return false;
}

struct Tally {
  int pages = 0;
  int agree = 0;
  std::map<std::string, int> answers;
};

// Prints, per folder and label, how many pages get the label's code, and
// what the answers were; pages of ja-web with a clear declaration must agree.
TEST(CharsetCorpus, AgreementWithTheLabels) {
  const auto root = testing::CorpusDir();
  if (root.empty()) GTEST_SKIP() << "no corpus";
  std::ifstream manifest(root / "MANIFEST.tsv");
  ASSERT_TRUE(manifest) << "no MANIFEST.tsv";
  // The label of each page, by its path under the corpus.
  std::map<std::string, std::string> labels;
  std::string line;
  std::getline(manifest, line);  // the header
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() < 6) continue;
    labels[fields[0]] = fields[5];
  }
  std::map<std::string, Tally> tallies;
  std::set<std::string> walked;
  int clear = 0;
  testing::ForEachCorpusPage([&](const testing::CorpusPage& page) {
    const std::string file = std::filesystem::path(page.path).lexically_relative(root).generic_string();
    const auto listed = labels.find(file);
    if (listed == labels.end()) return;  // a page without a row has no label to agree with
    walked.insert(file);
    const std::string& label = listed->second;
    const std::int32_t answer = GetCharset(page.View());
    std::string folder = file.substr(0, file.find('/'));
    if (folder == "ja-web") folder = file.substr(0, file.find('/', folder.size() + 1));
    const auto expected = LabelCode(label);
    Tally& tally = tallies[folder + "\t" + label];
    ++tally.pages;
    ++tally.answers[CodeName(answer)];
    if (expected && answer == *expected) ++tally.agree;
    if (folder.rfind("ja-web", 0) == 0 && expected &&
        HasClearDeclaration(std::string(page.bytes.begin(), page.bytes.end()), *expected)) {
      ++clear;
      EXPECT_EQ(answer, *expected) << file << " declares " << label;
    }
  });
  for (const auto& [file, label] : labels) {
    EXPECT_TRUE(walked.count(file) == 1) << file << ": listed in MANIFEST.tsv, but no page of the corpus";
  }
  std::ostringstream report;
  report << "folder\tlabel\tpages\tagree\tanswers\n";
  for (const auto& [key, tally] : tallies) {
    report << key << '\t' << tally.pages << '\t';
    if (LabelCode(key.substr(key.find('\t') + 1))) {
      report << tally.agree;
    } else {
      report << '-';
    }
    report << '\t';
    for (const auto& [name, count] : tally.answers) report << name << ' ' << count << ' ';
    report << '\n';
  }
  report << "ja-web pages with a clear declaration: " << clear << '\n';
  std::cout << report.str();
  EXPECT_GT(clear, 0);
}

}  // namespace
}  // namespace vormik
