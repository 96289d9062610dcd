// The in-memory entry vormik_filter: every export gives through it the value
// and the bytes that its file form gives on the same input, and a call it
// cannot carry out gives a status, not a value. The facts of the option
// words and the syntax of steps, as the entry publishes them, are checked
// here too (the syntax against python/tests/step_syntax_cases.tsv, the
// table that the Python package is checked against as well).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "exports/own_buffers.h"
#include "support/cases.h"
#include "support/corpus_pages.h"
#include "support/files.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {
namespace {

using testing::ByteVector;
using testing::ReadFile;
using testing::ScratchDir;
using testing::ToBytes;
using testing::WriteFile;

// What one vormik_filter call gave.
struct Result {
  std::int32_t status = 0;
  std::int32_t value = 0;
  bool output_null = true;
  ByteVector bytes;
};

Result CallEntry(const char* name, const ByteVector& input, const std::vector<std::int32_t>& args,
                 const std::vector<std::string>& blobs) {
  std::vector<const std::uint8_t*> pointers;
  std::vector<std::size_t> lengths;
  for (const auto& blob : blobs) {
    pointers.push_back(reinterpret_cast<const std::uint8_t*>(blob.data()));
    lengths.push_back(blob.size());
  }
  Result r;
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  r.status = vormik_filter(name, input.data(), input.size(), args.data(), args.size(), pointers.data(),
                           lengths.data(), blobs.size(), &r.value, &output, &length);
  r.output_null = output == nullptr;
  if (output != nullptr) r.bytes.assign(output, output + length);
  vormik_free(output);
  return r;
}

// One export with one set of arguments, in its file form and through the
// entry (the same arguments, reserved ones left out).
struct FileCase {
  const char* name;
  std::vector<std::int32_t> args;
  std::vector<std::string> blobs;
  std::function<std::int32_t(const char* in, const char* out)> file;
};

const char kNames[] = "spacer.gif\r\nad";
const char kStart[] = "<!-- ad -->";
const char kEnd[] = "<!-- /ad -->";
constexpr std::int32_t kNamesLength = sizeof kNames - 1;
constexpr std::int32_t kStartLength = sizeof kStart - 1;
constexpr std::int32_t kEndLength = sizeof kEnd - 1;

std::vector<FileCase> FileCases() {
  std::vector<FileCase> cases = {
      {"fHtmlDeleteMarqueeTag", {}, {}, [](auto in, auto out) { return fHtmlDeleteMarqueeTag(in, out, 0, 0); }},
      {"fHtmlDeleteOutSideTableTag", {}, {},
       [](auto in, auto out) { return fHtmlDeleteOutSideTableTag(in, out, 0, 0); }},
      {"fHtmlLeaveTableOnlyTag", {}, {}, [](auto in, auto out) { return fHtmlLeaveTableOnlyTag(in, out, 0, 0); }},
      {"fHtmlCheckColSpan", {}, {}, [](auto in, auto out) { return fHtmlCheckColSpan(in, out, 0, 0); }},
      {"fHtmlDeleteNothingEndTag", {}, {},
       [](auto in, auto out) { return fHtmlDeleteNothingEndTag(in, out, 0, 0); }},
      {"fHtmlDeleteBRTag", {}, {}, [](auto in, auto out) { return fHtmlDeleteBRTag(in, out, 0, 0); }},
      {"fHtmlChange_nbsp", {}, {}, [](auto in, auto out) { return fHtmlChange_nbsp(in, out, 0, 0); }},
      {"fHtmlLeaveImgSrc", {}, {}, [](auto in, auto out) { return fHtmlLeaveImgSrc(in, out, 0, 0); }},
  };
  for (const std::int32_t kinds : {0x3FF, 0x1, 0x12, 0})
    cases.push_back({"fHtmlDeleteFormInfo", {kinds}, {},
                     [=](auto in, auto out) { return fHtmlDeleteFormInfo(in, out, kinds, 0); }});
  for (const std::int32_t selection : {1, 2, 3})
    cases.push_back({"fHtmlDeleteTableTag", {selection}, {},
                     [=](auto in, auto out) { return fHtmlDeleteTableTag(in, out, selection, 0); }});
  // Modes 1 and 2 read the list; 0 does not; a length of 0x8000 reads as
  // negative.
  for (const auto& [length, mode] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {kNamesLength, 1}, {kNamesLength, 2}, {0, 0}, {0, 2}, {0x8000, 1}})
    cases.push_back({"fHtmlDeleteImgTag", {length, mode}, {kNames},
                     [length = length, mode = mode](auto in, auto out) {
                       return fHtmlDeleteImgTag(in, out, kNames, length, mode, 0);
                     }});
  for (const auto& [code, use, runs] : std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>{
           {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {7, 1, 0}, {0xFFFF, 1, 1}, {200, 1, 2}})
    cases.push_back({"fHtmlChangeBR", {code, use, runs}, {},
                     [code = code, use = use, runs = runs](auto in, auto out) {
                       return fHtmlChangeBR(in, out, code, use, runs);
                     }});
  for (const auto& [start, end] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {kStartLength, kEndLength}, {4, 5}, {0, kEndLength}, {kStartLength, 0x8000}}) {
    cases.push_back({"fHtmlDeleteSelectCommentData", {start, end}, {kStart, kEnd},
                     [start = start, end = end](auto in, auto out) {
                       return fHtmlDeleteSelectCommentData(in, out, kStart, start, kEnd, end, 0, 0);
                     }});
    cases.push_back({"fHtmlLeaveSelectCommentData", {start, end}, {kStart, kEnd},
                     [start = start, end = end](auto in, auto out) {
                       return fHtmlLeaveSelectCommentData(in, out, kStart, start, kEnd, end, 0, 0);
                     }});
  }
  for (const std::int32_t form : {0, 1, 2})
    cases.push_back({"fHtmlLeaveLinkTag", {form}, {},
                     [=](auto in, auto out) { return fHtmlLeaveLinkTag(in, out, form, 0); }});
  for (const std::int32_t charset : {0, 1, 2, 3, -1})
    cases.push_back({"fHtmlCheckAndCharset", {charset}, {},
                     [=](auto in, auto out) { return fHtmlCheckAndCharset(in, out, charset, 0); }});
  return cases;
}

// Small documents that reach every filter's markup, and a sample of the
// corpus across its folders.
std::vector<ByteVector> Documents() {
  std::vector<ByteVector> documents;
  for (const char* text : {
           "",
           "a<marquee>b</marquee>c",
           "<html><head><title>t</title></head><body><form><input type=text><select><option>x</option>"
           "</select></form><img src=\"spacer.gif\"><img src=\"photo.jpg\"></body></html>",
           "<table border=0><tr><td colspan=3>a</td></tr><tr><td>b</td><td>c</td></tr></table>"
           "<table><tr><td>d</td></tr></table></b></i>",
           "x<br>y<br>\r\n<BR><br/>z&nbsp;w<!-- ad -->cut<!-- /ad -->kept",
           "<a href=\"one.html\">One</a> <a href='two.html'>Two</a><img src=\"p.png\">",
           "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"></head>"
           "<body>\x82\xa0</body></html>",
           "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><meta name=Generator "
           "content=\"Microsoft Word 15\"></head></html>",
       })
    documents.push_back(ToBytes(text));
  const std::pair<const char*, std::size_t> samples[] = {
      {"tables-forms", 1}, {"office", 2}, {"ja-web", 4}, {"tokenizer", 20}};
  if (testing::CorpusDir().empty()) return documents;
  for (const auto& [folder, every] : samples) {
    std::size_t k = 0;
    testing::ForEachCorpusPage(
        [&, every = every](const testing::CorpusPage& page) {
          if (k++ % every == 0) documents.push_back(page.bytes);
        },
        folder);
  }
  return documents;
}

TEST(MemoryEntry, EveryWritingExportGivesItsFileResult) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  const std::string out = dir.File("out.html");
  const auto documents = Documents();
  const auto cases = FileCases();
  for (std::size_t d = 0; d < documents.size(); ++d) {
    WriteFile(in, documents[d]);
    for (const FileCase& c : cases) {
      std::filesystem::remove(out);
      const std::int32_t file_value = c.file(in.c_str(), out.c_str());
      const auto file_bytes = ReadFile(out);
      const Result r = CallEntry(c.name, documents[d], c.args, c.blobs);
      SCOPED_TRACE(std::string(c.name) + " on document " + std::to_string(d) + " (" +
                   std::to_string(documents[d].size()) + " bytes), first argument " +
                   (c.args.empty() ? "none" : std::to_string(c.args[0])));
      EXPECT_EQ(r.value, file_value);
      ASSERT_EQ(r.status, file_bytes ? VORMIK_STATUS_OK : VORMIK_STATUS_NOT_WRITTEN);
      if (file_bytes) {
        EXPECT_TRUE(r.bytes == *file_bytes);
        EXPECT_EQ(r.output_null, file_bytes->empty());
      } else {
        EXPECT_TRUE(r.output_null);
      }
    }
  }
}

TEST(MemoryEntry, DetectionExportsGiveTheirValueAndNoBytes) {
  ScratchDir dir;
  const std::string in = dir.File("in.html");
  for (const ByteVector& document : Documents()) {
    WriteFile(in, document);
    const Result charset = CallEntry("fHtmlGetCharset", document, {}, {});
    EXPECT_EQ(charset.status, VORMIK_STATUS_OK);
    EXPECT_EQ(charset.value, fHtmlGetCharset(in.c_str()));
    EXPECT_TRUE(charset.output_null);
    const Result office = CallEntry("fCheckOfficeApp", document, {}, {});
    EXPECT_EQ(office.status, VORMIK_STATUS_OK);
    EXPECT_EQ(office.value, fCheckOfficeApp(in.c_str()));
    EXPECT_TRUE(office.output_null);
  }
}

// The union takes the second document as a blob; its output is the first
// file's new content, and where the export leaves the first file alone the
// entry writes nothing.
TEST(MemoryEntry, UnionGivesTheFirstFilesNewBytes) {
  ScratchDir dir;
  const std::string first = dir.File("first.html");
  const std::string second = dir.File("second.html");
  const auto documents = Documents();
  const std::pair<std::string, std::string> pairs[] = {
      {"<html><body>one</body></html>", "<html><head></head><body>two</body></html>"},
      {"<html><body>one</body>\r\n", " <head><title>t</title></head><body>two</body></html>"},
      {"no closing tag", "x<head>y"},
      {"<html></html>", "<head> at index 0 only"},
      {"", ""},
  };
  std::vector<std::pair<ByteVector, ByteVector>> inputs;
  for (const auto& [a, b] : pairs) inputs.emplace_back(ToBytes(a), ToBytes(b));
  for (std::size_t i = 0; i + 1 < documents.size() && i < 40; i += 2)
    inputs.emplace_back(documents[i], documents[i + 1]);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& [a, b] = inputs[i];
    SCOPED_TRACE("pair " + std::to_string(i));
    WriteFile(first, a);
    WriteFile(second, b);
    const std::int32_t file_value = UnionHtmlFiles(first.c_str(), second.c_str());
    const ByteVector after = *ReadFile(first);
    const Result r = CallEntry("fHtmlUnionHtml", a, {}, {std::string(b.begin(), b.end())});
    EXPECT_EQ(r.value, file_value);
    if (r.status == VORMIK_STATUS_OK) {
      EXPECT_TRUE(r.bytes == after);
    } else {
      EXPECT_EQ(r.status, VORMIK_STATUS_NOT_WRITTEN);
      EXPECT_TRUE(after == a) << "the export changed the first file where the entry wrote nothing";
    }
  }
}

TEST(MemoryEntry, GivesTheOutputOfAWorkedExample) {
  const Result r = CallEntry("fHtmlDeleteMarqueeTag", ToBytes("a<marquee>b</marquee>c"), {}, {});
  EXPECT_EQ(r.status, VORMIK_STATUS_OK);
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(testing::ToString(r.bytes), "abc");

  // No document at all is the empty document: written, and no bytes.
  std::int32_t value = 7;
  std::uint8_t* output = reinterpret_cast<std::uint8_t*>(&value);
  std::size_t length = 9;
  EXPECT_EQ(vormik_filter("fHtmlDeleteMarqueeTag", nullptr, 0, nullptr, 0, nullptr, nullptr, 0, &value, &output,
                          &length),
            VORMIK_STATUS_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(length, 0u);
}

// Calls the entry cannot carry out: a status of their own, *value 0 and no
// output, whatever the pointers held before.
TEST(MemoryEntry, RefusesCallsItCannotCarryOut) {
  const std::uint8_t doc[] = "<p>x</p>";
  const std::uint8_t four[] = "abcd";
  const std::uint8_t* one_blob[] = {four};
  const std::uint8_t* two_blobs[] = {four, four};
  const std::uint8_t* null_blob[] = {nullptr};
  const std::size_t four_length[] = {4};
  const std::size_t two_lengths[] = {4, 2};
  const std::int32_t args[] = {4, 1, 0};
  const std::int32_t long_names[] = {10, 1};
  const std::int32_t long_end[] = {4, 3};
  const std::int32_t forms[] = {0x3FF};
  std::int32_t value = 0;
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  struct Bad {
    const char* why;
    std::int32_t want;
    std::function<std::int32_t()> call;
  };
  auto Entry = [&](const char* name, const std::uint8_t* input, std::size_t input_length, const std::int32_t* a,
                   std::size_t a_count, const std::uint8_t* const* b, const std::size_t* b_lengths,
                   std::size_t b_count) {
    return vormik_filter(name, input, input_length, a, a_count, b, b_lengths, b_count, &value, &output, &length);
  };
  const Bad cases[] = {
      {"an unknown name", VORMIK_STATUS_UNKNOWN_FILTER,
       [&] { return Entry("fHtmlDeleteBlinkTag", doc, 8, nullptr, 0, nullptr, nullptr, 0); }},
      {"names are matched exactly", VORMIK_STATUS_UNKNOWN_FILTER,
       [&] { return Entry("fhtmldeletemarqueetag", doc, 8, nullptr, 0, nullptr, nullptr, 0); }},
      {"the decorated name is not the entry's", VORMIK_STATUS_UNKNOWN_FILTER,
       [&] { return Entry("?fHtmlUnionHtml@@YGJPAUFolderFileName@@0FF@Z", doc, 8, nullptr, 0, one_blob,
                          four_length, 1); }},
      {"an empty name", VORMIK_STATUS_UNKNOWN_FILTER,
       [&] { return Entry("", doc, 8, nullptr, 0, nullptr, nullptr, 0); }},
      {"no name", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry(nullptr, doc, 8, nullptr, 0, nullptr, nullptr, 0); }},
      {"no input but a length", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteMarqueeTag", nullptr, 8, nullptr, 0, nullptr, nullptr, 0); }},
      {"too few arguments", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteFormInfo", doc, 8, args, 0, nullptr, nullptr, 0); }},
      {"too few arguments for the line breaks", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlChangeBR", doc, 8, args, 2, nullptr, nullptr, 0); }},
      {"too many arguments", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteMarqueeTag", doc, 8, args, 1, nullptr, nullptr, 0); }},
      {"a count of arguments but none given", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteFormInfo", doc, 8, nullptr, 1, nullptr, nullptr, 0); }},
      {"no name list", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteImgTag", doc, 8, args, 2, nullptr, nullptr, 0); }},
      {"one marker only", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteSelectCommentData", doc, 8, args, 2, one_blob, four_length, 1); }},
      {"the union without its second document", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlUnionHtml", doc, 8, nullptr, 0, nullptr, nullptr, 0); }},
      {"blobs without their lengths", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteImgTag", doc, 8, args, 2, one_blob, nullptr, 1); }},
      {"a null blob with a length", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteImgTag", doc, 8, args, 2, null_blob, four_length, 1); }},
      {"a name-list length beyond its blob", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlDeleteImgTag", doc, 8, long_names, 2, one_blob, four_length, 1); }},
      {"an end-marker length beyond its blob", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] { return Entry("fHtmlLeaveSelectCommentData", doc, 8, long_end, 2, two_blobs, two_lengths, 2); }},
      {"no place for the value", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] {
         return vormik_filter("fHtmlDeleteFormInfo", doc, 8, forms, 1, nullptr, nullptr, 0, nullptr, &output,
                              &length);
       }},
      {"no place for the output", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] {
         return vormik_filter("fHtmlDeleteFormInfo", doc, 8, forms, 1, nullptr, nullptr, 0, &value, nullptr,
                              &length);
       }},
      {"no place for the output's length", VORMIK_STATUS_BAD_ARGUMENTS,
       [&] {
         return vormik_filter("fHtmlDeleteFormInfo", doc, 8, forms, 1, nullptr, nullptr, 0, &value, &output,
                              nullptr);
       }},
  };
  testing::ForEachCase(cases, [&](const Bad& c) {
    value = 5;
    output = const_cast<std::uint8_t*>(doc);
    length = 3;
    EXPECT_EQ(c.call(), c.want);
    if (std::strncmp(c.why, "no place", 8) != 0) {
      EXPECT_EQ(value, 0);
      EXPECT_EQ(output, nullptr);
      EXPECT_EQ(length, 0u);
    }
  });
}

// The facts that callers turn their words into arguments by, against the
// header's constants and the alphabet that the line-break filter writes.
TEST(MemoryEntry, PublishesTheWordsOfTheOptions) {
  const std::string alphabet = vormik_marker_alphabet();
  ASSERT_EQ(alphabet.size(), 81u);
  EXPECT_EQ(alphabet, MarkerAlphabet());
  EXPECT_EQ(alphabet.substr(0, 3), "ABC");
  EXPECT_EQ(alphabet.substr(62), "!$%()*,./:?[]^_{}|~");
  for (std::size_t code = 0; code < alphabet.size(); ++code) {
    // The marker each code names is the one ChangeBR writes for it.
    const Output out = ChangeBR(ToBytes("a<br>b"), static_cast<std::int32_t>(code), 1, 0);
    ASSERT_EQ(out.value, static_cast<std::int32_t>(code) + 1);
    const char marked[] = {'a', alphabet[code], 'b'};
    EXPECT_EQ(out.bytes, ToBytes(std::string_view(marked, 3))) << code;
  }
  EXPECT_EQ(ChangeBR(ToBytes("a<br>b"), VORMIK_MARKER_ENTITY, 1, 0).bytes, ToBytes("a&#1;b"));
  EXPECT_EQ(MarkerEntityCode(), VORMIK_MARKER_ENTITY);

  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::int32_t>>>> tables = {
      {"form-kinds",
       {{"input", VORMIK_FORM_INPUT}, {"form", VORMIK_FORM_FORM}, {"button", VORMIK_FORM_BUTTON},
        {"textarea", VORMIK_FORM_TEXTAREA}, {"select", VORMIK_FORM_SELECT}, {"option", VORMIK_FORM_OPTION},
        {"optgroup", VORMIK_FORM_OPTGROUP}, {"label", VORMIK_FORM_LABEL}, {"fieldset", VORMIK_FORM_FIELDSET},
        {"legend", VORMIK_FORM_LEGEND}, {"all", 0x3FF}}},
      {"borders", {{"zero", 1}, {"none", 2}}},
      {"charsets", {{"shift_jis", 0}, {"iso-2022-jp", 1}, {"euc-jp", 2}, {"utf-8", 3}}},
      {"runs", {{"none", 0}, {"collapse", 1}, {"br", 2}}},
      {"link-forms", {{"element", 0}, {"cells", 1}}},
  };
  for (const auto& [table, want] : tables) {
    std::size_t count = 99;
    const VormikWord* words = vormik_words(table.c_str(), &count);
    ASSERT_NE(words, nullptr) << table;
    std::vector<std::pair<std::string, std::int32_t>> got;
    for (std::size_t i = 0; i < count; ++i) got.emplace_back(words[i].word, words[i].value);
    EXPECT_EQ(got, want) << table;
  }
  std::size_t count = 99;
  EXPECT_EQ(vormik_words("encodings", &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(vormik_words(nullptr, &count), nullptr);
  EXPECT_EQ(vormik_words("borders", nullptr), nullptr);
}

// One call of a text entry: its status and its output as the case table
// writes it.
std::string TextEntryResult(std::int32_t (*entry)(const char*, size_t, uint8_t**, size_t*), const std::string& input,
                            bool hexadecimal) {
  std::uint8_t* output = nullptr;
  std::size_t length = 0;
  const std::int32_t status = entry(input.data(), input.size(), &output, &length);
  const std::string bytes(reinterpret_cast<const char*>(output), length);
  vormik_free(output);
  if (status == VORMIK_STATUS_SYNTAX) return "error:" + bytes;
  if (status != VORMIK_STATUS_OK) return "status " + std::to_string(status);
  if (bytes.empty()) return "(empty)";
  if (!hexadecimal) return bytes;
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

TEST(MemoryEntry, ReadsStepsListsAndEscapesAsTheCaseTableSays) {
  const auto table = testing::ReadFile(std::string(VORMIK_SOURCE_DIR) + "/python/tests/step_syntax_cases.tsv");
  ASSERT_TRUE(table.has_value());
  std::istringstream lines(std::string(table->begin(), table->end()));
  std::size_t cases = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
    ASSERT_NE(second, std::string::npos) << line;
    const std::string kind = line.substr(0, tab), expected = line.substr(second + 1);
    std::string input = line.substr(tab + 1, second - tab - 1);
    if (input == "(empty)") input.clear();
    std::string got;
    if (kind == "steps") got = TextEntryResult(&vormik_parse_steps, input, false);
    else if (kind == "list") got = TextEntryResult(&vormik_list_items, input, false);
    else if (kind == "unescape") got = TextEntryResult(&vormik_unescape, input, true);
    else FAIL() << "unknown kind: " << line;
    EXPECT_EQ(got, expected) << kind << " " << input;
    ++cases;
  }
  EXPECT_GE(cases, 30u);

  // The pointers these entries cannot do without.
  std::uint8_t* output = nullptr;
  std::size_t length = 7;
  EXPECT_EQ(vormik_parse_steps("a", 1, nullptr, &length), VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(vormik_list_items(nullptr, 1, &output, &length), VORMIK_STATUS_BAD_ARGUMENTS);
  EXPECT_EQ(output, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(vormik_unescape(nullptr, 0, &output, &length), VORMIK_STATUS_OK);
  EXPECT_EQ(output, nullptr);
}

}  // namespace
}  // namespace vormik
