// tintel-bench-documents: opening and saving a 20 MiB page through the palette's commands and
// the real source box, on the offscreen platform; and the preview written again after a
// conversion while its window is open (a browser that answers at once), beside the save of the
// same bytes.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/palette/frm_tool.h"
#include "app/shell/allocator.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "bench/page_generator.h"
#include "bench/widget_bench.h"
#include "browser/browser.h"
#include "colour/color_table.h"
#include "files/code_page.h"

namespace {

using tintel::bench::BenchDesktop;
using tintel::bench::TimingApplication;

TimingApplication* app = nullptr;

using tintel::bench::kMegabyte;

// A palette over its own folder, whose document is the page in one code page.
// A browser whose window is always open and answers at once.
class AnsweringBrowser : public tintel::Browser {
 public:
  bool Navigate(const std::string&) override { return true; }
  bool SetVisible(bool) override { return true; }
  bool Refresh() override {
    ++reloads;
    return true;
  }
  int reloads = 0;
};

struct Setup {
  Setup(const std::string& encoding, const std::string& bytes)
      : desktop("tintel-bench-documents", folder.filePath(QStringLiteral("page.html"))) {
    Write(folder.filePath(QStringLiteral("tintel.ini")),
          "[Document]\r\nEncoding=" + encoding + "\r\n");
    Write(folder.filePath(QStringLiteral("page.html")), bytes);
    size = bytes.size();
    tool = std::make_unique<tintel::frmTool>(
        QFile::encodeName(folder.path()).toStdString(), desktop,
        [] { return std::unique_ptr<tintel::Browser>(std::make_unique<AnsweringBrowser>()); });
  }

  // A short write counts as a failure just as a failed open does. Either one only prints a line,
  // and the caller goes on.
  static void Write(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
      std::cerr << "tintel-bench-documents: cannot write " << path.toStdString() << '\n';
    }
  }

  // The order of these members matters: desktop is initialised with a path inside folder, so
  // folder must come first. Destruction runs backwards, so the palette goes before the desktop it
  // was given, and the folder is removed last.
  QTemporaryDir folder;
  BenchDesktop desktop;
  std::unique_ptr<tintel::frmTool> tool;
  std::size_t size = 0;
};

// Called after the timed loop, when the iteration count is final.
void Report(benchmark::State& state, const Setup& setup) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.size));
  // Linux gives ru_maxrss in KiB, so 2097152 becomes 2048 MiB. It is the peak of the whole process
  // so far, so a later benchmark can't report less than an earlier one.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (setup.desktop.messages != 0) state.SkipWithError("a command showed a message");
}

void Open(benchmark::State& state, Setup& setup) {
  for (auto _ : state) {
    setup.tool->mOpen_Click();
    // Fetching the text is part of the timed step, and its result is kept from being optimised
    // away.
    benchmark::DoNotOptimize(setup.tool->txtSRC().Text().data());
  }
  Report(state, setup);
}

void Save(benchmark::State& state, Setup& setup) {
  // Fills the box once before the loop starts the timer, so that only saves are timed.
  setup.tool->mOpen_Click();
  for (auto _ : state) setup.tool->mSaveU_Click();
  Report(state, setup);
}

// From the conversion's end to the reload: the preview copy made and written, the reload sent;
// beside it the longest event of the way (the copy's encoding is made off the event loop).
void PreviewFollows(benchmark::State& state, Setup& setup) {
  setup.tool->mOpen_Click();
  setup.tool->cmdWWW_Click();
  auto* browser = dynamic_cast<AnsweringBrowser*>(setup.tool->Preview().CurrentBrowser());
  if (browser == nullptr) {
    state.SkipWithError("no browser");
    return;
  }
  double longest = 0;
  for (auto _ : state) {
    const int before = browser->reloads;
    app->longest = 0;
    setup.tool->PreviewFollows();
    while (browser->reloads == before)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, app->longest);
  }
  state.counters["longest_event_ms"] = longest;
  Report(state, setup);
}

// Each iteration counts the page's size once, although the page is both read and written.
void OpenThenSave(benchmark::State& state, Setup& setup) {
  for (auto _ : state) {
    setup.tool->mOpen_Click();
    setup.tool->mSaveU_Click();
  }
  Report(state, setup);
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

  const tintel::ColorTable table = tintel::bench::LoadShippedTable("tintel-bench-documents");
  const std::string page =
      tintel::bench::MakePage({20 * kMegabyte, 200'000, 1}, tintel::bench::FindableNames(table));

  Setup utf8("UTF-8", page);
  std::string problem;
  std::optional<Setup> cp932;
  if (const std::optional<tintel::CodePage> codePage = tintel::CodePage::Named("CP932")) {
    if (const std::optional<std::string> bytes = codePage->Encode(page, &problem)) {
      cp932.emplace("CP932", *bytes);
    } else {
      std::cerr << "tintel-bench-documents: no CP932 page: " << problem << '\n';
    }
  }

  const auto add = [](const char* name, void (*run)(benchmark::State&, Setup&), Setup& setup) {
    benchmark::RegisterBenchmark(name, [run, &setup](benchmark::State& s) {
      run(s, setup);
    })->Unit(benchmark::kMillisecond);
  };
  add("Document/open/UTF-8/20MiB", Open, utf8);
  add("Document/save/UTF-8/20MiB", Save, utf8);
  add("Document/open_then_save/UTF-8/20MiB", OpenThenSave, utf8);
  add("Document/preview_follows/UTF-8/20MiB", PreviewFollows, utf8);
  if (cp932) {
    add("Document/open/CP932/20MiB", Open, *cp932);
    add("Document/save/CP932/20MiB", Save, *cp932);
    add("Document/open_then_save/CP932/20MiB", OpenThenSave, *cp932);
    add("Document/preview_follows/CP932/20MiB", PreviewFollows, *cp932);
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
