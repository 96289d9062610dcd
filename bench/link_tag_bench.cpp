// The link list, both forms.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kLeaveLinkTag = [](const vormik::bench::Page& p) { return vormik::LeaveLinkTag(p, 0); };
const auto kLeaveLinkTag_Form1 = [](const vormik::bench::Page& p) { return vormik::LeaveLinkTag(p, 1); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(LeaveLinkTag, kLeaveLinkTag);
VORMIK_FILTER_BENCHMARKS(LeaveLinkTag_Form1, kLeaveLinkTag_Form1);
