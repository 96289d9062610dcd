// The in-memory entry: one table line per export, from its name to the
// in-memory call of vormik.hpp.
#include "vormik.h"

#if !defined(_WIN32)

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exports/run_steps.h"
#include "frame/document_io.h"
#include "vormik.hpp"

namespace vormik {
namespace {

// What one call hands to its table line, checked against the line's counts.
struct Call {
  const std::int32_t* args;
  Bytes blobs[2];
};

struct Entry {
  std::string_view name;
  // The code by which vormik_run_steps takes the call as a step; none for
  // the calls that are no step of a run.
  std::optional<FilterStep::Filter> step;
  std::size_t arg_count;
  std::size_t blob_count;
  // Blob i (for i below this count) is read for as many bytes as args[i].
  std::size_t bounded_blobs;
  Output (*run)(Bytes document, const Call& call);
};

const char* Chars(Bytes blob) { return reinterpret_cast<const char*>(blob.data()); }

// The two detection filters write nothing: their value is all.
Output ValueOnly(std::int32_t value) {
  Output out;
  out.value = value;
  out.written = true;
  return out;
}

constexpr std::optional<FilterStep::Filter> kNoStep;

constexpr Entry kEntries[] = {
    {"fHtmlDeleteMarqueeTag", FilterStep::kDeleteMarqueeTag, 0, 0, 0,
     [](Bytes d, const Call&) { return DeleteMarqueeTag(d); }},
    {"fHtmlDeleteFormInfo", FilterStep::kDeleteFormInfo, 1, 0, 0,
     [](Bytes d, const Call& c) { return DeleteFormInfo(d, c.args[0]); }},
    {"fHtmlDeleteImgTag", FilterStep::kDeleteImgTag, 2, 1, 1,
     [](Bytes d, const Call& c) { return DeleteImgTag(d, Chars(c.blobs[0]), c.args[0], c.args[1]); }},
    {"fHtmlDeleteTableTag", FilterStep::kDeleteTableTag, 1, 0, 0,
     [](Bytes d, const Call& c) { return DeleteTableTag(d, c.args[0]); }},
    {"fHtmlDeleteOutSideTableTag", FilterStep::kDeleteOutSideTableTag, 0, 0, 0,
     [](Bytes d, const Call&) { return DeleteOutSideTableTag(d); }},
    {"fHtmlLeaveTableOnlyTag", FilterStep::kLeaveTableOnlyTag, 0, 0, 0,
     [](Bytes d, const Call&) { return LeaveTableOnlyTag(d); }},
    {"fHtmlCheckColSpan", FilterStep::kCheckColSpan, 0, 0, 0, [](Bytes d, const Call&) { return CheckColSpan(d); }},
    {"fHtmlUnionHtml", kNoStep, 0, 1, 0, [](Bytes d, const Call& c) { return UnionHtml(d, c.blobs[0]); }},
    {"fHtmlDeleteNothingEndTag", FilterStep::kDeleteNothingEndTag, 0, 0, 0,
     [](Bytes d, const Call&) { return DeleteNothingEndTag(d); }},
    {"fHtmlChangeBR", FilterStep::kChangeBR, 3, 0, 0,
     [](Bytes d, const Call& c) { return ChangeBR(d, c.args[0], c.args[1], c.args[2]); }},
    {"fHtmlDeleteBRTag", FilterStep::kDeleteBRTag, 0, 0, 0, [](Bytes d, const Call&) { return DeleteBRTag(d); }},
    {"fHtmlChange_nbsp", FilterStep::kChangeNbsp, 0, 0, 0, [](Bytes d, const Call&) { return ChangeNbsp(d); }},
    {"fHtmlDeleteSelectCommentData", FilterStep::kDeleteSelectCommentData, 2, 2, 2,
     [](Bytes d, const Call& c) {
       return DeleteSelectCommentData(d, Chars(c.blobs[0]), c.args[0], Chars(c.blobs[1]), c.args[1]);
     }},
    {"fHtmlLeaveSelectCommentData", FilterStep::kLeaveSelectCommentData, 2, 2, 2,
     [](Bytes d, const Call& c) {
       return LeaveSelectCommentData(d, Chars(c.blobs[0]), c.args[0], Chars(c.blobs[1]), c.args[1]);
     }},
    {"fHtmlLeaveLinkTag", FilterStep::kLeaveLinkTag, 1, 0, 0,
     [](Bytes d, const Call& c) { return LeaveLinkTag(d, c.args[0]); }},
    {"fHtmlLeaveImgSrc", FilterStep::kLeaveImgSrc, 0, 0, 0, [](Bytes d, const Call&) { return LeaveImgSrc(d); }},
    {"fHtmlGetCharset", kNoStep, 0, 0, 0, [](Bytes d, const Call&) { return ValueOnly(GetCharset(d)); }},
    {"fHtmlCheckAndCharset", FilterStep::kCheckAndCharset, 1, 0, 0,
     [](Bytes d, const Call& c) { return CheckAndCharset(d, c.args[0]); }},
    {"fCheckOfficeApp", kNoStep, 0, 0, 0, [](Bytes d, const Call&) { return ValueOnly(CheckOfficeApp(d)); }},
    // Not an export: the encoding guess, its three codes packed in one value.
    {"GuessCharset", kNoStep, 0, 0, 0,
     [](Bytes d, const Call&) {
       const CharsetGuess g = GuessCharset(d);
       return ValueOnly(g.encoding | g.basis << 8 | g.declared << 16);
     }},
    // Not an export: the page in UTF-8. args[0]: replace bytes that do not
    // decode (else the page is refused); blob 0: the source encoding's name,
    // empty for the guess's. Value: the bytes replaced; on a refusal -2 minus
    // the offset of the first byte that does not decode, or -1 when the
    // encoding is unknown or fits nothing.
    {"ToUtf8", kNoStep, 1, 1, 0,
     [](Bytes d, const Call& c) {
       Utf8Conversion u = ConvertToUtf8(d, std::string(Chars(c.blobs[0]), c.blobs[0].size()), c.args[0] != 0);
       Output out;
       out.written = u.ok;
       if (u.ok) {
         out.value = static_cast<std::int32_t>(std::min<std::uint64_t>(u.replaced, INT32_MAX));
         out.bytes = std::move(u.bytes);
       } else {
         out.value = u.bad_byte ? static_cast<std::int32_t>(-2 - static_cast<std::int64_t>(std::min<std::size_t>(
                                                                     u.bad_offset, std::size_t{INT32_MAX} - 1)))
                                : -1;
       }
       return out;
     }},
};

const Entry* FindEntry(std::string_view name) {
  for (const Entry& entry : kEntries)
    if (entry.name == name) return &entry;
  return nullptr;
}

// A length argument as the exports read it: its low 16 bits, signed.
std::int32_t Low16(std::int32_t length) { return static_cast<std::int16_t>(length & 0xFFFF); }

// A call's arguments against its table line: VORMIK_STATUS_OK when they fit.
std::int32_t CheckCall(const Entry& entry, const std::int32_t* args, std::size_t arg_count,
                       const std::uint8_t* const* blobs, const std::size_t* blob_lengths, std::size_t blob_count) {
  if (arg_count != entry.arg_count || blob_count != entry.blob_count) return VORMIK_STATUS_BAD_ARGUMENTS;
  if ((args == nullptr && arg_count != 0) || ((blobs == nullptr || blob_lengths == nullptr) && blob_count != 0))
    return VORMIK_STATUS_BAD_ARGUMENTS;
  for (std::size_t i = 0; i < blob_count; ++i) {
    if (blobs[i] == nullptr && blob_lengths[i] != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
    // The filter reads as many bytes as the length argument says.
    if (i < entry.bounded_blobs && Low16(args[i]) > 0 && static_cast<std::size_t>(Low16(args[i])) > blob_lengths[i])
      return VORMIK_STATUS_BAD_ARGUMENTS;
  }
  return VORMIK_STATUS_OK;
}

// ---- several filters in one call ------------------------------------------------

static_assert(VORMIK_CHARSET_FOUND == FilterStep::kFoundCharset);
static_assert(VORMIK_CHARSET_GUESSED == FilterStep::kGuessedCharset);

// A blob that its length argument bounds, as a step's text: the cores read
// the length from the text's size in its low 16 bits, so the text has the
// argument's low 16 bits as its size. A positive length takes that many of
// the blob's bytes; a negative one is refused or not read by the core, and
// its text stays zeros.
std::string BoundedText(std::int32_t length, const std::uint8_t* blob) {
  std::string text(static_cast<std::size_t>(length & 0xFFFF), '\0');
  if (Low16(length) > 0) std::memcpy(text.data(), blob, text.size());
  return text;
}

// The step that a checked call names: the bounded blobs become its texts,
// the other integer arguments its a, b and c in their order.
FilterStep StepOf(const Entry& entry, const VormikStep& call) {
  FilterStep step;
  step.filter = *entry.step;
  if (entry.bounded_blobs > 0) step.text = BoundedText(call.args[0], call.blobs[0]);
  if (entry.bounded_blobs > 1) step.second_text = BoundedText(call.args[1], call.blobs[1]);
  std::int32_t* const fields[] = {&step.a, &step.b, &step.c};
  for (std::size_t i = entry.bounded_blobs, k = 0; i < entry.arg_count && k < std::size(fields); ++i, ++k)
    *fields[k] = call.args[i];
  return step;
}

// A copy of `bytes` for the caller to free with vormik_free; null when empty
// or when memory runs out (`*failed` true then).
std::uint8_t* CallerCopy(const std::vector<std::uint8_t>& bytes, bool* failed) {
  *failed = false;
  if (bytes.empty()) return nullptr;
  auto* copy = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  if (copy == nullptr) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

// The last output of a run, taken straight from the loaded document into a
// block for the caller (TakeOutput): null when empty; `failed` when memory
// ran out.
struct CallerBlock {
  std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
  bool failed = false;
};

bool TakeIntoCallerBlock(void* into, const std::uint8_t* bytes, std::size_t length) {
  auto& block = *static_cast<CallerBlock*>(into);
  if (length == 0) return true;
  block.bytes = static_cast<std::uint8_t*>(std::malloc(length));
  if (block.bytes == nullptr) {
    block.failed = true;
    return false;
  }
  std::memcpy(block.bytes, bytes, length);
  block.length = length;
  return true;
}

// One vormik_filter call checked and run into `out`: VORMIK_STATUS_OK when
// it ran (its `written` tells the rest), else the status of the refusal.
std::int32_t RunEntry(const char* name, const std::uint8_t* input, std::size_t input_length,
                      const std::int32_t* args, std::size_t arg_count, const std::uint8_t* const* blobs,
                      const std::size_t* blob_lengths, std::size_t blob_count, Output& out) {
  if (name == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  const Entry* entry = FindEntry(name);
  if (entry == nullptr) return VORMIK_STATUS_UNKNOWN_FILTER;
  const std::int32_t checked = CheckCall(*entry, args, arg_count, blobs, blob_lengths, blob_count);
  if (checked != VORMIK_STATUS_OK) return checked;
  if (input == nullptr && input_length != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
  Call call{args, {}};
  for (std::size_t i = 0; i < blob_count; ++i) call.blobs[i] = Bytes(blobs[i], blob_lengths[i]);
  try {
    out = entry->run(Bytes(input, input_length), call);
  } catch (const std::bad_alloc&) {
    return VORMIK_STATUS_NO_MEMORY;
  }
  return VORMIK_STATUS_OK;
}

// The steps of a run checked against their table lines and turned into
// `run`; on a refusal `*failed_step` names the step refused.
std::int32_t CheckSteps(const VormikStep* steps, std::size_t step_count, std::vector<FilterStep>& run,
                        std::size_t* failed_step) {
  run.reserve(step_count);
  for (std::size_t i = 0; i < step_count; ++i) {
    const VormikStep& call = steps[i];
    const Entry* entry = call.name == nullptr ? nullptr : FindEntry(call.name);
    const std::int32_t checked =
        call.name == nullptr ? VORMIK_STATUS_BAD_ARGUMENTS
        : entry == nullptr || !entry->step
            ? VORMIK_STATUS_UNKNOWN_FILTER
            : CheckCall(*entry, call.args, call.arg_count, call.blobs, call.blob_lengths, call.blob_count);
    if (checked != VORMIK_STATUS_OK) {
      *failed_step = i;
      return checked;
    }
    run.push_back(StepOf(*entry, call));
  }
  return VORMIK_STATUS_OK;
}

std::int32_t NoValues(std::int32_t* values, std::size_t step_count, std::int32_t status) {
  for (std::size_t i = 0; i < step_count; ++i) values[i] = 0;
  return status;
}

// A run's values into `values`, and its status.
std::int32_t StepsStatus(const StepsOutput& out, std::int32_t* values, std::size_t* failed_step) {
  for (std::size_t i = 0; i < out.values.size(); ++i) values[i] = out.values[i];
  if (out.written) return VORMIK_STATUS_OK;
  *failed_step = out.failed_step;
  return VORMIK_STATUS_NOT_WRITTEN;
}

// ---- outputs held where they were made --------------------------------------------

// The thread's held output: in the document block that the last step left
// it in, or (an output that lies elsewhere, one of vormik_filter's) in a
// vector of its own.
struct HeldOutput {
  HeldBlock block;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  bool valid = false;

  HeldOutput() = default;
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  // The thread's kept blocks may be gone already: straight to the system.
  ~HeldOutput() { ReleaseHeldBlock(block, false); }

  void Release() {
    ReleaseHeldBlock(block);
    std::vector<std::uint8_t>().swap(bytes);
    data = nullptr;
    length = 0;
    valid = false;
  }
};

thread_local HeldOutput held_output;

// TakeOutput into the held output (`into`: a HeldTake): the block it lies in
// is taken out of the document; an output that lies elsewhere is copied.
struct HeldTake {
  HeldOutput& held;
  bool failed = false;  // memory ran out for the copy
};

bool TakeIntoHeld(void* into, const std::uint8_t* bytes, std::size_t length) {
  auto& take = *static_cast<HeldTake*>(into);
  HeldOutput& held = take.held;
  if (length != 0) {
    held.block = HoldDocumentBlock(bytes, length);
    if (held.block.block == nullptr) {
      try {
        held.bytes.assign(bytes, bytes + length);
      } catch (const std::bad_alloc&) {
        take.failed = true;
        return false;
      }
      bytes = held.bytes.data();
    }
  }
  held.data = length == 0 ? nullptr : bytes;
  held.length = length;
  held.valid = true;
  return true;
}

// A run whose output is held; `*failed` when memory ran out for it.
StepsOutput RunHeld(Bytes document, std::span<const FilterStep> run, bool* failed) {
  held_output.Release();
  HeldTake take{held_output};
  StepsOutput out = RunStepsInto(document, run, &TakeIntoHeld, &take);
  *failed = take.failed;
  if (!out.written) held_output.Release();
  return out;
}

// The same on an open file; `*length` the bytes read, -1 when it was not.
StepsOutput RunHeldOnFile(int fd, std::span<const FilterStep> run, std::int64_t* length, bool* failed) {
  held_output.Release();
  HeldTake take{held_output};
  StepsOutput out = RunStepsOnOpenFile(fd, run, &TakeIntoHeld, &take, length);
  *failed = take.failed;
  if (!out.written) held_output.Release();
  return out;
}

HeldSteps ToHeldSteps(StepsOutput&& out) {
  HeldSteps held;
  held.written = out.written;
  held.failed_step = out.failed_step;
  held.values = std::move(out.values);
  if (held.written) held.bytes = Bytes(held_output.data, held_output.length);
  return held;
}

}  // namespace

HeldSteps RunStepsHeld(Bytes document, std::span<const FilterStep> steps) {
  bool failed = false;
  HeldSteps held = ToHeldSteps(RunHeld(document, steps, &failed));
  if (failed) throw std::bad_alloc();
  held.input_length = document.size();
  return held;
}

HeldSteps RunStepsOnFile(int fd, std::span<const FilterStep> steps) {
  bool failed = false;
  std::int64_t length = -1;
  HeldSteps held = ToHeldSteps(RunHeldOnFile(fd, steps, &length, &failed));
  if (failed) throw std::bad_alloc();
  held.read = length >= 0;
  held.input_length = length < 0 ? 0 : static_cast<std::uint64_t>(length);
  return held;
}

namespace {

// ---- the facts of the options, and the steps -----------------------------------

// A table of vormik.hpp in the C form, built once.
struct WordTable {
  std::string_view name;
  std::span<const NamedValue> (*words)();
};
constexpr WordTable kWordTables[] = {
    {"form-kinds", &FormKindWords}, {"borders", &BorderWords}, {"charsets", &CharsetNames},
    {"runs", &RunWords},           {"link-forms", &LinkFormWords}};

// The tables in the C form, in the order of kWordTables.
const std::vector<std::vector<VormikWord>>& CWordTables() {
  static const auto tables = [] {
    std::vector<std::vector<VormikWord>> all;
    for (const WordTable& table : kWordTables) {
      auto& words = all.emplace_back();
      for (const NamedValue& word : table.words()) words.push_back(VormikWord{word.word, word.value});
    }
    return all;
  }();
  return tables;
}

// One field of a parsed form: its kind, its length in decimal, ':', its bytes.
void AppendField(std::string& out, char kind, std::string_view bytes) {
  out += kind;
  char digits[20];
  std::size_t count = 0;
  for (std::size_t length = bytes.size(); count == 0 || length > 0; length /= 10)
    digits[count++] = static_cast<char>('0' + length % 10);
  while (count > 0) out += digits[--count];
  out += ':';
  out += bytes;
}

// An entry from text to text: `read` writes the output of `text`, or the
// reason why it cannot (VORMIK_STATUS_SYNTAX), and the caller receives it in
// memory that it frees with vormik_free.
template <class Read>
std::int32_t TextEntry(const char* text, std::size_t text_length, std::uint8_t** output, std::size_t* length,
                       Read read) {
  if (output == nullptr || length == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  *output = nullptr;
  *length = 0;
  if (text == nullptr && text_length != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
  try {
    std::string out;
    const std::int32_t status = read(std::string_view(text == nullptr ? "" : text, text_length), out);
    if (out.empty()) return status;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(out.size()));
    if (bytes == nullptr) return VORMIK_STATUS_NO_MEMORY;
    std::memcpy(bytes, out.data(), out.size());
    *output = bytes;
    *length = out.size();
    return status;
  } catch (const std::bad_alloc&) {
    return VORMIK_STATUS_NO_MEMORY;
  }
}

}  // namespace
}  // namespace vormik

using namespace vormik;

extern "C" {

VORMIK_API int32_t vormik_filter(const char* name, const uint8_t* input, size_t input_length, const int32_t* args,
                                 size_t arg_count, const uint8_t* const* blobs, const size_t* blob_lengths,
                                 size_t blob_count, int32_t* value, uint8_t** output, size_t* output_length) {
  if (value == nullptr || output == nullptr || output_length == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  *value = 0;
  *output = nullptr;
  *output_length = 0;
  Output out;
  const std::int32_t status =
      RunEntry(name, input, input_length, args, arg_count, blobs, blob_lengths, blob_count, out);
  if (status != VORMIK_STATUS_OK) return status;
  *value = out.value;
  if (!out.written) return VORMIK_STATUS_NOT_WRITTEN;
  bool failed = false;
  *output = CallerCopy(out.bytes, &failed);
  if (failed) {
    *value = 0;
    return VORMIK_STATUS_NO_MEMORY;
  }
  *output_length = out.bytes.size();
  return VORMIK_STATUS_OK;
}

VORMIK_API int32_t vormik_run_steps(const uint8_t* input, size_t input_length, const VormikStep* steps,
                                    size_t step_count, int32_t* values, size_t* failed_step, uint8_t** output,
                                    size_t* output_length) {
  if (failed_step == nullptr || output == nullptr || output_length == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  *failed_step = step_count;
  *output = nullptr;
  *output_length = 0;
  if ((steps == nullptr || values == nullptr) && step_count != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
  for (std::size_t i = 0; i < step_count; ++i) values[i] = 0;
  if (input == nullptr && input_length != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
  try {
    std::vector<FilterStep> run;
    const std::int32_t checked = CheckSteps(steps, step_count, run, failed_step);
    if (checked != VORMIK_STATUS_OK) return checked;
    CallerBlock block;
    const StepsOutput out = RunStepsInto(Bytes(input, input_length), run, &TakeIntoCallerBlock, &block);
    if (block.failed) return NoValues(values, step_count, VORMIK_STATUS_NO_MEMORY);
    const std::int32_t status = StepsStatus(out, values, failed_step);
    if (status != VORMIK_STATUS_OK) return status;
    *output = block.bytes;
    *output_length = block.length;
    return VORMIK_STATUS_OK;
  } catch (const std::bad_alloc&) {
    return NoValues(values, step_count, VORMIK_STATUS_NO_MEMORY);
  }
}

VORMIK_API int32_t vormik_run_steps_fd(int fd, const VormikStep* steps, size_t step_count, int32_t* values,
                                       size_t* failed_step, size_t* input_length) {
  if (failed_step == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  *failed_step = step_count;
  if (input_length != nullptr) *input_length = 0;
  if ((steps == nullptr || values == nullptr) && step_count != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
  for (std::size_t i = 0; i < step_count; ++i) values[i] = 0;
  held_output.Release();
  try {
    std::vector<FilterStep> run;
    const std::int32_t checked = CheckSteps(steps, step_count, run, failed_step);
    if (checked != VORMIK_STATUS_OK) return checked;
    bool failed = false;
    std::int64_t length = -1;
    const StepsOutput out = RunHeldOnFile(fd, run, &length, &failed);
    if (length < 0) return VORMIK_STATUS_READ_FAILED;
    if (input_length != nullptr) *input_length = static_cast<std::size_t>(length);
    if (failed) return NoValues(values, step_count, VORMIK_STATUS_NO_MEMORY);
    return StepsStatus(out, values, failed_step);
  } catch (const std::bad_alloc&) {
    held_output.Release();
    return NoValues(values, step_count, VORMIK_STATUS_NO_MEMORY);
  }
}

VORMIK_API int32_t vormik_filter_held(const char* name, const uint8_t* input, size_t input_length,
                                      const int32_t* args, size_t arg_count, const uint8_t* const* blobs,
                                      const size_t* blob_lengths, size_t blob_count, int32_t* value) {
  if (value == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  *value = 0;
  held_output.Release();
  // A filter that is a step runs as a run of that one step, whose output is
  // held where its core wrote it; a negative charset means something else
  // in a step, so the declaration always runs as its own call.
  const Entry* entry = name == nullptr ? nullptr : FindEntry(name);
  if (entry != nullptr && entry->step && *entry->step != FilterStep::kCheckAndCharset) {
    const VormikStep call{name, args, arg_count, blobs, blob_lengths, blob_count};
    std::vector<FilterStep> run;
    std::size_t failed_step = 0;
    try {
      const std::int32_t checked = CheckSteps(&call, 1, run, &failed_step);
      if (checked != VORMIK_STATUS_OK) return checked;
      if (input == nullptr && input_length != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
      bool failed = false;
      const StepsOutput out = RunHeld(Bytes(input, input_length), run, &failed);
      if (failed) return VORMIK_STATUS_NO_MEMORY;
      if (!out.written) return VORMIK_STATUS_NOT_WRITTEN;
      *value = out.values[0];
      return VORMIK_STATUS_OK;
    } catch (const std::bad_alloc&) {
      held_output.Release();
      return VORMIK_STATUS_NO_MEMORY;
    }
  }
  Output out;
  const std::int32_t status =
      RunEntry(name, input, input_length, args, arg_count, blobs, blob_lengths, blob_count, out);
  if (status != VORMIK_STATUS_OK) return status;
  *value = out.value;
  if (!out.written) return VORMIK_STATUS_NOT_WRITTEN;
  held_output.bytes = std::move(out.bytes);
  held_output.data = held_output.bytes.empty() ? nullptr : held_output.bytes.data();
  held_output.length = held_output.bytes.size();
  held_output.valid = true;
  return VORMIK_STATUS_OK;
}

VORMIK_API int32_t vormik_held_output(const uint8_t** output, size_t* output_length) {
  if (output == nullptr || output_length == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  *output = held_output.valid ? held_output.data : nullptr;
  *output_length = held_output.valid ? held_output.length : 0;
  return held_output.valid ? VORMIK_STATUS_OK : VORMIK_STATUS_NOT_WRITTEN;
}

VORMIK_API void vormik_release_held(void) { held_output.Release(); }

VORMIK_API void vormik_free(uint8_t* output) { std::free(output); }

VORMIK_API const char* vormik_marker_alphabet(void) {
  static const std::string alphabet(MarkerAlphabet());
  return alphabet.c_str();
}

VORMIK_API const VormikWord* vormik_words(const char* table, size_t* count) {
  if (count == nullptr) return nullptr;
  *count = 0;
  if (table == nullptr) return nullptr;
  const std::string_view name = table;
  try {
    for (std::size_t i = 0; i < std::size(kWordTables); ++i)
      if (kWordTables[i].name == name) {
        const std::vector<VormikWord>& words = CWordTables()[i];
        *count = words.size();
        return words.data();
      }
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

VORMIK_API int32_t vormik_parse_steps(const char* text, size_t text_length, uint8_t** parsed,
                                      size_t* parsed_length) {
  return TextEntry(text, text_length, parsed, parsed_length, [](std::string_view steps, std::string& out) {
    StepList list = ParseStepList(steps);
    if (!list.error.empty()) {
      out = std::move(list.error);
      return VORMIK_STATUS_SYNTAX;
    }
    for (const Step& step : list.steps) {
      AppendField(out, 'S', step.name);
      if (step.has_value) AppendField(out, 'V', step.value);
      for (const StepOption& option : step.options) {
        AppendField(out, 'O', option.name);
        if (option.has_value) AppendField(out, 'A', option.value);
      }
    }
    return VORMIK_STATUS_OK;
  });
}

VORMIK_API int32_t vormik_list_items(const char* text, size_t text_length, uint8_t** items, size_t* items_length) {
  return TextEntry(text, text_length, items, items_length, [](std::string_view list, std::string& out) {
    for (const std::string& item : ListItems(list)) AppendField(out, 'I', item);
    return VORMIK_STATUS_OK;
  });
}

VORMIK_API int32_t vormik_unescape(const char* text, size_t text_length, uint8_t** bytes, size_t* bytes_length) {
  return TextEntry(text, text_length, bytes, bytes_length, [](std::string_view marker, std::string& out) {
    Unescaped read = UnescapeMarker(marker);
    const bool ok = read.error.empty();
    out = std::move(ok ? read.bytes : read.error);
    return ok ? VORMIK_STATUS_OK : VORMIK_STATUS_SYNTAX;
  });
}

}  // extern "C"

#endif  // !_WIN32
