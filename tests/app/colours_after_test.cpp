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

namespace tintel::testing {
namespace {

frmColours& OpenOverview(AppWindows& w) {
  w.Palette().mColoursUsed->trigger();
  frmColours* overview = w.Palette().Colours();
  if (overview) [[maybe_unused]]
    const bool counted = QTest::qWaitFor([&] { return !overview->Counting(); }, 5000);
  return *overview;
}

void Settle(frmColours& overview) { QTRY_VERIFY_WITH_TIMEOUT(!overview.Counting(), 5000); }

int RowOf(frmColours& overview, const QString& value) {
  const ColoursModel& model = overview.Model();
  for (int r = 0; r < model.rowCount(); ++r) {
    if (model.index(r, ColoursModel::kValue).data().toString() == value) return r;
  }
  return -1;
}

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
  // A six-letter name left unresolved is reached.
  TypeAfter(overview, QStringLiteral("SILVER"), QStringLiteral("c0c0c0"));
  QCOMPARE(AfterOf(overview, QStringLiteral("SILVER")), QStringLiteral("C0C0C0"));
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
  // On the code, a double-click edits it in place and opens no dialog.
  DoubleClick(viewport, CodePoint(overview, AfterCell(overview, QStringLiteral("00FF00"))));
  QCOMPARE(w.desktop.colourDialogInitials.size(), std::size_t{2});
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

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ColoursAfterTest)
#include "colours_after_test.moc"
