// The in-memory entry: one table line per export, from its name to the
// in-memory call of vormik.hpp.
#include "vormik.h"

#if !defined(_WIN32)

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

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

constexpr Entry kEntries[] = {
    {"fHtmlDeleteMarqueeTag", 0, 0, 0, [](Bytes d, const Call&) { return DeleteMarqueeTag(d); }},
    {"fHtmlDeleteFormInfo", 1, 0, 0, [](Bytes d, const Call& c) { return DeleteFormInfo(d, c.args[0]); }},
    {"fHtmlDeleteImgTag", 2, 1, 1,
     [](Bytes d, const Call& c) { return DeleteImgTag(d, Chars(c.blobs[0]), c.args[0], c.args[1]); }},
    {"fHtmlDeleteTableTag", 1, 0, 0, [](Bytes d, const Call& c) { return DeleteTableTag(d, c.args[0]); }},
    {"fHtmlDeleteOutSideTableTag", 0, 0, 0, [](Bytes d, const Call&) { return DeleteOutSideTableTag(d); }},
    {"fHtmlLeaveTableOnlyTag", 0, 0, 0, [](Bytes d, const Call&) { return LeaveTableOnlyTag(d); }},
    {"fHtmlCheckColSpan", 0, 0, 0, [](Bytes d, const Call&) { return CheckColSpan(d); }},
    {"fHtmlUnionHtml", 0, 1, 0, [](Bytes d, const Call& c) { return UnionHtml(d, c.blobs[0]); }},
    {"fHtmlDeleteNothingEndTag", 0, 0, 0, [](Bytes d, const Call&) { return DeleteNothingEndTag(d); }},
    {"fHtmlChangeBR", 3, 0, 0,
     [](Bytes d, const Call& c) { return ChangeBR(d, c.args[0], c.args[1], c.args[2]); }},
    {"fHtmlDeleteBRTag", 0, 0, 0, [](Bytes d, const Call&) { return DeleteBRTag(d); }},
    {"fHtmlChange_nbsp", 0, 0, 0, [](Bytes d, const Call&) { return ChangeNbsp(d); }},
    {"fHtmlDeleteSelectCommentData", 2, 2, 2,
     [](Bytes d, const Call& c) {
       return DeleteSelectCommentData(d, Chars(c.blobs[0]), c.args[0], Chars(c.blobs[1]), c.args[1]);
     }},
    {"fHtmlLeaveSelectCommentData", 2, 2, 2,
     [](Bytes d, const Call& c) {
       return LeaveSelectCommentData(d, Chars(c.blobs[0]), c.args[0], Chars(c.blobs[1]), c.args[1]);
     }},
    {"fHtmlLeaveLinkTag", 1, 0, 0, [](Bytes d, const Call& c) { return LeaveLinkTag(d, c.args[0]); }},
    {"fHtmlLeaveImgSrc", 0, 0, 0, [](Bytes d, const Call&) { return LeaveImgSrc(d); }},
    {"fHtmlGetCharset", 0, 0, 0, [](Bytes d, const Call&) { return ValueOnly(GetCharset(d)); }},
    {"fHtmlCheckAndCharset", 1, 0, 0, [](Bytes d, const Call& c) { return CheckAndCharset(d, c.args[0]); }},
    {"fCheckOfficeApp", 0, 0, 0, [](Bytes d, const Call&) { return ValueOnly(CheckOfficeApp(d)); }},
    // Not an export: the encoding guess, its three codes packed in one value.
    {"GuessCharset", 0, 0, 0,
     [](Bytes d, const Call&) {
       const CharsetGuess g = GuessCharset(d);
       return ValueOnly(g.encoding | g.basis << 8 | g.declared << 16);
     }},
    // Not an export: the page in UTF-8. args[0]: replace bytes that do not
    // decode (else the page is refused); blob 0: the source encoding's name,
    // empty for the guess's. Value: the bytes replaced; on a refusal -2 minus
    // the offset of the first byte that does not decode, or -1 when the
    // encoding is unknown or fits nothing.
    {"ToUtf8", 1, 1, 0,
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
  if (name == nullptr) return VORMIK_STATUS_BAD_ARGUMENTS;
  const Entry* entry = FindEntry(name);
  if (entry == nullptr) return VORMIK_STATUS_UNKNOWN_FILTER;
  if (arg_count != entry->arg_count || blob_count != entry->blob_count) return VORMIK_STATUS_BAD_ARGUMENTS;
  if ((input == nullptr && input_length != 0) || (args == nullptr && arg_count != 0) ||
      ((blobs == nullptr || blob_lengths == nullptr) && blob_count != 0))
    return VORMIK_STATUS_BAD_ARGUMENTS;
  Call call{args, {}};
  for (std::size_t i = 0; i < blob_count; ++i) {
    if (blobs[i] == nullptr && blob_lengths[i] != 0) return VORMIK_STATUS_BAD_ARGUMENTS;
    // The filter reads as many bytes as the length argument says.
    if (i < entry->bounded_blobs && Low16(args[i]) > 0 && static_cast<std::size_t>(Low16(args[i])) > blob_lengths[i])
      return VORMIK_STATUS_BAD_ARGUMENTS;
    call.blobs[i] = Bytes(blobs[i], blob_lengths[i]);
  }

  try {
    const Output out = entry->run(Bytes(input, input_length), call);
    *value = out.value;
    if (!out.written) return VORMIK_STATUS_NOT_WRITTEN;
    if (!out.bytes.empty()) {
      auto* bytes = static_cast<std::uint8_t*>(std::malloc(out.bytes.size()));
      if (bytes == nullptr) {
        *value = 0;
        return VORMIK_STATUS_NO_MEMORY;
      }
      std::memcpy(bytes, out.bytes.data(), out.bytes.size());
      *output = bytes;
      *output_length = out.bytes.size();
    }
    return VORMIK_STATUS_OK;
  } catch (const std::bad_alloc&) {
    *value = 0;
    return VORMIK_STATUS_NO_MEMORY;
  }
}

VORMIK_API void vormik_free(uint8_t* output) { std::free(output); }

}  // extern "C"

#endif  // !_WIN32
