// The colour overview on the real windows: its rows follow the text through an open, a
// convert-all, an undo and typing; choosing a row makes it the before colour; its place is
// kept in a section of its own.

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <string>

#include "app/overview/frm_colours.h"
#include "tests/app/app_fixture.h"
#include "tests/app/overview_fixture.h"

namespace tintel::testing {
namespace {

// Each row of the overview as "CODE VALUE COUNT" with " all" where convert-all reaches it.
QStringList Rows(frmColours& overview) {
  QStringList rows;
  const ColoursModel& model = overview.Model();
  for (int r = 0; r < model.rowCount(); ++r) {
    QString row = model.index(r, ColoursModel::kCode).data().toString() + ' ' +
                  model.index(r, ColoursModel::kValue).data().toString() + ' ' +
                  model.index(r, ColoursModel::kCount).data().toString();
    if (model.index(r, ColoursModel::kConvertAll).data().toString() ==
        QStringLiteral("まとめて変換"))
      row += QStringLiteral(" all");
    rows << row;
  }
  return rows;
}

const std::string kPage =
    "<body bgcolor=\"#ff0000\" text=red>\r\n"
    "<font color=FF0000>a</font><font color=silver>b</font>\r\n"
    "<td bgcolor=red><p color=\"ff0000\"><b color=#c0c0c0>";

class ColoursOverviewTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutADocumentTheListIsEmptyAndSaysSo();
  void listsEachWrittenValueMostCountedFirst();
  void headersSortByCodeAndByFirstPlace();
  void followsConvertAllUndoAndTyping();
  void countsALargeTextWhereverTheCaretIs();
  void aClosedOverviewCountsAgainWhenOpened();
  void choosingARowMakesItTheBeforeColour();
  void keepsItsPlaceInASectionOfItsOwnAndClosesAtShutDown();
};

void ColoursOverviewTest::withoutADocumentTheListIsEmptyAndSaysSo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  frmColours& overview = OpenOverview(w);
  QCOMPARE(overview.windowTitle(), QStringLiteral("使用色一覧"));
  QVERIFY(!overview.parentWidget());
  QCOMPARE(overview.Model().rowCount(), 0);
  QCOMPARE(overview.lblTotals->text(), QStringLiteral("文書が開かれていません。"));
  // The palette's menu bar keeps to one line.
  QMenuBar* bar = w.Palette().menuBar();
  QCOMPARE(bar->actionGeometry(w.Palette().mColour->menuAction()).top(),
           bar->actionGeometry(w.Palette().mfile->menuAction()).top());
  QCOMPARE(bar->actionGeometry(w.Palette().mHelp->menuAction()).top(),
           bar->actionGeometry(w.Palette().mfile->menuAction()).top());
}

void ColoursOverviewTest::listsEachWrittenValueMostCountedFirst() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  // Codes in every form are one row; the name of the same code another, which convert-all
  // does not reach; a six-letter name is a name like any other. "text=red" has no COLOR.
  QCOMPARE(Rows(overview), (QStringList{"FF0000 FF0000 3 all", "C0C0C0 C0C0C0 1 all",
                                        "FF0000 RED 1", "C0C0C0 SILVER 1"}));
  QCOMPARE(overview.lblTotals->text(), QStringLiteral("色コード 2 種類、書き方 4 種類 (計 6 個)"));
  // The swatch in its colour inside a grey frame, which shows white on a white row too.
  const QImage swatch = overview.Model()
                            .index(0, ColoursModel::kSwatch)
                            .data(Qt::DecorationRole)
                            .value<QPixmap>()
                            .toImage();
  QCOMPARE(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(255, 0, 0));
  QCOMPARE(swatch.pixelColor(0, 0), QColor(0x8C, 0x8C, 0x8C));
  QVERIFY(!overview.windowIcon().isNull());
}

void ColoursOverviewTest::headersSortByCodeAndByFirstPlace() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  QHeaderView* header = overview.lstColours->horizontalHeader();
  const auto click = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  // The column sorted by shows it.
  QVERIFY(header->isSortIndicatorShown());
  QCOMPARE(header->sortIndicatorSection(), int(ColoursModel::kCount));
  QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
  click(ColoursModel::kCode);
  QCOMPARE(header->sortIndicatorSection(), int(ColoursModel::kCode));
  QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
  QCOMPARE(Rows(overview), (QStringList{"C0C0C0 C0C0C0 1 all", "C0C0C0 SILVER 1",
                                        "FF0000 FF0000 3 all", "FF0000 RED 1"}));
  click(ColoursModel::kValue);
  QCOMPARE(Rows(overview), (QStringList{"FF0000 FF0000 3 all", "C0C0C0 SILVER 1", "FF0000 RED 1",
                                        "C0C0C0 C0C0C0 1 all"}));
  QCOMPARE(header->sortIndicatorSection(), int(ColoursModel::kValue));
  click(ColoursModel::kConvertAll);  // no order of its own: the indicator stays
  QCOMPARE(header->sortIndicatorSection(), int(ColoursModel::kValue));
  QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
  click(ColoursModel::kCount);
  QCOMPARE(header->sortIndicatorSection(), int(ColoursModel::kCount));
  QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
  QCOMPARE(Rows(overview).front(), QStringLiteral("FF0000 FF0000 3 all"));
}

void ColoursOverviewTest::followsConvertAllUndoAndTyping() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  overview.lstColours_Choose(RowOf(overview, QStringLiteral("FF0000")));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("FF0000"));
  w.Palette().txtA->setText(QStringLiteral("00FF00"));
  w.Palette().chkALL->setChecked(true);
  QTest::mouseClick(w.Palette().cmdConvert, Qt::LeftButton);
  Settle(overview);
  // The converted row is gone, the new code counts them, and the name stays.
  QCOMPARE(Rows(overview), (QStringList{"00FF00 00FF00 3 all", "C0C0C0 C0C0C0 1 all",
                                        "FF0000 RED 1", "C0C0C0 SILVER 1"}));

  QTest::mouseClick(w.Palette().cmdUndo, Qt::LeftButton);
  Settle(overview);
  QCOMPARE(Rows(overview), (QStringList{"FF0000 FF0000 3 all", "C0C0C0 C0C0C0 1 all",
                                        "FF0000 RED 1", "C0C0C0 SILVER 1"}));

  // Typed at the end of the text, key by key.
  w.Select(kPage.size(), 0);
  w.txtSRC().setFocus();
  QTest::keyClicks(&w.txtSRC(), QStringLiteral(" color=navy color=Navy"));
  QVERIFY(overview.Counting());
  Settle(overview);
  QVERIFY(Rows(overview).contains(QStringLiteral("000080 NAVY 2")));
  QCOMPARE(overview.lblTotals->text(), QStringLiteral("色コード 3 種類、書き方 5 種類 (計 8 個)"));
}

// A text copied in several slices, typed into in the middle and at the start, so that the
// slices are read on both sides of the box's gap.
void ColoursOverviewTest::countsALargeTextWhereverTheCaretIs() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  while (page.size() < (std::size_t{9} << 20)) page += "<font color=red>x</font>\r\n";
  const std::size_t reds = page.size() / 26;
  page += "<b color=#0a0b0c>";
  w.Show(page);
  frmColours& overview = OpenOverview(w);
  QCOMPARE(Rows(overview),
           (QStringList{"FF0000 RED " + QString::number(reds), "0A0B0C 0A0B0C 1 all"}));

  const std::size_t middle = page.size() / 2 / 26 * 26;
  w.Select(middle, 0);
  w.txtSRC().setFocus();
  QTest::keyClicks(&w.txtSRC(), QStringLiteral("color=navy "));
  Settle(overview);
  w.Select(0, 0);
  QTest::keyClicks(&w.txtSRC(), QStringLiteral("color=Silver "));
  Settle(overview);
  QCOMPARE(Rows(overview),
           (QStringList{"FF0000 RED " + QString::number(reds), "0A0B0C 0A0B0C 1 all",
                        "000080 NAVY 1", "C0C0C0 SILVER 1"}));
  // The places are those of the text as it is now.
  overview.lstColours_Choose(RowOf(overview, QStringLiteral("NAVY")));
  QCOMPARE(w.Sel(), (Selection{middle + 13 + 6, 4}));
  overview.lstColours_Choose(RowOf(overview, QStringLiteral("0A0B0C")));
  QCOMPARE(w.Sel(), (Selection{page.size() + 13 + 11 - 7, 6}));
}

// Closed, it does no work on a change; opened again, it shows the text as it is.
void ColoursOverviewTest::aClosedOverviewCountsAgainWhenOpened() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  OpenOverview(w).close();
  w.Select(kPage.size(), 0);
  w.txtSRC().setFocus();
  QTest::keyClicks(&w.txtSRC(), QStringLiteral(" color=navy"));
  QVERIFY(!w.Palette().Colours());
  frmColours& overview = OpenOverview(w);
  QVERIFY(Rows(overview).contains(QStringLiteral("000080 NAVY 1")));
}

void ColoursOverviewTest::choosingARowMakesItTheBeforeColour() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show(kPage);
  frmColours& overview = OpenOverview(w);
  const std::size_t first = kPage.find("ff0000"), second = kPage.find("FF0000"),
                    third = kPage.find("ff0000", first + 1);
  const int row = RowOf(overview, QStringLiteral("FF0000"));
  // The first at or after the caret.
  w.Select(second, 0);
  overview.lstColours_Choose(row);
  QCOMPARE(w.Sel(), (Selection{second, 6}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("FF0000"));
  // Enter goes on to the next, and from the last round to the first.
  overview.lstColours->setCurrentIndex(overview.Model().index(row, ColoursModel::kValue));
  QTest::keyClick(&overview, Qt::Key_Return);
  QCOMPARE(w.Sel(), (Selection{third, 6}));
  overview.lstColours_Next(row);
  QCOMPARE(w.Sel(), (Selection{first, 6}));
  // A name shows its code, as the next-colour search would on landing there.
  w.Palette().txtB->clear();
  overview.lstColours_Choose(RowOf(overview, QStringLiteral("RED")));
  QCOMPARE(w.Sel(), (Selection{kPage.find("bgcolor=red") + 8, 3}));
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("FF0000"));
  QCOMPARE(w.Palette().cPicB->Colour(), kRed);
}

void ColoursOverviewTest::keepsItsPlaceInASectionOfItsOwnAndClosesAtShutDown() {
  ProgramFolder folder;
  {
    AppWindows w(folder);
    QVERIFY(w.Ready());
    frmColours& overview = OpenOverview(w);
    overview.resize(500, 300);
    w.Palette().close();
    QVERIFY(!w.Palette().Colours());
    QCOMPARE(w.processEnds, 1);
  }
  const QByteArray settings = folder.ReadSettings();
  const qsizetype location = settings.indexOf("[Location]");
  const qsizetype colours = settings.indexOf("[Colours]");
  QVERIFY2(location >= 0 && colours >= 0, settings.constData());
  // The six keys stay in their order in their section; the overview's are in its own.
  const QByteArray keys = settings.mid(location, colours > location ? colours - location : -1);
  qsizetype at = 0;
  for (const char* key : {"SLeft=", "STop=", "MLeft=", "MTop=", "MWidth=", "MHeight="}) {
    const qsizetype next = keys.indexOf(key, at);
    QVERIFY2(next >= at, key);
    at = next;
  }
  for (const char* key : {"Left=", "Top=", "Width=", "Height="}) {
    QVERIFY2(settings.mid(colours).contains(QByteArray("\n") + key), key);
  }
  // Opened again, it takes the size it was left at.
  AppWindows again(folder);
  frmColours& overview = OpenOverview(again);
  QCOMPARE(overview.size(), QSize(500, 300));
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ColoursOverviewTest)
#include "colours_overview_test.moc"
