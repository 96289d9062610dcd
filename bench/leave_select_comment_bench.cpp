// Keeping of marker sections on the large pages: the comments (many short
// sections), and scripts (fewer, longer ones).
#include "large_pages.h"

namespace {

void BM_LeaveSelectCommentData_Comments(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state,
                                 [](vormik::Bytes d) { return vormik::LeaveSelectCommentData(d, "<!--", 4, "-->", 3); });
}
BENCHMARK(BM_LeaveSelectCommentData_Comments);

void BM_LeaveSelectCommentData_Scripts(benchmark::State& state) {
  vormik::bench::RunOnLargePages(
      state, [](vormik::Bytes d) { return vormik::LeaveSelectCommentData(d, "<script", 7, "</script>", 9); });
}
BENCHMARK(BM_LeaveSelectCommentData_Scripts);

}  // namespace
