// Unmatched end-tag removal on the largest pages.
#include "largest_pages.h"

namespace {

void BM_DeleteNothingEndTag(benchmark::State& state) {
  vormik::bench::RunOnLargestPages(state, [](vormik::Bytes d) { return vormik::DeleteNothingEndTag(d); });
}
BENCHMARK(BM_DeleteNothingEndTag)->Unit(benchmark::kMillisecond);

}  // namespace
