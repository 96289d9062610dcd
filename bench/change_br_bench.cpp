// Line-break conversion on the large pages: the automatic marker (three
// walks in run modes 1 and 2, two in mode 0) and the caller's marker.
#include "large_pages.h"

namespace {

void BM_ChangeBR(benchmark::State& state) {
  const auto run_mode = static_cast<std::int32_t>(state.range(0));
  const auto use_marker = static_cast<std::int32_t>(state.range(1));
  vormik::bench::RunOnLargePages(state, [&](vormik::Bytes d) { return vormik::ChangeBR(d, 3, use_marker, run_mode); });
}
BENCHMARK(BM_ChangeBR)->ArgNames({"run_mode", "use_marker"})->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace
