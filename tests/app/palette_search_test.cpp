// The palette's search buttons, the after-colour field and the double-click in the source text.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Offsets:             0         1         2         3         4         5         6
//                      0123456789012345678901234567890123456789012345678901234567890123
const std::string kPage = "<body bgcolor=\"#ff0000\"><font color=red>a</font><td bgcolor=00Ff00>";

// Drives the palette's next and previous buttons, its after-colour field and the double-click in
// the source box, and compares the selection, the code in txtB and the swatches with fixed values.
// Each test function builds its own ProgramFolder and AppWindows, so no selection, text or
// recorded message passes from one to another. Within a test the steps do depend on order, since a
// search starts where the last one left off. Selections are written as start and length, and
// swatch colours as 0x00BBGGRR, so the code FF0000 is 0x0000FF.
class PaletteSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void nextAndPreviousStepThroughTheValues();
  void sixLetterNamesShowTheirTableCodes();
  void foundValueIsInViewAndThePaletteKeepsTheFocus();
  void searchesWithoutDocumentShowTheMessageOnly();
  void doubleClickSearchesBackFromThePressedPlace();
  void doubleClickWithoutDocumentSearchesTheTypedText();
  void afterColourIsPaintedOnceItIsACode_data();
  void afterColourIsPaintedOnceItIsACode();
  void normalisedAfterColourRaisesOneMoreChangeOnly();
  void afterColourChangeKeepsTheSourceSelection();
};

// Walks the three values of kPage forwards and back, checking selection, code and swatch after
// every press.
void PaletteSearchTest::nextAndPreviousStepThroughTheValues() {
  // The folder is declared before the windows that use it, so it is destroyed after them.
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  tintel::frmTool& palette = w.Palette();

  // One press and the state it must leave behind. selected leaves out the #, so #ff0000 at offset
  // 15 is expected as {16, 6}.
  struct Step {
    QPushButton* button;
    Selection selected;
    QString shown;
    tintel::ScreenColour colour;
  };
  // The rows form one walk and cannot be reordered: each press starts from the selection the row
  // before it left. The first press back starts at {60, 6} and must reach red at 36, not find the
  // value at 60 again.
  const std::vector<Step> steps = {
      {palette.cmdNextSerch, {16, 6}, "FF0000", kRed},
      {palette.cmdNextSerch, {36, 3}, "FF0000", kRed},  // the name red, shown as its code
      {palette.cmdNextSerch, {60, 6}, "00FF00", kGreen},
      {palette.cmdNextSerch, {60, 6}, "00FF00", kGreen},  // past the last one: nothing moves
      {palette.cmdBackSerch, {36, 3}, "FF0000", kRed},
      {palette.cmdBackSerch, {16, 6}, "FF0000", kRed},
  };
  for (const Step& step : steps) {
    QTest::mouseClick(step.button, Qt::LeftButton);
    QCOMPARE(w.Sel(), step.selected);
    QCOMPARE(palette.txtB->text(), step.shown);
    QCOMPARE(palette.cPicB->Colour(), step.colour);
  }
  // Searching only selects; the mixed case 00Ff00 is still in the text although txtB showed
  // 00FF00.
  QCOMPARE(w.Text(), kPage);
  QVERIFY(w.desktop.messages.isEmpty());
}

// Names of six letters pass the code test; they are shown as the codes the table gives them.
void PaletteSearchTest::sixLetterNamesShowTheirTableCodes() {
  // The colour column is the code with its bytes reversed: Bisque is FFE4C4, so red FF, green E4
  // and blue C4 make 0xC4E4FF.
  const struct {
    const char* name;
    const char* code;
    ScreenColour colour;
  } names[] = {
      {"Bisque", "FFE4C4", 0xC4E4FF}, {"indigo", "4B0082", 0x82004B},
      {"maroon", "800000", 0x000080}, {"ORANGE", "FFA500", 0x00A5FF},
      {"orchid", "DA70D6", 0xD670DA}, {"purple", "800080", 0x800080},
      {"salmon", "FA8072", 0x7280FA}, {"sienna", "A0522D", 0x2D52A0},
      {"silver", "C0C0C0", 0xC0C0C0}, {"tomato", "FF6347", 0x4763FF},
      {"violet", "EE82EE", 0xEE82EE}, {"yellow", "FFFF00", 0x00FFFF},
  };
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  // The page lists the names in table order, so the n-th search must land on the n-th name.
  for (const auto& n : names) page += std::string("<font color=") + n.name + ">x</font>\n";
  w.Show(page);
  for (const auto& n : names) {
    w.Palette().cmdNextSerch_Click();
    QCOMPARE(QString::fromStdString(w.txtSRC().SelText()), QString::fromLatin1(n.name));
    QCOMPARE(w.Palette().txtB->text(), QString::fromLatin1(n.code));
    QCOMPARE(w.Palette().cPicB->Colour(), n.colour);
  }
}

void PaletteSearchTest::foundValueIsInViewAndThePaletteKeepsTheFocus() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  for (int line = 0; line < 400; ++line) page += "<p>line " + std::to_string(line) + "</p>\n";
  // The 13 characters of "<font color=#" come before the code, so this is the offset of its first
  // digit. It has to be taken before the line is appended.
  const std::size_t value = page.size() + 13;
  page += "<font color=#0000ff>blue</font>\n";
  w.Show(page);
  // QApplication::focusWidget() reports a widget only while one of the program's windows is
  // active, so the palette is activated before the button takes the focus.
  QApplication::setActiveWindow(&w.Palette());
  w.Palette().cmdNextSerch->setFocus();

  QTest::mouseClick(w.Palette().cmdNextSerch, Qt::LeftButton);
  QCOMPARE(w.Sel(), (Selection{value, 6}));
  QCOMPARE(w.Palette().cPicB->Colour(), kBlue);

  TxtSrc& box = w.txtSRC();
  const long line =
      box.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(value));
  // SCI_GETFIRSTVISIBLELINE counts display lines, which differ from document lines once lines wrap
  // or fold. The document line is converted so that both sides of the comparison below count
  // alike.
  const long shownLine = box.SendScintilla(TxtSrc::SCI_VISIBLEFROMDOCLINE, line);
  const long first = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
  const long onScreen = box.SendScintilla(TxtSrc::SCI_LINESONSCREEN);
  QVERIFY2(first > 0, "the box did not scroll");
  QVERIFY(shownLine >= first && shownLine < first + onScreen);
  QCOMPARE(QApplication::focusWidget(), w.Palette().cmdNextSerch);
}

void PaletteSearchTest::searchesWithoutDocumentShowTheMessageOnly() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  // Text typed into the box counts as no document while the caption is "tintel".
  w.txtSRC().LoadDocumentText(kPage);
  QCOMPARE(w.Source().windowTitle(), QStringLiteral("tintel"));
  tintel::frmTool& palette = w.Palette();

  QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  QCOMPARE(w.desktop.messages, QStringList{kNoDocument});
  QTest::mouseClick(palette.cmdBackSerch, Qt::LeftButton);
  // The list keeps growing, so two entries mean exactly one message per press.
  QCOMPARE(w.desktop.messages, (QStringList{kNoDocument, kNoDocument}));

  QCOMPARE(w.Sel(), (Selection{0, 0}));
  QCOMPARE(palette.txtB->text(), QString());
  QVERIFY(palette.cPicB->ShowsButtonFace());
}

void PaletteSearchTest::doubleClickSearchesBackFromThePressedPlace() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  TxtSrc& box = w.txtSRC();
  QWidget* surface = box.viewport();

  // A double-click on the "a" between the font tags: the word there is selected by the box,
  // then replaced by the caret at the pressed place and the value before it.
  const long at = 40;
  // Scintilla takes the position as the second argument here and ignores the first. The few pixels
  // added put the point inside the letter instead of on its edge, where the neighbouring position
  // could be hit.
  const QPoint point(
      static_cast<int>(box.SendScintilla(TxtSrc::SCI_POINTXFROMPOSITION, 0UL, at)) + 2,
      static_cast<int>(box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, at)) + 4);
  // As the window system delivers it: press, release, then the double-click.
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, point);
  QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, point);
  QCOMPARE(w.Source().ClickPos, 40);
  QCOMPARE(w.Sel(), (Selection{36, 3}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("FF0000"));
  QCOMPARE(w.Palette().cPicB->Colour(), kRed);

  // From the recorded place, whatever is selected: a selection made since does not count.
  w.Source().ClickPos = static_cast<int>(kPage.size());
  w.Select(16, 6);
  w.Source().txtSRC_DblClick();
  // The place is the end of the page, 67, so the last value is found. A search back from the
  // selection at 16 would have had no value before it.
  QCOMPARE(w.Sel(), (Selection{60, 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("00FF00"));
  QCOMPARE(w.Palette().cPicB->Colour(), kGreen);

  // Nothing before the place: the caret stays there and the before colour as it was.
  w.Source().ClickPos = 5;
  w.Source().txtSRC_DblClick();
  QCOMPARE(w.Sel(), (Selection{5, 0}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("00FF00"));
  QVERIFY(w.desktop.messages.isEmpty());
}

void PaletteSearchTest::doubleClickWithoutDocumentSearchesTheTypedText() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.txtSRC().LoadDocumentText("<font color=#00ff00>");
  // The text is 20 characters long, so the search starts at its very end. The caption is not set,
  // yet no message is expected, unlike with the search buttons.
  w.Source().ClickPos = 20;
  w.Source().txtSRC_DblClick();
  QCOMPARE(w.Sel(), (Selection{13, 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("00FF00"));
  QVERIFY(w.desktop.messages.isEmpty());
}

// Every first part has five characters and every second part one, so the sixth character decides
// whether the text is a code.
void PaletteSearchTest::afterColourIsPaintedOnceItIsACode_data() {
  QTest::addColumn<QString>("first");   // typed first: paints nothing
  QTest::addColumn<QString>("second");  // typed next
  QTest::addColumn<QString>("text");    // txtA afterwards
  QTest::addColumn<bool>("painted");
  QTest::addColumn<quint32>("colour");
  QTest::newRow("sixth character") << "ff00f"
                                   << "f"
                                   << "FF00FF" << true << kMagenta;
  QTest::newRow("leading space") << " ff00"
                                 << "f"
                                 << " ff00f" << false << 0u;
  // Letters beyond F pass as a code and paint black. Only a space or a sign keeps six characters
  // from counting.
  QTest::newRow("letters beyond F") << "GGGGG"
                                    << "G"
                                    << "GGGGGG" << true << kBlack;
  QTest::newRow("not a letter") << "ff00f"
                                << "-"
                                << "ff00f-" << false << 0u;
}

void PaletteSearchTest::afterColourIsPaintedOnceItIsACode() {
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(QString, text);
  QFETCH(bool, painted);
  QFETCH(quint32, colour);
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  QLineEdit* txtA = w.Palette().txtA;
  tintel::Swatch* cPicA = w.Palette().cPicA;

  QTest::keyClicks(txtA, first);
  QCOMPARE(txtA->text(), first);
  QVERIFY(cPicA->ShowsButtonFace());
  QTest::keyClicks(txtA, second);
  QCOMPARE(txtA->text(), text);
  QCOMPARE(!cPicA->ShowsButtonFace(), painted);
  // The 0u in the unpainted rows is a filler that is not compared.
  if (painted) QCOMPARE(cPicA->Colour(), colour);
  QVERIFY(w.desktop.messages.isEmpty());

  // Emptying the field leaves the swatch as it is.
  const bool buttonFace = cPicA->ShowsButtonFace();
  const tintel::ScreenColour before = cPicA->Colour();
  // Selecting everything first makes the deletion a single change to the empty text, with no
  // shorter texts in between.
  txtA->selectAll();
  QTest::keyClick(txtA, Qt::Key_Backspace);
  QCOMPARE(txtA->text(), QString());
  QCOMPARE(cPicA->ShowsButtonFace(), buttonFace);
  QCOMPARE(cPicA->Colour(), before);
}

void PaletteSearchTest::normalisedAfterColourRaisesOneMoreChangeOnly() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  QLineEdit* txtA = w.Palette().txtA;
  QTest::keyClicks(txtA, "1a2b3");
  // The spy is connected after five characters are in, so it counts only what the sixth one
  // raises.
  QSignalSpy changes(txtA, &QLineEdit::textChanged);
  QTest::keyClicks(txtA, "c");
  // The second change is raised from inside the handler of the first, so the spy, connected
  // after the handler, hears it first.
  QCOMPARE(changes.count(), 2);
  // Typing c gives 1a2b3c, and the handler writes 1A2B3C while that signal is still being
  // delivered. A third change would mean the handler had rewritten a text already in upper case.
  QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("1A2B3C"));
  QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("1a2b3c"));
  QCOMPARE(w.Palette().cPicA->Colour(), 0x3C2B1Au);

  // Written by the program in upper case already: one change, nothing more.
  changes.clear();
  txtA->setText(QStringLiteral("00FF00"));
  QCOMPARE(changes.count(), 1);
  QCOMPARE(w.Palette().cPicA->Colour(), kGreen);
}

// A new after colour only paints cPicA. The value selected for conversion must stay selected, and
// the page is untouched until a convert.
void PaletteSearchTest::afterColourChangeKeepsTheSourceSelection() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  w.Select(16, 6);
  QTest::keyClicks(w.Palette().txtA, "abcdef");
  QCOMPARE(w.Palette().txtA->text(), QStringLiteral("ABCDEF"));
  QCOMPARE(w.Palette().cPicA->Colour(), 0xEFCDABu);
  QCOMPARE(w.Sel(), (Selection{16, 6}));
  QCOMPARE(w.Text(), kPage);
}

}  // namespace
}  // namespace tintel::testing

// The class is declared in this source file, so the moc output has to be included below it for the
// test to link.
QTEST_MAIN(tintel::testing::PaletteSearchTest)
#include "palette_search_test.moc"
