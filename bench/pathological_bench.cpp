// Every export on the worst inputs (tests/support/pathological_pages.h), at
// growing sizes: flat inputs of 1, 4 and 16 MB, nesting 1 000, 4 000 and
// 16 000 levels deep, image lists of 10 000 names, markers of 32 767 bytes.
// A cost that grows faster than the input shows as a rising time per byte;
// cost_vs_real_page is the median time of the call over the median time of
// the same call on a real page of the same size (the large corpus pages,
// repeated), the two taking turns in the same run (RunOn).
//
// Nesting/<filter>/walk/<depth> removes the element of each pass-loop filter
// nested 1 000 to 100 000 levels deep; Nesting/<filter>/literal/<depth> is
// the same call with the literal scans and passes, to 10 000 levels (a walk
// per level: minutes at 100 000).
//
//   vormik_bench --benchmark_filter='Pathological/fHtmlDeleteMarqueeTag/nested'
//   vormik_bench --benchmark_filter='Nesting/'
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "frame/scanner.h"
#include "support/export_table.h"
#include "support/pathological_pages.h"
#include "vormik.hpp"

namespace {

using vormik::testing::CallArgs;
using vormik::testing::ExportEntry;

double SecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The calls of one row: after a first pair that warms both up, untimed, the
// call on the page and the same call on the real page take turns, for as
// many rounds as make some 50 ms of calls on the page (3 at least). Only the
// calls on the page are timed: real_time is theirs, all `calls` of them, and
// bytes_per_second the speed of one. cost_vs_real_page is the median time of
// a call on the page over the median of the calls on the real page.
double Median(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  const std::size_t half = seconds.size() / 2;
  return seconds.size() % 2 == 1 ? seconds[half] : (seconds[half - 1] + seconds[half]) / 2;
}

void RunOn(benchmark::State& state, const ExportEntry& e, const std::string& page, const CallArgs& args) {
  const vormik::Bytes bytes{reinterpret_cast<const std::uint8_t*>(page.data()), page.size()};
  const vormik::bench::Page real = vormik::bench::GeneratedPage(page.size());
  const auto on_page = [&] { benchmark::DoNotOptimize(e.in_memory(bytes, bytes, args).bytes.size()); };
  const auto on_real = [&] { benchmark::DoNotOptimize(e.in_memory(real, real, args).bytes.size()); };
  std::vector<double> page_seconds;
  std::vector<double> real_seconds;
  for (auto _ : state) {
    state.PauseTiming();
    const double first = SecondsOf(on_page);
    SecondsOf(on_real);
    const double rounds = std::clamp(std::ceil(0.05 / std::max(first, 1e-9)), 3.0, 1000.0);
    state.ResumeTiming();
    for (int r = 0; r < static_cast<int>(rounds); ++r) {
      page_seconds.push_back(SecondsOf(on_page));
      state.PauseTiming();
      real_seconds.push_back(SecondsOf(on_real));
      state.ResumeTiming();
    }
  }
  const auto calls = static_cast<std::int64_t>(page_seconds.size());
  state.SetBytesProcessed(calls * static_cast<std::int64_t>(page.size()));
  state.counters["calls"] = static_cast<double>(calls);
  const double real_median = Median(real_seconds);
  if (real_median > 0) state.counters["cost_vs_real_page"] = Median(page_seconds) / real_median;
}

struct NestedRemoval {
  const char* name;
  const char* open;
  const char* close;
  vormik::Output (*call)(vormik::Bytes);
};

const NestedRemoval kNestedRemovals[] = {
    {"DeleteMarqueeTag", "<marquee>", "</marquee>", [](vormik::Bytes d) { return vormik::DeleteMarqueeTag(d); }},
    {"DeleteFormInfo", "<form><select><option>", "</option></select></form>",
     [](vormik::Bytes d) { return vormik::DeleteFormInfo(d, 0x3FF); }},
    {"DeleteTableTag", "<table border=0>", "</table>", [](vormik::Bytes d) { return vormik::DeleteTableTag(d, 3); }},
    {"DeleteOutSideTableTag", "<table>", "</table>",
     [](vormik::Bytes d) { return vormik::DeleteOutSideTableTag(d); }},
    // One end tag more than there are opening tags: the outermost goes.
    {"DeleteNothingEndTag", "<b>", "</b>", [](vormik::Bytes d) { return vormik::DeleteNothingEndTag(d); }},
};

void RunNested(benchmark::State& state, const NestedRemoval& removal, bool literal) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  const std::string page = vormik::testing::Nested(removal.open, removal.close, depth) + removal.close;
  const vormik::Bytes bytes{reinterpret_cast<const std::uint8_t*>(page.data()), page.size()};
  vormik::LiteralScans = literal;
  for (auto _ : state) benchmark::DoNotOptimize(removal.call(bytes).bytes.size());
  vormik::LiteralScans = false;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// Registered at start-up: one benchmark per export and kind of input, its
// argument the size in bytes or the depth in levels.
const bool kRegistered = [] {
  for (const ExportEntry& e : vormik::testing::ExportTable()) {
    for (const auto& kind : vormik::testing::PathologicalKinds()) {
      const std::string name = std::string("Pathological/") + e.name + "/" + kind.name;
      auto* b = benchmark::RegisterBenchmark(name.c_str(), [&e, &kind](benchmark::State& state) {
        RunOn(state, e, kind.make(static_cast<std::size_t>(state.range(0))), e.representative.front());
      });
      b->Unit(benchmark::kMillisecond)->Iterations(1);
      if (kind.nested) {
        b->Arg(1000)->Arg(4000)->Arg(16000);
      } else {
        b->Arg(1 << 20)->Arg(4 << 20)->Arg(16 << 20);
      }
    }
  }
  for (const NestedRemoval& removal : kNestedRemovals) {
    for (const bool literal : {false, true}) {
      const std::string name = std::string("Nesting/") + removal.name + (literal ? "/literal" : "/walk");
      auto* b = benchmark::RegisterBenchmark(name.c_str(), [&removal, literal](benchmark::State& state) {
        RunNested(state, removal, literal);
      });
      b->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1000)->Arg(10000);
      if (!literal) b->Arg(100000);
    }
  }
  const ExportEntry& images = vormik::testing::FindExport("fHtmlDeleteImgTag");
  // Ten thousand names that no value holds, and 4,600 names (as many of four
  // bytes as a list holds) that begin with a byte of every value.
  static const std::string list = vormik::testing::ImageNameList(10000);
  static const std::string prefix_list = vormik::testing::ImagePrefixNameList(4600);
  for (const auto& entry : {std::pair{"ten thousand names", &list}, std::pair{"names that begin the values", &prefix_list}}) {
    const std::string row = entry.first;
    const std::string* names = entry.second;
    benchmark::RegisterBenchmark((std::string("Pathological/fHtmlDeleteImgTag/") + row).c_str(),
                                 [&images, names](benchmark::State& state) {
                                   CallArgs args;
                                   args.first = 1;
                                   args.list = names->c_str();
                                   args.list_length = static_cast<std::int32_t>(names->size());
                                   RunOn(state, images,
                                         vormik::testing::ImageTagsPage(static_cast<std::size_t>(state.range(0))), args);
                                 })
        ->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  for (const char* name : {"fHtmlDeleteSelectCommentData", "fHtmlLeaveSelectCommentData"}) {
    const ExportEntry& e = vormik::testing::FindExport(name);
    benchmark::RegisterBenchmark((std::string("Pathological/") + name + "/page-long markers").c_str(),
                                 [&e](benchmark::State& state) {
                                   const auto n = static_cast<std::size_t>(state.range(0));
                                   const std::string page(n, 'a');
                                   const std::string marker = std::string(n - 1, 'a') + "b";
                                   CallArgs args;
                                   args.list = marker.c_str();
                                   args.list_length = static_cast<std::int32_t>(n);
                                   args.list2 = marker.c_str();
                                   args.list2_length = static_cast<std::int32_t>(n);
                                   RunOn(state, e, page, args);
                                 })
        ->Arg(4096)->Arg(16384)->Arg(32767)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  return true;
}();

}  // namespace
