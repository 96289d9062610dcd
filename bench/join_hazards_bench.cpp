// The pass-loop filters on the places where a deletion joins the bytes
// around it into something new, repeated or nested `links` times: each link
// can take a pass of its own, so a cost that grows with links times length
// shows as a rising time per byte from 1 000 to 10 000 links.
// cost_vs_real_page is the time of the call over the time of the same call
// on a real page of the same size (the large corpus pages, repeated), in the
// same run.
//
//   vormik_bench --benchmark_filter='JoinHazard/'
#include <chrono>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "support/pathological_pages.h"
#include "vormik.hpp"

namespace {

using vormik::testing::Nested;
using vormik::testing::Repeat;

// `before` repeated, the core, then `after` repeated: each deletion at the
// core joins the innermost `before` with the next `after`.
std::string Chain(std::string_view before, std::string_view core, std::string_view after, std::size_t links) {
  return Repeat(before, before.size() * links) + std::string(core) + Repeat(after, after.size() * links);
}

struct JoinHazard {
  const char* name;
  std::string (*make)(std::size_t links);
  vormik::Output (*call)(vormik::Bytes);
};

vormik::Output Marquee(vormik::Bytes d) { return vormik::DeleteMarqueeTag(d); }
vormik::Output Forms(vormik::Bytes d) { return vormik::DeleteFormInfo(d, 0x3FF); }
vormik::Output Tables(vormik::Bytes d) { return vormik::DeleteTableTag(d, 3); }
vormik::Output BorderZeroTables(vormik::Bytes d) { return vormik::DeleteTableTag(d, 1); }
vormik::Output EndTags(vormik::Bytes d) { return vormik::DeleteNothingEndTag(d); }
vormik::Output ColSpans(vormik::Bytes d) { return vormik::CheckColSpan(d); }

using S = std::size_t;
const JoinHazard kHazards[] = {
    // Each deleted end tag joins the '<' before it and the "/b>" behind it
    // into the next one.
    {"DeleteNothingEndTag/end tag chain", [](S k) { return Chain("<", "</b>", "/b>", k); }, EndTags},
    // The same with text between the links: "</p>" is never opened.
    {"DeleteNothingEndTag/end tag chain with text", [](S k) { return Chain("x<", "</p>", "/p>y", k); }, EndTags},
    // Each deleted pair joins "<mar" and "quee>" into the next opening tag.
    {"DeleteMarqueeTag/literal chain", [](S k) { return Chain("<mar", "<marquee></marquee>", "quee></marquee>", k); },
     Marquee},
    // One join at the innermost level of deep nesting.
    {"DeleteMarqueeTag/one join inside deep nesting",
     [](S k) { return Nested("<marquee>", "</marquee>", k).insert(9 * k, "<mar<marquee></marquee>quee>"); }, Marquee},
    // A prefix of a literal before every level, which no deletion completes.
    {"DeleteMarqueeTag/prefix before each level", [](S k) { return Nested("<m<marquee>", "</marquee>", k); },
     Marquee},
    // Each deletion joins "<!-" and "-": a comment opens that hides the rest.
    {"DeleteMarqueeTag/comment opener joins", [](S k) { return Nested("<!-<marquee></marquee>-<marquee>", "</marquee>", k); },
     Marquee},
    // An opening literal followed by another before its tag end.
    {"DeleteMarqueeTag/literal inside the opening tag", [](S k) { return Nested("<marquee title=\"<marquee>\">", "</marquee></marquee>", k); },
     Marquee},
    {"DeleteFormInfo/literal chain", [](S k) { return Chain("<sel", "<select></select>", "ect></select>", k); }, Forms},
    {"DeleteFormInfo/one join inside deep nesting",
     [](S k) { return Nested("<select>", "</select>", k).insert(8 * k, "<sel<select></select>ect>"); }, Forms},
    {"DeleteFormInfo/prefix before each level", [](S k) { return Nested("<f<form><s<select>", "</select></form>", k); },
     Forms},
    {"DeleteFormInfo/literal inside the opening tag", [](S k) { return Nested("<form action=\"<option>\">", "</option></form>", k); },
     Forms},
    // The same with a literal of the tag's own kind, and with each tag
    // outliving its literal (the pair around it goes a pass later).
    {"DeleteFormInfo/literal of its own kind inside the opening tag",
     [](S k) { return Nested("<form action=\"<form>\">", "</form></form>", k); }, Forms},
    {"DeleteFormInfo/opening tag that outlives the literal inside it",
     [](S k) { return Nested("<select><select title=\"<option>\">x", "</option></select></select>", k); }, Forms},
    {"DeleteTableTag/literal chain", [](S k) { return Chain("<tab", "<table></table>", "le></table>", k); }, Tables},
    {"DeleteTableTag/one join inside deep nesting",
     [](S k) { return Nested("<table>", "</table>", k).insert(7 * k, "<tab<table></table>le>"); }, Tables},
    {"DeleteTableTag/prefix before each level", [](S k) { return Nested("<t<table border=0>", "</table>", k); },
     Tables},
    {"DeleteTableTag/literal inside the start tag", [](S k) { return Nested("<table title=\"<table>\">", "</table></table>", k); },
     Tables},
    // Chains of joined tags of other shapes. Text behind each joined tag, or
    // inside the first pair, stays between the pieces of the next link.
    {"DeleteMarqueeTag/chain, text behind each joined tag",
     [](S k) { return Chain("<mar", "<marquee></marquee>", "quee>x</marquee>", k); }, Marquee},
    {"DeleteMarqueeTag/chain, text inside the first pair",
     [](S k) { return Chain("<mar", "<marquee>x</marquee>", "quee></marquee>", k); }, Marquee},
    // An attribute in each joined tag, before its '>'.
    {"DeleteMarqueeTag/chain, an attribute in each joined tag",
     [](S k) { return Chain("<mar", "<marquee></marquee>", "quee x=1></marquee>", k); }, Marquee},
    // An empty pair between each joined tag and its end tag: each goes one
    // pass before the joined tag in front of it.
    {"DeleteMarqueeTag/chain, a pair behind each joined tag",
     [](S k) { return Chain("<mar", "<marquee></marquee>", "quee><marquee></marquee></marquee>", k); }, Marquee},
    // Only border-0 tables chosen: each joined start tag has "border=0".
    {"DeleteTableTag/chain of border-0 tags, border 0 chosen",
     [](S k) { return Chain("<tab", "<table border=0></table>", "le border=0></table>", k); }, BorderZeroTables},
    {"DeleteTableTag/chain of border-0 tags, both chosen",
     [](S k) { return Chain("<tab", "<table border=0></table>", "le border=0></table>", k); }, Tables},
    {"DeleteTableTag/chain, text behind each joined tag",
     [](S k) { return Chain("<tab", "<table></table>", "le>x</table>", k); }, Tables},
    {"DeleteTableTag/chain, a pair behind each joined tag",
     [](S k) { return Chain("<tab", "<table></table>", "le><table></table></table>", k); }, Tables},
    // Form tags that hold literals in shapes beyond two opening literals,
    // and form chains beside other shapes, nested or linked `links` times.
    {"DeleteFormInfo/three literals inside the opening tag",
     [](S k) { return Nested("<button <select <option>>", "</option></select></button>", k); }, Forms},
    {"DeleteFormInfo/end tag inside the opening tag",
     [](S k) { return Nested("<select><option o=\"</select>\">", "</option></select>", k); }, Forms},
    {"DeleteFormInfo/leading tag whose end runs on to a comment opener",
     [](S k) { return Nested("<select><select title=\"<option>\"<!-- -->x", "</option></select></select>", k); },
     Forms},
    {"DeleteFormInfo/leading tag whose end runs on to a literal",
     [](S k) { return Nested("<select><select title=\"<option>\"<label>x", "</label></option></select></select>", k); },
     Forms},
    {"DeleteFormInfo/piece of a literal in front of the trailing literal",
     [](S k) { return Nested("<form a=<se<option>lect>>", "</option></form>", k); }, Forms},
    {"DeleteFormInfo/held literal that a later end tag could close",
     [](S k) { return Nested("<form action=\"<option>\">", "</option></form>", k) + Repeat("</form>", 7 * k); },
     Forms},
    {"DeleteFormInfo/held literal behind a deleted tag at byte 0",
     [](S k) { return "<input>" + Nested("<form action=\"<option>\">", "</option></form>", k); }, Forms},
    {"DeleteFormInfo/chain beside tags of two literals",
     [](S k) {
       return Nested("<form action=\"<option>\">", "</option></form>", 1) +
              Chain("<sel", "<select></select>", "ect></select>", k);
     },
     Forms},
    {"DeleteFormInfo/chain, an attribute in each joined tag",
     [](S k) { return Chain("<sel", "<select></select>", "ect x=1></select>", k); }, Forms},
    {"DeleteFormInfo/chain, a pair behind each joined tag",
     [](S k) { return Chain("<sel", "<select></select>", "ect><select></select></select>", k); }, Forms},
    // A chain, then an opening tag of its kind: the chain's end tags read
    // what follows shallower, one level less so in each pass.
    {"DeleteMarqueeTag/chain, then an opening tag",
     [](S k) { return Chain("<mar", "<marquee></marquee>", "quee></marquee>", k) + "<marquee>x</marquee>"; }, Marquee},
    // Chains of ten links one behind another: each begins in the pass
    // after those before it.
    {"DeleteMarqueeTag/chains of ten links in a row",
     [](S k) {
       const std::string chain = Chain("<mar", "<marquee></marquee>", "quee></marquee>", 10);
       return Repeat(chain, chain.size() * (k / 10));
     },
     Marquee},
    {"DeleteTableTag/chain, then a start tag",
     [](S k) { return Chain("<tab", "<table></table>", "le></table>", k) + "<table>x</table>"; }, Tables},
    // A form chain, then an opening tag of its kind: the chain's end tags
    // read the pairs of its kind behind it shallower, one level less so in
    // each pass.
    {"DeleteFormInfo/chain, then an opening tag",
     [](S k) { return Chain("<sel", "<select></select>", "ect></select>", k) + "<select>x</select>"; }, Forms},
    // Tables whose second row is one column too wide through a cell of a
    // table nested through "<table\t>", which the rewrite passes over: the
    // excess goes on to the next table's value, which ends inside its tag,
    // so that every pass that carries it writes it again.
    {"CheckColSpan/carried excess written in every table behind",
     [](S k) {
       const std::string table =
           "<table><p colspan=99999999 ><tr><td>a</td></tr><tr><td>b<table\t><tr><td colspan=2></table></td></tr></table>";
       return Repeat(table, table.size() * k);
     },
     ColSpans},
};

double SecondsOf(vormik::Output (*call)(vormik::Bytes), vormik::Bytes bytes) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(call(bytes).bytes.size());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunHazard(benchmark::State& state, const JoinHazard& hazard) {
  const std::string page = hazard.make(static_cast<std::size_t>(state.range(0)));
  const vormik::Bytes bytes{reinterpret_cast<const std::uint8_t*>(page.data()), page.size()};
  const vormik::bench::Page real = vormik::bench::GeneratedPage(page.size());
  double page_seconds = 0;
  double real_seconds = 0;
  for (auto _ : state) {
    page_seconds += SecondsOf(hazard.call, bytes);
    state.PauseTiming();
    real_seconds += SecondsOf(hazard.call, vormik::Bytes{real.data(), real.size()});
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
  state.counters["bytes"] = static_cast<double>(page.size());
  if (real_seconds > 0) state.counters["cost_vs_real_page"] = page_seconds / real_seconds;
}

const bool kRegistered = [] {
  for (const JoinHazard& hazard : kHazards) {
    benchmark::RegisterBenchmark((std::string("JoinHazard/") + hazard.name).c_str(),
                                 [&hazard](benchmark::State& state) { RunHazard(state, hazard); })
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
