// tintel-bench-swatches: scrolling and typing in the real source box on a 20 MiB page with the
// marks of the values on and off, in the same run, on the offscreen platform. Each step
// includes the marking it causes and a repaint; max_ms is the longest step.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "app/palette/frm_tool.h"
#include "app/shell/allocator.h"
#include "app/source_box/source_swatches.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "bench/page_generator.h"
#include "bench/widget_bench.h"

namespace {

using tintel::bench::BenchDesktop;
using tintel::bench::CpuSeconds;

using tintel::TxtSrc;
using tintel::bench::kMegabyte;

// Runs the event loop until the box's background layout of the page is done: half a second in
// which the process uses under 10 ms of CPU (at most 30 s). The steps measure the windows at
// rest, as a person finds them a few seconds after the open.
void Settle() {
  for (int i = 0; i < 60; ++i) {
    const double before = CpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    if (CpuSeconds() - before < 0.01) return;
  }
}

struct Windows {
  explicit Windows(const std::string& page) {
    tintel::bench::CopyShippedTable(folder);
    tool =
        std::make_unique<tintel::frmTool>(QFile::encodeName(folder.path()).toStdString(), desktop);
    tool->SetEndProcess([] {});
    tool->Form_Load();
    tool->Source().resize(900, 700);
    tool->txtSRC().LoadDocumentText(page);
    tool->Source().setWindowTitle(QStringLiteral("/pages/large.html"));
    Settle();
  }
  TxtSrc& Box() { return tool->txtSRC(); }
  tintel::SourceSwatches& Swatches() { return *Box().findChild<tintel::SourceSwatches*>(); }

  QTemporaryDir folder;
  BenchDesktop desktop{"tintel-bench-swatches"};
  std::unique_ptr<tintel::frmTool> tool;
};

// Runs step once per iteration, then lets the marking run and repaints the box; the longest
// step goes into max_ms.
template <typename Step>
void Steps(benchmark::State& state, Windows& windows, bool marks, Step step) {
  windows.Swatches().SetShown(marks);
  QCoreApplication::processEvents();
  // The CSS reach's first scan of the page is made before the steps, as at the open.
  windows.Swatches().MarkShown();
  double longest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    QCoreApplication::processEvents();
    windows.Box().viewport()->repaint();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    longest = std::max(longest, took.count());
  }
  state.counters["max_ms"] = longest;
}

// A screen down each step, back to the top at the end.
void PageDown(benchmark::State& state, Windows& windows, bool marks) {
  TxtSrc& box = windows.Box();
  box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 0UL);
  Steps(state, windows, marks, [&box] {
    const long lines = box.SendScintilla(TxtSrc::SCI_LINESONSCREEN);
    const long before = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
    box.SendScintilla(TxtSrc::SCI_LINESCROLL, 0UL, lines);
    if (box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE) == before)
      box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 0UL);
  });
}

// A jump to a line anywhere in the page each step, as dragging the scroll bar does.
void Jump(benchmark::State& state, Windows& windows, bool marks) {
  TxtSrc& box = windows.Box();
  std::mt19937 random(7);
  const auto lines = static_cast<unsigned long>(box.SendScintilla(TxtSrc::SCI_GETLINECOUNT));
  Steps(state, windows, marks, [&box, &random, lines] {
    box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE,
                      std::uniform_int_distribution<unsigned long>(0, lines - 1)(random));
  });
}

// A character typed in the middle of the page, then taken away again with Backspace; each of
// the two keys is a step.
void Type(benchmark::State& state, Windows& windows, bool marks) {
  TxtSrc& box = windows.Box();
  const std::size_t middle = box.Text().size() / 2;
  box.SetSelStart(middle);
  box.SendScintilla(TxtSrc::SCI_SCROLLCARET);
  bool typed = false;
  Steps(state, windows, marks, [&box, &typed] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, typed ? &backspace : &press);
    typed = !typed;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program sets it up (see allocator.h).
  tintel::SetUpAllocator();
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const tintel::ColorTable table = tintel::bench::LoadShippedTable("tintel-bench-swatches");
  const std::string page =
      tintel::bench::MakePage({20 * kMegabyte, 200'000, 1}, tintel::bench::FindableNames(table));
  Windows windows(page);
  Windows& w = windows;
  const struct {
    const char* name;
    void (*run)(benchmark::State&, Windows&, bool);
  } steps[] = {{"PageDown", PageDown}, {"Jump", Jump}, {"Type_middle", Type}};
  // Marks off, and on in either reach: today's search and the CSS reach.
  const struct {
    const char* name;
    bool marks;
    tintel::ReachKind reach;
  } modes[] = {{"/marks_off", false, tintel::ReachKind::kColor},
               {"/marks_on", true, tintel::ReachKind::kColor},
               {"/marks_on/css", true, tintel::ReachKind::kCss}};
  for (const auto& step : steps) {
    for (const auto& mode : modes) {
      const std::string name = std::string("Widget/") + step.name + mode.name + "/20MiB";
      benchmark::RegisterBenchmark(name.c_str(), [&w, step, mode](benchmark::State& s) {
        w.tool->ChooseReach(mode.reach);
        step.run(s, w, mode.marks);
      })->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
