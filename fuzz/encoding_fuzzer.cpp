// Encoding and generator detection (character set, its declaration, office
// generator) on any bytes with any codes: besides what every call must give
// (fuzz_call.h), the detections give a code of their range on every input,
// and the declaration check, once it writes, returns 1. Each of them gives
// with the literal scans (every byte stepped) what its fast form gives.
#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kEncoding, call);
  if (call.entry->shape == vormik::testing::Shape::kWritesFile && call.output.written) {
    Require(call.output.value == 1, call, "a written declaration check does not return 1");
  }
  RequireLiteralFormAgrees(call);
  return 0;
}
