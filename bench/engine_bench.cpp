// tintel-bench-engine: the colour searches and convert-all on large generated pages.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/engine_cases.h"
#include "bench/page_generator.h"
#include "colour/color_table.h"
#include "colour/colour_count.h"
#include "colour/conversion.h"
#include "colour/find_color.h"
#include "colour/parallel_walk.h"
#include "colour/reach.h"
#include "colour/run_in_order.h"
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
  std::string page200;  // 200 MiB, 2,000,000 values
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

// The same walk found a stretch at a time on the threads the engine takes (colour/usable_cores.h),
// as a convert-all walks a page.
void ForwardWalkOnThreads(benchmark::State& state, const std::string& page,
                          const ColorTable& table) {
  const unsigned jobs = tintel::WalkThreads();
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    tintel::WalkInParallel(page, tintel::Reach::Color(table), jobs, tintel::kWalkStretchBytes,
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

// The floors the walk and convert-all are read against, in the same run, each on one thread and
// on as many threads as the engine takes (colour/usable_cores.h), in the same stretches and through
// the same threads as its walk (RunInOrder). The read: the page from a file in the page cache into
// a buffer, as an open does; the copy: a memcpy of the page into a buffer already touched, the
// least a convert-all that keeps an undo copy must do.
void InStretches(std::size_t size, unsigned jobs,
                 const std::function<void(std::size_t begin, std::size_t end)>& work) {
  const std::size_t stretch = tintel::kWalkStretchBytes;
  tintel::RunInOrder<int>((size + stretch - 1) / stretch, jobs,
                          [&](std::size_t i) {
                            work(i * stretch, std::min(size, (i + 1) * stretch));
                            return 0;
                          },
                          [](std::size_t, int&) {});
}

void ReadFromPageCache(benchmark::State& state, const std::filesystem::path& file, std::size_t size,
                       unsigned jobs) {
  std::string buffer(size, '\0');
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) state.SkipWithError("the page file could not be opened");
  for (auto _ : state) {
    std::atomic<std::size_t> done = 0;
    InStretches(size, jobs, [&](std::size_t begin, std::size_t end) {
      while (begin < end) {
        const ssize_t got =
            ::pread(fd, buffer.data() + begin, end - begin, static_cast<off_t>(begin));
        if (got <= 0) break;
        begin += static_cast<std::size_t>(got);
        done += static_cast<std::size_t>(got);
      }
    });
    if (done != size) state.SkipWithError("the page file could not be read back");
    benchmark::DoNotOptimize(buffer.data());
  }
  if (fd >= 0) ::close(fd);
  state.counters["threads"] = static_cast<double>(jobs);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void CopyPage(benchmark::State& state, const std::string& page, unsigned jobs) {
  std::string copy(page.size(), '\0');
  for (auto _ : state) {
    InStretches(page.size(), jobs, [&](std::size_t begin, std::size_t end) {
      std::memcpy(copy.data() + begin, page.data() + begin, end - begin);
    });
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = static_cast<double>(jobs);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Runs body with the calling thread (and the threads it starts) allowed on one core only, as
// under `taskset -c N`: the engine then takes one thread. The core is the one the thread is on,
// so that the one-thread figures beside these, pinned the same way, are read on a core as busy.
void OnOneCore(benchmark::State& state, const std::function<void(benchmark::State&)>& body) {
  cpu_set_t before;
  CPU_ZERO(&before);
  if (sched_getaffinity(0, sizeof before, &before) != 0) {
    state.SkipWithError("the affinity mask could not be read");
    return;
  }
  int cpu = sched_getcpu();
  if (cpu < 0 || !CPU_ISSET(cpu, &before)) {
    cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &before)) ++cpu;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) {
    state.SkipWithError("the affinity mask could not be set");
    return;
  }
  body(state);
  sched_setaffinity(0, sizeof before, &before);
}

// Every benchmark on its page, its time the real time and its CPU time that of the whole process
// (all of its threads).
benchmark::internal::Benchmark* Register(const std::string& name,
                                         std::function<void(benchmark::State&)> body,
                                         bool milliseconds = true) {
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
      name.c_str(), [body = std::move(body)](benchmark::State& s) { body(s); });
  if (milliseconds) b->Unit(benchmark::kMillisecond);
  return b->MeasureProcessCPUTime()->UseRealTime();
}

// A page, and the same page as a file in the page cache.
struct SizedPage {
  std::string name;  // "20MiB"
  const std::string* text;
  std::filesystem::path file;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Pages pages;
  pages.table = tintel::bench::LoadShippedTable("tintel-bench-engine");
  const std::vector<std::string> names = tintel::bench::FindableNames(pages.table);
  pages.page20 = tintel::bench::MakePage({20 * kMegabyte, 200'000, kSeed}, names);
  // Beyond the last-level cache: the floors and the engine read memory at its bandwidth.
  pages.page200 = tintel::bench::MakePage({200 * kMegabyte, 2'000'000, kSeed}, names);
  pages.prose20 = tintel::bench::MakePage({20 * kMegabyte, 0, kSeed}, names);

  // Each page as a file, written and synced once so that it is in the page cache and no
  // write-back runs beside the reads.
  std::vector<SizedPage> sized = {{"20MiB", &pages.page20, {}}, {"200MiB", &pages.page200, {}}};
  for (SizedPage& page : sized) {
    page.file = std::filesystem::temp_directory_path() /
                ("tintel-bench-engine-" + std::to_string(getpid()) + "-" + page.name);
    std::ofstream(page.file, std::ios::binary)
        .write(page.text->data(), static_cast<std::streamsize>(page.text->size()));
    const int fd = ::open(page.file.c_str(), O_RDONLY);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }

  // The lambdas hold the pages by reference: the registered arguments would be copied.
  const Pages& p = pages;
  const unsigned cores = tintel::WalkThreads();
  Register(
      "FindNextColor/from_start/20MiB", [&p](benchmark::State& s) { ForwardSearchFromStart(s, p); },
      false);
  Register(
      "FindPrevColor/from_end/20MiB", [&p](benchmark::State& s) { BackwardSearchFromEnd(s, p); },
      false);
  Register("FindNextColor/nothing_ahead/20MiB",
           [&p](benchmark::State& s) { ForwardSearchThroughProse(s, p); });
  Register("FindPrevColor/nothing_behind/20MiB",
           [&p](benchmark::State& s) { BackwardSearchThroughProse(s, p); });
  for (const SizedPage& page : sized) {
    const std::string& text = *page.text;
    const std::filesystem::path& file = page.file;
    const std::string& n = page.name;
    // The floors, on one thread and on every core the engine takes.
    Register("Floor/read_from_page_cache/" + n + "/one_thread", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { ReadFromPageCache(st, file, text.size(), 1); });
    });
    Register("Floor/read_from_page_cache/" + n + "/all_cores",
             [&, cores](benchmark::State& s) { ReadFromPageCache(s, file, text.size(), cores); });
    Register("Floor/memcpy/" + n + "/one_thread", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { CopyPage(st, text, 1); });
    });
    Register("Floor/memcpy/" + n + "/all_cores",
             [&, cores](benchmark::State& s) { CopyPage(s, text, cores); });
    // The walk: on one thread, on every core, and the walk on every core where only one is
    // allowed.
    Register("FindNextColor/full_walk/" + n + "/one_thread", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { ForwardWalk(st, text, p.table); });
    });
    Register("FindNextColor/full_walk/" + n + "/all_cores",
             [&](benchmark::State& s) { ForwardWalkOnThreads(s, text, p.table); });
    Register("FindNextColor/full_walk/" + n + "/pinned_to_one_core", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { ForwardWalkOnThreads(st, text, p.table); });
    });
    // Convert-all: its walk alone on one thread, and the whole conversion on every core and
    // pinned to one.
    Register("PlanConvertAll/" + n + "/one_thread", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { PlanConvertAll(st, text, p.table); });
    });
    Register("ConvertAll/" + n + "/all_cores",
             [&](benchmark::State& s) { tintel::bench::ConvertAll(s, text, p.table); });
    Register("ConvertAll/" + n + "/pinned_to_one_core", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { tintel::bench::ConvertAll(st, text, p.table); });
    });
    // The count walks beside itself on every core.
    Register("ColourCount/" + n + "/all_cores",
             [&](benchmark::State& s) { CountColours(s, text, p.table, false, false); });
    Register("ColourCount/" + n + "/pinned_to_one_core", [&](benchmark::State& s) {
      OnOneCore(s, [&](benchmark::State& st) { CountColours(st, text, p.table, false, false); });
    });
    Register("ColourCount/all_rows_by_count/" + n + "/all_cores",
             [&](benchmark::State& s) { CountColours(s, text, p.table, false, true); });
  }
  Register("ColourCount/with_occurrences/20MiB/all_cores",
           [&p](benchmark::State& s) { CountColours(s, p.page20, p.table, true, false); });
  Register("ColourCount/again/with_occurrences/20MiB/all_cores",
           [&p](benchmark::State& s) { CountColours(s, p.page20, p.table, true, false, true); });

  // Twenty colours in one step, beside the one colour of ConvertAll above, on each page, in the
  // COLOR reach and in the CSS reach (each with its scan kept, one per page).
  std::vector<tintel::ColourChanges> palettes;
  std::vector<tintel::Reach> reaches;
  palettes.reserve(2 * sized.size());
  reaches.reserve(2 * sized.size());
  for (const SizedPage& page : sized) {
    const std::string& text = *page.text;
    for (const bool css : {false, true}) {
      const tintel::Reach& reach =
          reaches.emplace_back(css ? tintel::Reach::Css(p.table, tintel::CssDocument::kPage)
                                   : tintel::Reach::Color(p.table));
      const tintel::ColourChanges& palette =
          palettes.emplace_back(css ? tintel::bench::RotatedCssPalette(text, p.table, 20)
                                    : tintel::bench::RotatedPalette(text, p.table, 20));
      const std::string where = (css ? "css/" : "") + page.name + "/all_cores";
      Register("ConvertAll/1_colour/" + where, [&text, &reach](benchmark::State& s) {
        tintel::bench::ConvertChanges(s, text, tintel::OneChange("00FF00", "FF0000"), reach);
      });
      Register("ConvertChanges/20_colours/" + where,
               [&text, &palette, &reach](benchmark::State& s) {
                 tintel::bench::ConvertChanges(s, text, palette, reach);
               });
    }
  }
  // The same twenty keys, only the first of them on the page: what the set costs beside the
  // values it converts.
  tintel::ColourChanges absent19 = {{"FF0000", "00FF00"}};
  for (int i = 0; i < 19; ++i) absent19.push_back({"ABCD" + std::to_string(10 + i), "00FF00"});
  Register("ConvertChanges/20_colours_1_on_the_page/20MiB/all_cores",
           [&p, absent19](benchmark::State& s) {
             tintel::bench::ConvertChanges(s, p.page20, absent19, tintel::Reach::Color(p.table));
           });

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const SizedPage& page : sized) {
    std::error_code ignored;
    std::filesystem::remove(page.file, ignored);
  }
  return 0;
}
