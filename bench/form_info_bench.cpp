// Form control removal on the largest pages: one kind, and all ten at once.
#include "largest_pages.h"
#include "vormik.h"

namespace {

void BM_DeleteFormInfo_Input(benchmark::State& state) {
  vormik::bench::RunOnLargestPages(state, [](vormik::Bytes d) { return vormik::DeleteFormInfo(d, VORMIK_FORM_INPUT); });
}
BENCHMARK(BM_DeleteFormInfo_Input)->Unit(benchmark::kMillisecond);

void BM_DeleteFormInfo_All(benchmark::State& state) {
  vormik::bench::RunOnLargestPages(state, [](vormik::Bytes d) { return vormik::DeleteFormInfo(d, VORMIK_FORM_ALL); });
}
BENCHMARK(BM_DeleteFormInfo_All)->Unit(benchmark::kMillisecond);

}  // namespace
