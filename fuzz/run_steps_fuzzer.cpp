// RunSteps on any bytes with any list of steps: it gives what the same steps
// give as chained public calls (the same values, the same bytes, the same
// failing step), and leaves no document loaded. The held forms, from memory
// and from an open file, give what RunSteps gives.
//
// The steps and their arguments are taken from the end of the bytes and the
// document from the front, so a seed page stays a page.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/document_io.h"
#include "support/step_chain.h"
#include "vormik.hpp"

using vormik::FilterStep;

namespace {

// An argument near the values that mean something to the step: small codes,
// flag words, the entity marker, and now and then any number.
std::int32_t Argument(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<std::int32_t>(-3, 4);
    case 1: return in.ConsumeIntegralInRange<std::int32_t>(0, 0x3FF);
    case 2: return vormik::MarkerEntityCode();
    default: return in.ConsumeIntegral<std::int32_t>();
  }
}

[[noreturn]] void Fail(const char* what, std::size_t steps) {
  std::fprintf(stderr, "RunSteps and the chained calls differ (%zu steps): %s\n", steps, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<FilterStep> steps(in.ConsumeIntegralInRange<std::size_t>(0, 5));
  for (FilterStep& step : steps) {
    step.filter = static_cast<FilterStep::Filter>(in.ConsumeIntegralInRange<int>(0, FilterStep::kCheckAndCharset));
    step.a = Argument(in);
    step.b = in.ConsumeIntegralInRange<std::int32_t>(-1, 2);
    step.c = in.ConsumeIntegralInRange<std::int32_t>(-1, 3);
    step.text = in.ConsumeRandomLengthString(12);
    step.second_text = in.ConsumeRandomLengthString(12);
  }
  const std::vector<std::uint8_t> document = in.ConsumeRemainingBytes<std::uint8_t>();
  const vormik::StepsOutput got = vormik::RunSteps(document, steps);
  const vormik::StepsOutput want = vormik::testing::Chained(document, steps);
  if (vormik::SourceText != nullptr || vormik::ResultText != nullptr) Fail("a document stays loaded", steps.size());
  if (got.written != want.written) Fail("one wrote and the other did not", steps.size());
  if (got.values != want.values) Fail("the values", steps.size());
  if (want.written && got.bytes != want.bytes) Fail("the bytes", steps.size());
  if (!want.written && got.failed_step != want.failed_step) Fail("the failing step", steps.size());

  const auto same_as_got = [&](const vormik::HeldSteps& held, const char* form) {
    if (vormik::SourceText != nullptr || vormik::ResultText != nullptr) Fail(form, steps.size());
    if (held.written != got.written || held.values != got.values) Fail(form, steps.size());
    if (got.written && !std::equal(held.bytes.begin(), held.bytes.end(), got.bytes.begin(), got.bytes.end()))
      Fail(form, steps.size());
    if (!got.written && held.failed_step != got.failed_step) Fail(form, steps.size());
  };
  same_as_got(vormik::RunStepsHeld(document, steps), "the held run from memory");
  const int file = memfd_create("document", MFD_CLOEXEC);
  if (file >= 0) {
    if (document.empty() || write(file, document.data(), document.size()) == static_cast<ssize_t>(document.size())) {
      const vormik::HeldSteps held = vormik::RunStepsOnFile(file, steps);
      if (!held.read || held.input_length != document.size()) Fail("the held run's read of the file", steps.size());
      same_as_got(held, "the held run from the file");
    }
    close(file);
  }
  return 0;
}
