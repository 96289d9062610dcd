#include "support/export_table.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "support/files.h"
// The union's symbol is found by name in a loaded shared library; linked
// with the static library, the test names it as the library's own code does.
#define VORMIK_BUILDING
#include "vormik.h"

namespace vormik::testing {

CallArgs Flags(std::int32_t first, std::int32_t second, std::int32_t third) {
  CallArgs a;
  a.first = first;
  a.second = second;
  a.third = third;
  return a;
}

namespace {

using A = const CallArgs&;

// The first document of a union, as a record for the export.
struct FolderPath {
  FolderFileName record{};
  explicit FolderPath(const char* path) {
    if (path != nullptr) std::strncpy(record.path, path, sizeof record.path - 1);
  }
};

std::int32_t UnionOnFiles(const char* second, const char* first, A) {
  // A null path stands for a null record: the export takes the records.
  FolderPath a(first);
  FolderPath b(second);
  return fHtmlUnionHtml(first == nullptr ? nullptr : &a.record, second == nullptr ? nullptr : &b.record, 0, 0);
}

Output ValueOutput(std::int32_t value) {
  Output out;
  out.value = value;
  return out;
}

// Markers of the section filters and names of the image filter on RichPage.
constexpr char kStart[] = "<!--cut-->";
constexpr char kEnd[] = "<!--/cut-->";
constexpr char kNames[] = "a.gif\r\nb.png";

CallArgs ImageNames(std::int32_t mode) {
  CallArgs a;
  a.list = kNames;
  a.list_length = static_cast<std::int32_t>(sizeof kNames - 1);
  a.first = mode;
  return a;
}

CallArgs Markers() {
  CallArgs a;
  a.list = kStart;
  a.list_length = static_cast<std::int32_t>(sizeof kStart - 1);
  a.list2 = kEnd;
  a.list2_length = static_cast<std::int32_t>(sizeof kEnd - 1);
  return a;
}

std::vector<ExportEntry> MakeTable() {
  using F = Family;
  using S = Shape;
  using B = Bound;
  return {
      {"fHtmlDeleteMarqueeTag", F::kRemoval, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlDeleteMarqueeTag(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return DeleteMarqueeTag(d); }, {CallArgs{}}},
      {"fHtmlDeleteFormInfo", F::kRemoval, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A a) { return fHtmlDeleteFormInfo(i, o, a.first, 0); },
       [](Bytes d, Bytes, A a) { return DeleteFormInfo(d, a.first); }, {Flags(0x3FF), Flags(0x1), Flags(0x12)}},
      {"fHtmlDeleteImgTag", F::kRemoval, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A a) { return fHtmlDeleteImgTag(i, o, a.list, a.list_length, a.first, 0); },
       [](Bytes d, Bytes, A a) { return DeleteImgTag(d, a.list, a.list_length, a.first); },
       {Flags(0), ImageNames(1), ImageNames(2)}},
      {"fHtmlDeleteTableTag", F::kTables, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A a) { return fHtmlDeleteTableTag(i, o, a.first, 0); },
       [](Bytes d, Bytes, A a) { return DeleteTableTag(d, a.first); }, {Flags(3), Flags(1), Flags(2)}},
      {"fHtmlDeleteOutSideTableTag", F::kTables, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlDeleteOutSideTableTag(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return DeleteOutSideTableTag(d); }, {CallArgs{}}},
      {"fHtmlLeaveTableOnlyTag", F::kTables, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlLeaveTableOnlyTag(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return LeaveTableOnlyTag(d); }, {CallArgs{}}},
      {"fHtmlCheckColSpan", F::kTables, S::kWritesFile, B::kSameLength, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlCheckColSpan(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return CheckColSpan(d); }, {CallArgs{}}},
      {"fHtmlUnionHtml", F::kTables, S::kRewritesFirst, B::kJoined, 0, 0, 0, UnionOnFiles,
       [](Bytes second, Bytes first, A) { return UnionHtml(first, second); }, {CallArgs{}}},
      {"fHtmlDeleteNothingEndTag", F::kCleanup, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlDeleteNothingEndTag(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return DeleteNothingEndTag(d); }, {CallArgs{}}},
      {"fHtmlChangeBR", F::kCleanup, S::kWritesFile, B::kOwnBuffer, 0, -1, 81,
       [](const char* i, const char* o, A a) { return fHtmlChangeBR(i, o, a.first, a.second, a.third); },
       [](Bytes d, Bytes, A a) { return ChangeBR(d, a.first, a.second, a.third); },
       {Flags(0, 0, 0), Flags(5, 1, 1), Flags(0xFFFF, 1, 2)}},
      {"fHtmlDeleteBRTag", F::kCleanup, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlDeleteBRTag(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return DeleteBRTag(d); }, {CallArgs{}}},
      {"fHtmlChange_nbsp", F::kCleanup, S::kWritesFile, B::kNoLonger, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlChange_nbsp(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return ChangeNbsp(d); }, {CallArgs{}}},
      {"fHtmlDeleteSelectCommentData", F::kCleanup, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A a) {
         return fHtmlDeleteSelectCommentData(i, o, a.list, a.list_length, a.list2, a.list2_length, 0, 0);
       },
       [](Bytes d, Bytes, A a) { return DeleteSelectCommentData(d, a.list, a.list_length, a.list2, a.list2_length); },
       {Markers()}},
      {"fHtmlLeaveSelectCommentData", F::kCleanup, S::kWritesFile, B::kSubsequence, 0, 0, 1,
       [](const char* i, const char* o, A a) {
         return fHtmlLeaveSelectCommentData(i, o, a.list, a.list_length, a.list2, a.list2_length, 0, 0);
       },
       [](Bytes d, Bytes, A a) { return LeaveSelectCommentData(d, a.list, a.list_length, a.list2, a.list2_length); },
       {Markers()}},
      {"fHtmlLeaveLinkTag", F::kExtraction, S::kWritesFile, B::kOwnBuffer, 0, 0, 1,
       [](const char* i, const char* o, A a) { return fHtmlLeaveLinkTag(i, o, a.first, 0); },
       [](Bytes d, Bytes, A a) { return LeaveLinkTag(d, a.first); }, {Flags(0), Flags(1)}},
      {"fHtmlLeaveImgSrc", F::kExtraction, S::kWritesFile, B::kOwnBuffer, 0, 0, 1,
       [](const char* i, const char* o, A) { return fHtmlLeaveImgSrc(i, o, 0, 0); },
       [](Bytes d, Bytes, A) { return LeaveImgSrc(d); }, {CallArgs{}}},
      {"fHtmlGetCharset", F::kEncoding, S::kValue, B::kOwnBuffer, -1, -1, 3,
       [](const char* i, const char*, A) { return fHtmlGetCharset(i); },
       [](Bytes d, Bytes, A) { return ValueOutput(GetCharset(d)); }, {CallArgs{}}},
      {"fHtmlCheckAndCharset", F::kEncoding, S::kWritesFile, B::kOwnBuffer, 0, 0, 1,
       [](const char* i, const char* o, A a) { return fHtmlCheckAndCharset(i, o, a.first, 0); },
       [](Bytes d, Bytes, A a) { return CheckAndCharset(d, a.first); }, {Flags(3), Flags(0), Flags(-1)}},
      {"fCheckOfficeApp", F::kEncoding, S::kValue, B::kOwnBuffer, 0, 0, 3,
       [](const char* i, const char*, A) { return fCheckOfficeApp(i); },
       [](Bytes d, Bytes, A) { return ValueOutput(CheckOfficeApp(d)); }, {CallArgs{}}},
  };
}

}  // namespace

const std::vector<ExportEntry>& ExportTable() {
  static const std::vector<ExportEntry> table = MakeTable();
  return table;
}

std::vector<std::string> ExportNames() {
  std::vector<std::string> names;
  for (const ExportEntry& e : ExportTable()) names.push_back(e.name);
  return names;
}

const ExportEntry& FindExport(std::string_view name) {
  for (const ExportEntry& e : ExportTable()) {
    if (name == e.name) return e;
  }
  throw std::invalid_argument("no export " + std::string(name));
}

std::string RichPage() {
  return "<html>\r\n<head>\r\n<meta name=\"Generator\" content=\"Microsoft Word 15\">\r\n"
         "<title>page</title>\r\n</head>\r\n<body>\r\n"
         "<marquee behavior=\"scroll\">news</marquee>\r\n"
         "<form action=\"x\"><fieldset><legend>who</legend><label>name</label><input type=\"text\" name=\"n\">"
         "<select><optgroup label=\"g\"><option>1</option></optgroup></select>"
         "<textarea>t</textarea><button>b</button></fieldset></form>\r\n"
         "<p><img src=\"a.gif\"> <img src=\"c.jpg\" alt=\"c\"> <IMG SRC='b.png'></p>\r\n"
         "<table border=0><tr><td colspan=5>wide</td></tr><tr><td>1</td><td>2</td></tr></table>\r\n"
         "<table><tr><td>x<br>y<br><br>z&nbsp;w</td></tr></table>\r\n"
         "<a href=\"http://example.com/\">link</a> <a href=\"b.html\">b</a>\r\n"
         "<!--cut-->secret<!--/cut-->\r\n"
         "</span></div>\r\n"
         "</body>\r\n</html>\r\n";
}

std::string UnionSecondPage() {
  return "<html>\r\n<head>\r\n<title>second</title>\r\n</head>\r\n<body>\r\nsecond body\r\n</body>\r\n</html>\r\n";
}

std::string PageFor(const ExportEntry& entry) {
  std::string page = RichPage();
  if (std::string_view(entry.name) == "fHtmlGetCharset") {
    const std::string declaration = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
    page.insert(page.find("<title>"), declaration);
  }
  return page;
}

bool WithinBound(const ExportEntry& entry, Bytes input, Bytes first, const Output& output) {
  const Bytes out{output.bytes.data(), output.bytes.size()};
  switch (entry.bound) {
    case Bound::kSubsequence: return out.size() <= input.size() && IsSubsequence(out, input);
    case Bound::kNoLonger: return out.size() <= input.size();
    case Bound::kSameLength: return out.size() == input.size();
    case Bound::kJoined: return out.size() <= first.size() + input.size() + 8;
    case Bound::kOwnBuffer: return true;
  }
  return false;
}

std::string Excerpt(Bytes bytes, std::size_t limit) {
  std::string s;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    }
  }
  if (bytes.size() > limit) s += "... (" + std::to_string(bytes.size()) + " bytes)";
  return s;
}

std::string CompareFilesWithMemory(const ExportEntry& entry, const CallArgs& args, Bytes input,
                                   const std::string* old_output, const std::string& dir) {
  const std::string in = dir + "/compare-in.html";
  const std::string out = dir + "/compare-out.html";
  WriteFile(in, std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  std::filesystem::remove(out);
  if (old_output != nullptr) WriteFile(out, *old_output);
  const Bytes old_bytes = old_output == nullptr ? Bytes{} : View(*old_output);

  const Output memory = entry.in_memory(input, old_bytes, args);
  const std::int32_t result = entry.on_files(in.c_str(), out.c_str(), args);
  const std::optional<ByteVector> written = ReadFile(out);

  std::string why;
  const std::int32_t want = entry.shape == Shape::kValue || memory.written ? memory.value : entry.failure;
  if (result != want) {
    why += "result " + std::to_string(result) + " on files, " + std::to_string(want) + " in memory; ";
  }
  if (entry.shape == Shape::kValue) return why;
  if (memory.written) {
    if (!written || *written != memory.bytes) {
      why += "file holds \"" + (written ? Excerpt(*written) : std::string("(no file)")) + "\", memory gave \"" +
             Excerpt(memory.bytes) + "\"";
    }
  } else if (old_output == nullptr) {
    if (written) why += "a file was left behind";
  } else if (!written || ToString(*written) != *old_output) {
    why += "the old output was changed";
  }
  return why;
}

}  // namespace vormik::testing
