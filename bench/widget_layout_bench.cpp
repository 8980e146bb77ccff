// tintel-bench-layout: what a person at the windows waits for on a large page, step by step:
// the open, the background work after it, typed keys, Ctrl+End, the previous-colour search,
// a convert-all and its undo, the scroll bar's thumb dragged to the bottom, each through the real
// palette and source box on the offscreen platform. For every step it prints the wall time, the
// longest single event (the call counted as one), the longest slice (the longest the windows
// waited for an answer, shorter than the call where it answers them as it goes) and the CPU time
// spent, and after the open the CPU time used in the two
// seconds that follow and until the program is idle; for every step from the open on, and at the
// end for all of them, the peak resident memory per byte of the page, above what the process held
// before the open.
//
//   tintel-bench-layout [--size MiB] [--one-line] [--find-at-once]
//                       [--wrap none|word|char|whitespace] [--cache none|caret|page|document]
//                       [--idle-seconds S]
//
// --find-at-once presses ▲前の色 right after the open, before the background work is done.
// --wrap and --cache override the box's own choice, to compare Scintilla's options.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/palette/frm_tool.h"
#include "app/shell/allocator.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "app/windows/frm_www.h"
#include "bench/page_generator.h"
#include "bench/widget_bench.h"
#include "colour/color_table.h"

namespace {

using tintel::bench::BenchDesktop;
using tintel::bench::CpuSeconds;
using tintel::bench::Drain;
using tintel::bench::PeakMiB;
using tintel::bench::TimingApplication;

using tintel::bench::kMegabyte;

TimingApplication* app = nullptr;

// The peak of each step: Linux forgets the process's peak resident size when told so, and
// reports the peak since then as VmHWM. peakBase is what the process held before the open,
// pageBytes the size of the page; overall is the highest peak of any step.
struct StepPeaks {
  double base = 0;
  double pageBytes = 1;
  double overall = 0;
  bool active = false;
} peaks;

void ForgetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakSinceForgotMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return PeakMiB();
}

double PerByte(double mib) { return (mib - peaks.base) * kMegabyte / peaks.pageBytes; }

// The longest the windows went unanswered: a timer due every 2 ms fires whenever events are
// taken, in the event loop or between the slices of a run that answers the windows as it goes
// (an open, a convert-all), so the longest wait between two of its firings is the longest slice.
class Unanswered {
 public:
  Unanswered() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    since_.start();
    timer_.start(2);
  }
  double LongestMs() {
    Tick();
    return longest_;
  }

 private:
  void Tick() {
    longest_ = std::max(longest_, static_cast<double>(since_.nsecsElapsed()) / 1e6);
    since_.start();
  }
  QTimer timer_;
  QElapsedTimer since_;
  double longest_ = 0;
};

// One step as a person sees it: the call made as if from an event, then the events it leaves
// behind (paint, Scintilla's idle work) for settle seconds. The longest event counts the call
// as one; the longest slice is the longest the windows waited for an answer meanwhile.
template <typename Step>
void Measure(const char* name, Step&& step, double settle = 0.3) {
  app->longest = 0;
  if (peaks.active) ForgetPeak();
  const double cpu = CpuSeconds();
  QElapsedTimer timer;
  Unanswered unanswered;
  timer.start();
  step();
  const double call = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  Drain(static_cast<int>(settle * 1000));
  const double slice = unanswered.LongestMs();
  std::printf("%-28s call %9.1f ms   longest event %9.1f ms   slice %7.1f ms   cpu %7.3f s", name,
              call, std::max(call, app->longest), slice, CpuSeconds() - cpu);
  if (peaks.active) {
    const double peak = PeakSinceForgotMiB();
    peaks.overall = std::max(peaks.overall, peak);
    std::printf("   peak %.2f per byte", PerByte(peak));
  }
  std::printf("\n");
  std::fflush(stdout);
}

void SendKey(QWidget& to, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(&to, &press);
  QCoreApplication::sendEvent(&to, &release);
}

std::optional<long> Option(std::string_view value, std::initializer_list<std::string_view> names) {
  long i = 0;
  for (std::string_view name : names) {
    if (value == name) return i;
    ++i;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program sets it up (see allocator.h).
  tintel::SetUpAllocator();
  TimingApplication application(argc, argv);
  app = &application;

  std::size_t mib = 16;
  bool oneLine = false;
  bool findAtOnce = false;
  std::optional<long> wrap;
  std::optional<long> cache;
  double idleSeconds = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--one-line") {
      oneLine = true;
    } else if (arg == "--find-at-once") {
      findAtOnce = true;
    } else if (arg == "--size") {
      std::from_chars(value.data(), value.data() + value.size(), mib);
      ++i;
    } else if (arg == "--idle-seconds") {
      idleSeconds = std::stod(std::string(value));
      ++i;
    } else if (arg == "--wrap") {
      wrap = Option(value, {"none", "word", "char", "whitespace"});
      ++i;
    } else if (arg == "--cache") {
      cache = Option(value, {"none", "caret", "page", "document"});
      ++i;
    } else {
      std::cerr << "tintel-bench-layout: unknown argument " << arg << '\n';
      return 2;
    }
  }

  const tintel::ColorTable table = tintel::bench::LoadShippedTable("tintel-bench-layout");
  tintel::bench::PageOptions options{mib * kMegabyte, mib * 10'000, 1};
  options.oneLine = oneLine;
  std::string page = tintel::bench::MakePage(options, tintel::bench::FindableNames(table));
  const std::size_t bytes = page.size();

  QTemporaryDir folder;
  const std::optional<QString> written =
      tintel::bench::WritePageFolder(folder, page, "tintel-bench-layout");
  if (!written) return 1;
  const QString file = *written;
  page = std::string();  // only the windows hold the page from here on

  BenchDesktop desktop("tintel-bench-layout", file);
  tintel::frmTool tool(QFile::encodeName(folder.path()).toStdString(), desktop);
  tool.SetEndProcess([] {});
  tool.Form_Load();
  tintel::TxtSrc& box = tool.txtSRC();
  if (wrap) box.SendScintilla(tintel::TxtSrc::SCI_SETWRAPMODE, *wrap);
  if (cache) box.SendScintilla(tintel::TxtSrc::SCI_SETLAYOUTCACHE, *cache);
  tool.Source().show();
  Drain(500);
  const double rssBefore = PeakMiB();
  peaks = {rssBefore, static_cast<double>(bytes), rssBefore, true};

  std::printf("page: %zu bytes, %s\n", bytes, oneLine ? "one line" : "with line ends");
  // When the page's first screen is painted, from the start of the open.
  QElapsedTimer sinceOpenStarted;
  double firstScreenMs = -1;
  const QMetaObject::Connection painted =
      QObject::connect(&box, &tintel::TxtSrc::viewportPainted, [&] {
        if (firstScreenMs < 0 && box.length() > 0)
          firstScreenMs = static_cast<double>(sinceOpenStarted.nsecsElapsed()) / 1e6;
      });
  const double cpuOpen = CpuSeconds();
  sinceOpenStarted.start();
  Measure("open", [&] { tool.mOpen_Click(); }, 0);
  QObject::disconnect(painted);
  std::printf("first screen painted %.1f ms into the open\n", firstScreenMs);
  if (findAtOnce) {
    // ▲前の色 at once, while the lines still wait to be wrapped: the value it finds, the last
    // of the page, and whether it is shown.
    Measure(
        "previous colour at once",
        [&] {
          tool.cmdBackSerch_Click();
          box.repaint();
        },
        0);
    const long y = box.SendScintilla(tintel::TxtSrc::SCI_POINTYFROMPOSITION, 0UL,
                                     static_cast<long>(box.SelStart()));
    std::printf("value found at %zu %s (drawn at y %ld in a box %d high)\n", box.SelStart(),
                y >= 0 && y < box.viewport()->height() ? "is in view" : "is NOT in view", y,
                box.viewport()->height());
  }
  QElapsedTimer sinceOpen;
  sinceOpen.start();
  Drain(2000);
  peaks.overall = std::max(peaks.overall, PeakSinceForgotMiB());
  const double cpuIn2s = CpuSeconds() - cpuOpen;
  // Idle: a whole second in which the process used under 20 ms of CPU.
  double idleAt = -1;
  while (sinceOpen.nsecsElapsed() < static_cast<qint64>(idleSeconds * 1e9)) {
    const double before = CpuSeconds();
    const double at = static_cast<double>(sinceOpen.nsecsElapsed()) / 1e9;
    Drain(1000);
    if (CpuSeconds() - before < 0.02) {
      idleAt = at;
      break;
    }
  }
  std::printf("cpu in the 2 s after the open %.2f s; idle %s%.0f s after the open\n", cpuIn2s,
              idleAt < 0 ? "not within " : "", idleAt < 0 ? idleSeconds : idleAt);
  const double openPeak = PeakSinceForgotMiB();
  peaks.overall = std::max(peaks.overall, openPeak);
  std::printf("peak from the open until idle %.2f per byte\n", PerByte(openPeak));

  const std::size_t middle = box.Text().size() / 2;
  box.SetSelStart(middle);
  for (int i = 0; i < 3; ++i) {
    Measure("typed key in the middle", [&] {
      SendKey(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
      box.repaint();
    });
  }
  Measure("Backspace", [&] {
    SendKey(box, Qt::Key_Backspace, Qt::NoModifier);
    box.repaint();
  });
  Measure("Ctrl+End", [&] {
    SendKey(box, Qt::Key_End, Qt::ControlModifier);
    box.repaint();
  });
  Measure("previous colour", [&] {
    tool.cmdBackSerch_Click();
    box.repaint();
  });
  // The value is in view when its first and last byte are drawn inside the box.
  const auto yOf = [&](std::size_t position) {
    return box.SendScintilla(tintel::TxtSrc::SCI_POINTYFROMPOSITION, 0UL,
                             static_cast<long>(position));
  };
  const long lineHeight = box.SendScintilla(tintel::TxtSrc::SCI_TEXTHEIGHT, 0UL);
  const long top = yOf(box.SelStart());
  const long bottom = yOf(box.SelStart() + box.SelLength()) + lineHeight;
  std::printf("found value at %zu+%zu %s (drawn from y %ld to %ld in a box %d high)\n",
              box.SelStart(), box.SelLength(),
              top >= 0 && bottom <= box.viewport()->height() ? "is in view" : "is NOT in view", top,
              bottom, box.viewport()->height());
  Measure("Ctrl+Home", [&] {
    SendKey(box, Qt::Key_Home, Qt::ControlModifier);
    box.repaint();
  });
  tool.chkALL->setChecked(true);
  tool.txtA->setText(QStringLiteral("00FF00"));
  tool.txtB->setText(QStringLiteral("FF0000"));
  Measure("convert-all", [&] {
    tool.cmdConvert_Click();
    box.repaint();
  });
  Measure("typed key after it", [&] {
    SendKey(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    box.repaint();
  });
  Measure("Ctrl+End after it", [&] {
    SendKey(box, Qt::Key_End, Qt::ControlModifier);
    box.repaint();
  });
  Measure("undo (Ctrl+Z) x2", [&] {
    box.undo();
    box.undo();
    box.repaint();
  });
  // The palette's own undo, of a second convert-all (the text is back as it was opened).
  tool.txtB->setText(QStringLiteral("FF0000"));
  Measure("convert-all again", [&] {
    tool.cmdConvert_Click();
    box.repaint();
  });
  Measure("undo (cmdUndo)", [&] {
    tool.cmdUndo_Click();
    box.repaint();
  });
  // The undo leaves the lines to be wrapped again in the background: the thumb dragged to the
  // bottom meanwhile, and whether the end is still shown once the wrapping is done.
  QScrollBar& bar = *box.verticalScrollBar();
  Measure("scroll bar thumb to the bottom", [&] {
    bar.setSliderDown(true);
    bar.setSliderPosition(bar.maximum());
    bar.setSliderDown(false);
    box.repaint();
  });
  Drain(3000);
  const long endY = box.SendScintilla(tintel::TxtSrc::SCI_POINTYFROMPOSITION, 0UL,
                                      static_cast<long>(box.Text().size()));
  std::printf("end of the page %s once wrapped (drawn at y %ld in a box %d high)\n",
              endY >= 0 && endY < box.viewport()->height() ? "in view" : "NOT in view", endY,
              box.viewport()->height());
  std::printf(
      "peak resident %.0f MiB, %.2f bytes per byte of the page (%.0f MiB before the "
      "open)\n",
      peaks.overall, PerByte(peaks.overall), rssBefore);
  return 0;
}
