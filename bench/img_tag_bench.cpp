// Image tag removal: every tag, and by a list of names (each byte of a
// source value is tried against every name).
#include <string>
#include "bench_support.h"
#include "vormik.hpp"

namespace {
const std::string kNames = "logo.gif\r\nspacer.gif\r\n.png\r\nbanner\r\nicon";
const auto kDeleteImgTag = [](const vormik::bench::Page& p) { return vormik::DeleteImgTag(p, nullptr, 0, 0); };
const auto kDeleteImgTag_Listed = [](const vormik::bench::Page& p) { return vormik::DeleteImgTag(p, kNames.data(), static_cast<std::int32_t>(kNames.size()), 1); };
}  // namespace

VORMIK_FILTER_BENCHMARKS(DeleteImgTag, kDeleteImgTag);
VORMIK_FILTER_BENCHMARKS(DeleteImgTag_Listed, kDeleteImgTag_Listed);
