#pragma once

// The real palette and source windows over a program folder of each test's own, with the
// person at the desktop stood in by a RecordingDesktop, and what the window tests compare.

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/palette/frm_tool.h"
#include "app/palette/swatch.h"
#include "app/source_box/txt_src.h"
#include "app/windows/frm_www.h"
#include "colour/find_color.h"
#include "tests/app/recording_desktop.h"

namespace tintel {

// How QCOMPARE prints a selection; QTest finds it beside the type.
inline char* toString(const Selection& selection) {
  return qstrdup(QByteArray::number(static_cast<qulonglong>(selection.start)) + "+" +
                 QByteArray::number(static_cast<qulonglong>(selection.length)));
}

}  // namespace tintel

namespace tintel::testing {

// A file's bytes; a marker no test writes where it cannot be read, so a comparison shows it.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file of tests/data.
inline QByteArray FixtureBytes(const QString& name) {
  return ReadBytes(QStringLiteral(TINTEL_TEST_DATA "/") + name);
}

inline QByteArray ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// `lines` lines of markup around two words of `letters` letters each: each line takes several
// rows in a box 300 pixels wide.
inline std::string WrappingLines(int lines, std::size_t letters) {
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += "<p><font color=red>" + std::string(letters, 'w') + " " + std::string(letters, 'x') +
            "</font>\n";
  }
  return text;
}

// Messages the windows show are written out here rather than taken from the code, so that a
// changed text fails the tests.
// Where Scintilla's lines start, in order: after the text's line ends and the box's cuts.
inline std::vector<std::size_t> LineStarts(TxtSrc& box) {
  const long lines = box.SendScintilla(TxtSrc::SCI_GETLINECOUNT);
  std::vector<std::size_t> starts;
  for (long line = 0; line < lines; ++line) {
    starts.push_back(static_cast<std::size_t>(
        box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line))));
  }
  return starts;
}

// The text as Scintilla's lines show it: a line end written over the blank of every cut.
inline std::string ShownLines(TxtSrc& box) {
  std::string shown(box.Text());
  const std::vector<std::size_t> starts = LineStarts(box);
  for (std::size_t line = 1; line < starts.size(); ++line) {
    char& end = shown.at(starts[line] - 1);
    if (end != '\n' && end != '\r') end = '\n';
  }
  return shown;
}

// A key typed into a window, waiting in the event queue.
inline void PostKey(QWidget* target, Qt::Key key, const QString& text) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Where Scintilla's lines first fail to fit the text, or nothing when they fit (see
// ScintillaStorage::LinesMisfit).
inline std::string LinesMisfit(TxtSrc& box) { return box.LinesMisfit(); }

inline const QString kNoDocument = QStringLiteral("まだ、何もファイルを開いていません・・・");

// A small page with a code and a long colour name.
inline const QByteArray kSmallPage =
    "<body bgcolor=\"#ffffff\">\r\n<font color=lightgoldenrodyellow>x</font>\r\n";

// Screen colours 0x00BBGGRR.
inline constexpr ScreenColour kRed = 0x0000FF;
inline constexpr ScreenColour kGreen = 0x00FF00;
inline constexpr ScreenColour kBlue = 0xFF0000;
inline constexpr ScreenColour kMagenta = 0xFF00FF;
inline constexpr ScreenColour kBlack = 0x000000;

// The settings file that chooses the documents' code page.
inline QByteArray EncodingSettings(const char* encoding) {
  return QByteArray("[Document]\r\nEncoding=") + encoding + "\r\n";
}

// What a program folder holds before the windows start.
struct FolderContents {
  bool colourTable = true;   // the colour name table of the build
  QByteArray settings = {};  // tintel.ini; none where empty
};

// A program folder of its own for each test, removed afterwards; it also holds the test's
// documents.
class ProgramFolder {
 public:
  explicit ProgramFolder(const FolderContents& contents = {}) {
    ready_ = dir_.isValid();
    if (contents.colourTable) {
      ready_ =
          QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/color_table.txt"),
                      FilePath(QStringLiteral("color_table.txt"))) &&
          ready_;
    }
    if (!contents.settings.isEmpty()) WriteSettings(contents.settings);
  }

  // False when the folder or its colour table could not be set up.
  bool Ready() const { return ready_; }

  QString Path() const { return dir_.path(); }
  QString FilePath(const QString& name) const { return dir_.filePath(name); }

  // A file in the folder; returns its path.
  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = FilePath(name);
    WriteBytes(path, bytes);
    return path;
  }

  QString SettingsPath() const { return FilePath(QStringLiteral("tintel.ini")); }
  void WriteSettings(const QByteArray& contents) const {
    QVERIFY(WriteBytes(SettingsPath(), contents));
  }
  QByteArray ReadSettings() const {
    QFile file(SettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool HasSettings() const { return QFile::exists(SettingsPath()); }

 private:
  QTemporaryDir dir_;
  bool ready_ = false;
};

// How far start-up goes before the test takes over.
enum class Start {
  Built,   // the windows made, not loaded and not shown
  Loaded,  // the palette's load step run: both windows shown, the colour table read
};

// The palette and its source window over a program folder, with a count of the ends of the
// process asked for in place of ending it.
class AppWindows {
 public:
  explicit AppWindows(const ProgramFolder& folder, Start start = Start::Loaded,
                      BrowserFactory browsers = {})
      : folder_(folder),
        tool_(std::make_unique<frmTool>(QFile::encodeName(folder.Path()).toStdString(), desktop,
                                        std::move(browsers))) {
    tool_->SetEndProcess([this] { ++processEnds; });
    if (start == Start::Loaded) tool_->Form_Load();
  }

  // False when the program folder or the colour table it gave could not be set up.
  bool Ready() const { return folder_.Ready() && !tool_->ColorTable().Empty(); }

  frmTool& Palette() { return *tool_; }
  frmWWW& Source() { return tool_->Source(); }
  TxtSrc& txtSRC() { return tool_->txtSRC(); }

  // A document as if it had been opened from path, without the file system.
  void Show(std::string_view text, const QString& path = QStringLiteral("/pages/index.html")) {
    txtSRC().LoadDocumentText(text);
    Source().setWindowTitle(path);
  }

  std::string Text() { return std::string(txtSRC().Text()); }
  Selection Sel() { return {txtSRC().SelStart(), txtSRC().SelLength()}; }
  void Select(std::size_t start, std::size_t length) {
    txtSRC().SetSelStart(start);
    txtSRC().SetSelLength(length);
  }

  // File > Open with the dialog answered by path.
  void Open(const QString& path) {
    desktop.openReplies.push_back(path);
    tool_->mOpen_Click();
  }

  // A document whose palette shows everything a load resets: before and after colours,
  // swatches, an undoable conversion of its first "#" code, chkALL ticked and a ClickPos.
  void OpenWithBusyPalette(const QString& path) {
    Open(path);
    TxtSrc& box = txtSRC();
    const std::size_t at = box.Text().find('#') + 1;
    box.SetSelStart(at);
    box.SetSelLength(6);
    tool_->txtB->setText(QStringLiteral("FFFFFF"));
    tool_->cPicB->SetColour(0xFFFFFF);
    tool_->txtA->setText(QStringLiteral("00FF00"));
    tool_->cPicA->SetColour(0x00FF00);
    tool_->Conversion().Convert(box, "00FF00", "FFFFFF", false, tool_->ColourReach());
    tool_->cmdUndo->setEnabled(true);
    tool_->chkALL->setChecked(true);
    Source().ClickPos = 7;
    box.SetSelStart(3);
    box.SetSelLength(4);
  }

  RecordingDesktop desktop;
  int processEnds = 0;

 private:
  const ProgramFolder& folder_;
  std::unique_ptr<frmTool> tool_;
};

// Everything a document command may change that the user or the next command sees.
struct DocumentState {
  QString caption;
  QByteArray text;
  std::size_t selStart = 0;
  std::size_t selLength = 0;
  QString txtB;
  QString txtA;
  bool cPicBButtonFace = true;
  ScreenColour cPicB = 0;
  bool cPicAButtonFace = true;
  ScreenColour cPicA = 0;
  bool undoEnabled = false;
  std::string undoText;
  std::int32_t undoSelStart = -1;
  std::int32_t undoSelLength = -1;
  bool chkALL = false;
  int clickPos = 0;

  bool operator==(const DocumentState&) const = default;
};

inline DocumentState Capture(frmTool& tool) {
  DocumentState state;
  state.caption = tool.Source().windowTitle();
  state.text = ToBytes(tool.txtSRC().Text());
  state.selStart = tool.txtSRC().SelStart();
  state.selLength = tool.txtSRC().SelLength();
  state.txtB = tool.txtB->text();
  state.txtA = tool.txtA->text();
  state.cPicBButtonFace = tool.cPicB->ShowsButtonFace();
  state.cPicB = tool.cPicB->Colour();
  state.cPicAButtonFace = tool.cPicA->ShowsButtonFace();
  state.cPicA = tool.cPicA->Colour();
  state.undoEnabled = tool.cmdUndo->isEnabled();
  state.undoText = tool.Conversion().UndoText();
  state.undoSelStart = tool.Conversion().UndoSelStart();
  state.undoSelLength = tool.Conversion().UndoSelLength();
  state.chkALL = tool.chkALL->isChecked();
  state.clickPos = tool.Source().ClickPos;
  return state;
}

inline char* toString(const DocumentState& s) {
  const QByteArray text =
      s.text.size() > 60 ? s.text.left(60) + "..." : s.text;  // enough to tell them apart
  return QTest::toString(QStringLiteral("caption=%1 text=\"%2\" sel=%3+%4 txtB=%5 txtA=%6 "
                                        "cPicB=%7/%8 cPicA=%9/%10 undo=%11 snapshot=%12,%13,%14 "
                                        "chkALL=%15 ClickPos=%16")
                             .arg(s.caption, QString::fromUtf8(text))
                             .arg(s.selStart)
                             .arg(s.selLength)
                             .arg(s.txtB, s.txtA)
                             .arg(s.cPicBButtonFace ? "face" : "fixed")
                             .arg(s.cPicB, 6, 16, QLatin1Char('0'))
                             .arg(s.cPicAButtonFace ? "face" : "fixed")
                             .arg(s.cPicA, 6, 16, QLatin1Char('0'))
                             .arg(s.undoEnabled)
                             .arg(QString::fromStdString(s.undoText).size())
                             .arg(s.undoSelStart)
                             .arg(s.undoSelLength)
                             .arg(s.chkALL)
                             .arg(s.clickPos));
}

}  // namespace tintel::testing
