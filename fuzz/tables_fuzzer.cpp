// Table handling (border-selected and outermost table tags, table-only copy,
// column spans, union) on any bytes with any arguments: besides what every
// call must give (fuzz_call.h), the tag removals leave bytes out and add
// none, the column-span repair keeps the document's length, and the union
// writes at most both documents and a closing tag. The union and the
// table-only copy give with the literal scans (every byte stepped) what
// their fast forms give. The union, whose blocks a thread keeps from one
// call to the next, gives after the earlier calls what it gives on a fresh
// thread.
#include <cstring>
#include <thread>

#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

namespace {

// A fresh thread's kept blocks are new and zero-filled; this thread's hold
// what the earlier calls of the run left.
void RequireFreshBlocksAgree(const FuzzCall& call) {
  const vormik::Bytes document{call.document.data(), call.document.size()};
  const vormik::Bytes first{call.first.data(), call.first.size()};
  vormik::Output fresh;
  std::thread([&] { fresh = call.entry->in_memory(document, first, call.args); }).join();
  Require(fresh.value == call.output.value && fresh.written == call.output.written &&
              fresh.bytes == call.output.bytes,
          call, "a call after earlier ones and a call on a fresh thread disagree");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kTables, call);
  const char* name = call.entry->name;
  if (std::strcmp(name, "fHtmlUnionHtml") == 0 || std::strcmp(name, "fHtmlLeaveTableOnlyTag") == 0) {
    RequireLiteralFormAgrees(call);
  }
  if (std::strcmp(name, "fHtmlUnionHtml") == 0) RequireFreshBlocksAgree(call);
  return 0;
}
