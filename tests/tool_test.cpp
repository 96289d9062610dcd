// The vormik tool as a process: each subcommand's output file and value
// equal what the library's filter gives for the same arguments, the
// detection subcommands print the words of the values, and usage errors
// give status 2 with a message. The expectations come from the in-memory
// interface, so they hold whatever each filter does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik::testing {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (const char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool with `args`, standard input from `input`.
Ran RunTool(const std::vector<std::string>& args, const std::string& input = "/dev/null") {
  static ScratchDir scratch;
  std::string command = Quoted(VORMIK_TOOL_PATH);
  for (const auto& a : args) {
    command += ' ';
    command += Quoted(a);
  }
  const std::string out = scratch.File("stdout"), err = scratch.File("stderr");
  for (const auto& [redirect, path] : {std::pair{" <", &input}, std::pair{" >", &out}, std::pair{" 2>", &err}}) {
    command += redirect;
    command += Quoted(*path);
  }
  const int raw = std::system(command.c_str());
  Ran ran;
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ran.out = ToString(ReadFile(out).value_or(ByteVector{}));
  ran.err = ToString(ReadFile(err).value_or(ByteVector{}));
  return ran;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += " " + a;
  return s;
}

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

// The pages every subcommand runs on: hand-made ones, the sample, and some
// pages of the corpus.
const std::vector<ByteVector>& Pages() {
  static const std::vector<ByteVector> pages = [] {
    std::vector<ByteVector> p{ToBytes(kForms), ToBytes(kOfficePage), ToBytes(kBare), ByteVector{}};
    if (auto sample = ReadFile(std::string(VORMIK_SOURCE_DIR) + "/samples/sample.html")) p.push_back(*sample);
    for (const char* folder : {"tables-forms", "office", "ja-web"}) {
      const auto files = CorpusFiles(folder);
      for (std::size_t i = 0; i < files.size() && i < 3; ++i) p.push_back(ReadFile(files[i].string()).value());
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

struct FilterCase {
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

std::vector<FilterCase> FilterCases() {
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
    for (const auto& c : FilterCases()) {
      SCOPED_TRACE("page " + std::to_string(p) + ":" + Joined(c.args));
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
    }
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
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    auto args = c.args;
    args.insert(args.end(), {in, dir.File("out.html")});
    fs::remove(dir.File("out.html"));
    const Ran ran = RunTool(args);
    EXPECT_EQ(ran.status, c.expected.written ? 0 : 1) << ran.err;
    if (c.expected.written) {
      EXPECT_EQ(ReadFile(dir.File("out.html")).value(), c.expected.bytes);
    }
  }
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
  EXPECT_NE(ran.err.find("vormik: 1 file, 27 bytes in, 8 bytes out, 1 changed, 0 failed, "), std::string::npos) << ran.err;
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
                            {"added", 0}}));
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
      {{"declare-charset", "--charset", "latin1", in, out}, "unknown word 'latin1'"},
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
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const Ran ran = RunTool(c.args);
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    EXPECT_EQ(ran.err.rfind("vormik: ", 0), 0u) << ran.err;
    EXPECT_FALSE(fs::exists(out));
  }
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

}  // namespace
}  // namespace vormik::testing
