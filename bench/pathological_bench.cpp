// Every export on the worst inputs (tests/support/pathological_pages.h), at
// growing sizes: flat inputs of 1, 4 and 16 MB, nesting 1 000, 4 000 and
// 16 000 levels deep, image lists of 10 000 names, markers of 32 767 bytes.
// A cost that grows faster than the input shows as a rising time per byte.
//
//   vormik_bench --benchmark_filter='Pathological/fHtmlDeleteMarqueeTag/nested'
#include <string>

#include "bench_support.h"
#include "support/export_table.h"
#include "support/pathological_pages.h"

namespace {

using vormik::testing::CallArgs;
using vormik::testing::ExportEntry;

void RunOn(benchmark::State& state, const ExportEntry& e, const std::string& page, const CallArgs& args) {
  const vormik::Bytes bytes{reinterpret_cast<const std::uint8_t*>(page.data()), page.size()};
  for (auto _ : state) benchmark::DoNotOptimize(e.in_memory(bytes, bytes, args).bytes.size());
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
  const ExportEntry& images = vormik::testing::FindExport("fHtmlDeleteImgTag");
  static const std::string list = vormik::testing::ImageNameList(10000);
  benchmark::RegisterBenchmark("Pathological/fHtmlDeleteImgTag/ten thousand names", [&images](benchmark::State& state) {
    CallArgs args;
    args.first = 1;
    args.list = list.c_str();
    args.list_length = static_cast<std::int32_t>(list.size());
    RunOn(state, images, vormik::testing::ImageTagsPage(static_cast<std::size_t>(state.range(0))), args);
  })->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);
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
