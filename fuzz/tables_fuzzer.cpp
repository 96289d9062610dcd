// Table handling (border-selected and outermost table tags, table-only copy,
// column spans, union) on any bytes with any arguments: besides what every
// call must give (fuzz_call.h), the tag removals leave bytes out and add
// none, the column-span repair keeps the document's length, and the union
// writes at most both documents and a closing tag. The union and the
// table-only copy give with the literal scans (every byte stepped) what
// their fast forms give.
#include <cstring>

#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kTables, call);
  const char* name = call.entry->name;
  if (std::strcmp(name, "fHtmlUnionHtml") == 0 || std::strcmp(name, "fHtmlLeaveTableOnlyTag") == 0) {
    RequireLiteralFormAgrees(call);
  }
  return 0;
}
