// tintel-bench-engine: the colour searches and convert-all on large generated pages.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/engine_cases.h"
#include "bench/page_generator.h"
#include "colour/color_table.h"
#include "colour/colour_count.h"
#include "colour/conversion.h"
#include "colour/find_color.h"
#include "colour/value_walk.h"

namespace {

using tintel::ColorTable;
using tintel::Selection;
using tintel::bench::kMegabyte;

constexpr std::uint32_t kSeed = 1;

// The pages of one run, built once before the benchmarks.
struct Pages {
  ColorTable table;
  std::string page20;   // 20 MiB, 200,000 values
  std::string page40;   // 40 MiB, 400,000 values
  std::string prose20;  // 20 MiB without a single COLOR
};

void ForwardSearchFromStart(benchmark::State& state, const Pages& pages) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(tintel::FindNextColorIn(pages.page20, {0, 0}, pages.table));
  }
}

void BackwardSearchFromEnd(benchmark::State& state, const Pages& pages) {
  const Selection end{pages.page20.size(), 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(tintel::FindPrevColorIn(pages.page20, end, pages.table));
  }
}

// The worst single searches: nothing to find, so the whole text is scanned.
void ForwardSearchThroughProse(benchmark::State& state, const Pages& pages) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(tintel::FindNextColorIn(pages.prose20, {0, 0}, pages.table));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.prose20.size()));
}

void BackwardSearchThroughProse(benchmark::State& state, const Pages& pages) {
  const Selection end{pages.prose20.size(), 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(tintel::FindPrevColorIn(pages.prose20, end, pages.table));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.prose20.size()));
}

// Pressing "next" from the top of the page to its end.
void ForwardWalk(benchmark::State& state, const std::string& page, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    tintel::ValueWalk walk(page, table);
    while (const std::optional<Selection> found = walk.Next()) {
      benchmark::DoNotOptimize(found->start);
      ++values;
    }
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The walk of convert-all alone, as tintel-cli runs it: the replacements of every FF0000,
// without the snapshot and the edit of a view.
void PlanConvertAll(benchmark::State& state, const std::string& page, const ColorTable& table) {
  std::size_t replaced = 0;
  for (auto _ : state) {
    const std::vector<tintel::Replacement> plan =
        tintel::PlanConvertAll(page, "00FF00", "FF0000", table);
    replaced = plan.size();
    benchmark::DoNotOptimize(plan.data());
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The count of colours over the same walk, to be read beside the full walk above: every value
// grouped by its written form, and the totals. With rows, every row is also made as the list
// command prints it, sorted by count; with occurrences, the list of every value that the
// window keeps is also made.
void CountColours(benchmark::State& state, const std::string& page, const ColorTable& table,
                  bool occurrences, bool rows) {
  tintel::ColourTotals totals;
  for (auto _ : state) {
    tintel::ColourCount count(occurrences);
    count.Add(page, table);
    totals = count.Totals();
    if (rows) {
      const std::vector<std::uint32_t> order = count.OrderByCount();
      for (const std::uint32_t i : order) benchmark::DoNotOptimize(count.Row(i));
    }
  }
  state.counters["values"] = static_cast<double>(totals.occurrences);
  state.counters["rows"] = static_cast<double>(totals.values);
  state.counters["codes"] = static_cast<double>(totals.codes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Pages pages;
  pages.table = tintel::bench::LoadShippedTable("tintel-bench-engine");
  const std::vector<std::string> names = tintel::bench::FindableNames(pages.table);
  pages.page20 = tintel::bench::MakePage({20 * kMegabyte, 200'000, kSeed}, names);
  pages.page40 = tintel::bench::MakePage({40 * kMegabyte, 400'000, kSeed}, names);
  pages.prose20 = tintel::bench::MakePage({20 * kMegabyte, 0, kSeed}, names);

  // The lambdas hold the pages by reference: the registered arguments would be copied.
  const Pages& p = pages;
  benchmark::RegisterBenchmark("FindNextColor/from_start/20MiB",
                               [&p](benchmark::State& s) { ForwardSearchFromStart(s, p); });
  benchmark::RegisterBenchmark("FindPrevColor/from_end/20MiB",
                               [&p](benchmark::State& s) { BackwardSearchFromEnd(s, p); });
  benchmark::RegisterBenchmark("FindNextColor/nothing_ahead/20MiB", [&p](benchmark::State& s) {
    ForwardSearchThroughProse(s, p);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FindPrevColor/nothing_behind/20MiB", [&p](benchmark::State& s) {
    BackwardSearchThroughProse(s, p);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FindNextColor/full_walk/20MiB", [&p](benchmark::State& s) {
    ForwardWalk(s, p.page20, p.table);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("FindNextColor/full_walk/40MiB", [&p](benchmark::State& s) {
    ForwardWalk(s, p.page40, p.table);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ColourCount/20MiB", [&p](benchmark::State& s) {
    CountColours(s, p.page20, p.table, false, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ColourCount/with_occurrences/20MiB", [&p](benchmark::State& s) {
    CountColours(s, p.page20, p.table, true, false);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ColourCount/all_rows_by_count/20MiB", [&p](benchmark::State& s) {
    CountColours(s, p.page20, p.table, false, true);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ConvertAll/20MiB", [&p](benchmark::State& s) {
    tintel::bench::ConvertAll(s, p.page20, p.table);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ConvertAll/40MiB", [&p](benchmark::State& s) {
    tintel::bench::ConvertAll(s, p.page40, p.table);
  })->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark("PlanConvertAll/20MiB", [&p](benchmark::State& s) {
    PlanConvertAll(s, p.page20, p.table);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PlanConvertAll/40MiB", [&p](benchmark::State& s) {
    PlanConvertAll(s, p.page40, p.table);
  })->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
