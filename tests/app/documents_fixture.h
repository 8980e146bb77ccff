#pragma once

// A palette window over a fresh program folder, with the desktop answered by a recording
// double, and what the tests compare before and after a document command.

#include <QByteArray>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>

#include "app/frm_tool.h"
#include "app/frm_www.h"
#include "app/swatch.h"
#include "app/txt_src.h"
#include "tests/app/file_bytes.h"
#include "tests/app/recording_desktop.h"
#include "tests/app/shown_messages.h"

namespace tintel::testing {

inline QByteArray FixtureBytes(const QString& name) {
  return ReadBytes(QStringLiteral(TINTEL_TEST_DATA "/") + name);
}

// A small page with a code and a long colour name.
inline const QByteArray kSmallPage =
    "<body bgcolor=\"#ffffff\">\r\n<font color=lightgoldenrodyellow>x</font>\r\n";

inline QByteArray ToBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Everything a document command may change that the user or the next command sees.
struct DocumentState {
  QString caption;
  QByteArray text;
  std::size_t selStart = 0;
  std::size_t selLength = 0;
  QString txtB;
  QString txtA;
  bool cPicBButtonFace = true;
  ScreenColor cPicB = 0;
  bool cPicAButtonFace = true;
  ScreenColor cPicA = 0;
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
  state.undoText = tool.conversion().UndoText();
  state.undoSelStart = tool.conversion().UndoSelStart();
  state.undoSelLength = tool.conversion().UndoSelLength();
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

// The palette window over its own program folder, which also holds the test's documents.
class Palette {
 public:
  // encoding goes into tintel.ini, section "Document", key "Encoding".
  explicit Palette(const char* encoding = "UTF-8", BrowserFactory browsers = {}) {
    WriteBytes(folder.filePath(QStringLiteral("tintel.ini")),
               QByteArray("[Document]\r\nEncoding=") + encoding + "\r\n");
    tool = std::make_unique<frmTool>(QFile::encodeName(folder.path()).toStdString(), desktop,
                                     std::move(browsers));
  }

  QString Path(const QString& name) const { return folder.filePath(name); }

  // A document file in the folder.
  QString Write(const QString& name, const QByteArray& bytes) const {
    const QString path = Path(name);
    WriteBytes(path, bytes);
    return path;
  }

  // File > Open with the dialog answered by path.
  void Open(const QString& path) {
    desktop.openReplies.push_back(path);
    tool->mOpen_Click();
  }

  // A document whose palette shows everything a load resets: before and after colours,
  // swatches, an undoable conversion of its first "#" code, chkALL ticked and a ClickPos.
  void OpenWithBusyPalette(const QString& path) {
    Open(path);
    TxtSrc& box = tool->txtSRC();
    const std::size_t at = box.Text().find('#') + 1;
    box.SetSelStart(at);
    box.SetSelLength(6);
    tool->txtB->setText(QStringLiteral("FFFFFF"));
    tool->cPicB->SetColour(0xFFFFFF);
    tool->txtA->setText(QStringLiteral("00FF00"));
    tool->cPicA->SetColour(0x00FF00);
    tool->conversion().Convert(box, "00FF00", "FFFFFF", false, tool->colorTable());
    tool->cmdUndo->setEnabled(true);
    tool->chkALL->setChecked(true);
    tool->Source().ClickPos = 7;
    box.SetSelStart(3);
    box.SetSelLength(4);
  }

  QTemporaryDir folder;
  RecordingDesktop desktop;
  std::unique_ptr<frmTool> tool;
};

}  // namespace tintel::testing
