// The convert and undo buttons on the real windows: the document, the selection, the palette
// fields and cmdUndo after each press, and the box's own undo after a convert-all.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "colour/conversion.h"
#include "colour/memory_source_view.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Shown when the after field holds no acceptable code; it says that the after colour is specified
// wrongly.
const QString kWrongCode = QStringLiteral("変更後の色の指定が間違っています。");

// Clicks as a user would, so pressing a disabled button does nothing; twoConversionsThenOneUndo
// relies on that.
void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Each test builds its own ProgramFolder and AppWindows, so no document, snapshot or field text
// passes from one to the next. Selections are given as start and length, and each press is
// followed by checks on the box as well as on the palette, since a conversion has to keep the two
// in step.
class PaletteConvertTest : public QObject {
  Q_OBJECT

 private slots:
  void convertWithoutDocumentShowsTheMessageOnly();
  void singleModeReplacesTheSelectionAndUndoRestoresIt();
  void singleModeWithNothingSelectedInsertsAtTheCaret();
  void rejectedCodeAfterAConversionThenUndo();
  void twoConversionsThenOneUndo();
  void convertAllReplacesEveryFormOfTheBeforeColour();
  void convertAllThatReplacesNothing();
  void convertAllIsOneStepOfTheBoxsUndo();
  void convertAllOnTheBoxMatchesTheEngine();
  void undoTakesBackEditsMadeInTheBoxAfterTheConversion();
  void aSetOfChangesSwapsInOneStepOfEitherUndo();
};

void PaletteConvertTest::convertWithoutDocumentShowsTheMessageOnly() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  // Text put straight into the box does not count as an open document, unlike the other tests'
  // Show. The selection and the after code are both valid, so the missing document is the only
  // reason left to refuse, in either mode.
  w.txtSRC().LoadDocumentText("color=#ff0000");
  w.Select(7, 6);
  w.Palette().txtA->setText(QStringLiteral("00FF00"));
  for (bool all : {false, true}) {
    w.Palette().chkALL->setChecked(all);
    Press(w.Palette().cmdConvert);
  }
  QCOMPARE(w.desktop.messages, (QStringList{kNoDocument, kNoDocument}));
  QCOMPARE(w.Text(), std::string("color=#ff0000"));
  QVERIFY(!w.Palette().cmdUndo->isEnabled());
  QCOMPARE(w.Palette().Conversion().UndoText(), std::string());
}

void PaletteConvertTest::singleModeReplacesTheSelectionAndUndoRestoresIt() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  const std::string page = "<td bgcolor=ff0000><font color=#0000ff>";
  w.Show(page);
  tintel::frmTool& palette = w.Palette();
  Press(palette.cmdNextSerch);
  // The value starts after the 12 characters of "<td bgcolor=" and is 6 long.
  QCOMPARE(w.Sel(), (Selection{12, 6}));
  QTest::keyClicks(palette.txtA, "00ff00");

  Press(palette.cmdConvert);
  // The code is typed in small letters but written in capitals, and only the selected value
  // changes.
  QCOMPARE(w.Text(), std::string("<td bgcolor=00FF00><font color=#0000ff>"));
  QCOMPARE(w.Sel(), (Selection{12, 6}));
  // The new value stays selected, so the before field now shows it, and both colour boxes are
  // green.
  QCOMPARE(palette.txtB->text(), QStringLiteral("00FF00"));
  QCOMPARE(palette.cPicB->Colour(), kGreen);
  QCOMPARE(palette.cPicA->Colour(), kGreen);
  QVERIFY(palette.cmdUndo->isEnabled());
  QVERIFY(w.desktop.messages.isEmpty());

  Press(palette.cmdUndo);
  QCOMPARE(w.Text(), page);
  QCOMPARE(w.Sel(), (Selection{12, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("FF0000"));
  QCOMPARE(palette.cPicB->Colour(), kRed);
  // Undo brings back the text, the selection and the before colour; the after colour is the user's
  // input and stays.
  QCOMPARE(palette.cPicA->Colour(), kGreen);
  QVERIFY(!palette.cmdUndo->isEnabled());
  QCOMPARE(palette.Conversion().UndoText(), std::string());
  // With the snapshot used up, the start is -1, which cannot be mistaken for a selection at 0.
  QCOMPARE(palette.Conversion().UndoSelStart(), -1);
}

void PaletteConvertTest::singleModeWithNothingSelectedInsertsAtTheCaret() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  const std::string page = "<p>text</p>";
  w.Show(page);
  w.Select(3, 0);
  w.Palette().txtA->setText(QStringLiteral("zzzzzz"));  // letters beyond F pass

  Press(w.Palette().cmdConvert);
  QCOMPARE(w.Text(), std::string("<p>ZZZZZZtext</p>"));
  QCOMPARE(w.Sel(), (Selection{3, 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("ZZZZZZ"));
  // ZZZZZZ passes the check of the code but names no colour, and its box is expected to be black.
  QCOMPARE(w.Palette().cPicB->Colour(), kBlack);

  Press(w.Palette().cmdUndo);
  QCOMPARE(w.Text(), page);
  // The snapshot keeps the empty selection too: the six inserted characters go and the caret is
  // back at 3 with nothing selected.
  QCOMPARE(w.Sel(), (Selection{3, 0}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("ZZZZZZ"));  // nothing selected to show
}

void PaletteConvertTest::rejectedCodeAfterAConversionThenUndo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show("color=#ff0000 color=#0000ff");
  tintel::frmTool& palette = w.Palette();
  Press(palette.cmdNextSerch);
  palette.txtA->setText(QStringLiteral("00ff00"));
  Press(palette.cmdConvert);
  const std::string converted = "color=#00FF00 color=#0000ff";
  QCOMPARE(w.Text(), converted);

  // Five characters once trimmed: refused, but the snapshot is taken and undo offered first.
  Press(palette.cmdNextSerch);
  // The first value ends at 13, and a space and "color=#" take 8 more characters, so the second
  // starts at 21.
  QCOMPARE(w.Sel(), (Selection{21, 6}));
  palette.txtA->setText(QStringLiteral(" 0000f"));
  Press(palette.cmdConvert);
  QCOMPARE(w.desktop.messages, QStringList{kWrongCode});
  QCOMPARE(w.Text(), converted);
  QCOMPARE(w.Sel(), (Selection{21, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("0000FF"));
  // The refused code leaves the after box at the green of the last accepted one.
  QCOMPARE(palette.cPicA->Colour(), kGreen);
  QVERIFY(palette.cmdUndo->isEnabled());

  // The earlier conversion can no longer be undone: the text stays, its range is selected.
  Press(palette.cmdUndo);
  QCOMPARE(w.Text(), converted);
  // The refused press saved the text as it stood, already converted, but the start kept for undo
  // is still 7, from the first conversion. Undo therefore moves the selection from 21 back to 7
  // and leaves the text alone.
  QCOMPARE(w.Sel(), (Selection{7, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("00FF00"));
  QCOMPARE(palette.cPicB->Colour(), kGreen);
  QVERIFY(!palette.cmdUndo->isEnabled());
}

void PaletteConvertTest::twoConversionsThenOneUndo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show("color=#ff0000");
  w.Select(7, 6);
  w.Palette().txtA->setText(QStringLiteral("00FF00"));
  Press(w.Palette().cmdConvert);
  // No new search is needed: the first conversion left its value selected at 7, and the second
  // replaces that same range.
  w.Palette().txtA->setText(QStringLiteral("0000FF"));
  Press(w.Palette().cmdConvert);
  QCOMPARE(w.Text(), std::string("color=#0000FF"));

  Press(w.Palette().cmdUndo);
  // The second conversion's snapshot took the place of the first, so undo goes back one step to
  // 00FF00 and the original ff0000 is out of its reach.
  QCOMPARE(w.Text(), std::string("color=#00FF00"));
  QCOMPARE(w.Sel(), (Selection{7, 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("00FF00"));
  QVERIFY(!w.Palette().cmdUndo->isEnabled());
  Press(w.Palette().cmdUndo);  // nothing more to undo
  QCOMPARE(w.Text(), std::string("color=#00FF00"));
}

void PaletteConvertTest::convertAllReplacesEveryFormOfTheBeforeColour() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  const std::string page =
      "<font color=#0000ff>a</font>\n<font color=#ff0000>b</font>\n<td bgcolor=ff0000>\n"
      "<td bgcolor=\"FF0000\">\n<font color=red>c</font>";
  w.Show(page);
  tintel::frmTool& palette = w.Palette();
  w.Select(0, 0);
  // The first search stops at 0000ff and the second at ff0000, which fills the before field with
  // the colour to replace.
  Press(palette.cmdNextSerch);
  Press(palette.cmdNextSerch);
  QCOMPARE(palette.txtB->text(), QStringLiteral("FF0000"));
  w.Select(w.Text().size(), 0);  // convert-all starts at the top wherever the caret is
  palette.txtA->setText(QStringLiteral("00ff00"));
  palette.chkALL->setChecked(true);

  Press(palette.cmdConvert);
  // The value with #, the bare one and the quoted one are all replaced, whatever their letter
  // case, and keep their # and quotes. The name red stays, as it is not written as the code
  // FF0000.
  const std::string converted =
      "<font color=#0000ff>a</font>\n<font color=#00FF00>b</font>\n<td bgcolor=00FF00>\n"
      "<td bgcolor=\"00FF00\">\n<font color=red>c</font>";
  QCOMPARE(w.Text(), converted);
  // The first replaced value is selected: line one has 29 characters with its line break, and
  // "<font color=#" takes 13 more, which makes 42. Both codes have 6 characters, so the same range
  // fits again after undo.
  QCOMPARE(w.Sel(), (Selection{42, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("00FF00"));
  QCOMPARE(palette.cPicB->Colour(), kGreen);
  QCOMPARE(palette.cPicA->Colour(), kGreen);
  QVERIFY(palette.cmdUndo->isEnabled());

  Press(palette.cmdUndo);
  QCOMPARE(w.Text(), page);
  QCOMPARE(w.Sel(), (Selection{42, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("FF0000"));
  QCOMPARE(palette.cPicB->Colour(), kRed);
  QVERIFY(w.desktop.messages.isEmpty());
}

void PaletteConvertTest::convertAllThatReplacesNothing() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  const std::string page = "<body bgcolor=#0000ff><font color=red>a</font>";
  w.Show(page);
  tintel::frmTool& palette = w.Palette();
  // Position 22 is just past the body tag, so the search skips 0000ff and finds the name.
  w.Select(22, 0);
  Press(palette.cmdNextSerch);  // the name red, shown as its code
  QCOMPARE(palette.txtB->text(), QStringLiteral("FF0000"));
  palette.txtA->setText(QStringLiteral("00FF00"));
  palette.chkALL->setChecked(true);

  Press(palette.cmdConvert);
  QCOMPARE(w.Text(), page);
  // The before field holds FF0000, but the page has that colour only as a name, so convert-all
  // finds nothing. The selection drops to 0 and the before field is emptied, yet undo is offered,
  // because the snapshot is taken before the outcome is known.
  QCOMPARE(w.Sel(), (Selection{0, 0}));
  QCOMPARE(palette.txtB->text(), QString());
  QCOMPARE(palette.cPicB->Colour(), kBlack);
  QVERIFY(palette.cmdUndo->isEnabled());

  // The snapshot holds no selection: the text comes back with the caret at 0 and nothing shown.
  Press(palette.cmdUndo);
  QCOMPARE(w.Text(), page);
  QCOMPARE(w.Sel(), (Selection{0, 0}));
  QCOMPARE(palette.txtB->text(), QString());
  QVERIFY(!palette.cmdUndo->isEnabled());
}

void PaletteConvertTest::convertAllIsOneStepOfTheBoxsUndo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  for (int i = 0; i < 300; ++i) {
    page += "<tr><td bgcolor=#FF0000>" + std::to_string(i) + "</td><td bgcolor=#0000ff></td>\n";
  }
  w.Show(page);
  // Convert-all takes the before colour from this field and needs no selection. Small letters here
  // also have to match the capitals in the page.
  w.Palette().txtB->setText(QStringLiteral("ff0000"));
  w.Palette().txtA->setText(QStringLiteral("00FF00"));
  w.Palette().chkALL->setChecked(true);
  Press(w.Palette().cmdConvert);
  QVERIFY(w.Text() != page);
  QCOMPARE(w.Text().find("FF0000"), std::string::npos);

  TxtSrc& box = w.txtSRC();
  // One Ctrl+Z must bring back all 300 values; a conversion made of separate edits would return
  // only part of them.
  QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.Text(), page);
  QCOMPARE(box.SendScintilla(TxtSrc::SCI_CANUNDO), 0L);  // the load is no step of its own
}

// The widget's one-edit replacement, the caret moves and the effects agree with the same
// conversion on an in-memory view, on pages of every written form in mixed letter case.
void PaletteConvertTest::convertAllOnTheBoxMatchesTheEngine() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  // The pieces are joined with nothing between them, so a value can run into the next piece: the
  // unclosed quote of the ninth swallows what follows, and the sixth has a seventh digit. The
  // multi-byte character would bring to light positions counted in characters on one side and in
  // bytes on the other.
  const std::vector<std::string> pieces = {
      "color=#ff0000",   "color=FF0000",    "color=\"#Ff0000\"", "color=red",
      "bgcolor=#00ff00", "color=ff0000c",   "<p>色</p>",         "\r\n",
      "color=\"ff",      "COLOR=\"ff0000\""};
  // The fixed seed gives the same 30 pages in each run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    std::string page;
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) page += pieces[random() % pieces.size()];
    w.Show(page);
    w.Palette().txtB->setText(QStringLiteral("FF0000"));
    w.Palette().txtA->setText(QStringLiteral("0000FC"));
    w.Palette().chkALL->setChecked(true);
    Press(w.Palette().cmdConvert);

    tintel::MemorySourceView memory(page);
    // A new Conversion in each round gives a reference without a snapshot from earlier pages. It
    // starts from the page as it was before the press and gets the palette's own ColourReach, so
    // both sides search under the same setting.
    tintel::Conversion conversion;
    const tintel::PaletteEffects effects =
        conversion.Convert(memory, "0000FC", "FF0000", true, w.Palette().ColourReach());
    QCOMPARE(w.Text(), std::string(memory.Text()));
    QCOMPARE(w.Sel(), (Selection{memory.SelStart(), memory.SelLength()}));
    // The reference must set beforeText in every round, even on a page without a match, where the
    // field is expected to be emptied.
    QCOMPARE(w.Palette().txtB->text(), QString::fromStdString(*effects.beforeText));
    QCOMPARE(w.Palette().Conversion().UndoSelStart(), conversion.UndoSelStart());
  }
}

// The snapshot holds only what changed: keys typed, erased and undone in the box after a
// convert-all are all taken back by 変更前に戻す, which is then one step of the box's own undo.
void PaletteConvertTest::undoTakesBackEditsMadeInTheBoxAfterTheConversion() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  for (int i = 0; i < 200; ++i) {
    page += "<td bgcolor=#ff0000>" + std::to_string(i) + "</td><td color=RED>\r\n";
  }
  w.Show(page);
  w.Palette().txtB->setText(QStringLiteral("FF0000"));
  w.Palette().txtA->setText(QStringLiteral("00FF00"));
  w.Palette().chkALL->setChecked(true);
  Press(w.Palette().cmdConvert);
  const std::string converted = w.Text();
  QVERIFY(converted != page);

  TxtSrc& box = w.txtSRC();
  box.setFocus();
  // The first value covers 13 to 19, so the typing lands inside it. Of abc, the Backspace leaves
  // ab, which makes the value 8 characters long.
  w.Select(15, 0);  // inside the first replaced value
  QTest::keyClicks(&box, "abc");
  QTest::keyClick(&box, Qt::Key_Backspace);
  w.Select(30, 40);  // across the end of one value and into the next
  QTest::keyClick(&box, Qt::Key_Delete);
  // Takes back only the deletion, so the box's own undo has been used between the conversion and
  // the palette's undo.
  QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
  w.Select(0, 0);
  // Eight characters at the very top shift every converted value, and the last three of the text
  // are overwritten next, so edits lie before, inside and after the converted values.
  QTest::keyClicks(&box, "<!-- -->");
  w.Select(box.Text().size() - 3, 3);
  QTest::keyClicks(&box, "xyz");
  const std::string edited = w.Text();
  QVERIFY(edited != converted);
  // The whole original can still be read from the snapshot, although the box has been edited
  // since.
  QCOMPARE(w.Palette().Conversion().UndoText(), page);

  Press(w.Palette().cmdUndo);
  QCOMPARE(w.Text(), page);
  // 13 is the position in the original page; the eight characters typed at the top have gone with
  // the other edits and must not shift it.
  QCOMPARE(w.Sel(), (Selection{13, 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("FF0000"));
  QVERIFY(!w.Palette().cmdUndo->isEnabled());
  QCOMPARE(w.Palette().Conversion().UndoText(), std::string());

  // The palette's undo went into the box as a single edit, so one Ctrl+Z returns to the edited
  // text, not to the converted one.
  QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(w.Text(), edited);
}

// A swap and a change of a name, all at once on the box: the counts of each change, the first
// value converted selected, and one step taken back by 変更前に戻す or by the box's own undo.
void PaletteConvertTest::aSetOfChangesSwapsInOneStepOfEitherUndo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page, swapped;
  for (int i = 0; i < 200; ++i) {
    page +=
        "<td bgcolor=#ff0000>" + std::to_string(i) + "</td><td color=00FF00><font color=red>\r\n";
    swapped += "<td bgcolor=#00FF00>" + std::to_string(i) +
               "</td><td color=FF0000><font color=0000FF>\r\n";
  }
  // Each value is changed once, by what it was in the page. Made one after the other, the first
  // two changes would turn FF0000 into 00FF00 and straight back. RED is an entry of its own,
  // because the name is not matched by FF0000. 123456 is not in the page and is there for the
  // count of 0.
  const tintel::ColourChanges changes = {
      {"FF0000", "00FF00"}, {"00FF00", "FF0000"}, {"RED", "0000FF"}, {"123456", "654321"}};
  for (const bool boxUndo : {false, true}) {
    w.Show(page);
    const tintel::PaletteEffects effects = w.Palette().ConvertChanges(changes);
    QCOMPARE(w.Text(), swapped);
    // The counts follow the order of the changes, one for each entry: 200 rows with one value of
    // each of the first three kinds.
    QCOMPARE(effects.replacedBy, (std::vector<std::size_t>{200, 200, 200, 0}));
    // The first value of the page is selected, and it starts after the 13 characters of "<td
    // bgcolor=#".
    QCOMPARE(w.Sel(), (Selection{13, 6}));
    QCOMPARE(w.Palette().txtB->text(), QStringLiteral("00FF00"));
    QVERIFY(w.Palette().cmdUndo->isEnabled());
    if (boxUndo) {
      TxtSrc& box = w.txtSRC();
      QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
      // Nothing is left to undo after one step, so the load and the three kinds of change added no
      // further steps.
      QCOMPARE(box.SendScintilla(TxtSrc::SCI_CANUNDO), 0L);
    } else {
      Press(w.Palette().cmdUndo);
      QVERIFY(!w.Palette().cmdUndo->isEnabled());
    }
    QCOMPARE(w.Text(), page);
  }
}

}  // namespace
}  // namespace tintel::testing

// Supplies main with the QApplication that the real windows need, and runs the slots one after
// another.
QTEST_MAIN(tintel::testing::PaletteConvertTest)
#include "palette_convert_test.moc"
