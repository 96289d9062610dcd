// Removal of marker sections: the comments (many short sections), and
// scripts (fewer, longer ones).
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteSelectCommentData = [](const vormik::bench::Page& p) { return vormik::DeleteSelectCommentData(p, "<!--", 4, "-->", 3); };
const auto kDeleteSelectCommentData_Scripts = [](const vormik::bench::Page& p) { return vormik::DeleteSelectCommentData(p, "<script", 7, "</script>", 9); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteSelectCommentData, kDeleteSelectCommentData);
VORMIK_FILTER_BENCHMARKS(DeleteSelectCommentData_Scripts, kDeleteSelectCommentData_Scripts);
