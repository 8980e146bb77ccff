// The overview's 変更後 column on the real windows: codes typed in place or picked on the
// cell's swatch, kept while the page is open, and the button that converts every row with a
// code in one step, checked against the step's literal reading.

#include <QAction>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "app/overview/frm_colours.h"
#include "tests/app/app_fixture.h"
#include "tests/app/overview_fixture.h"
#include "tests/colour/reference/changes_reference.h"

namespace tintel::testing {
namespace {

QModelIndex AfterCell(frmColours& overview, const QString& value) {
  return overview.Model().index(RowOf(overview, value), ColoursModel::kAfter);
}

// What the row's 変更後 cell shows, "" for none.
QString AfterOf(frmColours& overview, const QString& value) {
  return AfterCell(overview, value).data().toString();
}

// Typed key by key; what is not ASCII comes as an input method commits it.
void TypeKeys(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, c.toLatin1());
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QCoreApplication::sendEvent(widget, &commit);
    }
  }
}

// Types text into the row's 変更後 cell and ends the edit with Enter.
void TypeAfter(frmColours& overview, const QString& value, const QString& text) {
  const QModelIndex cell = AfterCell(overview, value);
  overview.lstColours->setCurrentIndex(cell);
  overview.lstColours->edit(cell);
  auto* editor = overview.lstColours->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  editor->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(editor, Qt::Key_Delete);
  } else {
    TypeKeys(editor, text);
  }
  QTest::keyClick(editor, Qt::Key_Return);
  QTRY_VERIFY(!overview.lstColours->viewport()->findChild<QLineEdit*>());
}

// A double-click as the window system gives it: press, release, double-click, release.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mousePress(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Where a double-click lands on a row's 変更後 cell: its swatch, or its code to the right.
QPoint SwatchPoint(frmColours& overview, const QModelIndex& cell) {
  const QRect rect = overview.lstColours->visualRect(cell);
  return {rect.left() + 8, rect.center().y()};
}
QPoint CodePoint(frmColours& overview, const QModelIndex& cell) {
  const QRect rect = overview.lstColours->visualRect(cell);
  return {rect.left() + 50, rect.center().y()};
}

const std::string kPage =
    "<body bgcolor=\"#ff0000\" text=red>\r\n"
    "<font color=00FF00>a</font><font color=silver>b</font>\r\n"
    "<td bgcolor=red><p color=\"ff0000\"><b color=#0000ff>";

class ColoursAfterTest : public QObject {
  Q_OBJECT

 private slots:
  void typedCodesAreNormalisedOrRefused();
  void aDoubleClickOnTheSwatchPicksTheColour();
  void codesStayWhileThePageIsOpenAndGoOnOpen();
  void aCountEndingDuringAnEditWaitsForIt();
  void theButtonConvertsEveryRowAtOnceAndUndoesAsOne();
  void theButtonWithoutCodesOrDocumentSaysSo();
};

// The cell takes what txtA takes, normalised as txtA is; anything else is refused on the
// status line and the cell keeps what it held.
void ColoursAfterTest::typedCodesAreNormalisedOrRefused() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  const QString refused = QStringLiteral("」: 変更後の色の指定が間違っています。");
  struct Case {
    const char* typed;
    const char* shown;  // the cell afterwards; it held 111111 before
    bool refused;
  };
  const Case cases[] = {
      {"00ff00", "00FF00", false},
      {"  ａｂｃ１２３  ", "ABC123", false},  // full-width, blanks at the ends
      {"ｆｆ００Ａａ", "FF00AA", false},
      {"zzzzzz", "ZZZZZZ", false},  // six letters pass, as in txtA
      {"", "", false},              // an empty cell leaves the colour
      {"   ", "", false},
      {"12345", "111111", true},
      {"1234567", "111111", true},
      {"#00ff00", "111111", true},
      {"12 456", "111111", true},
      {"ff-000", "111111", true},
  };
  for (const Case& c : cases) {
    const QString typed = QString::fromUtf8(c.typed);
    overview.Model().SetAfter(RowOf(overview, QStringLiteral("FF0000")), "111111");
    overview.lblStatus->clear();
    TypeAfter(overview, QStringLiteral("FF0000"), typed);
    QVERIFY2(AfterOf(overview, QStringLiteral("FF0000")) == QString::fromUtf8(c.shown), c.typed);
    QVERIFY2(overview.lblStatus->text() ==
                 (c.refused ? QStringLiteral("「") + typed + refused : QString()),
             c.typed);
  }
  // A name shown as its code takes a code too, and the row says the step cannot reach it.
  TypeAfter(overview, QStringLiteral("RED"), QStringLiteral("0000ff"));
  QCOMPARE(AfterOf(overview, QStringLiteral("RED")),
           QStringLiteral("0000FF  名前は一括変換できません"));
  QCOMPARE(AfterCell(overview, QStringLiteral("RED")).data(Qt::EditRole).toString(),
           QStringLiteral("0000FF"));
  // So is a six-letter name, shown as its code like any other name.
  TypeAfter(overview, QStringLiteral("SILVER"), QStringLiteral("c0c0c0"));
  QCOMPARE(AfterOf(overview, QStringLiteral("SILVER")),
           QStringLiteral("C0C0C0  名前は一括変換できません"));
}

void ColoursAfterTest::aDoubleClickOnTheSwatchPicksTheColour() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  QWidget* viewport = overview.lstColours->viewport();
  w.Select(3, 0);
  // The dialog opens on the row's own colour while its cell is empty.
  w.desktop.colourReplies = {0x00FF8000};  // 0x00BBGGRR
  DoubleClick(viewport, SwatchPoint(overview, AfterCell(overview, QStringLiteral("FF0000"))));
  QCOMPARE(w.desktop.colourDialogInitials, (std::deque<quint32>{kRed}));
  QCOMPARE(AfterOf(overview, QStringLiteral("FF0000")), QStringLiteral("0080FF"));
  QCOMPARE(AfterCell(overview, QStringLiteral("FF0000")).data(Qt::DecorationRole).value<QColor>(),
           QColor(0x00, 0x80, 0xFF));
  // Then on its 変更後 colour; a cancel keeps the code.
  DoubleClick(viewport, SwatchPoint(overview, AfterCell(overview, QStringLiteral("FF0000"))));
  QCOMPARE(w.desktop.colourDialogInitials, (std::deque<quint32>{kRed, 0xFF8000}));
  QCOMPARE(AfterOf(overview, QStringLiteral("FF0000")), QStringLiteral("0080FF"));
  // Neither went to an occurrence in the source (a double-click on the other cells does).
  QCOMPARE(w.Sel(), (Selection{kPage.find("ff0000"), 6}));
  // A count that ends while the dialog is open, ordering the rows anew, does not move the
  // colour chosen to another row.
  w.desktop.whileColourDialogOpen = [&] {
    w.Select(kPage.size(), 0);
    w.txtSRC().SetSelText("<i color=0000ff><i color=0000ff><i color=0000ff>");
    Settle(overview);
    QCOMPARE(RowOf(overview, QStringLiteral("0000FF")), 0);
  };
  w.desktop.colourReplies = {0x00336699};
  DoubleClick(viewport, SwatchPoint(overview, AfterCell(overview, QStringLiteral("0000FF"))));
  w.desktop.whileColourDialogOpen = nullptr;
  QCOMPARE(AfterOf(overview, QStringLiteral("0000FF")), QStringLiteral("996633"));
  QCOMPARE(AfterOf(overview, QStringLiteral("FF0000")), QStringLiteral("0080FF"));
  // On the code, a double-click edits it in place and opens no dialog.
  DoubleClick(viewport, CodePoint(overview, AfterCell(overview, QStringLiteral("00FF00"))));
  QCOMPARE(w.desktop.colourDialogInitials.size(), std::size_t{3});
  auto* editor = viewport->findChild<QLineEdit*>();
  QVERIFY(editor);
  QTest::keyClicks(editor, QStringLiteral("123abc"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits once the editor has had the key.
  QTRY_COMPARE(AfterOf(overview, QStringLiteral("00FF00")), QStringLiteral("123ABC"));
}

void ColoursAfterTest::codesStayWhileThePageIsOpenAndGoOnOpen() {
  ProgramFolder folder;
  const QString path = folder.Write(QStringLiteral("page.html"), ToBytes(kPage));
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Open(path);
  frmColours& overview = OpenOverview(w);
  TypeAfter(overview, QStringLiteral("FF0000"), QStringLiteral("00ff00"));
  TypeAfter(overview, QStringLiteral("0000FF"), QStringLiteral("ffff00"));
  // Through a count after typing, which orders the rows anew, and a closed window.
  w.Select(0, 0);
  w.txtSRC().setFocus();
  QTest::keyClicks(&w.txtSRC(), QStringLiteral("<i color=0000ff><i color=0000ff>"));
  Settle(overview);
  QCOMPARE(RowOf(overview, QStringLiteral("0000FF")), 0);
  QCOMPARE(AfterOf(overview, QStringLiteral("0000FF")), QStringLiteral("FFFF00"));
  overview.close();
  frmColours& again = OpenOverview(w);
  QCOMPARE(AfterOf(again, QStringLiteral("FF0000")), QStringLiteral("00FF00"));
  QCOMPARE(AfterOf(again, QStringLiteral("0000FF")), QStringLiteral("FFFF00"));
  QCOMPARE(AfterOf(again, QStringLiteral("00FF00")), QString());
  // Opening the page again clears them, and the status line with them.
  again.lblStatus->setText(QStringLiteral("x"));
  w.Open(path);
  Settle(again);
  QCOMPARE(AfterOf(again, QStringLiteral("FF0000")), QString());
  QCOMPARE(AfterOf(again, QStringLiteral("0000FF")), QString());
  QCOMPARE(again.lblStatus->text(), QString());
}

// A list made anew would close the editor and lose the keys typed so far.
void ColoursAfterTest::aCountEndingDuringAnEditWaitsForIt() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  const QModelIndex cell = AfterCell(overview, QStringLiteral("FF0000"));
  overview.lstColours->setCurrentIndex(cell);
  overview.lstColours->edit(cell);
  auto* editor = overview.lstColours->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  TypeKeys(editor, QStringLiteral("00f"));
  // Three more blue values: counted, the blue row would come first.
  w.Select(kPage.size(), 0);
  w.txtSRC().SetSelText("<i color=0000ff><i color=0000ff><i color=0000ff>");
  QTest::qWait(800);
  QVERIFY(overview.Counting());
  QCOMPARE(overview.lstColours->viewport()->findChild<QLineEdit*>(), editor);
  QCOMPARE(RowOf(overview, QStringLiteral("FF0000")), cell.row());
  TypeKeys(editor, QStringLiteral("f00"));
  QTest::keyClick(editor, Qt::Key_Return);
  Settle(overview);
  QCOMPARE(RowOf(overview, QStringLiteral("0000FF")), 0);
  QCOMPARE(AfterOf(overview, QStringLiteral("FF0000")), QStringLiteral("00FF00"));
  QCOMPARE(AfterOf(overview, QStringLiteral("0000FF")), QString());
}

// Swaps (FF0000 and 00FF00), a chain (0000FF to FFFF00, FFFF00 to ABCDEF), a row whose values
// have left the page, and a name, which the step leaves and says so.
void ColoursAfterTest::theButtonConvertsEveryRowAtOnceAndUndoesAsOne() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  const std::string page =
      "<body bgcolor=\"#ff0000\" text=#00ff00>\r\n"
      "<font color=00FF00>a</font><font color=red>b</font>\r\n"
      "<td bgcolor=0000ff><p color=\"ff0000\"><b color=#0000FF><i color=ffff00>";
  const std::string gone = "<u color=#123456>";
  w.Show(page + gone);
  frmColours& overview = OpenOverview(w);
  TypeAfter(overview, QStringLiteral("FF0000"), QStringLiteral("00ff00"));
  TypeAfter(overview, QStringLiteral("00FF00"), QStringLiteral("ff0000"));
  TypeAfter(overview, QStringLiteral("0000FF"), QStringLiteral("ffff00"));
  TypeAfter(overview, QStringLiteral("FFFF00"), QStringLiteral("abcdef"));
  TypeAfter(overview, QStringLiteral("RED"), QStringLiteral("0000ff"));
  TypeAfter(overview, QStringLiteral("123456"), QStringLiteral("654321"));
  w.Select(page.size(), gone.size());
  QTest::keyClick(&w.txtSRC(), Qt::Key_Delete);
  Settle(overview);
  QCOMPARE(w.Text(), page);
  QCOMPARE(RowOf(overview, QStringLiteral("123456")), -1);

  // The literal reading: for each value the first row whose key it is, applied once.
  const RefChangesResult reference = RefConvertChanges(page,
                                                       {{"FF0000", "00FF00"},
                                                        {"00FF00", "FF0000"},
                                                        {"0000FF", "FFFF00"},
                                                        {"FFFF00", "ABCDEF"},
                                                        {"123456", "654321"}},
                                                       w.Palette().ColorTable());
  QCOMPARE(reference.replacedBy, (std::vector<std::size_t>{2, 1, 2, 1, 0}));
  const std::string& expected = reference.text;
  QTest::mouseClick(overview.cmdApplyAfter, Qt::LeftButton);
  QCOMPARE(w.Text(), expected);
  QCOMPARE(overview.lblStatus->text(),
           QStringLiteral("一括変換しました: 0000FF → FFFF00 2 個、00FF00 → FF0000 1 個、"
                          "123456 → 654321 0 個、FF0000 → 00FF00 2 個、FFFF00 → ABCDEF 1 個 "
                          "(RED: 名前は一括変換できません)"));
  // The palette as after a convert-all: the first converted value selected and shown.
  QCOMPARE(w.Sel(), (Selection{page.find("ff0000"), 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("00FF00"));
  QVERIFY(w.Palette().cmdUndo->isEnabled());
  // The rows show their new codes, with empty 変更後 cells; the name keeps its code.
  Settle(overview);
  QCOMPARE(AfterOf(overview, QStringLiteral("00FF00")), QString());
  QCOMPARE(overview.Model()
               .index(RowOf(overview, QStringLiteral("00FF00")), ColoursModel::kCount)
               .data()
               .toInt(),
           2);
  QCOMPARE(AfterOf(overview, QStringLiteral("ABCDEF")), QString());
  QCOMPARE(AfterOf(overview, QStringLiteral("RED")),
           QStringLiteral("0000FF  名前は一括変換できません"));
  QCOMPARE(AfterOf(overview, QStringLiteral("FFFF00")), QString());

  // The box's own undo takes the step back as one, and its redo puts it again.
  w.txtSRC().undo();
  QCOMPARE(w.Text(), page);
  w.txtSRC().redo();
  QCOMPARE(w.Text(), expected);
  // So does 変更前に戻す, with the first converted value selected as it was.
  QTest::mouseClick(w.Palette().cmdUndo, Qt::LeftButton);
  QCOMPARE(w.Text(), page);
  QCOMPARE(w.Sel(), (Selection{page.find("ff0000"), 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("FF0000"));
  QVERIFY(!w.Palette().cmdUndo->isEnabled());
}

void ColoursAfterTest::theButtonWithoutCodesOrDocumentSaysSo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  frmColours& overview = OpenOverview(w);
  QTest::mouseClick(overview.cmdApplyAfter, Qt::LeftButton);
  QCOMPARE(w.desktop.messages, QStringList{kNoDocument});
  w.Show(kPage);
  overview.Recount();
  Settle(overview);
  QTest::mouseClick(overview.cmdApplyAfter, Qt::LeftButton);
  QCOMPARE(overview.lblStatus->text(), QStringLiteral("変更後の色が入っていません。"));
  // Only a name: nothing is converted, and nothing is offered to undo.
  TypeAfter(overview, QStringLiteral("RED"), QStringLiteral("0000ff"));
  QTest::mouseClick(overview.cmdApplyAfter, Qt::LeftButton);
  QCOMPARE(w.Text(), kPage);
  QCOMPARE(overview.lblStatus->text(),
           QStringLiteral("何も変換していません (RED: 名前は一括変換できません)"));
  QVERIFY(!w.Palette().cmdUndo->isEnabled());
  QCOMPARE(w.desktop.messages.size(), 1);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ColoursAfterTest)
#include "colours_after_test.moc"
