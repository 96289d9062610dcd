// Image tag removal on the largest pages: every tag, and by a list of names
// (each byte of a source value is tried against every name).
#include <string>

#include "largest_pages.h"

namespace {

void BM_DeleteImgTag_All(benchmark::State& state) {
  vormik::bench::RunOnLargestPages(state, [](vormik::Bytes d) { return vormik::DeleteImgTag(d, nullptr, 0, 0); });
}
BENCHMARK(BM_DeleteImgTag_All)->Unit(benchmark::kMillisecond);

void BM_DeleteImgTag_Listed(benchmark::State& state) {
  static const std::string names = "logo.gif\r\nspacer.gif\r\n.png\r\nbanner\r\nicon";
  vormik::bench::RunOnLargestPages(state, [](vormik::Bytes d) {
    return vormik::DeleteImgTag(d, names.data(), static_cast<std::int32_t>(names.size()), 1);
  });
}
BENCHMARK(BM_DeleteImgTag_Listed)->Unit(benchmark::kMillisecond);

}  // namespace
