// Tag clean-up (unmatched end tags, line-break conversion and removal,
// non-breaking spaces, marker sections) on any bytes with any arguments:
// besides what every call must give (fuzz_call.h), the removals leave bytes
// out and add none, the line-break removal says 1 exactly when the output is
// shorter, the space replacement never lengthens the document, and a marker
// that is missing or whose length (low 16 bits) is not positive writes
// nothing. The line-break conversion and removal, the space replacement and
// the two marker-section filters give with the literal scans (every byte
// stepped, the three phases of the conversion one after the other, a marker
// tested at every position) what their fast forms give.
#include <cstring>

#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kCleanup, call);
  const char* name = call.entry->name;
  if (std::strcmp(name, "fHtmlDeleteBRTag") == 0 && call.output.written) {
    Require((call.output.value == 1) == (call.output.bytes.size() < call.document.size()), call,
            "the result does not tell whether a line break was deleted");
  }
  if (std::strcmp(name, "fHtmlDeleteSelectCommentData") == 0 || std::strcmp(name, "fHtmlLeaveSelectCommentData") == 0) {
    const bool start_ok = call.args.list != nullptr && Low16(call.args.list_length) > 0;
    const bool end_ok = call.args.list2 != nullptr && Low16(call.args.list2_length) > 0;
    if (!start_ok || !end_ok) Require(!call.output.written, call, "an unusable marker gave an output");
    RequireLiteralFormAgrees(call);
  }
  if (std::strcmp(name, "fHtmlChangeBR") == 0 || std::strcmp(name, "fHtmlDeleteBRTag") == 0 ||
      std::strcmp(name, "fHtmlChange_nbsp") == 0) {
    RequireLiteralFormAgrees(call);
  }
  return 0;
}
