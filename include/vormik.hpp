// VORMIK's in-memory C++ interface: every filter on bytes, no file between.
//
// Each function mirrors one export of vormik.h: the input path becomes the
// document's bytes, the output path goes, and reserved arguments are left
// out. The Output holds what the export would return and the exact bytes it
// would write to its output file. Calls on different threads may run at the
// same time.
//
// libvormik.so exports these calls: link it (CMake's vormik::vormik, or
// `pkg-config --libs vormik`) and compile as C++20.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The library is built with hidden visibility; the calls declared here are
// its C++ interface, so they keep the default one.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif
namespace vormik {

using Bytes = std::span<const std::uint8_t>;

struct Output {
  // The export's result, as it returns it once its output file is written.
  std::int32_t value = 0;
  // false: the export would write nothing (memory ran out, or by its rules
  // there is nothing to write); `value` is then its failure result.
  bool written = false;
  // The output file's content.
  std::vector<std::uint8_t> bytes;
};

Output DeleteMarqueeTag(Bytes document);
Output DeleteFormInfo(Bytes document, std::int32_t kinds);
// `names` may be null only with a length of 0; it is read in modes 1 and 2.
Output DeleteImgTag(Bytes document, const char* names, std::int32_t names_length, std::int32_t mode);
Output DeleteTableTag(Bytes document, std::int32_t selection);
Output DeleteOutSideTableTag(Bytes document);
Output LeaveTableOnlyTag(Bytes document);
Output CheckColSpan(Bytes document);
// The first file's new content; value is always 0, and written is false when
// the export would leave the first file alone.
Output UnionHtml(Bytes first, Bytes second);
Output DeleteNothingEndTag(Bytes document);
Output ChangeBR(Bytes document, std::int32_t marker_code, std::int32_t use_marker, std::int32_t run_mode);
Output DeleteBRTag(Bytes document);
Output ChangeNbsp(Bytes document);
Output DeleteSelectCommentData(Bytes document, const char* start_marker, std::int32_t start_length,
                               const char* end_marker, std::int32_t end_length);
Output LeaveSelectCommentData(Bytes document, const char* start_marker, std::int32_t start_length,
                              const char* end_marker, std::int32_t end_length);
Output LeaveLinkTag(Bytes document, std::int32_t form);
Output LeaveImgSrc(Bytes document);
// A VORMIK_CHARSET_ code (-1 when none, or when memory runs out).
std::int32_t GetCharset(Bytes document);
Output CheckAndCharset(Bytes document, std::int32_t charset);
// A VORMIK_OFFICE_ code.
std::int32_t CheckOfficeApp(Bytes document);

// The guess of a document's encoding (no export): its declaration (an XML
// declaration's encoding, else the first meta charset before the body) when
// the bytes agree with it; otherwise a decision from the bytes among ASCII,
// UTF-8, Shift_JIS (Windows-31J), EUC-JP and ISO-2022-JP, UTF-16 by its
// byte-order mark, or VORMIK_ENCODING_NONE when they fit none of them.
// Seven-bit bytes are named ASCII whatever is declared (they read the same
// in every candidate), unless they hold ISO-2022-JP escape sequences.
struct CharsetGuess {
  std::int32_t encoding = 0;  // VORMIK_ENCODING_*
  std::int32_t basis = 0;     // VORMIK_FOUND_*
  std::int32_t declared = 0;  // VORMIK_ENCODING_*; NONE when nothing is declared
  // Where the declared name stands in the document.
  std::size_t declared_at = 0;
  std::size_t declared_length = 0;
  // Bytes that do not decode in the encoding found (only a declared encoding
  // that nearly fits has any: a binary header before the page), and the
  // offset of the first.
  std::uint64_t invalid = 0;
  std::size_t first_invalid = 0;
};
CharsetGuess GuessCharset(Bytes document);
// "ascii", "utf-8", "shift_jis", "euc-jp", "iso-2022-jp", "utf-16le",
// "utf-16be", "other" or "none".
const char* EncodingName(std::int32_t encoding);

#if !defined(_WIN32)
// A page turned into UTF-8 (native builds only: it decodes through the C
// library's iconv).
struct Utf8Conversion {
  bool ok = false;  // false: refused, and `refusal` says why
  std::int32_t from = 0;  // VORMIK_ENCODING_* decoded from
  std::string from_name;  // the name the C library decoded it by
  // The page in UTF-8, its declared names rewritten to "UTF-8" (and a
  // declaration inserted where the head has none, as CheckAndCharset does).
  std::vector<std::uint8_t> bytes;
  std::uint64_t replaced = 0;   // bytes written as U+FFFD (with lossy)
  bool bad_byte = false;        // refused for a byte that does not decode,
  std::size_t bad_offset = 0;   // at this offset
  std::string refusal;
};
// `from`: an encoding name (as a declaration would write it), or empty for
// the one GuessCharset finds. A byte that does not decode refuses the page,
// unless `lossy`: it is then written as U+FFFD. A page in UTF-8 (or ASCII)
// keeps its bytes; only its declaration changes.
Utf8Conversion ConvertToUtf8(Bytes document, const std::string& from, bool lossy);
#endif

// ---- several filters on one document ------------------------------------------
//
// RunSteps applies filters in order, each to the exact output of the one
// before, as chained calls of the functions above would, with the same
// bytes and values; the document is loaded once, each output becomes the
// next document where it lies, and only the last is copied out.
struct FilterStep {
  enum Filter : std::int32_t {
    kDeleteMarqueeTag,
    kDeleteFormInfo,         // a: kinds
    kDeleteImgTag,           // a: mode; text: the names
    kDeleteTableTag,         // a: selection
    kDeleteOutSideTableTag,
    kLeaveTableOnlyTag,
    kCheckColSpan,
    kDeleteNothingEndTag,
    kChangeBR,               // a: marker code, b: use marker, c: run mode
    kDeleteBRTag,
    kChangeNbsp,
    kDeleteSelectCommentData,  // text: the start marker, second_text: the end marker
    kLeaveSelectCommentData,   // the same
    kLeaveLinkTag,           // a: form
    kLeaveImgSrc,
    // a: a charset code; or kFoundCharset (the one GetCharset finds in the
    // step's document) or kGuessedCharset (the one GuessCharset finds among
    // the four, by their VORMIK_CHARSET_ codes). A document whose charset is
    // not known so is left as it is, with the value kCharsetNotKnown.
    kCheckAndCharset,
  };
  static constexpr std::int32_t kFoundCharset = -2;
  static constexpr std::int32_t kGuessedCharset = -3;
  static constexpr std::int32_t kCharsetNotKnown = -1;

  Filter filter = kDeleteMarqueeTag;
  std::int32_t a = 0, b = 0, c = 0;
  std::string text, second_text;

  static FilterStep Of(Filter filter, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                       std::string text = {}, std::string second_text = {}) {
    FilterStep step;
    step.filter = filter;
    step.a = a, step.b = b, step.c = c;
    step.text = std::move(text);
    step.second_text = std::move(second_text);
    return step;
  }
};

struct StepsOutput {
  // false: step `failed_step` (from 0) wrote nothing, as its own call would
  // not; `values` then holds the values of the steps before it.
  bool written = false;
  std::size_t failed_step = 0;
  std::vector<std::int32_t> values;  // one per step
  std::vector<std::uint8_t> bytes;   // the last step's output (the document itself without steps)
};
StepsOutput RunSteps(Bytes document, std::span<const FilterStep> steps);

#if !defined(_WIN32)
// RunSteps with the last output held where the library made it (native
// builds only). `bytes` is a read-only view of it, valid until the next held
// call on this thread (these two, vormik_filter_held, vormik_release_held)
// or the end of the thread; other calls leave it alone. Each thread holds
// one output at a time, so `document` must not be the held output itself:
// the call gives that back before it reads.
struct HeldSteps {
  // RunStepsOnFile: false when the file could not be read whole (it is no
  // regular file open for reading, is too large, a read failed or came up
  // short); nothing ran then.
  bool read = true;
  bool written = false;
  std::size_t failed_step = 0;
  std::vector<std::int32_t> values;  // as StepsOutput's
  std::uint64_t input_length = 0;    // the document's bytes
  Bytes bytes;                       // the last step's output, where it lies
};
HeldSteps RunStepsHeld(Bytes document, std::span<const FilterStep> steps);
// The same on the regular file open for reading at descriptor `fd`, read
// whole from its first byte straight into the thread's document buffer;
// the descriptor stays open. A file that gives fewer bytes than its size is
// not read (`read` false), never taken short.
HeldSteps RunStepsOnFile(int fd, std::span<const FilterStep> steps);
#endif

// ---- the words of the options, and the steps of a run -----------------------
//
// The facts that a caller needs to turn words into the arguments above, as
// the tool and the Python package do: each table in the order of its codes.
struct NamedValue {
  const char* word;
  std::int32_t value;
};

// The characters of ChangeBR's marker alphabet: code k is character k
// (81 of them). MarkerEntityCode() stands for the text "&#1;".
std::string_view MarkerAlphabet();
std::int32_t MarkerEntityCode();
// The form-control kinds of DeleteFormInfo with their flag bits ("all" last).
std::span<const NamedValue> FormKindWords();
// The border classes of DeleteTableTag with their selection bits.
std::span<const NamedValue> BorderWords();
// The character sets that CheckAndCharset declares, with their codes 0 to 3.
std::span<const NamedValue> CharsetNames();
// The run modes of ChangeBR ("none", "collapse", "br") and the forms of
// LeaveLinkTag ("element", "cells").
std::span<const NamedValue> RunWords();
std::span<const NamedValue> LinkFormWords();

// The text of a run's steps, "STEP,STEP,...": a STEP is a filter's name,
// then optionally "=VALUE" for its main option, then ":OPTION=VALUE" (or
// ":OPTION" alone, a flag) for any other. Values are kept as written; a list
// in a value has its items joined by '+'.
struct StepOption {
  std::string name;
  bool has_value = false;
  std::string value;
};
struct Step {
  std::string name;
  bool has_value = false;
  std::string value;  // the main option's
  std::vector<StepOption> options;
};
struct StepList {
  std::vector<Step> steps;
  std::string error;  // empty unless the text is no list of steps
};
StepList ParseStepList(std::string_view text);

// The items of a list: separated by ',' or '+', empty items left out.
std::vector<std::string> ListItems(std::string_view list);

// A marker as written in a step or on a command line: its text with the
// escapes \\, \n, \r, \t, \0 and \xHH (the byte HH) turned into bytes.
struct Unescaped {
  std::string bytes;
  std::string error;  // empty unless the text holds a wrong escape
};
Unescaped UnescapeMarker(std::string_view text);

}  // namespace vormik
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
