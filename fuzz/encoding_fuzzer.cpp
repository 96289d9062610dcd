// Encoding and generator detection (character set, its declaration, office
// generator) on any bytes with any codes: besides what every call must give
// (fuzz_call.h), the detections give a code of their range on every input,
// and the declaration check, once it writes, returns 1. Each of them gives
// with the literal scans (every byte stepped) what its fast form gives. The
// office detection's in-memory call, which scans growing heads of the
// document first, gives what the scan of the whole document gives.
#include <cstring>
#include <vector>

#include "filters/filters.h"
#include "fuzz/fuzz_call.h"

using namespace vormik::fuzz;

namespace {

// The office scan over a padded copy of the whole document.
std::int32_t OfficeAppOfWhole(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> padded(bytes);
  padded.resize(bytes.size() + vormik::kClosingZeros, 0);
  const auto loaded = static_cast<std::uint32_t>(padded.size());
  return vormik::core::CheckOfficeApp(vormik::Document(padded.data(), loaded, padded.data(), loaded)).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCall call;
  RunCall(data, size, Family::kEncoding, call);
  if (call.entry->shape == vormik::testing::Shape::kWritesFile && call.output.written) {
    Require(call.output.value == 1, call, "a written declaration check does not return 1");
  }
  RequireLiteralFormAgrees(call);
  if (std::strcmp(call.entry->name, "fCheckOfficeApp") == 0) {
    Require(call.output.value == OfficeAppOfWhole(call.document), call,
            "the detection over the first bytes and over the whole document disagree");
  }
  return 0;
}
