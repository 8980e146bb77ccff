#pragma once

// A program folder of its own for each test and a palette started in it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/frm_tool.h"
#include "recording_desktop.h"

namespace tintel {

class ProgramFolder {
 public:
  // With the colour name table of the build, or without any.
  explicit ProgramFolder(bool withColourTable = true) {
    if (withColourTable) {
      QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
                  dir_.filePath(QStringLiteral("color_table.txt")));
    }
  }

  std::filesystem::path Path() const { return dir_.path().toStdString(); }
  QString SettingsPath() const { return dir_.filePath(QStringLiteral("tintel.ini")); }

  void WriteSettings(const QByteArray& contents) const {
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
  }
  QByteArray ReadSettings() const {
    QFile file(SettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool HasSettings() const { return QFile::exists(SettingsPath()); }

 private:
  QTemporaryDir dir_;
};

// A palette in a program folder, with a recording desktop and a count of process ends in
// place of ending the process.
struct StartedPalette {
  explicit StartedPalette(const ProgramFolder& folder, bool load = true)
      : tool(std::make_unique<frmTool>(folder.Path(), desktop)) {
    tool->SetEndProcess([this] { ++processEnds; });
    if (load) tool->Form_Load();
  }

  RecordingDesktop desktop;
  std::unique_ptr<frmTool> tool;
  int processEnds = 0;
};

}  // namespace tintel
