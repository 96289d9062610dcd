// The steps of RunSteps applied one public call at a time: what RunSteps
// must give, byte for byte and value for value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vormik.h"
#include "vormik.hpp"

namespace vormik::testing {

// The charset a declaration step names, as the tool's own call finds it.
inline std::int32_t CharsetFor(const FilterStep& s, Bytes d) {
  if (s.a == FilterStep::kFoundCharset) return GetCharset(d);
  if (s.a != FilterStep::kGuessedCharset) return s.a;
  switch (GuessCharset(d).encoding) {
    case VORMIK_ENCODING_SHIFT_JIS: return VORMIK_CHARSET_SHIFT_JIS;
    case VORMIK_ENCODING_ISO_2022_JP: return VORMIK_CHARSET_ISO_2022_JP;
    case VORMIK_ENCODING_EUC_JP: return VORMIK_CHARSET_EUC_JP;
    case VORMIK_ENCODING_UTF_8: return VORMIK_CHARSET_UTF_8;
    default: return -1;
  }
}

// One step as its own public call.
inline Output CallOf(const FilterStep& s, Bytes d) {
  const char* text = s.text.data();
  const auto length = static_cast<std::int32_t>(s.text.size());
  const auto second_length = static_cast<std::int32_t>(s.second_text.size());
  switch (s.filter) {
    case FilterStep::kDeleteMarqueeTag: return DeleteMarqueeTag(d);
    case FilterStep::kDeleteFormInfo: return DeleteFormInfo(d, s.a);
    case FilterStep::kDeleteImgTag: return DeleteImgTag(d, text, length, s.a);
    case FilterStep::kDeleteTableTag: return DeleteTableTag(d, s.a);
    case FilterStep::kDeleteOutSideTableTag: return DeleteOutSideTableTag(d);
    case FilterStep::kLeaveTableOnlyTag: return LeaveTableOnlyTag(d);
    case FilterStep::kCheckColSpan: return CheckColSpan(d);
    case FilterStep::kDeleteNothingEndTag: return DeleteNothingEndTag(d);
    case FilterStep::kChangeBR: return ChangeBR(d, s.a, s.b, s.c);
    case FilterStep::kDeleteBRTag: return DeleteBRTag(d);
    case FilterStep::kChangeNbsp: return ChangeNbsp(d);
    case FilterStep::kDeleteSelectCommentData:
      return DeleteSelectCommentData(d, text, length, s.second_text.data(), second_length);
    case FilterStep::kLeaveSelectCommentData:
      return LeaveSelectCommentData(d, text, length, s.second_text.data(), second_length);
    case FilterStep::kLeaveLinkTag: return LeaveLinkTag(d, s.a);
    case FilterStep::kLeaveImgSrc: return LeaveImgSrc(d);
    case FilterStep::kCheckAndCharset: {
      const std::int32_t charset = CharsetFor(s, d);
      if (charset < 0) return Output{FilterStep::kCharsetNotKnown, true, std::vector<std::uint8_t>(d.begin(), d.end())};
      return CheckAndCharset(d, charset);
    }
  }
  return {};
}

// The steps one call at a time: what RunSteps must give.
inline StepsOutput Chained(Bytes document, const std::vector<FilterStep>& steps) {
  StepsOutput out;
  out.bytes.assign(document.begin(), document.end());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Output step = CallOf(steps[i], out.bytes);
    if (!step.written) {
      out.failed_step = i;
      out.bytes.clear();
      return out;
    }
    out.values.push_back(step.value);
    out.bytes = std::move(step.bytes);
  }
  out.written = true;
  return out;
}

}  // namespace vormik::testing
