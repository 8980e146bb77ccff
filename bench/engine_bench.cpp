// tintel-bench-engine: the colour searches and convert-all on large generated pages.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine_cases.h"
#include "bench/page_generator.h"
#include "colour/color_table.h"
#include "colour/colour_count.h"
#include "colour/conversion.h"
#include "colour/find_color.h"
#include "colour/parallel_walk.h"
#include "colour/reach.h"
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
    benchmark::DoNotOptimize(
        tintel::FindNextColorIn(pages.page20, {0, 0}, tintel::Reach::Color(pages.table)));
  }
}

void BackwardSearchFromEnd(benchmark::State& state, const Pages& pages) {
  const Selection end{pages.page20.size(), 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tintel::FindPrevColorIn(pages.page20, end, tintel::Reach::Color(pages.table)));
  }
}

// The worst single searches: nothing to find, so the whole text is scanned.
void ForwardSearchThroughProse(benchmark::State& state, const Pages& pages) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tintel::FindNextColorIn(pages.prose20, {0, 0}, tintel::Reach::Color(pages.table)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.prose20.size()));
}

void BackwardSearchThroughProse(benchmark::State& state, const Pages& pages) {
  const Selection end{pages.prose20.size(), 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tintel::FindPrevColorIn(pages.prose20, end, tintel::Reach::Color(pages.table)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.prose20.size()));
}

// Pressing "next" from the top of the page to its end.
void ForwardWalk(benchmark::State& state, const std::string& page, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    tintel::ValueWalk walk(page, tintel::Reach::Color(table));
    while (const std::optional<Selection> found = walk.Next()) {
      benchmark::DoNotOptimize(found->start);
      ++values;
    }
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The same walk found on every core a stretch at a time, as a convert-all walks a page.
void ForwardWalkOnThreads(benchmark::State& state, const std::string& page,
                          const ColorTable& table) {
  constexpr std::size_t kStretchBytes = std::size_t{1} << 20;
  const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    tintel::WalkInParallel(page, tintel::Reach::Color(table), jobs, kStretchBytes,
                           [&values](std::span<const Selection> found) {
                             benchmark::DoNotOptimize(found.data());
                             values += found.size();
                             return 0;
                           });
  }
  state.counters["values"] = static_cast<double>(values);
  state.counters["threads"] = static_cast<double>(jobs);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The walk of convert-all alone, as tintel-cli runs it: the replacements of every FF0000,
// without the snapshot and the edit of a view.
void PlanConvertAll(benchmark::State& state, const std::string& page, const ColorTable& table) {
  std::size_t replaced = 0;
  for (auto _ : state) {
    const std::vector<tintel::Replacement> plan = tintel::PlanConvertAll(
        page, tintel::OneChange("00FF00", "FF0000"), tintel::Reach::Color(table));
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
// Again: one count made again and again, its memory kept, as the overview window does.
void CountColours(benchmark::State& state, const std::string& page, const ColorTable& table,
                  bool occurrences, bool rows, bool again = false) {
  tintel::ColourTotals totals;
  tintel::ColourCount kept(occurrences);
  for (auto _ : state) {
    tintel::ColourCount fresh(occurrences);
    tintel::ColourCount& count = again ? kept : fresh;
    count.Clear();
    count.Add(page, tintel::Reach::Color(table));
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

// The floors the walk and convert-all are read against, in the same run. The read: the page
// from a file in the page cache into a buffer, as an open does; the copy: a memcpy of the page
// into a buffer already touched, the least a convert-all that keeps an undo copy must do.
void ReadFromPageCache(benchmark::State& state, const std::filesystem::path& file,
                       std::size_t size) {
  std::string buffer(size, '\0');
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
      const ssize_t got = ::read(fd, buffer.data() + done, size - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (fd >= 0) ::close(fd);
    if (done != size) state.SkipWithError("the page file could not be read back");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void CopyPage(benchmark::State& state, const std::string& page) {
  std::string copy(page.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), page.data(), page.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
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

  // The 20 MiB page as a file, read once so that it is in the page cache.
  const std::filesystem::path pageFile =
      std::filesystem::temp_directory_path() / ("tintel-bench-engine-" + std::to_string(getpid()));
  std::ofstream(pageFile, std::ios::binary)
      .write(pages.page20.data(), static_cast<std::streamsize>(pages.page20.size()));

  // The lambdas hold the pages by reference: the registered arguments would be copied.
  const Pages& p = pages;
  benchmark::RegisterBenchmark("Floor/read_from_page_cache/20MiB", [&p, &pageFile](
                                                                       benchmark::State& s) {
    ReadFromPageCache(s, pageFile, p.page20.size());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Floor/memcpy/20MiB", [&p](benchmark::State& s) {
    CopyPage(s, p.page20);
  })->Unit(benchmark::kMillisecond);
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
  benchmark::RegisterBenchmark(
      "FindNextColor/full_walk_on_threads/20MiB",
      [&p](benchmark::State& s) { ForwardWalkOnThreads(s, p.page20, p.table); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // Real time: the count walks beside itself on every core.
  benchmark::RegisterBenchmark(
      "ColourCount/20MiB",
      [&p](benchmark::State& s) { CountColours(s, p.page20, p.table, false, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "ColourCount/with_occurrences/20MiB",
      [&p](benchmark::State& s) { CountColours(s, p.page20, p.table, true, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "ColourCount/again/with_occurrences/20MiB",
      [&p](benchmark::State& s) { CountColours(s, p.page20, p.table, true, false, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "ColourCount/all_rows_by_count/20MiB",
      [&p](benchmark::State& s) { CountColours(s, p.page20, p.table, false, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // Real time: the walk of a convert-all runs on every core (colour/parallel_walk.h).
  benchmark::RegisterBenchmark(
      "ConvertAll/20MiB",
      [&p](benchmark::State& s) { tintel::bench::ConvertAll(s, p.page20, p.table); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      "ConvertAll/40MiB",
      [&p](benchmark::State& s) { tintel::bench::ConvertAll(s, p.page40, p.table); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  // Twenty colours in one step, beside the one colour of ConvertAll above.
  const tintel::ColourChanges palette20 = tintel::bench::RotatedPalette(p.page20, p.table, 20);
  benchmark::RegisterBenchmark("ConvertAll/1_colour/20MiB",
                               [&p](benchmark::State& s) {
                                 tintel::bench::ConvertChanges(
                                     s, p.page20, tintel::OneChange("00FF00", "FF0000"), p.table);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("ConvertChanges/20_colours/20MiB",
                               [&p, &palette20](benchmark::State& s) {
                                 tintel::bench::ConvertChanges(s, p.page20, palette20, p.table);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // The same twenty keys, only the first of them on the page: what the set costs beside the
  // values it converts.
  tintel::ColourChanges absent19 = {{"FF0000", "00FF00"}};
  for (int i = 0; i < 19; ++i) absent19.push_back({"ABCD" + std::to_string(10 + i), "00FF00"});
  benchmark::RegisterBenchmark("ConvertChanges/20_colours_1_on_the_page/20MiB",
                               [&p, absent19](benchmark::State& s) {
                                 tintel::bench::ConvertChanges(s, p.page20, absent19, p.table);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("PlanConvertAll/20MiB", [&p](benchmark::State& s) {
    PlanConvertAll(s, p.page20, p.table);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PlanConvertAll/40MiB", [&p](benchmark::State& s) {
    PlanConvertAll(s, p.page40, p.table);
  })->Unit(benchmark::kMillisecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove(pageFile, ignored);
  return 0;
}
