// tintel-bench-colours: the colour overview on a large page, through the real palette, source
// box and overview on the offscreen platform. It opens the page, then in rounds alternately
// with the overview closed and open types keys in the middle of the page, each followed by
// the events it leaves behind, and waits for the count after the last key. For each round it
// prints the median and the slowest key (the key event and a repaint of the box) and the
// longest single event of the round apart from the keys, the count's copy, its delivery and
// the repaint of the overview included; with the overview open also the time from the last key to
// the new count being shown.
//
//   tintel-bench-colours [--size MiB] [--rounds N] [--keys N]

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/overview/frm_colours.h"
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
using tintel::bench::Drain;
using tintel::bench::TimingApplication;

using tintel::bench::kMegabyte;

TimingApplication* app = nullptr;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void SendKey(QWidget& to, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&to, &press);
  QCoreApplication::sendEvent(&to, &release);
}

struct Round {
  std::vector<double> keys;  // ms each
  double longest = 0;        // ms, the longest single event of the round but the keys
  QEvent::Type longestType = QEvent::None;
  std::string longestTo;
  double shownAfter = -1;  // ms from the last key to the new count shown
};

// Keys typed at a person's pace (one each 40 ms), then a wait for the count after them.
Round TypeKeys(tintel::frmTool& tool, int keys) {
  tintel::TxtSrc& box = tool.txtSRC();
  tintel::frmColours* overview = tool.Colours();
  Round round;
  app->longest = 0;
  for (int i = 0; i < keys; ++i) {
    // Alternately a letter and its removal, so the page stays the same from round to round.
    QElapsedTimer timer;
    timer.start();
    app->typing = true;
    if (i % 2 == 0) {
      SendKey(box, Qt::Key_X, QStringLiteral("x"));
    } else {
      SendKey(box, Qt::Key_Backspace, QString());
    }
    box.repaint();
    app->typing = false;
    round.keys.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    Drain(40);
  }
  QElapsedTimer sinceLast;
  sinceLast.start();
  if (overview) {
    while (overview->Counting() && sinceLast.elapsed() < 10'000) Drain(1);
    round.shownAfter = static_cast<double>(sinceLast.nsecsElapsed()) / 1e6;
    overview->lstColours->viewport()->repaint();
  }
  Drain(400);
  round.longest = app->longest;
  round.longestType = app->longestType;
  round.longestTo = app->longestTo;
  return round;
}

void Print(const char* name, const Round& round) {
  std::printf(
      "%-16s key median %6.2f ms  slowest %6.2f ms   longest other event %6.2f ms (%d to %s)", name,
      Median(round.keys), *std::max_element(round.keys.begin(), round.keys.end()), round.longest,
      static_cast<int>(round.longestType), round.longestTo.c_str());
  if (round.shownAfter >= 0) std::printf("   shown %6.0f ms after the last key", round.shownAfter);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program sets it up (see allocator.h).
  tintel::SetUpAllocator();
  TimingApplication application(argc, argv);
  app = &application;

  std::size_t mib = 20;
  int rounds = 3;
  int keys = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::string_view value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--size") {
      std::from_chars(value.data(), value.data() + value.size(), mib);
    } else if (arg == "--rounds") {
      std::from_chars(value.data(), value.data() + value.size(), rounds);
    } else if (arg == "--keys") {
      std::from_chars(value.data(), value.data() + value.size(), keys);
    } else {
      std::cerr << "tintel-bench-colours: unknown argument " << arg << '\n';
      return 2;
    }
    ++i;
  }

  // The page of the engine's benchmark: 10,000 values a MiB, about 60,000 written values on
  // 20 MiB.
  const tintel::ColorTable table = tintel::bench::LoadShippedTable("tintel-bench-colours");
  std::string page = tintel::bench::MakePage({mib * kMegabyte, mib * 10'000, 1},
                                             tintel::bench::FindableNames(table));
  QTemporaryDir folder;
  const std::optional<QString> written =
      tintel::bench::WritePageFolder(folder, page, "tintel-bench-colours");
  if (!written) return 1;
  const QString file = *written;
  std::printf("page: %zu bytes\n", page.size());
  page = std::string();

  BenchDesktop desktop("tintel-bench-colours", file);
  tintel::frmTool tool(QFile::encodeName(folder.path()).toStdString(), desktop);
  tool.SetEndProcess([] {});
  tool.Form_Load();
  tool.Source().show();
  Drain(300);
  tool.mOpen_Click();
  Drain(3000);
  tool.txtSRC().SetSelStart(tool.txtSRC().Text().size() / 2);

  // The overview's first opening: its count and the first fill of the list.
  app->longest = 0;
  QElapsedTimer opening;
  opening.start();
  tool.mColoursUsed_Click();
  while (tool.Colours()->Counting() && opening.elapsed() < 10'000) Drain(1);
  const double shown = static_cast<double>(opening.nsecsElapsed()) / 1e6;
  Drain(400);
  std::printf(
      "opening the overview: count shown after %.0f ms, longest event %.2f ms (type %d); "
      "%s\n",
      shown, app->longest, static_cast<int>(app->longestType),
      tool.Colours()->lblTotals->text().toStdString().c_str());

  for (int r = 0; r < rounds; ++r) {
    tool.CloseColours();
    Drain(300);
    Print("overview closed", TypeKeys(tool, keys));
    tool.mColoursUsed_Click();
    while (tool.Colours()->Counting()) Drain(1);
    Drain(300);
    Print("overview open", TypeKeys(tool, keys));
  }
  tool.CloseColours();
  return 0;
}
