// Line-break tag removal on the large pages.
#include "large_pages.h"

namespace {

void BM_DeleteBRTag(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::DeleteBRTag(d); });
}
BENCHMARK(BM_DeleteBRTag);

}  // namespace
