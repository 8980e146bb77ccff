#pragma once

// Benchmark bodies on the engine alone, shared by the engine and the palette benchmarks so that
// their figures are comparable.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "colour/color_table.h"
#include "colour/colour_changes.h"
#include "colour/colour_count.h"
#include "colour/conversion.h"
#include "colour/css_colour_count.h"
#include "colour/css_reach.h"
#include "colour/css_scan.h"
#include "colour/memory_source_view.h"
#include "colour/reach.h"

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

// A conversion by a set of changes in one step, as the overview's 変更後 column or a map makes it,
// snapshot and one edit of the view included, as ConvertAll. In the CSS reach the page's scan is
// held before the step, as the overview's count has left it when its button is pressed.
inline void ConvertChanges(benchmark::State& state, const std::string& page,
                           const ColourChanges& changes, const Reach& reach) {
  std::size_t replaced = 0;
  std::optional<MemorySourceView> view;
  std::optional<Conversion> conversion;
  for (auto _ : state) {
    state.PauseTiming();
    view.reset();
    conversion.reset();
    view.emplace(page);
    conversion.emplace();
    conversion->FollowEdits(*view);
    if (reach.Kind() == ReachKind::kCss)
      reach.Cache().ValuesOf(view->Text(), reach.Table(), reach.Document(), reach.Generation());
    state.ResumeTiming();
    const PaletteEffects effects = conversion->ConvertChanges(*view, changes, reach);
    replaced = effects.replaced;
    benchmark::DoNotOptimize(view->Text().data());
  }
  state.counters["replaced"] = static_cast<double>(replaced);
  state.counters["changes"] = static_cast<double>(changes.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The n most counted values of page written as codes, each changed into the next one's code (the
// last into the first): a palette turned round, swaps and chains throughout.
inline ColourChanges RotatePalette(const std::vector<std::string>& keys) {
  ColourChanges changes;
  for (std::size_t i = 0; i < keys.size(); ++i)
    changes.push_back({keys[i], keys[(i + 1) % keys.size()]});
  return changes;
}
inline ColourChanges RotatedPalette(const std::string& page, const ColorTable& table,
                                    std::size_t n) {
  ColourCount count;
  count.Add(page, Reach::Color(table));
  std::vector<std::string> keys;
  for (const std::uint32_t i : count.OrderByCount()) {
    const ColourRow row = count.Row(i);
    if (row.convertAllReaches && IsHexCode(row.value)) keys.push_back(row.value);
    if (keys.size() == n) break;
  }
  return RotatePalette(keys);
}

// The same in the CSS reach: the n most counted colours of the page, each into the next.
inline ColourChanges RotatedCssPalette(const std::string& page, const ColorTable& table,
                                       std::size_t n) {
  CssColourCount count;
  count.Add(page, ScanCssValues(page, table, CssDocument::kPage));
  std::vector<std::string> keys;
  count.ListByCount([&](std::size_t, const CssColourRow& row) {
    if (keys.size() < n) keys.push_back(row.code);
  });
  return RotatePalette(keys);
}

}  // namespace tintel::bench
