#include "tool/commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

#include "vormik.h"

namespace vormik::tool {

namespace {

// ---- words to arguments ------------------------------------------------------

using Word = NamedValue;

// One word of `words`, or a number (decimal or 0x hexadecimal) when
// `numbers` allows it.
bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Words are matched without regard to case (as IANA's character-set names
// are).
std::int32_t WordValue(std::string_view option, std::string_view word, std::span<const Word> words,
                       bool numbers) {
  for (const auto& [name, value] : words)
    if (SameWord(name, word)) return value;
  if (numbers && !word.empty()) {
    const int base = word.starts_with("0x") || word.starts_with("0X") ? 16 : 10;
    const char* first = word.data() + (base == 16 ? 2 : 0);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(first, word.data() + word.size(), value, base);
    if (error == std::errc() && end == word.data() + word.size()) return static_cast<std::int32_t>(value);
  }
  std::string known;
  for (const auto& [name, value] : words) known += (known.empty() ? "" : ", ") + std::string(name);
  throw UsageError("--" + std::string(option) + ": unknown word '" + std::string(word) + "' (known: " + known +
                   (numbers ? ", or a number" : "") + ")");
}

// The bitwise or of the list's words (or numbers).
std::int32_t FlagsValue(std::string_view option, std::string_view list, std::span<const Word> words) {
  const auto items = ListItems(list);
  if (items.empty()) throw UsageError("--" + std::string(option) + ": give at least one word");
  std::int32_t flags = 0;
  for (const auto& item : items) flags |= WordValue(option, item, words, true);
  return flags;
}

std::string ReadTextFile(std::string_view option, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("--" + std::string(option) + ": cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A marker given on the command line or in a step, its escapes read.
std::string Unescape(std::string_view option, std::string_view text) {
  Unescaped out = UnescapeMarker(text);
  if (!out.error.empty()) throw UsageError("--" + std::string(option) + ": " + out.error);
  return std::move(out.bytes);
}

// ---- the filters -------------------------------------------------------------


// The line-break removal: its value says whether there was anything to do.
class StripBr final : public Filter {
 public:
  Output Apply(Bytes d) const override { return DeleteBRTag(d); }
  std::optional<FilterStep> Step() const override { return FilterStep::Of(FilterStep::kDeleteBRTag); }
  std::string DescribeValue(std::int32_t value) const override {
    return value == 0 ? "no <br> found" : Filter::DescribeValue(value);
  }
};

// A filter without options.
template <Output (*Run)(Bytes), FilterStep::Filter kStep>
class Plain final : public Filter {
 public:
  Output Apply(Bytes d) const override { return Run(d); }
  std::optional<FilterStep> Step() const override { return FilterStep::Of(kStep); }
};
template <Output (*Run)(Bytes), FilterStep::Filter kStep>
std::unique_ptr<Filter> MakePlain(CLI::App&) {
  return std::make_unique<Plain<Run, kStep>>();
}

// A filter whose one option is a list of words that add up to its flags.
class FlagsFilter final : public Filter {
 public:
  using Run = Output (*)(Bytes, std::int32_t);
  FlagsFilter(CLI::App& app, Run run, FilterStep::Filter step, std::string_view option, std::span<const Word> words,
              std::string help)
      : run_(run), step_(step), option_(option), words_(words) {
    std::string upper(option);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    app.add_option("--" + option_, list_, std::move(help))->type_name(upper)->required();
  }
  void Finish() override { flags_ = FlagsValue(option_, list_, words_); }
  Output Apply(Bytes d) const override { return run_(d, flags_); }
  std::optional<FilterStep> Step() const override { return FilterStep::Of(step_, flags_); }

 private:
  Run run_;
  FilterStep::Filter step_;
  std::string option_, list_;
  std::span<const Word> words_;
  std::int32_t flags_ = 0;
};

std::unique_ptr<Filter> MakeForms(CLI::App& app) {
  return std::make_unique<FlagsFilter>(app, &DeleteFormInfo, FilterStep::kDeleteFormInfo, "kinds", FormKindWords(),
                                       "form controls whose tags go: all, or a list of input, form, button, "
                                       "textarea, select, option, optgroup, label, fieldset, legend (or a flags "
                                       "number)");
}

class Images final : public Filter {
 public:
  explicit Images(CLI::App& app) {
    auto* all = app.add_flag("--all", all_, "remove every image tag");
    auto* listed = app.add_option("--listed", listed_,
                                  "remove the image tags whose source contains one of NAMES (a list)");
    auto* unlisted = app.add_option("--unlisted", unlisted_,
                                    "remove the image tags whose source contains none of NAMES (a list)");
    auto* from = app.add_option("--names-from", names_from_,
                                "read names from FILE, one a line (with --unlisted: for it, else for --listed)");
    listed->allow_extra_args(false)->type_name("NAMES")->excludes(all, unlisted);
    unlisted->allow_extra_args(false)->type_name("NAMES")->excludes(all);
    from->type_name("FILE")->excludes(all);
  }
  void Finish() override {
    mode_ = !unlisted_.empty() ? 2 : (!listed_.empty() || !names_from_.empty()) ? 1 : 0;
    if (mode_ == 0 && !all_) throw UsageError("say which images go: --all, --listed NAMES or --unlisted NAMES");
    std::vector<std::string> names;
    for (const auto& list : mode_ == 2 ? unlisted_ : listed_)
      for (auto& item : ListItems(list)) names.push_back(std::move(item));
    if (!names_from_.empty()) {
      std::istringstream lines(ReadTextFile("names-from", names_from_));
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) names.push_back(line);
      }
    }
    // The library takes the names separated by CR LF.
    for (const auto& name : names) list_ += (list_.empty() ? "" : "\r\n") + name;
    if (mode_ != 0 && list_.size() > 32767) throw UsageError("the names come to more than 32767 bytes");
  }
  Output Apply(Bytes d) const override {
    return DeleteImgTag(d, list_.data(), static_cast<std::int32_t>(list_.size()), mode_);
  }
  std::optional<FilterStep> Step() const override {
    return FilterStep::Of(FilterStep::kDeleteImgTag, mode_, 0, 0, list_);
  }

 private:
  bool all_ = false;
  std::vector<std::string> listed_, unlisted_;
  std::string names_from_, list_;
  std::int32_t mode_ = 0;
};

std::unique_ptr<Filter> MakeTables(CLI::App& app) {
  return std::make_unique<FlagsFilter>(app, &DeleteTableTag, FilterStep::kDeleteTableTag, "border", BorderWords(),
                                       "tables whose tags go, by their border: a list of zero (border=0) and none "
                                       "(no border setting), or a flags number");
}


class LineBreaks final : public Filter {
 public:
  explicit LineBreaks(CLI::App& app) {
    app.add_option("--marker", marker_,
                   "the character for a line break: auto (the first one the text lacks), the character "
                   "itself (K) or its code 0 to 80 in the alphabet " + std::string(MarkerAlphabet()) +
                       " (a digit is a code), or entity (\"&#1;\")")
        ->type_name("MARKER")
        ->capture_default_str();
    app.add_option("--runs", runs_,
                   "runs of line breaks: none (each one becomes the marker), collapse (a run becomes one "
                   "marker), br (a run becomes one <br>, a lone one the marker)")
        ->type_name("RUNS")
        ->capture_default_str();
  }
  void Finish() override {
    run_mode_ = WordValue("runs", runs_, RunWords(), false);
    if (marker_ == "auto") return;
    use_marker_ = 1;
    if (marker_ == "entity") {
      code_ = MarkerEntityCode();
      return;
    }
    // One character that is no digit names itself; digits are codes.
    if (const auto at = MarkerAlphabet().find(marker_);
        marker_.size() == 1 && at != std::string_view::npos && !std::isdigit(static_cast<unsigned char>(marker_[0]))) {
      code_ = static_cast<std::int32_t>(at);
      return;
    }
    code_ = WordValue("marker", marker_, std::array<Word, 2>{{{"auto", 0}, {"entity", MarkerEntityCode()}}}, true);
    if (code_ < 0 || code_ >= static_cast<std::int32_t>(MarkerAlphabet().size()))
      throw UsageError("--marker: a code runs from 0 to " + std::to_string(MarkerAlphabet().size() - 1));
  }
  Output Apply(Bytes d) const override { return ChangeBR(d, code_, use_marker_, run_mode_); }
  std::optional<FilterStep> Step() const override {
    return FilterStep::Of(FilterStep::kChangeBR, code_, use_marker_, run_mode_);
  }
  std::string DescribeValue(std::int32_t value) const override {
    if (value == -1) return "marker &#1;";
    if (value >= 1 && value <= static_cast<std::int32_t>(MarkerAlphabet().size()))
      return "marker " + std::string(1, MarkerAlphabet()[value - 1]) + " (code " + std::to_string(value - 1) + ")";
    return "no marker (no line break replaced)";
  }
  bool ReportsValue(std::int32_t) const override { return true; }
  std::optional<std::string> Marker(std::int32_t value) const override {
    if (value == -1) return "&#1;";
    if (value >= 1 && value <= static_cast<std::int32_t>(MarkerAlphabet().size()))
      return std::string(1, MarkerAlphabet()[value - 1]);
    return std::nullopt;
  }

 private:
  std::string marker_ = "auto", runs_ = "none";
  std::int32_t code_ = 0, use_marker_ = 0, run_mode_ = 0;
};

// The two markers of the section filters: text with escapes, or a file.
class Sections : public Filter {
 public:
  explicit Sections(CLI::App& app) {
    start_option_ = app.add_option("--start", start_, "the start marker, as text (escapes \\n \\r \\t \\\\ \\xHH)")
                        ->type_name("TEXT");
    end_option_ = app.add_option("--end", end_, "the end marker, as text (escapes as --start)")->type_name("TEXT");
    start_from_option_ = app.add_option("--start-from", start_from_, "read the start marker from FILE, byte for byte")
                             ->type_name("FILE")
                             ->excludes(start_option_);
    end_from_option_ = app.add_option("--end-from", end_from_, "read the end marker from FILE, byte for byte")
                           ->type_name("FILE")
                           ->excludes(end_option_);
  }
  void Finish() override {
    start_ = start_from_.empty() ? Unescape("start", start_) : ReadTextFile("start-from", start_from_);
    end_ = end_from_.empty() ? Unescape("end", end_) : ReadTextFile("end-from", end_from_);
    // A marker given but empty is named as such: it is not missing.
    const std::pair<std::string_view, const CLI::Option*> given[] = {
        {"start", start_option_}, {"start-from", start_from_option_}, {"end", end_option_}, {"end-from", end_from_option_}};
    for (const auto& [name, option] : given)
      if (option->count() > 0 && (name.starts_with("start") ? start_ : end_).empty())
        throw UsageError("--" + std::string(name) + ": the marker is empty (a marker holds at least one byte)");
    if (start_.empty() || end_.empty()) throw UsageError("give both markers: --start and --end (or --start-from, --end-from)");
    if (start_.size() > 32767 || end_.size() > 32767) throw UsageError("a marker holds at most 32767 bytes");
  }

 protected:
  std::int32_t StartLength() const { return static_cast<std::int32_t>(start_.size()); }
  std::int32_t EndLength() const { return static_cast<std::int32_t>(end_.size()); }
  FilterStep SectionStep(FilterStep::Filter filter) const {
    return FilterStep::Of(filter, 0, 0, 0, start_, end_);
  }
  std::string start_, end_, start_from_, end_from_;
  CLI::Option *start_option_, *end_option_, *start_from_option_, *end_from_option_;
};

class Cut final : public Sections {
 public:
  using Sections::Sections;
  Output Apply(Bytes d) const override {
    return DeleteSelectCommentData(d, start_.data(), StartLength(), end_.data(), EndLength());
  }
  std::optional<FilterStep> Step() const override { return SectionStep(FilterStep::kDeleteSelectCommentData); }
};

class Keep final : public Sections {
 public:
  using Sections::Sections;
  Output Apply(Bytes d) const override {
    return LeaveSelectCommentData(d, start_.data(), StartLength(), end_.data(), EndLength());
  }
  std::optional<FilterStep> Step() const override { return SectionStep(FilterStep::kLeaveSelectCommentData); }
};

class Links final : public Filter {
 public:
  explicit Links(CLI::App& app) {
    app.add_option("--form", words_,
                   "one row per link: element (the whole link in a cell) or cells (its address and its content)")
        ->type_name("FORM")
        ->capture_default_str();
  }
  void Finish() override { form_ = WordValue("form", words_, LinkFormWords(), false); }
  Output Apply(Bytes d) const override { return LeaveLinkTag(d, form_); }
  std::optional<FilterStep> Step() const override { return FilterStep::Of(FilterStep::kLeaveLinkTag, form_); }

 private:
  std::string words_ = "element";
  std::int32_t form_ = 0;
};

// The CharsetCode of the encoding the guess finds, when it is one of the
// four that a declaration can name.
std::optional<std::int32_t> GuessedCharsetCode(Bytes d) {
  switch (GuessCharset(d).encoding) {
    case VORMIK_ENCODING_SHIFT_JIS: return VORMIK_CHARSET_SHIFT_JIS;
    case VORMIK_ENCODING_ISO_2022_JP: return VORMIK_CHARSET_ISO_2022_JP;
    case VORMIK_ENCODING_EUC_JP: return VORMIK_CHARSET_EUC_JP;
    case VORMIK_ENCODING_UTF_8: return VORMIK_CHARSET_UTF_8;
    default: return std::nullopt;
  }
}

// "auto" stands for the character set that the document itself shows,
// "guess" for the one that the guess finds in its bytes.
constexpr std::int32_t kFoundCharset = -2;
constexpr std::int32_t kGuessedCharset = -3;
// The words of --charset: those two, then the library's names.
std::span<const Word> CharsetWords() {
  static const std::vector<Word> words = [] {
    std::vector<Word> all{{"auto", kFoundCharset}, {"guess", kGuessedCharset}};
    for (const Word& name : CharsetNames()) all.push_back(name);
    return all;
  }();
  return words;
}

class DeclareCharset final : public Filter {
 public:
  explicit DeclareCharset(CLI::App& app) {
    app.add_option("--charset", words_,
                   "the character set to declare: auto (the one the charset command finds in the same "
                   "document; a page where it finds none is left unchanged), guess (the one charset --guess "
                   "finds; a page where it finds none of these four is left unchanged), shift_jis, iso-2022-jp, "
                   "euc-jp or utf-8 (in any case: Shift_JIS, UTF-8)")
        ->type_name("CHARSET")
        ->capture_default_str();
  }
  void Finish() override {
    const std::int32_t code = WordValue("charset", words_, CharsetWords(), false);
    guess_ = code == kGuessedCharset;
    if (code >= 0) code_ = code;
  }
  Output Apply(Bytes d) const override {
    std::optional<std::int32_t> code = code_;
    if (!code) code = guess_ ? GuessedCharsetCode(d) : std::optional<std::int32_t>(GetCharset(d));
    // An unknown character set is never declared by an empty name.
    if (!code || *code < 0) return Output{kUnknown, true, std::vector<std::uint8_t>(d.begin(), d.end())};
    return CheckAndCharset(d, *code);
  }
  std::optional<FilterStep> Step() const override {
    static_assert(kUnknown == FilterStep::kCharsetNotKnown && kFoundCharset == FilterStep::kFoundCharset &&
                  kGuessedCharset == FilterStep::kGuessedCharset);
    return FilterStep::Of(FilterStep::kCheckAndCharset, code_ ? *code_ : guess_ ? kGuessedCharset : kFoundCharset);
  }
  std::string DescribeValue(std::int32_t value) const override {
    if (value == kUnknown) return "character set not found: page left unchanged";
    if (value == 1) return "declaration checked";
    return Filter::DescribeValue(value);
  }
  bool ReportsValue(std::int32_t value) const override { return value == kUnknown; }

 private:
  // The tool's own value for a page whose character set is not known.
  static constexpr std::int32_t kUnknown = -1;
  std::string words_ = "auto";
  std::optional<std::int32_t> code_;
  bool guess_ = false;
};

// The page in UTF-8, from the encoding the guess finds or the one named.
class ToUtf8 final : public Filter {
 public:
  explicit ToUtf8(CLI::App& app) {
    app.add_option("--from", from_,
                   "the page's encoding (shift_jis, euc-jp, iso-2022-jp, utf-8, or any name the C library's iconv "
                   "knows); default: the one charset --guess finds")
        ->type_name("NAME");
    app.add_flag("--lossy", lossy_, "write a byte that does not decode as U+FFFD (and count them) instead of refusing the page");
  }
  Output Apply(Bytes d) const override {
    Utf8Conversion u = ConvertToUtf8(d, from_, lossy_);
    Output out;
    out.written = u.ok;
    out.value = static_cast<std::int32_t>(std::min<std::uint64_t>(u.replaced, INT32_MAX));
    out.bytes = std::move(u.bytes);
    return out;
  }
  std::string DescribeValue(std::int32_t value) const override {
    return std::to_string(value) + " bytes written as U+FFFD";
  }
  bool ReportsValue(std::int32_t /*value*/) const override { return lossy_; }
  std::string FailureCause(Bytes d) const override { return "not converted: " + ConvertToUtf8(d, from_, lossy_).refusal; }

 private:
  std::string from_;
  bool lossy_ = false;
};

template <class F>
std::unique_ptr<Filter> Make(CLI::App& app) {
  if constexpr (std::is_constructible_v<F, CLI::App&>)
    return std::make_unique<F>(app);
  else
    return std::make_unique<F>();
}

// ---- the detectors -----------------------------------------------------------

constexpr std::array<std::pair<std::int32_t, std::string_view>, 5> kCharsetWords{{{VORMIK_CHARSET_SHIFT_JIS, "shift_jis"},
                                                                                   {VORMIK_CHARSET_ISO_2022_JP, "iso-2022-jp"},
                                                                                   {VORMIK_CHARSET_EUC_JP, "euc-jp"},
                                                                                   {VORMIK_CHARSET_UTF_8, "utf-8"},
                                                                                   {VORMIK_CHARSET_NONE, "none"}}};
constexpr std::array<std::pair<std::int32_t, std::string_view>, 4> kOfficeWords{{{VORMIK_OFFICE_WORD, "word processor"},
                                                                                 {VORMIK_OFFICE_EXCEL, "spreadsheet"},
                                                                                 {VORMIK_OFFICE_POWERPOINT, "presentation"},
                                                                                 {VORMIK_OFFICE_NONE, "none"}}};

const Detector kCharsetDetector{&GetCharset, "charset", kCharsetWords};

// The guess: counted by the encoding found, printed with how it was found.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 9> kEncodingWords{
    {{VORMIK_ENCODING_ASCII, "ascii"},
     {VORMIK_ENCODING_UTF_8, "utf-8"},
     {VORMIK_ENCODING_SHIFT_JIS, "shift_jis"},
     {VORMIK_ENCODING_EUC_JP, "euc-jp"},
     {VORMIK_ENCODING_ISO_2022_JP, "iso-2022-jp"},
     {VORMIK_ENCODING_UTF_16LE, "utf-16le"},
     {VORMIK_ENCODING_UTF_16BE, "utf-16be"},
     {VORMIK_ENCODING_OTHER, "other"},
     {VORMIK_ENCODING_NONE, "none"}}};

// A declared name as the document spells it, in lower case.
std::string DeclaredName(Bytes d, const CharsetGuess& g) {
  std::string name(reinterpret_cast<const char*>(d.data()) + g.declared_at, g.declared_length);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

std::string DescribeGuess(Bytes d) {
  const CharsetGuess g = GuessCharset(d);
  const std::string declared = DeclaredName(d, g);
  std::string text = g.encoding == VORMIK_ENCODING_OTHER ? declared : EncodingName(g.encoding);
  switch (g.basis) {
    case VORMIK_FOUND_DECLARED:
      text += g.encoding == VORMIK_ENCODING_OTHER ? " (declared; the bytes cannot tell)"
              : g.encoding == g.declared         ? " (declared)"
                                                 : " (declared " + declared + ")";
      break;
    case VORMIK_FOUND_BYTES: text += g.encoding == VORMIK_ENCODING_NONE ? " (the bytes fit no candidate)" : " (from the bytes)"; break;
    case VORMIK_FOUND_CONTRADICTED:
      text += (g.encoding == VORMIK_ENCODING_NONE ? " (the bytes fit no candidate" : " (from the bytes") +
              std::string(", which contradict the declared ") + declared + ")";
      break;
    default: text += " (byte-order mark)"; break;
  }
  if (g.invalid > 0)
    text += ", " + std::to_string(g.invalid) + " bytes that do not decode, the first at offset " +
            std::to_string(g.first_invalid);
  return text;
}

const Detector kGuessDetector{[](Bytes d) { return GuessCharset(d).encoding; }, "charset", kEncodingWords,
                              &DescribeGuess};
const Detector kOfficeDetector{&CheckOfficeApp, "office", kOfficeWords};

// ---- the table ---------------------------------------------------------------

const std::array kCommands{
    Command{"marquee", CommandKind::kFilter, "remove the tags of marquee elements, keeping their text",
            "vormik marquee -r site --out-dir clean", "", &MakePlain<DeleteMarqueeTag, FilterStep::kDeleteMarqueeTag>},
    Command{"forms", CommandKind::kFilter, "remove the tags of form controls chosen by kind",
            "vormik forms --kinds input,form,select page.html out.html", "kinds", &MakeForms},
    Command{"images", CommandKind::kFilter, "remove image tags: all, or those whose source names (or names none of) a list",
            "vormik images --listed spacer.gif,ad.png -r site --in-place", "listed", &Make<Images>},
    Command{"end-tags", CommandKind::kFilter, "remove end tags that close nothing",
            "vormik end-tags page.html out.html", "", &MakePlain<DeleteNothingEndTag, FilterStep::kDeleteNothingEndTag>},
    Command{"tables", CommandKind::kFilter, "remove the tags of tables chosen by their border (zero, none)",
            "vormik tables --border zero,none page.html out.html", "border", &MakeTables},
    Command{"outer-tables", CommandKind::kFilter, "remove the tags of the outermost tables",
            "vormik outer-tables page.html out.html", "", &MakePlain<DeleteOutSideTableTag, FilterStep::kDeleteOutSideTableTag>},
    Command{"table-only", CommandKind::kFilter, "keep only the tables of the body",
            "vormik table-only page.html out.html", "", &MakePlain<LeaveTableOnlyTag, FilterStep::kLeaveTableOnlyTag>},
    Command{"colspan", CommandKind::kFilter, "lower the column spans of rows wider than their table",
            "vormik colspan page.html out.html", "", &MakePlain<CheckColSpan, FilterStep::kCheckColSpan>},
    Command{"union", CommandKind::kUnion, "join the second document into the first, before its closing html tag",
            "vormik union first.html second.html --output joined.html", ""},
    Command{"br", CommandKind::kFilter, "replace line-break tags by a marker character (prints the marker used)",
            "vormik br --marker auto --runs collapse page.html out.html", "marker", &Make<LineBreaks>},
    Command{"strip-br", CommandKind::kFilter, "delete every <br> tag", "vormik strip-br page.html out.html", "",
            &Make<StripBr>},
    Command{"nbsp", CommandKind::kFilter, "replace every &nbsp; of the text by a space",
            "vormik nbsp -r site --out-dir clean", "", &MakePlain<ChangeNbsp, FilterStep::kChangeNbsp>},
    Command{"cut", CommandKind::kFilter, "remove every section from a start marker through the next end marker",
            "vormik cut --start '<!-- ad -->' --end '<!-- /ad -->' page.html out.html", "", &Make<Cut>},
    Command{"keep", CommandKind::kFilter, "keep only the sections between a start and an end marker",
            "vormik keep --start '<!-- body -->' --end '<!-- /body -->' page.html out.html", "", &Make<Keep>},
    Command{"links", CommandKind::kFilter, "write the document's links as table rows",
            "vormik links --form cells page.html links.html", "form", &Make<Links>},
    Command{"image-sources", CommandKind::kFilter, "write the document's image sources as table rows",
            "vormik image-sources page.html sources.html", "", &MakePlain<LeaveImgSrc, FilterStep::kLeaveImgSrc>},
    Command{"charset", CommandKind::kDetect,
            "print each document's character set, or --guess its encoding",
            "vormik charset --guess --summary -r site", "", nullptr, &kCharsetDetector, &kGuessDetector},
    Command{"declare-charset", CommandKind::kFilter, "insert a character-set declaration where the head has none",
            "vormik declare-charset --charset auto -r site --in-place", "charset", &Make<DeclareCharset>},
    Command{"utf8", CommandKind::kFilter,
            "turn each page into UTF-8 (from the encoding the guess finds, or --from), declaring UTF-8",
            "vormik utf8 -r site --out-dir site-utf8", "from", &Make<ToUtf8>},
    Command{"office", CommandKind::kDetect, "print which office application made each document (or none)",
            "vormik office --json *.html", "", nullptr, &kOfficeDetector},
    Command{"run", CommandKind::kRun, "apply several filters to each document in order, in memory",
            "vormik run --steps marquee,forms=all,end-tags,nbsp,declare-charset=auto -r site --out-dir clean", ""},
};

}  // namespace

std::string_view Detector::Word(std::int32_t value) const {
  for (const auto& [code, word] : words)
    if (code == value) return word;
  return "none";
}

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(std::string_view name) {
  for (const auto& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

const Command* NearestCommand(std::string_view name, bool filters_only) {
  // The edit distance of two words, one row at a time.
  auto distance = [](std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    return row[b.size()];
  };
  const Command* best = nullptr;
  std::size_t best_distance = 3;
  for (const auto& command : kCommands) {
    if (filters_only && command.kind != CommandKind::kFilter) continue;
    const std::size_t d = distance(name, command.name);
    if (d < best_distance) best = &command, best_distance = d;
  }
  return best;
}

std::vector<std::unique_ptr<Filter>> ParseSteps(std::string_view steps) {
  const StepList list = ParseStepList(steps);
  if (!list.error.empty()) throw UsageError("--steps: " + list.error);
  std::vector<std::unique_ptr<Filter>> filters;
  for (const Step& step : list.steps) {
    const std::string& name = step.name;
    const Command* command = FindCommand(name);
    if (command != nullptr && command->kind == CommandKind::kUnion)
      throw UsageError("--steps: union takes two documents, so it cannot be a step");
    if (command == nullptr || command->kind != CommandKind::kFilter) {
      const Command* near = NearestCommand(name, true);
      throw UsageError("--steps: '" + name + "' is not a filter" +
                       (near ? " (did you mean '" + std::string(near->name) + "'?)" : " (see vormik run --help)"));
    }
    // The step's values become the filter's own options.
    std::vector<std::string> args;
    if (step.has_value) {
      if (command->main_option.empty()) throw UsageError("--steps: " + name + " takes no value");
      args = {"--" + std::string(command->main_option), step.value};
    }
    for (const StepOption& option : step.options) {
      args.push_back("--" + option.name);
      if (option.has_value) args.push_back(option.value);
    }

    CLI::App app(std::string(command->summary), name);
    auto filter = command->make(app);
    for (const StepOption& option : step.options) {
      if (option.name.empty() || app.get_option_no_throw("--" + option.name) == nullptr) {
        std::string known;
        for (const CLI::Option* o : app.get_options())
          if (o->get_name() != "--help") known += (known.empty() ? "" : ", ") + o->get_name().substr(2);
        throw UsageError("--steps: " + name + " has no option '" + option.name + "'" +
                         (known.empty() ? " (it takes none)" : " (its options: " + known + ")"));
      }
    }
    std::reverse(args.begin(), args.end());
    try {
      app.parse(args);
    } catch (const CLI::ParseError& e) {
      throw UsageError("--steps: " + name + ": " + e.what());
    }
    filter->Finish();
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace vormik::tool
