#pragma once

// What the benchmarks through the real windows share: a folder for the windows with the shipped
// colour table and the page, a desktop that answers the dialogs with one file and prints its
// messages, an application that times its longest event, the process's CPU time and peak
// memory, and running the event loop for a while.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/windows/desktop.h"
#include "bench/page_generator.h"

namespace tintel::bench {

// The shipped colour table copied into the folder the windows run over.
inline void CopyShippedTable(const QTemporaryDir& folder) {
  QFile::copy(QString::fromStdString((ProgramFolder() / "color_table.txt").string()),
              folder.filePath(QStringLiteral("color_table.txt")));
}

// The page written as page.html in folder, beside the shipped table; its path, or nothing when
// it cannot be written (said on standard error, after program).
inline std::optional<QString> WritePageFolder(const QTemporaryDir& folder, std::string_view page,
                                              const char* program) {
  const QString file = folder.filePath(QStringLiteral("page.html"));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(page.data(), static_cast<qint64>(page.size())) !=
                                             static_cast<qint64>(page.size())) {
    std::cerr << program << ": cannot write the page\n";
    return std::nullopt;
  }
  CopyShippedTable(folder);
  return file;
}

class BenchDesktop : public Desktop {
 public:
  explicit BenchDesktop(std::string program, QString file = {})
      : program_(std::move(program)), file_(std::move(file)) {}
  void ShowMessage(QWidget*, const QString& text) override {
    std::cerr << program_ << ": " << text.toStdString() << '\n';
    ++messages;
  }
  // Edits are let go without a question: the benchmarks open file after file.
  SaveAnswer AskToSave(QWidget*) override { return SaveAnswer::kNo; }
  QString ShowOpenDialog(QWidget*) override { return file_; }
  QString ShowSaveDialog(QWidget*) override { return file_; }
  qint64 PickColor(QWidget*, quint32) override { return -1; }

  int messages = 0;

 private:
  std::string program_;
  QString file_;
};

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Times every event delivered from the event loop; nested deliveries count in their outermost.
class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool done = QApplication::notify(receiver, event);
      --depth_;
      return done;
    }
    // Read first: the event may delete its receiver.
    const char* to = receiver->metaObject()->className();
    const QEvent::Type type = event->type();
    QElapsedTimer timer;
    timer.start();
    const bool done = QApplication::notify(receiver, event);
    --depth_;
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (ms > longest && !typing) {
      longest = ms;
      longestType = type;
      longestTo = to;
    }
    return done;
  }
  bool typing = false;  // while the bench sends a key, timed on its own; not counted
  double longest = 0;   // ms, since it was last set to 0
  QEvent::Type longestType = QEvent::None;
  std::string longestTo;  // the class of its receiver

 private:
  int depth_ = 0;
};

// Runs the event loop for ms milliseconds, sleeping while it has nothing to do.
inline void Drain(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace tintel::bench
