// Keeping of marker sections: the comments (many short sections), and
// scripts (fewer, longer ones).
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kLeaveSelectCommentData = [](const vormik::bench::Page& p) { return vormik::LeaveSelectCommentData(p, "<!--", 4, "-->", 3); };
const auto kLeaveSelectCommentData_Scripts = [](const vormik::bench::Page& p) { return vormik::LeaveSelectCommentData(p, "<script", 7, "</script>", 9); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(LeaveSelectCommentData, kLeaveSelectCommentData);
VORMIK_FILTER_BENCHMARKS(LeaveSelectCommentData_Scripts, kLeaveSelectCommentData_Scripts);
