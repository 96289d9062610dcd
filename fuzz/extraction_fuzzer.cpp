// Extraction (link rows, image-source rows) on any bytes with any arguments:
// besides what every call must give (fuzz_call.h), a link list form other
// than 0 or 1 (low 16 bits) writes nothing, and every written output is
// whole: the file export writes the same bytes as the in-memory call. Both
// lists give with the literal scans (every byte stepped) what their fast
// forms give.
#include <cstring>

#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kExtraction, call);
  if (std::strcmp(call.entry->name, "fHtmlLeaveLinkTag") == 0) {
    const std::int16_t form = Low16(call.args.first);
    if (form != 0 && form != 1) Require(!call.output.written, call, "an unknown list form gave an output");
  }
  RequireLiteralFormAgrees(call);
  return 0;
}
