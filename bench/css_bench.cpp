// tintel-bench-css: the CSS reach's full walk and convert-all beside today's reach on the same
// texts and beside the page-cache read of each, in one run: the generated 20 MiB page and a
// 20 MiB style sheet (generated, or made of real style sheets: set TINTEL_BENCH_CSS_FILES to a
// file that lists their paths, one a line).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bench/css_generator.h"
#include "bench/page_generator.h"
#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/css_reach.h"
#include "colour/parallel_walk.h"
#include "colour/reach.h"
#include "colour/value_walk.h"

namespace {

using tintel::ColorTable;
using tintel::CssDocument;
using tintel::bench::kMegabyte;

// One text to measure, with the kind of document the CSS reach is to take it for and its copy on
// disk for the read floor. The registered benchmarks hold references to it, so it has to stay in
// place until they have run.
struct Text {
  std::string name;
  std::string text;
  CssDocument document;
  // Empty when the text is made; main names and writes the file before it registers the
  // benchmarks.
  std::filesystem::path file;
};

// The buffer is made once, outside the timed loop, so its allocation is not counted, while opening
// and closing the file are.
void ReadFromPageCache(benchmark::State& state, const Text& t) {
  std::string buffer(t.text.size(), '\0');
  for (auto _ : state) {
    const int fd = ::open(t.file.c_str(), O_RDONLY);
    std::size_t done = 0;
    // A read may give fewer bytes than asked, so the loop goes on from done. A failed open skips
    // it and leaves done at 0, which the check below then reports.
    while (fd >= 0 && done < buffer.size()) {
      const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (fd >= 0) ::close(fd);
    if (done != buffer.size()) state.SkipWithError("the file could not be read back");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// Today's reach: next colour pressed from the top to the end.
void ColorWalk(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter tells the values of one walk and not the sum over all
    // passes.
    values = 0;
    tintel::ValueWalk walk(t.text, tintel::Reach::Color(table));
    while (const auto found = walk.Next()) {
      benchmark::DoNotOptimize(found->start);
      ++values;
    }
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// Today's walk on every core, as the windows' convert-all walks a page.
void ColorWalkOnThreads(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    // The callback gets the finds in batches and adds to a plain counter without a lock, so this
    // relies on its calls not overlapping.
    tintel::WalkInParallel(t.text, tintel::Reach::Color(table), tintel::WalkThreads(),
                           tintel::kWalkStretchBytes,
                           [&values](std::span<const tintel::Selection> found) {
                             benchmark::DoNotOptimize(found.data());
                             values += found.size();
                             return 0;
                           });
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

void ColorConvertAll(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t replaced = 0;
  for (auto _ : state) {
    // This makes the list of replacements and leaves the text as it is, so each pass meets the
    // same FF0000 values.
    const auto plan =
        tintel::PlanConvertAll(t.text, {{"FF0000", "00FF00"}}, tintel::Reach::Color(table));
    replaced = plan.size();
    benchmark::DoNotOptimize(plan.data());
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// The CSS reach: the walk over every value, its scan made afresh as for a changed text.
void CssWalk(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    values = 0;
    // The reach is built inside the loop: one kept from pass to pass would keep its scan, and the
    // later passes would time little more than handing out the values.
    tintel::ValueWalk walk(t.text, tintel::Reach::Css(table, t.document));
    while (const auto found = walk.Next()) {
      benchmark::DoNotOptimize(found->start);
      ++values;
    }
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// Convert-all of FF0000 in every form, its scan made afresh.
void CssConvertAll(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t replaced = 0;
  for (auto _ : state) {
    const auto plan = tintel::PlanConvertAll(t.text, {{"FF0000", "00FF00"}},
                                             tintel::Reach::Css(table, t.document));
    replaced = plan.size();
    benchmark::DoNotOptimize(plan.data());
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// The scan alone, into the list every question of the reach reads.
void CssScan(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    const auto found = tintel::ScanCssValues(t.text, table, t.document);
    values = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// The scan alone on every core, as the walk has it made for a changed text: what the walk adds
// to it is handing out the values.
void CssScanOnThreads(benchmark::State& state, const Text& t, const ColorTable& table) {
  std::size_t values = 0;
  for (auto _ : state) {
    const auto found = tintel::ScanCssOnThreads(t.text, table, t.document, tintel::WalkThreads());
    values = found.values.size();
    benchmark::DoNotOptimize(&found);
  }
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}

// Nothing when the file cannot be opened; a file that opens but is empty gives an empty string,
// which still counts as a sheet.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The order matters: the texts are built, their files written, the benchmarks registered with
// references to them, then run, and the files removed last. texts must not grow once registration
// has begun, since a reallocation would leave the lambdas with dangling references.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken its own flags out of argv, so whatever is left is unknown. Leaving here
  // spares building the large texts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const ColorTable table = tintel::bench::LoadShippedTable("tintel-bench-css");
  const auto names = tintel::bench::FindableNames(table);
  std::vector<Text> texts;
  // 20 MiB with 200,000 values from seed 1, fixed so that repeated runs measure the same page.
  texts.push_back({"page",
                   tintel::bench::MakePage({20 * kMegabyte, 200'000, 1}, names),
                   CssDocument::kPage,
                   {}});
  texts.push_back(
      {"sheet", tintel::bench::MakeStyleSheet({20 * kMegabyte, 1}), CssDocument::kStyleSheet, {}});
  // Without the variable there is no real_sheets text. A listed path that cannot be opened is
  // passed over silently, and when none can be, the text is left out rather than measured empty.
  if (const char* list = std::getenv("TINTEL_BENCH_CSS_FILES")) {
    std::vector<std::string> sheets;
    std::ifstream in(list);
    for (std::string path; std::getline(in, path);) {
      if (auto text = ReadFile(path)) sheets.push_back(std::move(*text));
    }
    if (!sheets.empty()) {
      texts.push_back({"real_sheets",
                       tintel::bench::RepeatStyleSheets(sheets, 20 * kMegabyte),
                       CssDocument::kStyleSheet,
                       {}});
    }
  }
  for (Text& t : texts) {
    // The process id keeps two runs at the same time from writing over each other's files.
    t.file = std::filesystem::temp_directory_path() /
             ("tintel-bench-css-" + t.name + "-" + std::to_string(getpid()));
    // The stream is a temporary, flushed and closed at the end of this statement, so the write is
    // over before a benchmark opens the file.
    std::ofstream(t.file, std::ios::binary)
        .write(t.text.data(), static_cast<std::streamsize>(t.text.size()));
  }
  // t refers to the element in texts itself, so a lambda that captures it by reference stays valid
  // after this turn of the loop.
  for (const Text& t : texts) {
    // 20MiB is the size asked for: the style sheets end on a whole piece and may run past it,
    // while the rates use the true size.
    const std::string suffix = "/" + t.name + "/20MiB";
    benchmark::RegisterBenchmark(("Floor/read_from_page_cache" + suffix).c_str(),
                                 [&t](benchmark::State& s) { ReadFromPageCache(s, t); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ColorReach/full_walk" + suffix).c_str(),
                                 [&t, &table](benchmark::State& s) { ColorWalk(s, t, table); })
        ->Unit(benchmark::kMillisecond);
    // Real time, because the CPU time measured by default is the main thread's and would leave out
    // the work of the other threads.
    benchmark::RegisterBenchmark(
        ("ColorReach/full_walk_on_threads" + suffix).c_str(),
        [&t, &table](benchmark::State& s) { ColorWalkOnThreads(s, t, table); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("CssReach/full_walk" + suffix).c_str(),
                                 [&t, &table](benchmark::State& s) { CssWalk(s, t, table); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("CssReach/scan" + suffix).c_str(), [&t,
                                                                      &table](benchmark::State& s) {
      CssScan(s, t, table);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("CssReach/scan_on_threads" + suffix).c_str(),
        [&t, &table](benchmark::State& s) { CssScanOnThreads(s, t, table); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        ("ColorReach/convert_all" + suffix).c_str(),
        [&t, &table](benchmark::State& s) { ColorConvertAll(s, t, table); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("CssReach/convert_all" + suffix).c_str(),
                                 [&t, &table](benchmark::State& s) { CssConvertAll(s, t, table); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Text& t : texts) {
    std::error_code ignored;
    // The error_code overload reports a failure instead of throwing, so one file that cannot be
    // removed does not keep the rest from being tried.
    std::filesystem::remove(t.file, ignored);
  }
  return 0;
}
