// Marquee tag removal.
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const auto kDeleteMarqueeTag = [](const vormik::bench::Page& p) { return vormik::DeleteMarqueeTag(p); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteMarqueeTag, kDeleteMarqueeTag);
