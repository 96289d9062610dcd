// The vormik tool as a process: each subcommand's output file and value
// equal what the library's filter gives for the same arguments, the
// detection subcommands print the words of the values, and usage errors
// give status 2 with a message. The expectations come from the in-memory
// interface, so they hold whatever each filter does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "tool/diff.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik::testing {
namespace {

namespace fs = std::filesystem;
using tool::CountEdits;
using tool::EditCounts;
using tool::UnifiedDiff;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (const char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool with `args`, standard input from `input`, standard output
// to `output` (read back into `out` when it is the default), after the
// shell words `prefix` (environment settings, a change of folder).
Ran RunTool(const std::vector<std::string>& args, const std::string& input = "/dev/null",
            const std::string& output = "", const std::string& prefix = "") {
  static ScratchDir scratch;
  std::string command = prefix + (prefix.empty() ? "" : " ") + Quoted(VORMIK_TOOL_PATH);
  for (const auto& a : args) {
    command += ' ';
    command += Quoted(a);
  }
  const std::string out = output.empty() ? scratch.File("stdout") : output, err = scratch.File("stderr");
  for (const auto& [redirect, path] : {std::pair{" <", &input}, std::pair{" >", &out}, std::pair{" 2>", &err}}) {
    command += redirect;
    command += Quoted(*path);
  }
  const int raw = std::system(command.c_str());
  Ran ran;
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (output.empty()) ran.out = ToString(ReadFile(out).value_or(ByteVector{}));
  ran.err = ToString(ReadFile(err).value_or(ByteVector{}));
  return ran;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += " " + a;
  return s;
}

// A case of the tool's own tables is named by its command line.
template <class Case>
std::string Why(const Case& c) {
  return Joined(c.args);
}

// A row of a table of command lines, and what standard input reads.
struct CommandLine {
  std::vector<std::string> args;
  std::string input = "/dev/null";
};

constexpr std::string_view kForms =
    "<html><head><title>forms</title></head><body>\r\n"
    "<marquee>m</marquee><form action=x><input type=text><select><option>o</option></select>"
    "<button>b</button><textarea>t</textarea></form>\r\n"
    "<img src=\"logo.gif\"><img src=\"ad.png\"><IMG SRC=photo.jpg>\r\n"
    "<table border=0><tr><td colspan=3>x</td></tr></table><table><tr><td>y</td><td>y2</td></tr></table>"
    "<table border=1><tr><td>z</td></tr></table>\r\n"
    "<p>a<br>b<br> <br>c&nbsp;d</p></b></i>\r\n"
    "<!--a-->cut me<!--/a--> kept <!--a-->and me<!--/a-->\r\n"
    "<a href=\"one.html\">one</a> <a href='two.html'>two</a>\r\n"
    "</body></html>\r\n";
constexpr std::string_view kOfficePage =
    "<html><head><meta name=\"Generator\" content=\"Word 9\">"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=\\\"euc-jp\\\"\"></head>"
    "<body><p>x<br>y</p></body></html>";
constexpr std::string_view kBare = "plain text, no markup at all";

// The pages every subcommand runs on: hand-made ones, the sample, and the
// first three pages of some folders of the corpus, when there is one.
const std::vector<ByteVector>& Pages() {
  static const std::vector<ByteVector> pages = [] {
    std::vector<ByteVector> p{ToBytes(kForms), ToBytes(kOfficePage), ToBytes(kBare), ByteVector{}};
    if (auto sample = ReadFile(std::string(VORMIK_SOURCE_DIR) + "/samples/sample.html")) p.push_back(*sample);
    if (CorpusDir().empty()) return p;
    for (const char* folder : {"tables-forms", "office", "ja-web"}) {
      std::size_t taken = 0;
      ForEachCorpusPage(
          [&](const CorpusPage& page) {
            if (taken++ < 3) p.push_back(page.bytes);
          },
          folder);
    }
    return p;
  }();
  return pages;
}

Bytes View(const ByteVector& b) { return {b.data(), b.size()}; }

// The characters that stand for line breaks, code by code.
constexpr std::string_view kMarkers =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%()*,./:?[]^_{}|~";

std::string MarkerWords(std::int32_t value) {
  if (value == -1) return "marker &#1;";
  if (value >= 1 && value <= 81)
    return "marker " + std::string(1, kMarkers[value - 1]) + " (code " + std::to_string(value - 1) + ")";
  return "no marker (no line break replaced)";
}

struct ToolCase {
  std::vector<std::string> args;  // the subcommand and its options
  std::function<Output(Bytes)> library;  // the filter with the same arguments
  bool prints_marker = false;
};

// The value the tool gives a page whose character set it cannot find.
constexpr std::int32_t kCharsetUnknown = -1;

// declare-charset with the character set that the charset command finds:
// a page where it finds none is left as it is, never declared empty.
Output DeclareFound(Bytes d) {
  const std::int32_t found = GetCharset(d);
  if (found < 0) return Output{kCharsetUnknown, true, ByteVector(d.begin(), d.end())};
  return CheckAndCharset(d, found);
}

const std::string kStart = "<!--a-->", kEnd = "<!--/a-->";

std::vector<ToolCase> ToolCases() {
  using B = Bytes;
  const std::string two = "logo.gif\r\nad.png";
  return {
      {{"marquee"}, [](B d) { return DeleteMarqueeTag(d); }},
      {{"forms", "--kinds", "input,form,select"}, [](B d) { return DeleteFormInfo(d, 0x13); }},
      {{"forms", "--kinds", "all"}, [](B d) { return DeleteFormInfo(d, 0x3FF); }},
      {{"forms", "--kinds", "option,button,textarea,optgroup,label,fieldset,legend"},
       [](B d) { return DeleteFormInfo(d, 0x3EC); }},
      {{"forms", "--kinds", "0x21"}, [](B d) { return DeleteFormInfo(d, 0x21); }},
      {{"images", "--all"}, [](B d) { return DeleteImgTag(d, nullptr, 0, 0); }},
      {{"images", "--listed", "logo.gif,ad.png"}, [=](B d) { return DeleteImgTag(d, two.data(), 16, 1); }},
      {{"images", "--listed", "logo.gif", "--listed", "ad.png"},
       [=](B d) { return DeleteImgTag(d, two.data(), 16, 1); }},
      {{"images", "--unlisted", "logo.gif,ad.png"}, [=](B d) { return DeleteImgTag(d, two.data(), 16, 2); }},
      {{"end-tags"}, [](B d) { return DeleteNothingEndTag(d); }},
      {{"tables", "--border", "zero"}, [](B d) { return DeleteTableTag(d, 1); }},
      {{"tables", "--border", "none"}, [](B d) { return DeleteTableTag(d, 2); }},
      {{"tables", "--border", "zero,none"}, [](B d) { return DeleteTableTag(d, 3); }},
      {{"outer-tables"}, [](B d) { return DeleteOutSideTableTag(d); }},
      {{"table-only"}, [](B d) { return LeaveTableOnlyTag(d); }},
      {{"colspan"}, [](B d) { return CheckColSpan(d); }},
      {{"br"}, [](B d) { return ChangeBR(d, 0, 0, 0); }, true},
      {{"br", "--marker", "auto", "--runs", "collapse"}, [](B d) { return ChangeBR(d, 0, 0, 1); }, true},
      {{"br", "--marker", "5", "--runs", "br"}, [](B d) { return ChangeBR(d, 5, 1, 2); }, true},
      {{"br", "--marker", "80"}, [](B d) { return ChangeBR(d, 80, 1, 0); }, true},
      {{"br", "--marker", "entity", "--runs", "none"}, [](B d) { return ChangeBR(d, 0xFFFF, 1, 0); }, true},
      {{"strip-br"}, [](B d) { return DeleteBRTag(d); }},
      {{"nbsp"}, [](B d) { return ChangeNbsp(d); }},
      {{"cut", "--start", kStart, "--end", kEnd},
       [](B d) { return DeleteSelectCommentData(d, kStart.data(), 8, kEnd.data(), 9); }},
      // The same markers written with escapes.
      {{"cut", "--start", "\\x3c!--a--\\x3E", "--end", "<!--/a--\\x3e"},
       [](B d) { return DeleteSelectCommentData(d, kStart.data(), 8, kEnd.data(), 9); }},
      {{"cut", "--start", "\\r\\n", "--end", "\\t\\\\"},
       [](B d) { return DeleteSelectCommentData(d, "\r\n", 2, "\t\\", 2); }},
      {{"keep", "--start", kStart, "--end", kEnd},
       [](B d) { return LeaveSelectCommentData(d, kStart.data(), 8, kEnd.data(), 9); }},
      {{"links"}, [](B d) { return LeaveLinkTag(d, 0); }},
      {{"links", "--form", "element"}, [](B d) { return LeaveLinkTag(d, 0); }},
      {{"links", "--form", "cells"}, [](B d) { return LeaveLinkTag(d, 1); }},
      {{"image-sources"}, [](B d) { return LeaveImgSrc(d); }},
      {{"declare-charset"}, &DeclareFound},
      {{"declare-charset", "--charset", "auto"}, &DeclareFound},
      {{"declare-charset", "--charset", "Shift_JIS"}, [](B d) { return CheckAndCharset(d, 0); }},
      {{"declare-charset", "--charset", "UTF-8"}, [](B d) { return CheckAndCharset(d, 3); }},
      {{"br", "--marker", "K"}, [](B d) { return ChangeBR(d, 10, 1, 0); }, true},
      {{"br", "--marker", "~"}, [](B d) { return ChangeBR(d, 80, 1, 0); }, true},
      {{"declare-charset", "--charset", "shift_jis"}, [](B d) { return CheckAndCharset(d, 0); }},
      {{"declare-charset", "--charset", "iso-2022-jp"}, [](B d) { return CheckAndCharset(d, 1); }},
      {{"declare-charset", "--charset", "euc-jp"}, [](B d) { return CheckAndCharset(d, 2); }},
      {{"declare-charset", "--charset", "utf-8"}, [](B d) { return CheckAndCharset(d, 3); }},
      // Steps of `run`, one filter each, in the steps' own spelling.
      {{"run", "--steps", "forms=input+form+select"}, [](B d) { return DeleteFormInfo(d, 0x13); }},
      {{"run", "--steps", "tables=zero+none"}, [](B d) { return DeleteTableTag(d, 3); }},
      {{"run", "--steps", "images:unlisted=logo.gif+ad.png"}, [=](B d) { return DeleteImgTag(d, two.data(), 16, 2); }},
      {{"run", "--steps", "br=entity:runs=collapse"}, [](B d) { return ChangeBR(d, 0xFFFF, 1, 1); }, true},
      {{"run", "--steps", "cut:start=<!--a-->:end=<!--/a-->"},
       [](B d) { return DeleteSelectCommentData(d, kStart.data(), 8, kEnd.data(), 9); }},
      {{"run", "--steps", "links=cells"}, [](B d) { return LeaveLinkTag(d, 1); }},
      {{"run", "--steps", "declare-charset=euc-jp"}, [](B d) { return CheckAndCharset(d, 2); }},
      // Several steps: each takes the exact output of the one before.
      {{"run", "--steps", "marquee,forms=all,end-tags,nbsp,declare-charset=auto"},
       [](B d) {
         Output o = DeleteMarqueeTag(d);
         for (auto step : std::vector<std::function<Output(B)>>{
                  [](B x) { return DeleteFormInfo(x, 0x3FF); }, [](B x) { return DeleteNothingEndTag(x); },
                  [](B x) { return ChangeNbsp(x); }, &DeclareFound}) {
           if (!o.written) return o;
           o = step(o.bytes);
         }
         return o;
       }},
  };
}

// IN OUT: the output file holds what the filter writes; a failure of the
// filter gives status 1, its path and no output file.
TEST(ToolFilters, EachSubcommandWritesWhatTheFilterGives) {
  ScratchDir dir;
  const auto& pages = Pages();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string in = dir.File("page" + std::to_string(p) + ".html");
    WriteFile(in, pages[p]);
    SCOPED_TRACE("page " + std::to_string(p));
    ForEachCase(ToolCases(), [&](const ToolCase& c) {
      const Output expected = c.library(View(pages[p]));
      const std::string out = dir.File("out.html");
      fs::remove(out);
      auto args = c.args;
      args.insert(args.end(), {in, out});
      const Ran ran = RunTool(args);
      if (expected.written) {
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ReadFile(out).value(), expected.bytes);
        std::string printed = c.prints_marker ? MarkerWords(expected.value) + "\n" : "";
        if (expected.value == kCharsetUnknown && !c.prints_marker)
          printed = "character set not found: page left unchanged\n";
        EXPECT_EQ(ran.out, printed);
        EXPECT_EQ(ran.err, "");
      } else {
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(in), std::string::npos) << ran.err;
        EXPECT_FALSE(fs::exists(out));
      }
    });
  }
}

// Standard input and output stand for files: "-" on either side.
TEST(ToolFilters, DashIsStandardInputAndOutput) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  WriteFile(in, kForms);
  const Output expected = DeleteMarqueeTag(View(ToBytes(kForms)));
  ASSERT_TRUE(expected.written);
  const Ran to_stdout = RunTool({"marquee", in, "-"});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_EQ(to_stdout.out, ToString(expected.bytes));
  const Ran from_stdin = RunTool({"marquee", "-", dir.File("out.html")}, in);
  EXPECT_EQ(from_stdin.status, 0);
  EXPECT_EQ(ReadFile(dir.File("out.html")).value(), expected.bytes);
  // With the document on standard output the marker goes to standard error.
  const Output br = ChangeBR(View(ToBytes(kForms)), 0, 0, 0);
  if (br.written) {
    const Ran ran = RunTool({"br", "-", "-"}, in);
    EXPECT_EQ(ran.out, ToString(br.bytes));
    EXPECT_EQ(ran.err, MarkerWords(br.value) + "\n");
  }
}

// Names and markers read from files are taken as the options would be.
TEST(ToolFilters, ListsAndMarkersFromFiles) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  WriteFile(in, kForms);
  WriteFile(dir.File("names.txt"), "logo.gif\r\n\nad.png\n");
  WriteFile(dir.File("start.txt"), kStart);
  WriteFile(dir.File("end.txt"), kEnd);
  struct Case {
    std::vector<std::string> args;
    Output expected;
  };
  const ByteVector page = ToBytes(kForms);
  const Bytes d = View(page);
  const std::string two = "logo.gif\r\nad.png";
  const std::vector<Case> cases{
      {{"images", "--names-from", dir.File("names.txt")}, DeleteImgTag(d, two.data(), 16, 1)},
      {{"images", "--unlisted", "logo.gif", "--names-from", dir.File("end.txt")},
       DeleteImgTag(d, "logo.gif\r\n<!--/a-->", 19, 2)},
      {{"cut", "--start-from", dir.File("start.txt"), "--end-from", dir.File("end.txt")},
       DeleteSelectCommentData(d, kStart.data(), 8, kEnd.data(), 9)},
      {{"keep", "--start-from", dir.File("start.txt"), "--end", kEnd},
       LeaveSelectCommentData(d, kStart.data(), 8, kEnd.data(), 9)},
  };
  ForEachCase(cases, [&](const Case& c) {
    auto args = c.args;
    args.insert(args.end(), {in, dir.File("out.html")});
    fs::remove(dir.File("out.html"));
    const Ran ran = RunTool(args);
    EXPECT_EQ(ran.status, c.expected.written ? 0 : 1) << ran.err;
    if (c.expected.written) {
      EXPECT_EQ(ReadFile(dir.File("out.html")).value(), c.expected.bytes);
    }
  });
}

// union FIRST SECOND: into FIRST, or into --output.
TEST(ToolUnion, JoinsAsTheFilterDoes) {
  ScratchDir dir;
  const auto& pages = Pages();
  for (std::size_t a = 0; a < pages.size() && a < 6; ++a) {
    for (std::size_t b = 0; b < pages.size() && b < 6; ++b) {
      SCOPED_TRACE(std::to_string(a) + " + " + std::to_string(b));
      const std::string first = dir.File("first.html"), second = dir.File("second.html"), out = dir.File("u.html");
      WriteFile(first, pages[a]);
      WriteFile(second, pages[b]);
      fs::remove(out);
      const Output expected = UnionHtml(View(pages[a]), View(pages[b]));
      Ran ran = RunTool({"union", first, second, "--output", out});
      if (!expected.written) {
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.err.find(first), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
        continue;
      }
      EXPECT_EQ(ran.status, 0) << ran.err;
      EXPECT_EQ(ReadFile(out).value(), expected.bytes);
      EXPECT_EQ(ReadFile(first).value(), pages[a]);
      ran = RunTool({"union", first, second});
      EXPECT_EQ(ran.status, 0);
      EXPECT_EQ(ReadFile(first).value(), expected.bytes);
    }
  }
}

// charset and office print path<TAB>word, JSON lines with --json and a
// closing summary object, and the count of every value with --summary,
// set apart by a blank line.
TEST(ToolDetection, PrintsTheWordsOfTheValues) {
  ScratchDir dir;
  const std::map<std::int32_t, std::string> charset_words{
      {-1, "none"}, {0, "shift_jis"}, {1, "iso-2022-jp"}, {2, "euc-jp"}, {3, "utf-8"}};
  const std::map<std::int32_t, std::string> office_words{
      {0, "none"}, {1, "word processor"}, {2, "spreadsheet"}, {3, "presentation"}};
  std::vector<std::string> paths;
  const auto& pages = Pages();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    paths.push_back(dir.File("p" + std::to_string(p) + ".html"));
    WriteFile(paths.back(), pages[p]);
  }
  std::sort(paths.begin(), paths.end());
  struct Detector {
    std::string name;
    std::int32_t (*detect)(Bytes);
    const std::map<std::int32_t, std::string>& words;
  };
  for (const Detector& d : {Detector{"charset", &GetCharset, charset_words},
                            Detector{"office", &CheckOfficeApp, office_words}}) {
    SCOPED_TRACE(d.name);
    std::string lines;
    std::vector<nlohmann::json> objects;
    std::map<std::string, int> counts;
    for (const auto& [code, word] : d.words) counts[word] = 0;
    for (const auto& path : paths) {
      const ByteVector page = ReadFile(path).value();
      const std::int32_t value = d.detect(View(page));
      const std::string word = d.words.at(value);
      lines += path + "\t" + word + "\n";
      ++counts[word];
      objects.push_back({{"path", {{"text", path}}},
                         {"value", value},
                         {"meaning", word},
                         {d.name, word},
                         {"bytes_in", page.size()}});
    }
    std::vector<std::string> args{d.name};
    args.insert(args.end(), paths.begin(), paths.end());
    Ran ran = RunTool(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, lines);

    args.push_back("--json");
    ran = RunTool(args);
    std::istringstream json_lines(ran.out);
    std::vector<nlohmann::json> printed_objects;
    for (std::string line; std::getline(json_lines, line);) printed_objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(printed_objects.size(), objects.size() + 1) << ran.out;
    for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(printed_objects[i], objects[i]);
    const nlohmann::json& summary = printed_objects.back().at("summary");
    EXPECT_EQ(summary.at("files"), paths.size());
    EXPECT_EQ(summary.at("failed"), 0);
    EXPECT_EQ(summary.at("counts"), nlohmann::json(counts));

    args.back() = "--summary";
    ran = RunTool(args);
    // The summary follows the lines after a blank line: "COUNT WORD" per value.
    ASSERT_EQ(ran.out.substr(0, lines.size() + 1), lines + "\n");
    std::istringstream tail(ran.out.substr(lines.size() + 1));
    std::map<std::string, int> printed;
    for (std::string line; std::getline(tail, line);) {
      const auto space = line.find(' ');
      printed[line.substr(space + 1)] = std::stoi(line.substr(0, space));
    }
    EXPECT_EQ(printed, counts);
  }
}

// An unreadable file among the inputs of a detection is reported and
// counted; the others are still printed.
TEST(ToolDetection, AMissingFileFailsAlone) {
  ScratchDir dir;
  WriteFile(dir.File("a.html"), kOfficePage);
  const Ran ran = RunTool({"office", dir.File("a.html"), dir.File("missing.html")});
  EXPECT_EQ(ran.status, 1);
  const std::map<std::int32_t, std::string> words{
      {0, "none"}, {1, "word processor"}, {2, "spreadsheet"}, {3, "presentation"}};
  EXPECT_EQ(ran.out, dir.File("a.html") + "\t" + words.at(CheckOfficeApp(View(ToBytes(kOfficePage)))) + "\n");
  EXPECT_NE(ran.err.find(dir.File("missing.html") + ": cannot read"), std::string::npos) << ran.err;
}

// --dry-run and --diff write nothing and say what would change: worked out
// by hand for marquee tags around a word.
TEST(ToolPreview, DryRunAndDiffOnMarquee) {
  ScratchDir dir;
  const std::string in = dir.File("m.html");
  const std::string page = "<p><marquee>x</marquee></p>";
  WriteFile(in, page);
  ASSERT_EQ(ToString(DeleteMarqueeTag(View(ToBytes(page))).bytes), "<p>x</p>");
  Ran ran = RunTool({"marquee", "--dry-run", in});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, in + ": 19 bytes removed, 0 added\n");
  EXPECT_NE(ran.err.find("vormik: 1 file, 27 B in, 8 B out, 1 changed, 0 failed, "), std::string::npos) << ran.err;
  ran = RunTool({"marquee", "--dry-run", "--json", in});
  const auto newline = ran.out.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(ran.out.substr(0, newline)),
            (nlohmann::json{{"path", {{"text", in}}},
                            {"bytes_in", 27},
                            {"bytes_out", 8},
                            {"changed", true},
                            {"results", {{{"step", "marquee"}, {"value", 1}, {"meaning", "done"}}}},
                            {"removed", 19},
                            {"added", 0},
                            {"exact", true}}));
  ran = RunTool({"marquee", "--diff", in});
  EXPECT_EQ(ran.out, "--- " + in + "\n+++ " + in +
                         "\n@@ -1 +1 @@\n"
                         "-<p><marquee>x</marquee></p>\n\\ No newline at end of file\n"
                         "+<p>x</p>\n\\ No newline at end of file\n");
  EXPECT_EQ(ReadFile(in).value(), ToBytes(page));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Usage errors: status 2 and a message that names the fault.
TEST(ToolUsage, ErrorsGiveStatusTwoAndAMessage) {
  ScratchDir dir;
  const std::string in = dir.File("in.html"), out = dir.File("out.html");
  WriteFile(in, kForms);
  const std::string folder = dir.path().string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {{}, "A subcommand is required"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"marqee", in}, "did you mean 'marquee'?"},
      {{"help", "marqee"}, "did you mean 'marquee'?"},
      {{"nosuch", in, out}, "unknown command 'nosuch'"},
      {{"forms", in, out}, "--kinds is required"},
      {{"forms", "--kinds", "input,bogus", in, out}, "unknown word 'bogus'"},
      {{"tables", "--border", "zero,wide", in, out}, "unknown word 'wide'"},
      {{"br", "--marker", "81", in, out}, "a code runs from 0 to 80"},
      {{"br", "--runs", "many", in, out}, "unknown word 'many'"},
      {{"images", in, out}, "say which images go"},
      {{"images", "--all", "--listed", "x.gif", in, out}, "excludes"},
      {{"cut", "--start", "x", in, out}, "give both markers"},
      {{"cut", "--start", "", "--end", "x", in, out}, "--start: the marker is empty"},
      {{"keep", "--start", "x", "--end", "", in, out}, "--end: the marker is empty"},
      {{"cut", "--start", "\\q", "--end", "y", in, out}, "unknown escape"},
      {{"cut", "--start", "\\x4", "--end", "y", in, out}, "two hexadecimal digits"},
      {{"links", "--form", "table", in, out}, "unknown word 'table'"},
      {{"declare-charset", "--charset", "latin1", in, out},
       "unknown word 'latin1' (known: auto, guess, shift_jis, iso-2022-jp, euc-jp, utf-8)"},
      {{"marquee", in, out, in}, "say where results go"},
      {{"marquee", "-r", folder}, "say where results go"},
      {{"marquee", folder, "--out-dir", out}, "is a folder"},
      {{"marquee", "--in-place", "--out-dir", out, in}, "excludes"},
      {{"marquee", "-j", "0", "--dry-run", in}, "not in range"},
      {{"marquee", "--in-place"}, "no files given"},
      {{"marquee", "--color", "red", "--diff", in}, "--color"},
      {{"marquee", "--shard", "0/3", "--dry-run", in}, "--shard"},
      {{"marquee", "--shard", "4/3", "--dry-run", in}, "--shard"},
      {{"marquee", "--shard", "x", "--dry-run", in}, "--shard"},
      {{"marquee", "--in-place", "-"}, "standard input cannot be replaced"},
      {{"run", in, out}, "--steps is required"},
      {{"run", "--steps", "marquee,,nbsp", in, out}, "an empty step"},
      {{"run", "--steps", "charset", in, out}, "'charset' is not a filter"},
      {{"run", "--steps", "union", in, out}, "union takes two documents, so it cannot be a step"},
      {{"run", "--steps", "stripbr", in, out}, "'stripbr' is not a filter (did you mean 'strip-br'?)"},
      {{"run", "--steps", "br:bogus=1", in, out}, "br has no option 'bogus' (its options: marker, runs)"},
      {{"run", "--steps", "marquee:x=1", in, out}, "marquee has no option 'x' (it takes none)"},
      {{"run", "--steps", "marquee=1", in, out}, "marquee takes no value"},
      {{"run", "--steps", "br:colour=red", in, out}, "--steps: br"},
      {{"run", "--steps", "forms=nothing", in, out}, "unknown word 'nothing'"},
      {{"union", in}, "SECOND is required"},
      {{"charset", "--out-dir", out, in}, "--out-dir"},
  };
  ForEachCase(cases, [&](const Case& c) {
    const Ran ran = RunTool(c.args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.rfind("vormik: ", 0), 0u) << ran.err;
    EXPECT_FALSE(fs::exists(out));
  });
}

// `vormik --help` lists every subcommand on a line of its own, and each
// subcommand's --help shows an example of it.
TEST(ToolUsage, HelpListsSubcommandsAndShowsExamples) {
  const std::vector<std::string> names{"marquee", "forms", "images", "end-tags", "tables", "outer-tables",
                                       "table-only", "colspan", "union", "br", "strip-br", "nbsp", "cut", "keep",
                                       "links", "image-sources", "charset", "declare-charset", "office", "run"};
  const Ran help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(help.out.find("\n  " + name + " "), std::string::npos);
    const Ran sub = RunTool({name, "--help"});
    EXPECT_EQ(sub.status, 0);
    EXPECT_NE(sub.out.find("Example:\n  vormik " + name + " "), std::string::npos) << sub.out;
  }
  const Ran version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("vormik ", 0), 0u);
}

// ---- the counts and the diff --------------------------------------------------

// The longest common subsequence by the table of every prefix pair: the
// literal form that the counts and the matched lines must equal.
template <class Seq>
std::size_t LiteralCommonLength(const Seq& a, const Seq& b) {
  std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j)
      table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
  return table[a.size()][b.size()];
}

std::string Repeated(std::string_view line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

constexpr std::string_view kMarqueeLine = "<p>text <marquee>m</marquee> more</p>\n";
constexpr std::string_view kPlainLine = "<p>text m more</p>\n";

// The smallest edit, worked out by hand: a removal filter's output is a
// subsequence of its input (added 0 at any size); a replaced byte is one
// removed and one added; Myers' own example needs five edits.
TEST(ToolDiff, CountsAreTheSmallestEdit) {
  struct Case {
    const char* why;
    std::string before, after;
    std::uint64_t removed, added;
  };
  const std::vector<Case> cases{
      {"equal", "<p>x</p>", "<p>x</p>", 0, 0},
      {"all new", "", "abc", 0, 3},
      {"all gone", "abc", "", 3, 0},
      {"a swap", "ab", "ba", 1, 1},
      {"Myers' example: common subsequence 'baba' of 4", "abcabba", "cbabac", 3, 2},
      {"nbsp: '&nbsp;' for ' ', which it does not hold", "a&nbsp;b", "a b", 6, 1},
      {"br: '<br>' for a marker not in the document", "<p>x<br>y</p>", "<p>xAy</p>", 4, 1},
      {"marquee around a word", "<p><marquee>x</marquee></p>", "<p>x</p>", 19, 0},
      {"300 lines of marquee: 19 bytes each", Repeated(kMarqueeLine, 300), Repeated(kPlainLine, 300), 5700, 0},
      {"a declaration added: '<', '>' and '</head>' stay", "<head></head>", "<HEAD><META x></head>", 4, 12},
  };
  ForEachCase(cases, [](const Case& c) {
    const EditCounts counts = CountEdits(c.before, c.after);
    EXPECT_EQ(counts.removed, c.removed);
    EXPECT_EQ(counts.added, c.added);
  });
}

// On many small pairs over a small alphabet the counts are those of the
// literal longest common subsequence.
TEST(ToolDiff, CountsEqualTheLiteralFormOnGeneratedPairs) {
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string a(next() % 14, ' '), b;
    for (char& c : a) c = static_cast<char>('a' + next() % 3);
    // Half the pairs are edits of each other, half unrelated.
    if (round % 2 == 0) {
      b = a;
      for (int e = next() % 4; e > 0; --e) {
        const std::size_t at = b.empty() ? 0 : next() % (b.size() + 1);
        if (next() % 2 && at < b.size()) b.erase(at, 1);
        else b.insert(at, 1, static_cast<char>('a' + next() % 3));
      }
    } else {
      b.assign(next() % 14, ' ');
      for (char& c : b) c = static_cast<char>('a' + next() % 3);
    }
    const std::size_t common = LiteralCommonLength(a, b);
    const EditCounts counts = CountEdits(a, b);
    ASSERT_EQ(counts.removed, a.size() - common) << a << " -> " << b;
    ASSERT_EQ(counts.added, b.size() - common) << a << " -> " << b;
  }
}

// A 20 MB page: the counts stay exact (a removal filter adds nothing, one
// byte replaced in the middle is one edit each way), and the diff is made.
TEST(ToolDiff, LargePagesStayExact) {
  const std::size_t lines = 20'000'000 / kMarqueeLine.size();
  const std::string before = Repeated(kMarqueeLine, lines), after = Repeated(kPlainLine, lines);
  const EditCounts counts = CountEdits(before, after);
  EXPECT_EQ(counts.removed, 19 * lines);
  EXPECT_EQ(counts.added, 0u);
  std::string one = before;
  one[kMarqueeLine.size() * (lines / 2) + 3] = '#';
  const EditCounts replaced = CountEdits(before, one);
  EXPECT_EQ(replaced.removed, 1u);
  EXPECT_EQ(replaced.added, 1u);
  const std::string diff = UnifiedDiff(before, after, "a", "b", false);
  EXPECT_EQ(diff.rfind("--- a\n+++ b\n@@ -1," + std::to_string(lines) + " +1," + std::to_string(lines) + " @@\n", 0), 0u);
  // The headers, the hunk line, and each line behind its sign.
  EXPECT_EQ(diff.size(),
            12 + 14 + 2 * std::to_string(lines).size() + lines * (kMarqueeLine.size() + kPlainLine.size() + 2));
  const std::string one_diff = UnifiedDiff(before, one, "a", "b", false);
  EXPECT_EQ(std::count(one_diff.begin(), one_diff.end(), '\n'), 2 + 1 + 3 + 2 + 3);
}

// An edit too large for the exact walk is counted line by line and says
// so; below that size the same edit is exact. Each line here loses
// "&nbsp;" (6 bytes) and gains " " (1 byte).
TEST(ToolDiff, ManyReplacementsAreCountedLineByLine) {
  constexpr std::string_view kBefore = "<p>text&nbsp;more</p>\n", kAfter = "<p>text more</p>\n";
  const EditCounts few = CountEdits(Repeated(kBefore, 1000), Repeated(kAfter, 1000));
  EXPECT_EQ(few.removed, 6000u);
  EXPECT_EQ(few.added, 1000u);
  EXPECT_TRUE(few.exact);
  const EditCounts many = CountEdits(Repeated(kBefore, 100'000), Repeated(kAfter, 100'000));
  EXPECT_EQ(many.removed, 600'000u);
  EXPECT_EQ(many.added, 100'000u);
  EXPECT_FALSE(many.exact);
}

// Hunks in `diff -u` form, worked out by hand: three lines of context,
// hunks closer than two contexts joined, an empty side named by the line
// before it, a last line without a break marked.
TEST(ToolDiff, UnifiedHunks) {
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += std::to_string(i) + "\n";
  auto replaced = [&](std::map<std::string, std::string> lines) {
    std::string text;
    for (int i = 1; i <= 12; ++i) {
      const std::string line = std::to_string(i);
      text += (lines.count(line) ? lines[line] : line) + "\n";
    }
    return text;
  };
  struct Case {
    const char* why;
    std::string before, after, hunks;
  };
  const std::vector<Case> cases{
      {"equal: nothing at all", twelve, twelve, ""},
      {"two changes eight lines apart: two hunks", twelve, replaced({{"2", "two"}, {"11", "eleven"}}),
       "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n@@ -8,5 +8,5 @@\n 8\n 9\n 10\n-11\n+eleven\n 12\n"},
      {"two changes five lines apart: one hunk", twelve, replaced({{"2", "two"}, {"8", "eight"}}),
       "@@ -1,11 +1,11 @@\n 1\n-2\n+two\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n 9\n 10\n 11\n"},
      {"a line put first", "a\n", "x\na\n", "@@ -1 +1,2 @@\n+x\n a\n"},
      {"into an empty document", "", "x\n", "@@ -0,0 +1 @@\n+x\n"},
      {"all removed", "x\ny\n", "", "@@ -1,2 +0,0 @@\n-x\n-y\n"},
      {"no line break at the end", "a\nb", "a\nc", "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
      {"a moved line is one removal and one addition", "a\nb\nc\n", "b\nc\na\n", "@@ -1,3 +1,3 @@\n-a\n b\n c\n+a\n"},
  };
  ForEachCase(cases, [](const Case& c) {
    const std::string diff = UnifiedDiff(c.before, c.after, "old", "new", false);
    EXPECT_EQ(diff, c.hunks.empty() ? "" : "--- old\n+++ new\n" + c.hunks);
  });
  const std::string painted = UnifiedDiff("a\nb\n", "a\nc\n", "old", "new", true);
  EXPECT_EQ(painted, "\x1b[1m--- old\x1b[0m\n\x1b[1m+++ new\x1b[0m\n\x1b[36m@@ -1,2 +1,2 @@\x1b[0m\n a\n"
                     "\x1b[31m-b\x1b[0m\n\x1b[32m+c\x1b[0m\n");
}

// The lines a diff keeps are a longest common subsequence of the lines.
TEST(ToolDiff, UnchangedLinesAreALongestCommonSubsequence) {
  std::uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::string> a(next() % 12), b(next() % 12);
    for (auto& line : a) line = std::string(1, static_cast<char>('a' + next() % 4));
    for (auto& line : b) line = std::string(1, static_cast<char>('a' + next() % 4));
    std::string before, after;
    for (const auto& line : a) before += line + "\n";
    for (const auto& line : b) after += line + "\n";
    const std::string diff = UnifiedDiff(before, after, "x", "y", false);
    std::size_t minus = 0, plus = 0;
    std::istringstream lines(diff);
    std::string line;
    std::getline(lines, line), std::getline(lines, line);
    while (std::getline(lines, line)) minus += line[0] == '-', plus += line[0] == '+';
    const std::size_t common = LiteralCommonLength(a, b);
    ASSERT_EQ(minus, a.size() - common) << before << "->\n" << after;
    ASSERT_EQ(plus, b.size() - common) << before << "->\n" << after;
  }
}

// A huge edit among repeated lines ends in a correct diff: the kept and
// removed lines give the old document, the kept and added ones the new.
TEST(ToolDiff, HugeEditsAmongRepeatedLinesStayCorrect) {
  std::string before, after;
  std::uint32_t seed = 7;
  for (int i = 0; i < 60'000; ++i) {
    seed = seed * 1103515245u + 12345u;
    before += (seed >> 16) % 2 ? "<tr>\n" : "<td>\n";
    after += (seed >> 17) % 3 ? "</td>\n" : "<tr>\n";
  }
  const std::string diff = UnifiedDiff(before, after, "x", "y", false, std::size_t{1} << 30);
  std::istringstream lines(diff);
  std::string line, old_side, new_side;
  std::getline(lines, line), std::getline(lines, line), std::getline(lines, line);
  while (std::getline(lines, line)) {
    if (line[0] != '+') old_side += line.substr(1) + "\n";
    if (line[0] != '-') new_side += line.substr(1) + "\n";
  }
  EXPECT_EQ(old_side, before);
  EXPECT_EQ(new_side, after);
}

// ---- reports of the tool -----------------------------------------------------

// --diff is a patch: applied to the page with `patch`, it gives the output.
TEST(ToolReports, DiffAppliesWithPatch) {
  ScratchDir dir;
  std::vector<ByteVector> pages(Pages().begin(), Pages().end());
  pages.push_back(ToBytes(Repeated(kMarqueeLine, 300)));
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const std::string in = dir.File("page.html"), patch = dir.File("page.diff");
    WriteFile(in, pages[p]);
    const Output expected = DeleteMarqueeTag(View(pages[p]));
    ASSERT_TRUE(expected.written);
    // patch takes relative names only.
    const Ran ran = RunTool({"marquee", "--diff", "page.html"}, "/dev/null", patch, "cd " + Quoted(dir.path()) + " &&");
    ASSERT_EQ(ran.status, 0) << ran.err;
    ASSERT_EQ(ReadFile(in).value(), pages[p]);
    if (expected.bytes == pages[p]) {
      EXPECT_EQ(ReadFile(patch).value(), ByteVector{});
      continue;
    }
    ASSERT_EQ(std::system(("patch -s -p0 -d " + Quoted(dir.path()) + " < " + Quoted(patch) + " > /dev/null").c_str()), 0);
    EXPECT_EQ(ReadFile(in).value(), expected.bytes);
  }
}

// The marker that each br step chose reaches the user for every file.
TEST(ToolReports, RunReportsTheMarkerOfEveryFile) {
  ScratchDir dir;
  // The text of the first holds 'a' and 'b': its marker is 'A'; the second
  // holds 'A' and 'B': its marker is 'C'.
  const std::string first = dir.File("1.html"), second = dir.File("2.html"), out = dir.File("out");
  WriteFile(first, "<p>a<br>b&nbsp;</p>");
  WriteFile(second, "<p>A<br>B</p>");
  Ran ran = RunTool({"run", "--steps", "br,nbsp", first, second, "--out-dir", out, "-q"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, first + "\tmarker A (code 0)\n" + second + "\tmarker C (code 2)\n");
  ran = RunTool({"run", "--steps", "br,nbsp", first, second, "--dry-run", "-q"});
  EXPECT_EQ(ran.out, first + ": 10 bytes removed, 2 added, marker A (code 0)\n" + second +
                         ": 4 bytes removed, 1 added, marker C (code 2)\n");
  ran = RunTool({"run", "--steps", "br,nbsp", first, second, "--json", "--out-dir", out, "-q"});
  std::istringstream lines(ran.out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 3u) << ran.out;
  EXPECT_EQ(objects[0].at("marker"), "A");
  EXPECT_EQ(objects[1].at("marker"), "C");
  EXPECT_EQ(objects[0].at("results")[0], (nlohmann::json{{"step", "br"}, {"value", 1}, {"meaning", "marker A (code 0)"}}));
  // One file, with br not the last step.
  ran = RunTool({"run", "--steps", "br,nbsp", second, dir.File("one.html")});
  EXPECT_EQ(ran.out, "marker C (code 2)\n");
  EXPECT_EQ(ToString(ReadFile(dir.File("one.html")).value()), "<p>ACB</p>");
}

// Where no character set is found, declare-charset leaves the page as it is
// and says so: no empty name is ever declared.
TEST(ToolReports, DeclareCharsetNeverDeclaresAnEmptyName) {
  ScratchDir dir;
  const std::string page = "<html><head><title>t</title></head><body>x</body></html>";
  const std::string in = dir.File("p.html"), out = dir.File("out");
  WriteFile(in, page);
  ASSERT_EQ(GetCharset(View(ToBytes(page))), -1);
  const CommandLine commands[] = {{{"declare-charset", "--charset", "auto"}},
                                  {{"run", "--steps", "marquee,declare-charset=auto"}}};
  ForEachCase(commands, [&](const CommandLine& c) {
    const auto& args = c.args;
    auto batch = args;
    batch.insert(batch.end(), {in, "--out-dir", out, "-q"});
    Ran ran = RunTool(batch);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, in + "\tcharacter set not found: page left unchanged\n");
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out))
      if (entry.is_regular_file()) written.push_back(ToString(ReadFile(entry.path().string()).value()));
    EXPECT_EQ(written, std::vector<std::string>{page});
    fs::remove_all(out);
    auto to_stdout = args;
    to_stdout.push_back(in);
    ran = RunTool(to_stdout);
    EXPECT_EQ(ran.out, page);
    EXPECT_EQ(ran.out.find("charset=\"\""), std::string::npos);
    EXPECT_EQ(ran.err, "character set not found: page left unchanged\n");
  });
}

// Every report checks its writes: a full standard output is a failure that
// names it, as the coreutils say it.
TEST(ToolReports, WriteErrorsOnStandardOutputFail) {
  ScratchDir dir;
  const std::string in = dir.File("p.html");
  WriteFile(in, kForms);
  const std::string out = dir.File("out");
  const std::vector<CommandLine> cases{
      {{"charset", in}},
      {{"charset", "--summary", "-r", dir.path().string()}},
      {{"office", "--json", in}},
      {{"marquee", "--dry-run", in}},
      {{"marquee", "--dry-run", "--json", in}},
      {{"marquee", "--diff", in}},
      {{"marquee", in}},
      {{"br", in, "--out-dir", out, "-q"}},
      {{"run", "--steps", "br,nbsp", in, "--out-dir", out, "--json"}},
      {{"br", in, dir.File("one.html")}},
      {{"union", in, in, "--dry-run"}},
      {{"--help"}},
      {{"charset", "--help"}},
  };
  ForEachCase(cases, [](const CommandLine& c) {
    const Ran ran = RunTool(c.args, c.input, "/dev/full");
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("standard output: No space left on device"), std::string::npos) << ran.err;
  });
}

// --json with every command: one object per file with its path, values and
// their meanings, bytes and change, an error where there is one; then a
// closing summary object.
TEST(ToolReports, JsonWithEveryCommand) {
  ScratchDir dir;
  const std::string in = dir.File("p.html"), missing = dir.File("missing.html"), out = dir.File("out");
  WriteFile(in, kForms);
  const std::vector<std::vector<std::string>> commands{
      {"marquee"}, {"forms", "--kinds", "all"}, {"images", "--all"}, {"end-tags"}, {"tables", "--border", "zero"},
      {"outer-tables"}, {"table-only"}, {"colspan"}, {"br"}, {"strip-br"}, {"nbsp"},
      {"cut", "--start", kStart, "--end", kEnd}, {"keep", "--start", kStart, "--end", kEnd}, {"links"},
      {"image-sources"}, {"declare-charset"}, {"run", "--steps", "marquee,br"}, {"charset"}, {"office"}};
  for (const auto& command : commands) {
    for (const std::string mode : {"--out-dir", "--dry-run", "--diff"}) {
      const bool detects = command[0] == "charset" || command[0] == "office";
      if (detects && mode != "--out-dir") continue;
      SCOPED_TRACE(Joined(command) + " " + mode);
      auto args = command;
      args.insert(args.end(), {"--json", "-q", in, missing});
      if (!detects) args.push_back(mode);
      if (mode == "--out-dir" && !detects) args.push_back(out);
      const Ran ran = RunTool(args);
      EXPECT_EQ(ran.status, 1);
      std::istringstream lines(ran.out);
      std::vector<nlohmann::json> objects;
      for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
      ASSERT_EQ(objects.size(), 3u) << ran.out;
      const auto& good = objects[1].at("path") == nlohmann::json{{"text", in}} ? objects[1] : objects[0];
      const auto& bad = &good == &objects[0] ? objects[1] : objects[0];
      EXPECT_EQ(good.at("path"), (nlohmann::json{{"text", in}}));
      EXPECT_EQ(good.at("bytes_in"), kForms.size());
      EXPECT_FALSE(good.contains("error"));
      if (detects) {
        EXPECT_TRUE(good.at("value").is_number());
        EXPECT_TRUE(good.at("meaning").is_string());
      } else {
        EXPECT_TRUE(good.at("bytes_out").is_number());
        EXPECT_TRUE(good.at("changed").is_boolean());
        EXPECT_EQ(good.at("results").size(), command[0] == "run" ? 2u : 1u);
        EXPECT_TRUE(good.at("results")[0].at("meaning").is_string());
        EXPECT_EQ(good.contains("marker"), command[0] == "br" || command[0] == "run");
        EXPECT_EQ(good.contains("removed"), mode != "--out-dir");
      }
      EXPECT_EQ(bad.at("path"), (nlohmann::json{{"text", missing}}));
      EXPECT_NE(bad.at("error").get<std::string>().find("cannot read"), std::string::npos);
      const auto& summary = objects[2].at("summary");
      EXPECT_EQ(summary.at("files"), 2);
      EXPECT_EQ(summary.at("failed"), 1);
      EXPECT_EQ(summary.at("bytes_in"), kForms.size());
    }
  }
}

// A name that is not UTF-8 is given by its bytes (base64), so that a line
// maps back to its file; a UTF-8 name by its text.
TEST(ToolReports, JsonNamesThatAreNotUtf8) {
  ScratchDir dir;
  const std::string latin = dir.File("caf\xe9.html"), utf8 = dir.File("caf\xc3\xa9.html");
  WriteFile(latin, kBare);
  WriteFile(utf8, kBare);
  const Ran ran = RunTool({"charset", "--json", latin, utf8});
  std::istringstream lines(ran.out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 3u) << ran.out;
  EXPECT_EQ(objects[0].at("path"), (nlohmann::json{{"text", utf8}}));
  // The bytes back from base64, by the alphabet of RFC 4648.
  const std::string encoded = objects[1].at("path").at("bytes");
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string decoded;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : encoded) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(digits.find(c));
    if ((count += 6) >= 8) decoded += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  EXPECT_EQ(decoded, latin);
  EXPECT_EQ(encoded.size() % 4, 0u);
}

// As sed and tidy: one input and no output writes to standard output, no
// input at all reads standard input; "- -" keeps working.
TEST(ToolReports, StandardOutputForm) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  WriteFile(in, kForms);
  const std::string expected = ToString(DeleteMarqueeTag(View(ToBytes(kForms))).bytes);
  const CommandLine commands[] = {
      {{"marquee", in}, "/dev/null"}, {{"marquee"}, in}, {{"marquee", "-"}, in}, {{"marquee", "-", "-"}, in}};
  ForEachCase(commands, [&](const CommandLine& c) {
    const Ran ran = RunTool(c.args, c.input);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, expected);
    EXPECT_EQ(ran.err, "");
  });
  const Ran detected = RunTool({"charset"}, in);
  EXPECT_EQ(detected.out, "-\t" + std::string(GetCharset(View(ToBytes(kForms))) == -1 ? "none" : "utf-8") + "\n");
}

// --diff and --dry-run: unchanged files print nothing in a diff, and
// --exit-code gives 1 when something would change; colour on demand.
TEST(ToolReports, DiffHabits) {
  ScratchDir dir;
  const std::string changed = dir.File("a.html"), same = dir.File("b.html");
  WriteFile(changed, "<p><marquee>x</marquee></p>\n");
  WriteFile(same, "<p>x</p>\n");
  Ran ran = RunTool({"marquee", "--diff", same});
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "");
  ran = RunTool({"marquee", "--diff", "--exit-code", same});
  EXPECT_EQ(ran.status, 0);
  ran = RunTool({"marquee", "--dry-run", "--exit-code", same, changed});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, changed + ": 19 bytes removed, 0 added\n" + same + ": unchanged\n");
  ran = RunTool({"marquee", "--diff", "--exit-code", changed});
  EXPECT_EQ(ran.status, 1);
  ran = RunTool({"marquee", "--diff", "--color=always", changed});
  EXPECT_NE(ran.out.find("\x1b[31m-<p><marquee>x</marquee></p>\x1b[0m\n"), std::string::npos) << ran.out;
  ran = RunTool({"marquee", "--diff", "--color=never", changed});
  EXPECT_EQ(ran.out.find('\x1b'), std::string::npos);
  // 300 lines of marquee around a word: 19 bytes gone from each, none added.
  WriteFile(changed, Repeated(kMarqueeLine, 300));
  ran = RunTool({"marquee", "--dry-run", changed});
  EXPECT_EQ(ran.out, changed + ": 5700 bytes removed, 0 added\n");
  ran = RunTool({"strip-br", "--dry-run", same});
  EXPECT_EQ(ran.out, same + ": unchanged, no <br> found\n");
}

// -V, `vormik help CMD`, and help that offers only what a command has.
TEST(ToolUsage, HelpSaysWhatEachCommandHas) {
  EXPECT_EQ(RunTool({"-V"}).out, RunTool({"--version"}).out);
  EXPECT_EQ(RunTool({"-V"}).status, 0);
  EXPECT_EQ(RunTool({"help", "marquee"}).out, RunTool({"marquee", "--help"}).out);
  EXPECT_EQ(RunTool({"help"}).out, RunTool({"--help"}).out);
  const std::string charset = RunTool({"charset", "--help"}).out;
  for (const char* absent : {"IN OUT", "--out-dir", "--in-place", "--dry-run", "--diff"})
    EXPECT_EQ(charset.find(absent), std::string::npos) << absent;
  EXPECT_NE(RunTool({"cut", "--help"}).out.find("--start-from FILE"), std::string::npos);
  EXPECT_NE(RunTool({"declare-charset", "--help"}).out.find("auto"), std::string::npos);
  const std::string run = RunTool({"run", "--help"}).out;
  for (const char* name : {"marquee", "forms", "images", "end-tags", "tables", "outer-tables", "table-only", "colspan",
                           "br", "strip-br", "nbsp", "cut", "keep", "links", "image-sources", "declare-charset"})
    EXPECT_NE(run.find(std::string("\n  ") + name + " "), std::string::npos) << name;
  EXPECT_NE(run.find("br              options: [marker], runs"), std::string::npos) << run;
  // Descriptions are wrapped to the width of the terminal ($COLUMNS when
  // standard output is none).
  for (const char* command : {"marquee", "forms", "br", "charset", "union"}) {
    const std::string narrow = RunTool({command, "--help"}, "/dev/null", "", "COLUMNS=70").out;
    std::istringstream lines(narrow);
    // A word longer than a line (the marker alphabet) stands alone.
    for (std::string line; std::getline(lines, line);) {
      if (line.find(' ', line.find_first_not_of(' ')) != std::string::npos) {
        EXPECT_LE(line.size(), 70u) << command << ": " << line;
      }
    }
  }
  const std::string wide = RunTool({"marquee", "--help"}, "/dev/null", "", "COLUMNS=250").out;
  EXPECT_NE(wide.find("work on the K-th of N equal slices (K from 1) of the file list sorted by path; N runs with K"),
            std::string::npos);
}

// Whether a file changed is told exactly, however the tool reads it: one
// file with --json, a batch into a folder, and in place, where an unchanged
// file is left as it is (the same inode) and a changed one replaced. The
// text in front is longer than one block of the tool's second reading of
// the input, so that a difference lies in the first block or past it; the
// line-break marker "&#1;" has the length of "<br>", so that there the
// output has the input's size and differs only in its bytes.
TEST(ToolReports, ChangedIsToldExactly) {
  const std::string text(70000, 'x');
  struct Case {
    const char* why;
    std::vector<std::string> command;
    std::string input, expected;
  };
  const Case cases[] = {
      {"nothing to remove", {"marquee"}, text + "\n<p>a</p>", text + "\n<p>a</p>"},
      {"tags removed", {"marquee"}, text + "\n<marquee>a</marquee>", text + "\na"},
      {"the same size, changed past the first block", {"br", "--marker", "entity"}, text + "\n<p>a<br>b</p>",
       text + "\n<p>a&#1;b</p>"},
      {"the same size, changed at the first byte", {"br", "--marker", "entity"}, "<br>" + text, "&#1;" + text},
      {"the same size, unchanged", {"br", "--marker", "entity"}, text, text},
      {"empty", {"marquee"}, "", ""},
  };
  ForEachCase(cases, [](const Case& c) {
    ScratchDir dir;
    const std::string in = dir.File("in.html"), out = dir.File("out.html"), folder = dir.File("folder");
    WriteFile(in, c.input);
    const bool changed = c.input != c.expected;
    const auto expect_object = [&](const std::string& printed) {
      const nlohmann::json object = nlohmann::json::parse(printed.substr(0, printed.find('\n')));
      EXPECT_EQ(object.at("bytes_in"), c.input.size());
      EXPECT_EQ(object.at("bytes_out"), c.expected.size());
      EXPECT_EQ(object.at("changed"), changed);
    };
    auto args = c.command;
    args.insert(args.end(), {"--json", in, out});
    Ran ran = RunTool(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    expect_object(ran.out);
    EXPECT_EQ(ToString(ReadFile(out).value()), c.expected);
    args = c.command;
    args.insert(args.end(), {"--json", "-q", in, "--out-dir", folder});
    ran = RunTool(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    expect_object(ran.out);
    EXPECT_EQ(ToString(ReadFile(folder + "/" + in.substr(1)).value()), c.expected);
    struct stat before{}, after{};
    ASSERT_EQ(stat(in.c_str(), &before), 0);
    args = c.command;
    args.insert(args.end(), {"--in-place", "-q", in});
    ran = RunTool(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    ASSERT_EQ(stat(in.c_str(), &after), 0);
    EXPECT_EQ(ToString(ReadFile(in).value()), c.expected);
    EXPECT_EQ(after.st_ino == before.st_ino, !changed);
  });
}

// A file that holds more than its size says (one of /proc, size 0) is read
// to its end, one file or a batch, as standard input would be.
TEST(ToolReports, AFileLongerThanItsSizeIsReadWhole) {
  const std::string proc = "/proc/version";
  const auto content = ReadFile(proc);
  struct stat st{};
  if (!content || content->empty() || stat(proc.c_str(), &st) != 0 || st.st_size != 0)
    GTEST_SKIP() << proc << " is not a file of size 0 that holds bytes";
  ScratchDir dir;
  const std::string out = dir.File("out.html"), folder = dir.File("folder");
  Ran ran = RunTool({"marquee", proc, out});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ReadFile(out).value(), *content);
  ran = RunTool({"marquee", "--json", "-q", proc, "--out-dir", folder});
  EXPECT_EQ(ran.status, 0) << ran.err;
  const nlohmann::json object = nlohmann::json::parse(ran.out.substr(0, ran.out.find('\n')));
  EXPECT_EQ(object.at("bytes_in"), content->size());
  EXPECT_EQ(object.at("changed"), false);
  EXPECT_EQ(ReadFile(folder + proc).value(), *content);
}

}  // namespace
}  // namespace vormik::testing
