// Every kind of edit a person can make in the source box, with real key events, on pages whose
// long lines the box holds cut: each keeps the text what the same keys make of it in a plain
// QScintilla with the same key map, and keeps Scintilla's lines fitting the text. The keys of
// the commands the box switches off change nothing. The cases that once crashed or changed a
// byte without a word are saved and the file compared byte for byte.

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/source_box/key_commands.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// A line of about `bytes` bytes of words and blanks, without a line end.
std::string Words(std::size_t bytes) {
  std::string line;
  while (line.size() < bytes) line += "abcdefghi ";
  line.resize(bytes);
  return line;
}

// A long line between two short ones, as the fault was first seen.
std::string BodyPage() { return "<body bgcolor=#ff0000>\n" + Words(30000) + "\n</body>\n"; }

// One key, or one call of the box that the palette makes (done on the peer as the same edit).
struct Step {
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  int times = 1;
};

Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
  return {key, modifiers, times};
}

const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;

struct Case {
  const char* name;
  std::string page;
  std::size_t anchor;
  std::size_t caret;
  std::vector<Step> steps;
};

// A plain QScintilla as the box sets it up: UTF-8, LF, wrapped, the same commands switched off.
class Peer {
 public:
  explicit Peer(const std::string& text) {
    sci_.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, QsciScintillaBase::SC_CP_UTF8);
    sci_.SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_LF);
    sci_.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, QsciScintillaBase::SC_WRAP_WORD);
    off_ = SwitchOffUnsupported(*sci_.standardCommands());
    sci_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()),
                       text.data());
    sci_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    sci_.resize(400, 300);
  }

  void Select(std::size_t anchor, std::size_t caret) {
    sci_.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor),
                       static_cast<long>(caret));
  }

  void Press(const Step& step) {
    QKeyEvent probe(QEvent::KeyPress, step.key, step.modifiers);
    // What the box ignores, the peer is not given (an unbound key may type in QScintilla).
    if (KindOfKey(*sci_.standardCommands(), off_, probe) == KeyKind::Off) return;
    QTest::keyClick(&sci_, step.key, step.modifiers);
  }

  std::string Text() {
    const auto length =
        static_cast<std::size_t>(sci_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    const auto* bytes = static_cast<const char*>(
        sci_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return std::string(bytes, length);
  }

 private:
  QsciScintilla sci_;
  SwitchedOff off_;
};

class SourceEditsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every command of QScintilla's key map is decided by the box's table, so that none is
  // bound or switched off by accident.
  void everyCommandOfTheKeyMapIsDecided() {
    QsciScintilla sci;
    for (QsciCommand* command : sci.standardCommands()->commands()) {
      QVERIFY2(Decided(command->command()), qPrintable(command->description()));
    }
    TxtSrc box;
    for (QsciCommand* command : box.standardCommands()->commands()) {
      if (KindOf(command->command()) != KeyKind::Off) continue;
      QVERIFY2(command->key() == 0 && command->alternateKey() == 0,
               qPrintable(command->description()));
    }
  }

  void keysKeepTheTextAndTheLines() {
    const std::string body = BodyPage();
    const std::string oneLine = Words(64 * 1024);
    const std::string sixty = Words(60000);
    const std::string thirty = Words(30000);
    const std::size_t bodyEnd = body.size() - 9;  // the end of the long line
    const std::vector<Case> cases = {
        {"Ctrl+T, Ctrl+Z at 8300",
         thirty,
         8300,
         8300,
         {Key(Qt::Key_T, kCtrl), Key(Qt::Key_Z, kCtrl)}},
        {"Ctrl+End, Left, Ctrl+T, Ctrl+Z",
         thirty,
         0,
         0,
         {Key(Qt::Key_End, kCtrl), Key(Qt::Key_Left), Key(Qt::Key_Left, Qt::NoModifier, 10),
          Key(Qt::Key_T, kCtrl), Key(Qt::Key_Z, kCtrl)}},
        {"Ctrl+Shift+L, Ctrl+Z at 5",
         body,
         5,
         5,
         {Key(Qt::Key_L, kCtrlShift), Key(Qt::Key_Z, kCtrl)}},
        {"Ctrl+L, Ctrl+Z at 15000",
         body,
         15000,
         15000,
         {Key(Qt::Key_L, kCtrl), Key(Qt::Key_Z, kCtrl)}},
        {"Ctrl+D, Ctrl+Shift+T, Ctrl+Shift+Up",
         body,
         15000,
         15000,
         {Key(Qt::Key_D, kCtrl), Key(Qt::Key_T, kCtrlShift), Key(Qt::Key_Up, kCtrlShift)}},
        {"Return over 20000 bytes from 100, undo, redo, upper case",
         sixty,
         100,
         20100,
         {Key(Qt::Key_Return), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Y, kCtrl), Key(Qt::Key_A, kCtrl),
          Key(Qt::Key_U, kCtrlShift)}},
        {"Return over 20000 bytes from 4090, undo, redo",
         sixty,
         4090,
         24090,
         {Key(Qt::Key_Return), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Y, kCtrl),
          Key(Qt::Key_Z, kCtrl)}},
        {"Return over 20000 bytes from 4100, undo, redo",
         sixty,
         24100,
         4100,
         {Key(Qt::Key_Return), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Y, kCtrl)}},
        {"Return over 20000 bytes from 10000, undo twice, redo twice",
         sixty,
         10000,
         30000,
         {Key(Qt::Key_Return), Key(Qt::Key_Return), Key(Qt::Key_Z, kCtrl, 2),
          Key(Qt::Key_Y, kCtrl, 2)}},
        {"rectangle: Alt+Shift+Down, Alt+Shift+Right, Delete, Ctrl+Z",
         oneLine,
         0,
         0,
         {Key(Qt::Key_Down, kAltShift, 2), Key(Qt::Key_Right, kAltShift, 4), Key(Qt::Key_Delete),
          Key(Qt::Key_Z, kCtrl)}},
        {"rectangle, then Backspace",
         oneLine,
         9000,
         9000,
         {Key(Qt::Key_Down, kAltShift, 2), Key(Qt::Key_Right, kAltShift, 4),
          Key(Qt::Key_Backspace)}},
        {"Insert, then typing before a line end",
         body,
         bodyEnd,
         bodyEnd,
         {Key(Qt::Key_Insert), Key(Qt::Key_X), Key(Qt::Key_Y), Key(Qt::Key_Z, kCtrl)}},
        {"Tab over cut rows, Shift+Tab, undo",
         sixty,
         100,
         20100,
         {Key(Qt::Key_Tab), Key(Qt::Key_Backtab, kShift), Key(Qt::Key_Z, kCtrl),
          Key(Qt::Key_Y, kCtrl)}},
        {"Tab at a cut", sixty, 4100, 4100, {Key(Qt::Key_Tab), Key(Qt::Key_Tab)}},
        {"word deletes around a cut",
         sixty,
         4100,
         4100,
         {Key(Qt::Key_Backspace, kCtrl, 3), Key(Qt::Key_Delete, kCtrl, 3), Key(Qt::Key_Z, kCtrl, 2),
          Key(Qt::Key_Y, kCtrl)}},
        {"Ctrl+Shift+Backspace and Ctrl+Shift+Delete",
         sixty,
         9000,
         9000,
         {Key(Qt::Key_Backspace, kCtrlShift), Key(Qt::Key_Delete, kCtrlShift)}},
        {"lower case of a selection over cuts, undo",
         sixty,
         3000,
         13000,
         {Key(Qt::Key_U, kCtrl), Key(Qt::Key_U, kCtrlShift), Key(Qt::Key_Z, kCtrl)}},
        {"cut and paste across cuts, undo, redo",
         sixty,
         3000,
         13000,
         {Key(Qt::Key_X, kCtrl), Key(Qt::Key_V, kCtrl), Key(Qt::Key_V, kCtrl),
          Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Y, kCtrl)}},
        {"Backspace and Delete at cuts",
         sixty,
         4100,
         4100,
         {Key(Qt::Key_Backspace), Key(Qt::Key_Delete), Key(Qt::Key_Space), Key(Qt::Key_Z, kCtrl),
          Key(Qt::Key_Z, kCtrl)}},
        {"Alt+Backspace undoes, Ctrl+Shift+Z redoes",
         sixty,
         5000,
         5000,
         {Key(Qt::Key_Return), Key(Qt::Key_Backspace, Qt::AltModifier),
          Key(Qt::Key_Z, kCtrlShift)}},
    };
    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    windows.Source().show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.Source()));
    TxtSrc& box = windows.txtSRC();
    int number = 0;
    for (const Case& c : cases) {
      const QString path =
          folder.Write(QStringLiteral("page%1.html").arg(++number), ToBytes(c.page));
      windows.Open(path);
      QVERIFY2(box.SendScintilla(TxtSrc::SCI_GETLINECOUNT) > 3, c.name);
      box.SendScintilla(TxtSrc::SCI_SETSEL, static_cast<unsigned long>(c.anchor),
                        static_cast<long>(c.caret));
      Peer peer(c.page);
      peer.Select(c.anchor, c.caret);
      for (const Step& step : c.steps) {
        for (int i = 0; i < step.times; ++i) {
          QTest::keyClick(&box, step.key, step.modifiers);
          peer.Press(step);
        }
        QCoreApplication::processEvents();
        const std::string misfit = LinesMisfit(box);
        QVERIFY2(misfit.empty(), (std::string(c.name) + ": " + misfit).c_str());
      }
      const std::string expected = peer.Text();
      const std::string text = windows.Text();
      if (text != expected) {
        std::size_t at = 0;
        while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
        QFAIL(qPrintable(
            QStringLiteral("%1: %2 bytes, expected %3; from byte %4: \"%5\", expected \"%6\"")
                .arg(c.name)
                .arg(text.size())
                .arg(expected.size())
                .arg(at)
                .arg(QString::fromStdString(text.substr(at, 20)))
                .arg(QString::fromStdString(expected.substr(at, 20)))));
      }
      windows.Palette().mSaveU_Click();
      QVERIFY2(ReadBytes(path) == ToBytes(expected), c.name);
    }
  }

  // The box's own calls that the palette makes, with their undo and redo, on a cut line: after
  // each step the text is the model's and Scintilla's lines fit it.
  void callsKeepTheTextAndTheLines() {
    const std::string sixty = Words(60000);
    std::string tenKilobytes;
    while (tenKilobytes.size() < 10000) tenKilobytes += "new words ";
    struct Call {
      const char* name;
      std::function<void(TxtSrc&)> onBox;
      std::function<void(std::string&)> onModel;
    };
    const auto ranges = [](std::vector<Replacement> list) {
      return Call{"ReplaceRanges", [list](TxtSrc& box) { box.ReplaceRanges(list); },
                  [list](std::string& model) {
                    for (auto range = list.rbegin(); range != list.rend(); ++range)
                      model.replace(range->start, range->length, range->text);
                  }};
    };
    struct Row {
      const char* name;
      std::vector<Call> calls;  // each followed by the box's undo, then its redo
    };
    const std::vector<Row> rows = {
        {"ranges of new lengths over many rows",
         {ranges({{150, 3, "longer text here"}, {25000, 9, "x"}, {50000, 1, "  "}})}},
        {"ranges in place over a cut", {ranges({{5, 1, " "}, {4099, 1, "Q"}, {4101, 1, "Q"}})}},
        {"a line end that a range takes away", {ranges({{100, 1, "\n"}}), ranges({{100, 1, "x"}})}},
        {"SetSelText of 10 KB with blanks",
         {{"SetSelText",
           [&](TxtSrc& box) {
             box.SetSelStart(20000);
             box.SetSelLength(5000);
             box.SetSelText(tenKilobytes);
           },
           [&](std::string& model) { model.replace(20000, 5000, tenKilobytes); }}}},
    };
    TxtSrc box;
    for (const Row& row : rows) {
      box.LoadDocumentText(sixty);
      std::string model = sixty;
      for (const Call& call : row.calls) {
        const std::string before = model;
        call.onModel(model);
        const std::string after = model;
        call.onBox(box);
        for (const auto& [step, expected] :
             {std::pair{"made", &after}, std::pair{"undone", &before},
              std::pair{"redone", &after}}) {
          if (std::string_view(step) == "undone") box.undo();
          if (std::string_view(step) == "redone") box.redo();
          QCoreApplication::processEvents();
          const std::string name = std::string(row.name) + ", " + call.name + " " + step;
          QVERIFY2(std::string(box.Text()) == *expected, name.c_str());
          QVERIFY2(LinesMisfit(box).empty(), (name + ": " + LinesMisfit(box)).c_str());
        }
      }
    }
  }

  // A value that a convert-all made, one letter of it typed over with Enter, then
  // 変更前に戻す: the line end goes, and Scintilla's lines with it.
  void undoOfAConvertAllOverALineEndTyped() {
    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    std::string page;
    for (int i = 0; i < 20; ++i) page += "<p><font color=#ff0000>x</font>\n";
    windows.Show(page);
    frmTool& palette = windows.Palette();
    QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
    QTest::keyClicks(palette.txtA, "00ff00");
    palette.chkALL->setChecked(true);
    QTest::mouseClick(palette.cmdConvert, Qt::LeftButton);
    TxtSrc& box = windows.txtSRC();
    const std::size_t value = windows.Text().find("00FF00", 100);
    QVERIFY(value != std::string::npos);
    windows.Select(value + 2, 1);
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(LinesMisfit(box).empty());
    QTest::mouseClick(palette.cmdUndo, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY2(LinesMisfit(box).empty(), LinesMisfit(box).c_str());
    QCOMPARE(windows.Text(), page);
  }

  // Alt with a press of the mouse makes no rectangle: the drag selects as a plain one.
  void altDragSelectsAStream() {
    TxtSrc box;
    box.resize(400, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.LoadDocumentText(Words(64 * 1024));
    QWidget* view = box.viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::AltModifier, QPoint(20, 5));
    QTest::mouseMove(view, QPoint(120, 60));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::AltModifier, QPoint(120, 60));
    QCOMPARE(box.SendScintilla(TxtSrc::SCI_SELECTIONISRECTANGLE), 0L);
    QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETSELECTIONS), 1L);
  }
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::SourceEditsTest)
#include "source_edits_test.moc"
