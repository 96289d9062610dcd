// Removal of marker sections on the large pages: the comments (many short
// sections), and scripts (fewer, longer ones).
#include "large_pages.h"

namespace {

void BM_DeleteSelectCommentData_Comments(benchmark::State& state) {
  vormik::bench::RunOnLargePages(state,
                                 [](vormik::Bytes d) { return vormik::DeleteSelectCommentData(d, "<!--", 4, "-->", 3); });
}
BENCHMARK(BM_DeleteSelectCommentData_Comments);

void BM_DeleteSelectCommentData_Scripts(benchmark::State& state) {
  vormik::bench::RunOnLargePages(
      state, [](vormik::Bytes d) { return vormik::DeleteSelectCommentData(d, "<script", 7, "</script>", 9); });
}
BENCHMARK(BM_DeleteSelectCommentData_Scripts);

}  // namespace
