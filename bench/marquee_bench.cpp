#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kMarquee = [](const vormik::bench::Page& p) { return vormik::DeleteMarqueeTag(p).bytes.size(); };
}  // namespace
VORMIK_FILTER_BENCHMARKS(DeleteMarqueeTag, kMarquee);
