// Non-breaking-space replacement on the large pages.
#include "large_pages.h"

namespace {

void BM_ChangeNbsp(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state, [](vormik::Bytes d) { return vormik::ChangeNbsp(d); });
}
BENCHMARK(BM_ChangeNbsp);

}  // namespace
