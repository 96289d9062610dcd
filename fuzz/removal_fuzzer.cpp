// Element removal (marquee, form controls, images) on any bytes with any
// arguments: besides what every call must give (fuzz_call.h), the output is
// the input with some tag bytes left out and nothing added, and an image list
// the filter reads in modes 1 and 2 with a negative length, or no list with a
// non-zero length, writes nothing. The image tag removal gives with the
// literal scans (every byte stepped) what its fast form gives.
#include <cstring>

#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kRemoval, call);
  if (std::strcmp(call.entry->name, "fHtmlDeleteImgTag") == 0) {
    const std::int16_t mode = Low16(call.args.first);
    const std::int16_t length = Low16(call.args.list_length);
    const bool reads_list = mode == 1 || mode == 2;
    if (reads_list && (length < 0 || (call.args.list == nullptr && length != 0))) {
      Require(!call.output.written, call, "an unreadable name list gave an output");
    }
    RequireLiteralFormAgrees(call);
  }
  return 0;
}
