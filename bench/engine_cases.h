#pragma once

// Benchmark bodies on the engine alone, shared by the engine and the palette benchmarks so that
// their figures are comparable.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "colour/color_table.h"
#include "colour/conversion.h"
#include "colour/memory_source_view.h"

namespace tintel::bench {

// Convert-all of every FF0000 into 00FF00, snapshot and one edit of the view included.
inline void ConvertAll(benchmark::State& state, const std::string& page, const ColorTable& table) {
  std::size_t replaced = 0;
  std::optional<MemorySourceView> view;
  std::optional<Conversion> conversion;
  for (auto _ : state) {
    // Loading the page (and freeing the last run's) is not part of the conversion.
    state.PauseTiming();
    view.reset();
    conversion.reset();
    view.emplace(page);
    conversion.emplace();
    // As the windows do: the snapshot kept as the replaced ranges (nothing edits the view).
    conversion->FollowEdits(*view);
    state.ResumeTiming();
    const PaletteEffects effects =
        conversion->Convert(*view, "00FF00", "FF0000", true, Reach::Color(table));
    replaced = effects.replaced;
    benchmark::DoNotOptimize(view->Text().data());
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

}  // namespace tintel::bench
