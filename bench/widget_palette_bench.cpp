// tintel-bench-palette: convert-all and the next-colour search on a 20 MiB page through the
// palette's commands and the real source box on the offscreen platform, beside the same
// convert-all on the engine alone; and the overview's one step with 20 変更後 codes beside the
// convert-all of one colour, with the longest of the events it leaves.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/overview/frm_colours.h"
#include "app/palette/frm_tool.h"
#include "app/shell/allocator.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "bench/engine_cases.h"
#include "bench/page_generator.h"
#include "bench/widget_bench.h"
#include "colour/color_table.h"
#include "colour/colour_changes.h"
#include "colour/conversion.h"
#include "colour/find_color.h"
#include "colour/reach.h"

namespace {

using tintel::bench::BenchDesktop;
using tintel::bench::TimingApplication;

TimingApplication* app = nullptr;

using tintel::bench::kMegabyte;

// The palette and source windows, shown, over a folder of their own.
struct Windows {
  // The table is copied before the palette is built, so it is in the folder by the time Form_Load
  // runs. The empty end-process callback is also in place before the load. The last call delivers
  // the events that the load left queued.
  Windows() {
    tintel::bench::CopyShippedTable(folder);
    tool =
        std::make_unique<tintel::frmTool>(QFile::encodeName(folder.path()).toStdString(), desktop);
    tool->SetEndProcess([] {});
    tool->Form_Load();
    QCoreApplication::processEvents();
  }

  // Puts the page straight into the box, with no file read. Delivering the queued events here
  // keeps the work left by the load out of a timing that starts afterwards. The benchmarks share
  // one set of windows, so this is also what removes the edits of an earlier one.
  void Load(const std::string& page) {
    tool->txtSRC().LoadDocumentText(page);
    tool->Source().setWindowTitle(QStringLiteral("/pages/large.html"));
    QCoreApplication::processEvents();
  }

  // The palette is declared last so that it is destroyed first, while the desktop it was given and
  // its folder still exist.
  QTemporaryDir folder;
  BenchDesktop desktop{"tintel-bench-palette"};
  std::unique_ptr<tintel::frmTool> tool;
};

struct Pages {
  tintel::ColorTable table;
  std::string page20;
};

// Runs after the loop, so a message shown in one iteration turns the whole run into an error
// instead of a misleading time.
void Check(benchmark::State& state, const Windows& windows) {
  if (windows.desktop.messages != 0) state.SkipWithError("a command showed a message");
}

// Every FF0000 into 00FF00 by the convert button with chkALL ticked; repaint included when
// repaint is set.
void WidgetConvertAll(benchmark::State& state, Windows& windows, const Pages& pages, bool repaint) {
  tintel::frmTool& palette = *windows.tool;
  // The box is set here because the windows are shared and WidgetConvertOne leaves it unticked.
  palette.chkALL->setChecked(true);
  for (auto _ : state) {
    // A conversion leaves no FF0000 behind, so without a fresh page the second iteration would
    // have nothing to convert. Reloading and filling in both colours happen with the clock
    // stopped.
    state.PauseTiming();
    windows.Load(pages.page20);
    palette.txtA->setText(QStringLiteral("00FF00"));
    palette.txtB->setText(QStringLiteral("FF0000"));
    state.ResumeTiming();
    palette.cmdConvert_Click();
    // Without repaint, events queued by the conversion wait for the next Load, which delivers them
    // while timing is paused.
    if (repaint) QCoreApplication::processEvents();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.page20.size()));
  Check(state, windows);
}

// Ctrl+Z in the source box right after a convert-all: the whole run undone in one step.
void WidgetBoxUndoOfConvertAll(benchmark::State& state, Windows& windows, const Pages& pages) {
  tintel::frmTool& palette = *windows.tool;
  palette.chkALL->setChecked(true);
  for (auto _ : state) {
    state.PauseTiming();
    windows.Load(pages.page20);
    palette.txtA->setText(QStringLiteral("00FF00"));
    palette.txtB->setText(QStringLiteral("FF0000"));
    // The conversion belongs to the paused part, so the clock covers the undo alone.
    palette.cmdConvert_Click();
    state.ResumeTiming();
    palette.txtSRC().undo();
  }
  // One undo must bring back the whole page. If each value were its own undo step, a page with two
  // converted values would still differ here by one. Only the text after the last iteration is
  // compared, outside the timing.
  if (palette.txtSRC().Text() != pages.page20) state.SkipWithError("undo left another text");
  Check(state, windows);
}

// 一覧の変更後で一括変換 with a 変更後 code in each of the 20 most counted rows the step reaches:
// the codes of the page's hexadecimal rows each into the next one's (a ring of swaps and chains),
// the rest into one new code.
void WidgetOverviewStep(benchmark::State& state, Windows& windows, const Pages& pages) {
  tintel::frmTool& palette = *windows.tool;
  windows.Load(pages.page20);
  palette.mColoursUsed->trigger();
  tintel::frmColours* overview = palette.Colours();
  QElapsedTimer waited;
  waited.start();
  while (overview && overview->Counting() && waited.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  if (!overview || overview->Counting()) {
    state.SkipWithError("the overview did not count the page");
    return;
  }
  const tintel::ColoursSnapshot& counted = *overview->Model().Snapshot();
  struct Code {
    std::string key, after;
  };
  std::vector<Code> codes;
  for (const std::uint32_t row : counted.byCount) {
    const tintel::ColourRow r = counted.count.Row(row);
    if (!tintel::ColoursModel::Together(r)) continue;
    codes.push_back({tintel::ColoursModel::BeforeKey(r), r.code});
    if (codes.size() == 20) break;
  }
  std::vector<Code> ring = codes;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const std::string& next = codes[(i + 1) % codes.size()].after;
    ring[i].after = tintel::IsColourCode(next) &&
                            next.find_first_not_of("0123456789ABCDEF") == std::string::npos
                        ? next
                        : std::string("123456");
  }
  tintel::ColourChanges changes;
  for (const Code& code : ring) changes.push_back({code.key, code.after});
  state.counters["values"] = static_cast<double>(
      tintel::PlanConvertAll(pages.page20, changes, palette.ColourReach()).size());
  std::size_t converted = 0;
  // The events the step leaves (the repaint, the wrap, the overview's count of the new text and
  // its new rows), each timed alone, until the overview shows the new count.
  double longestAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    windows.Load(pages.page20);
    for (const Code& code : ring) overview->Model().After().Set(code.key, code.after, true);
    state.ResumeTiming();
    overview->cmdApplyAfter_Click();
    state.PauseTiming();
    if (palette.Conversion().UndoSelStart() >= 0) ++converted;
    app->longest = 0;
    QElapsedTimer after;
    after.start();
    do {
      tintel::bench::Drain(20);
    } while ((overview->Counting() || after.elapsed() < 1000) && after.elapsed() < 30000);
    longestAfter = std::max(longestAfter, app->longest);
    state.ResumeTiming();
  }
  state.counters["longest_event_after_ms"] = longestAfter;
  state.counters["codes"] = static_cast<double>(ring.size());
  if (converted == 0) state.SkipWithError("the step converted nothing");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pages.page20.size()));
  overview->close();
  Check(state, windows);
}

// The convert button in single mode with the selection on value.
void WidgetConvertOne(benchmark::State& state, Windows& windows, tintel::Selection value) {
  tintel::frmTool& palette = *windows.tool;
  tintel::TxtSrc& box = palette.txtSRC();
  // The convert-all benchmarks run earlier on the same windows and leave this ticked, which would
  // convert the whole page instead of one value.
  palette.chkALL->setChecked(false);
  palette.txtA->setText(QStringLiteral("00FF00"));
  for (auto _ : state) {
    // The selection is set anew each time so that every press starts from the same place. The page
    // isn't reloaded between iterations, so later ones work on text already converted.
    box.SetSelStart(value.start);
    box.SetSelLength(value.length);
    palette.cmdConvert_Click();
  }
  Check(state, windows);
}

// The next button pressed with the selection on from.
void WidgetNextColor(benchmark::State& state, Windows& windows, tintel::Selection from) {
  tintel::frmTool& palette = *windows.tool;
  tintel::TxtSrc& box = palette.txtSRC();
  for (auto _ : state) {
    // A search that finds a value moves the selection to it. Without this reset, each iteration
    // would start one value further on and measure a different distance. The cost of setting the
    // selection is included in the time.
    box.SetSelStart(from.start);
    box.SetSelLength(from.length);
    palette.cmdNextSerch_Click();
  }
  Check(state, windows);
}

// One character typed into the source box at position, then taken away again with Backspace.
void WidgetTypeAt(benchmark::State& state, Windows& windows, std::size_t position) {
  tintel::TxtSrc& box = windows.tool->txtSRC();
  // Both events are built once and reused. sendEvent delivers them directly, without the queue, so
  // each edit is finished when the call returns.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  for (auto _ : state) {
    // Backspace restores the length of the text, so the same position stays valid in every
    // iteration, even at the very end of the page.
    box.SetSelStart(position);
    QCoreApplication::sendEvent(&box, &press);
    QCoreApplication::sendEvent(&box, &backspace);
  }
  Check(state, windows);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program sets it up (see allocator.h).
  tintel::SetUpAllocator();
  TimingApplication application(argc, argv);
  app = &application;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  Pages pages;
  pages.table = tintel::bench::LoadShippedTable("tintel-bench-palette");
  pages.page20 = tintel::bench::MakePage({20 * kMegabyte, 200'000, 1},
                                         tintel::bench::FindableNames(pages.table));

  // The first value, the last, and the one before it.
  const std::string& page = pages.page20;
  const tintel::Selection last =
      *tintel::FindPrevColorIn(page, {page.size(), 0}, tintel::Reach::Color(pages.table));
  const tintel::Selection beforeLast =
      *tintel::FindPrevColorIn(page, last, tintel::Reach::Color(pages.table));
  const tintel::Selection first =
      *tintel::FindNextColorIn(page, {0, 0}, tintel::Reach::Color(pages.table));

  Windows windows;
  const Pages& p = pages;
  Windows& w = windows;
  // Real time where a convert-all walks the page on every core (colour/parallel_walk.h).
  benchmark::RegisterBenchmark(
      "Engine/ConvertAll/20MiB",
      [&p](benchmark::State& s) { tintel::bench::ConvertAll(s, p.page20, p.table); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Widget/ConvertAll/20MiB",
                               [&w, &p](benchmark::State& s) { WidgetConvertAll(s, w, p, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Widget/ConvertAll_and_repaint/20MiB",
                               [&w, &p](benchmark::State& s) { WidgetConvertAll(s, w, p, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Widget/OverviewStep_20_codes/20MiB",
                               [&w, &p](benchmark::State& s) { WidgetOverviewStep(s, w, p); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Widget/BoxUndo_of_ConvertAll/20MiB", [&w, &p](benchmark::State& s) {
    WidgetBoxUndoOfConvertAll(s, w, p);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Widget/NextColor/from_start/20MiB", [&w, &p](benchmark::State& s) {
    w.Load(p.page20);
    WidgetNextColor(s, w, {0, 0});
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Widget/NextColor/to_last_value/20MiB", [&w, &p, beforeLast](
                                                                           benchmark::State& s) {
    w.Load(p.page20);
    WidgetNextColor(s, w, beforeLast);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Widget/NextColor/past_last_value/20MiB", [&w, &p, last](
                                                                             benchmark::State& s) {
    w.Load(p.page20);
    WidgetNextColor(s, w, last);
  })->Unit(benchmark::kMicrosecond);

  benchmark::RegisterBenchmark("Widget/Convert/first_value/20MiB", [&w, &p,
                                                                    first](benchmark::State& s) {
    w.Load(p.page20);
    WidgetConvertOne(s, w, first);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Widget/Convert/last_value/20MiB", [&w, &p,
                                                                   last](benchmark::State& s) {
    w.Load(p.page20);
    WidgetConvertOne(s, w, last);
  })->Unit(benchmark::kMillisecond);

  benchmark::RegisterBenchmark("Widget/TypeAndErase/at_start/20MiB", [&w, &p](benchmark::State& s) {
    w.Load(p.page20);
    WidgetTypeAt(s, w, 0);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Widget/TypeAndErase/at_end/20MiB", [&w, &p](benchmark::State& s) {
    w.Load(p.page20);
    WidgetTypeAt(s, w, p.page20.size());
  })->Unit(benchmark::kMicrosecond);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
