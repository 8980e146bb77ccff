#pragma once

// The real palette and source windows over a fresh program folder, with the person at the
// desktop stood in by a RecordingDesktop.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/frm_tool.h"
#include "app/frm_www.h"
#include "app/swatch.h"
#include "app/txt_src.h"
#include "colour/find_color.h"
#include "recording_desktop.h"
#include "shown_messages.h"
#include "tests/app/file_bytes.h"

namespace tintel {

// How QCOMPARE prints a selection.
inline char* toString(const Selection& selection) {
  return qstrdup(QByteArray::number(static_cast<qulonglong>(selection.start)) + "+" +
                 QByteArray::number(static_cast<qulonglong>(selection.length)));
}

}  // namespace tintel

namespace tintel::test {

class PaletteWindows {
 public:
  PaletteWindows() {
    // The table the build copies beside every test program.
    const QString table =
        QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt");
    copiedTable_ = QFile::copy(table, folder_.filePath(QStringLiteral("color_table.txt")));
    tool_ = std::make_unique<frmTool>(std::filesystem::path(folder_.path().toStdString()), desktop);
    tool_->SetEndProcess([] {});
    tool_->Form_Load();
  }

  // False when the program folder could not be set up.
  bool Ready() const { return folder_.isValid() && copiedTable_ && !tool_->colorTable().Empty(); }

  frmTool& palette() { return *tool_; }
  frmWWW& source() { return tool_->Source(); }
  TxtSrc& txtSRC() { return tool_->txtSRC(); }
  QString FolderPath(const QString& name) const { return folder_.filePath(name); }

  // A document as if it had been opened from path, without the file system.
  void Show(std::string_view text, const QString& path = QStringLiteral("/pages/index.html")) {
    txtSRC().LoadDocumentText(text);
    source().setWindowTitle(path);
  }

  std::string Text() { return std::string(txtSRC().Text()); }
  Selection Sel() { return {txtSRC().SelStart(), txtSRC().SelLength()}; }
  void Select(std::size_t start, std::size_t length) {
    txtSRC().SetSelStart(start);
    txtSRC().SetSelLength(length);
  }

  RecordingDesktop desktop;

 private:
  QTemporaryDir folder_;
  bool copiedTable_ = false;
  std::unique_ptr<frmTool> tool_;
};

// Screen colours 0x00BBGGRR.
inline constexpr ScreenColor kRed = 0x0000FF;
inline constexpr ScreenColor kGreen = 0x00FF00;
inline constexpr ScreenColor kBlue = 0xFF0000;
inline constexpr ScreenColor kMagenta = 0xFF00FF;
inline constexpr ScreenColor kBlack = 0x000000;

}  // namespace tintel::test
