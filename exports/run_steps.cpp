// Several filters on one loaded document: each core's output becomes the
// next core's document in place, and only the last output is copied out.
#include <climits>
#include <new>
#include <utility>

#include "exports/run_steps.h"
#include "exports/runners.h"
#include "filters/encoding/charset_guess.h"
#include "vormik.h"
#include "vormik.hpp"

namespace vormik {

namespace {

const std::uint8_t* AsBytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

// A text's length as the calls take it; longer texts are refused (-1).
std::int32_t Length(const std::string& text) {
  return text.size() > static_cast<std::size_t>(INT32_MAX) ? -1 : static_cast<std::int32_t>(text.size());
}

LoadSizing SizingOf(FilterStep::Filter filter) {
  switch (filter) {
    case FilterStep::kDeleteMarqueeTag: return core::kMarqueeSizing;
    case FilterStep::kDeleteFormInfo: return core::kFormInfoSizing;
    case FilterStep::kDeleteImgTag: return core::kImgTagSizing;
    case FilterStep::kDeleteTableTag: return core::kTableTagSizing;
    case FilterStep::kDeleteOutSideTableTag: return core::kOutSideTableSizing;
    case FilterStep::kLeaveTableOnlyTag: return core::kTableOnlySizing;
    case FilterStep::kDeleteNothingEndTag: return core::kNothingEndTagSizing;
    case FilterStep::kChangeBR: return core::kChangeBRSizing;
    case FilterStep::kDeleteBRTag: return core::kDeleteBRSizing;
    case FilterStep::kChangeNbsp: return core::kNbspSizing;
    case FilterStep::kDeleteSelectCommentData:
    case FilterStep::kLeaveSelectCommentData: return core::kSelectCommentSizing;
    case FilterStep::kLeaveLinkTag: return core::kLinkTagSizing;
    case FilterStep::kLeaveImgSrc: return core::kImgSrcSizing;
    case FilterStep::kCheckAndCharset: return core::kCharsetDeclarationSizing;
    // The column-span repair works in place in the document's own bytes
    // (its call copies them into a buffer of their length): no room.
    case FilterStep::kCheckColSpan: break;
  }
  return {0, kSizeLoadedPlusExtra};
}

// The character set that a kCheckAndCharset step declares, or a negative
// code when it declares none.
std::int32_t CharsetToDeclare(const FilterStep& step, const Document& document) {
  if (step.a == FilterStep::kFoundCharset) {
    const FilterRun found = core::GetCharset(document);
    return found.ok() ? found.value() : -1;
  }
  if (step.a != FilterStep::kGuessedCharset) return step.a;
  switch (GuessEncoding(document.text(), document.own_length()).encoding) {
    case kEncodingShiftJis: return VORMIK_CHARSET_SHIFT_JIS;
    case kEncodingIso2022Jp: return VORMIK_CHARSET_ISO_2022_JP;
    case kEncodingEucJp: return VORMIK_CHARSET_EUC_JP;
    case kEncodingUtf8: return VORMIK_CHARSET_UTF_8;
    default: return -1;
  }
}

// What a step did; `in_place`: its output is at the document's text() (the
// column spans repaired where they lie, or the document kept as it was).
struct StepRun {
  FilterRun run;
  bool in_place = false;
};

StepRun RunCore(const FilterStep& step, Document& d) {
  switch (step.filter) {
    case FilterStep::kDeleteMarqueeTag: return {core::DeleteMarqueeTag(d)};
    case FilterStep::kDeleteFormInfo: return {core::DeleteFormInfo(d, step.a)};
    case FilterStep::kDeleteImgTag: return {core::DeleteImgTag(d, AsBytes(step.text), Length(step.text), step.a)};
    case FilterStep::kDeleteTableTag: return {core::DeleteTableTag(d, step.a)};
    case FilterStep::kDeleteOutSideTableTag: return {core::DeleteOutSideTableTag(d)};
    case FilterStep::kLeaveTableOnlyTag: return {core::LeaveTableOnlyTag(d)};
    case FilterStep::kCheckColSpan: {
      Document in_place(d.text(), d.loaded(), d.text(), d.loaded());
      const FilterRun run = core::CheckColSpan(in_place);
      // Its output is the document's own bytes, repaired where they lie.
      if (run.ok() && in_place.result() != d.text()) return {FilterRun::Refused()};
      return {run, true};
    }
    case FilterStep::kDeleteNothingEndTag: return {core::DeleteNothingEndTag(d)};
    case FilterStep::kChangeBR: return {core::ChangeBR(d, step.a, step.b, step.c)};
    case FilterStep::kDeleteBRTag: return {core::DeleteBRTag(d)};
    case FilterStep::kChangeNbsp: return {core::ChangeNbsp(d)};
    case FilterStep::kDeleteSelectCommentData:
      return {core::DeleteSelectCommentData(d, AsBytes(step.text), Length(step.text), AsBytes(step.second_text),
                                            Length(step.second_text))};
    case FilterStep::kLeaveSelectCommentData:
      return {core::LeaveSelectCommentData(d, AsBytes(step.text), Length(step.text), AsBytes(step.second_text),
                                           Length(step.second_text))};
    case FilterStep::kLeaveLinkTag: return {core::LeaveLinkTag(d, step.a)};
    case FilterStep::kLeaveImgSrc: return {core::LeaveImgSrc(d)};
    case FilterStep::kCheckAndCharset: {
      const std::int32_t charset = CharsetToDeclare(step, d);
      if (charset < 0) return {FilterRun::Written(d.own_length(), FilterStep::kCharsetNotKnown), true};
      return {core::CheckAndCharset(d, charset)};
    }
  }
  return {FilterRun::Refused()};
}

}  // namespace

namespace {

// The steps on the document just loaded (`loaded` bytes, -1 when it could
// not be), which the caller releases.
StepsOutput RunLoaded(std::int64_t loaded, std::span<const FilterStep> steps, TakeOutput take, void* into) {
  StepsOutput out;
  out.values.reserve(steps.size());
  std::size_t i = 0;
  for (; i < steps.size() && loaded >= 0; ++i) {
    const FilterStep& step = steps[i];
    std::int64_t next = -1;
    Document d(SourceText, static_cast<std::uint32_t>(loaded), ResultText, ResultSize);
    const StepRun r = RunCore(step, d);
    if (d.exchanged()) ExchangeDocumentBuffers();
    if (!r.run.ok()) break;
    out.values.push_back(r.run.value());
    const bool last = i + 1 == steps.size();
    const std::uint8_t* output = r.in_place ? SourceText : d.result();
    const std::uint32_t length = r.run.length();
    if (last) {
      // Memory running out here fails the step, as it fails its own call.
      if (!take(into, output, length)) {
        out.values.pop_back();
        break;
      }
      out.written = true;
    } else {
      const LoadSizing sizing = SizingOf(steps[i + 1].filter);
      next = AdoptOutput(output, length, sizing.extra, sizing.mode);
    }
    loaded = next;
  }
  if (!out.written) out.failed_step = i < steps.size() ? i : steps.size() - 1;
  return out;
}

// The sizing that the first step loads its document with.
LoadSizing FirstSizing(std::span<const FilterStep> steps) {
  return steps.empty() ? LoadSizing{0, kSizeLoadedPlusExtra} : SizingOf(steps[0].filter);
}

}  // namespace

StepsOutput RunStepsInto(Bytes document, std::span<const FilterStep> steps, TakeOutput take, void* into) {
  if (steps.empty()) {
    StepsOutput out;
    if (!take(into, document.data(), document.size())) throw std::bad_alloc();
    out.written = true;
    return out;
  }
  const DocumentRelease release;
  const LoadSizing first = FirstSizing(steps);
  return RunLoaded(LoadDocumentFromMemory(document.data(), document.size(), first.extra, first.mode), steps, take,
                   into);
}

StepsOutput RunStepsOnOpenFile(platform::FileHandle file, std::span<const FilterStep> steps, TakeOutput take,
                               void* into, std::int64_t* input_length) {
  const DocumentRelease release;
  const LoadSizing first = FirstSizing(steps);
  const std::int64_t loaded = LoadOpenDocument(file, first.extra, first.mode);
  *input_length = loaded < 0 ? -1 : loaded - kClosingZeros;
  if (loaded < 0) return StepsOutput{};
  if (steps.empty()) {
    StepsOutput out;
    out.written = take(into, SourceText, static_cast<std::size_t>(loaded) - kClosingZeros);
    return out;
  }
  return RunLoaded(loaded, steps, take, into);
}

StepsOutput RunSteps(Bytes document, std::span<const FilterStep> steps) {
  std::vector<std::uint8_t> bytes;
  const TakeOutput copy = [](void* into, const std::uint8_t* output, std::size_t length) {
    try {
      static_cast<std::vector<std::uint8_t>*>(into)->assign(output, output + length);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  StepsOutput out = RunStepsInto(document, steps, copy, &bytes);
  out.bytes = std::move(bytes);
  return out;
}

}  // namespace vormik
