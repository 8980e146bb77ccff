// The CSS reach on the real windows: chosen in the colour menu and kept in tintel.ini, the
// next-colour search over every CSS and HTML value with txtB showing its code, convert-all of
// every written form of a colour as one step that 変更前に戻す takes back whole, and the
// overview's rows by code.

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <string>
#include "app/palette/swatch.h"

#include "app/overview/frm_colours.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

void Press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

const std::string kPage =
    "<style>p { color: #f00; background: rgb(0 0 255 / 50%) }</style>\n"
    "<p>color: #fff and decade</p><font color=red>x</font>\n"
    "<div style=\"border: 1px solid hsl(0, 100%, 50%)\">";

class PaletteCssReachTest : public QObject {
  Q_OBJECT

 private slots:
  void theReachIsChosenInTheMenuAndKept();
  void nextColourStepsThroughEveryCssValueAndShowsItsCode();
  void convertAllConvertsEveryFormAndUndoTakesItBackWhole();
  void theOverviewHasOneRowPerCode();
};

void PaletteCssReachTest::theReachIsChosenInTheMenuAndKept() {
  ProgramFolder folder;
  {
    AppWindows w(folder);
    QVERIFY(w.Ready());
    QVERIFY(w.Palette().mReachColor->isChecked());
    QVERIFY(!w.Palette().mReachCss->isChecked());
    QCOMPARE(w.Palette().ChosenReach(), ReachKind::kColor);
    w.Palette().mReachCss->trigger();
    QVERIFY(w.Palette().mReachCss->isChecked());
    QVERIFY(!w.Palette().mReachColor->isChecked());
    QVERIFY(folder.ReadSettings().contains("[Search]\r\nReach=css"));
  }
  {
    AppWindows w(folder);
    QCOMPARE(w.Palette().ChosenReach(), ReachKind::kCss);
    QVERIFY(w.Palette().mReachCss->isChecked());
    w.Palette().mReachColor->trigger();
    QVERIFY(folder.ReadSettings().contains("Reach=color"));
  }
  // An unknown value is today's search.
  folder.WriteSettings("[Search]\r\nReach=everything\r\n");
  AppWindows w(folder);
  QCOMPARE(w.Palette().ChosenReach(), ReachKind::kColor);
  QVERIFY(w.Palette().mReachColor->isChecked());
}

void PaletteCssReachTest::nextColourStepsThroughEveryCssValueAndShowsItsCode() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().mReachCss->trigger();
  w.Show(kPage);
  struct Step {
    std::string_view value;
    QString code;
  };
  const Step steps[] = {{"#f00", "FF0000"},
                        {"rgb(0 0 255 / 50%)", "0000FF"},
                        {"red", "FF0000"},
                        {"hsl(0, 100%, 50%)", "FF0000"}};
  for (const Step& step : steps) {
    Press(w.Palette().cmdNextSerch);
    QCOMPARE(w.Sel(), (Selection{kPage.find(step.value), step.value.size()}));
    QCOMPARE(w.Palette().txtB->text(), step.code);
    // cPicB shows the value's alpha (over a checker pattern below 1).
    QCOMPARE(w.Palette().cPicB->Alpha(),
             step.value.find("/ 50%") != std::string_view::npos ? 0.5 : 1.0);
  }
  // Nothing follows: the selection stays.
  Press(w.Palette().cmdNextSerch);
  QCOMPARE(w.Sel().start, kPage.find("hsl("));
  Press(w.Palette().cmdBackSerch);
  QCOMPARE(w.Sel().start, kPage.find("red"));
}

void PaletteCssReachTest::convertAllConvertsEveryFormAndUndoTakesItBackWhole() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().mReachCss->trigger();
  w.Show(kPage);
  Press(w.Palette().cmdNextSerch);  // #f00: txtB shows FF0000
  QTest::keyClicks(w.Palette().txtA, "00AA00");
  w.Palette().chkALL->setChecked(true);
  Press(w.Palette().cmdConvert);
  QCOMPARE(w.Text(),
           std::string("<style>p { color: #0a0; background: rgb(0 0 255 / 50%) }</style>\n"
                       "<p>color: #fff and decade</p><font color=00AA00>x</font>\n"
                       "<div style=\"border: 1px solid hsl(120, 100%, 33.3%)\">"));
  Press(w.Palette().cmdUndo);
  QCOMPARE(w.Text(), kPage);
  // The box's own undo takes the whole convert-all back in one step too.
  Press(w.Palette().cmdConvert);
  w.txtSRC().undo();
  QCOMPARE(w.Text(), kPage);

  // One value converted alone keeps its own form and alpha.
  w.Palette().chkALL->setChecked(false);
  w.Select(0, 0);
  Press(w.Palette().cmdNextSerch);
  Press(w.Palette().cmdNextSerch);  // rgb(0 0 255 / 50%)
  QCOMPARE(w.Palette().txtB->text(), QStringLiteral("0000FF"));
  Press(w.Palette().cmdConvert);
  std::string one = kPage;
  one.replace(kPage.find("rgb(0 0 255 / 50%)"), 18, "rgb(0 170 0 / 50%)");
  QCOMPARE(w.Text(), one);
}

void PaletteCssReachTest::theOverviewHasOneRowPerCode() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().mReachCss->trigger();
  w.Show(kPage);
  w.Palette().mColoursUsed->trigger();
  frmColours* colours = w.Palette().Colours();
  QVERIFY(colours);
  QTRY_VERIFY(!colours->Counting());
  const ColoursModel& model = colours->Model();
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.index(0, ColoursModel::kCode).data().toString(), QStringLiteral("FF0000"));
  QCOMPARE(model.index(0, ColoursModel::kCount).data().toULongLong(), 3ull);
  QCOMPARE(model.index(0, ColoursModel::kValue).data().toString(),
           QString::fromUtf8("#f00 ×1、red ×1、hsl(0, 100%, 50%) ×1"));
  QCOMPARE(model.index(0, ColoursModel::kConvertAll).data().toString(),
           QString::fromUtf8("まとめて変換"));
  // An opaque colour is a plain swatch; one with alpha below 1 lies over a checker pattern.
  QCOMPARE(model.index(0, ColoursModel::kSwatch).data(Qt::DecorationRole).metaType().id(),
           QMetaType::QColor);
  const QVariant translucent = model.index(1, ColoursModel::kSwatch).data(Qt::DecorationRole);
  QCOMPARE(model.index(1, ColoursModel::kCode).data().toString(), QStringLiteral("0000FF"));
  QCOMPARE(translucent.metaType().id(), QMetaType::QPixmap);
  const QImage checker = translucent.value<QPixmap>().toImage();
  // Half blue over white and over grey: two blues that differ.
  QVERIFY(checker.pixelColor(0, 0) != checker.pixelColor(4, 0));
  QVERIFY(checker.pixelColor(0, 0).blue() > checker.pixelColor(0, 0).red());
  // Choosing the row steps through its values from the caret on (put back at the start: the
  // list, given the focus as it shows, may have chosen its first row already).
  w.Select(0, 0);
  colours->lstColours_Next(0);
  QCOMPARE(w.Sel().start, kPage.find("#f00"));
  colours->lstColours_Next(0);
  QCOMPARE(w.Sel().start, kPage.find("red"));
  colours->lstColours_Next(0);
  QCOMPARE(w.Sel().start, kPage.find("hsl("));
  // A 変更後 code for the row converts every form of its code in one step.
  QVERIFY(colours->Model().setData(colours->Model().index(0, ColoursModel::kAfter),
                                   QStringLiteral("00AA00"), Qt::EditRole));
  QTest::mouseClick(colours->cmdApplyAfter, Qt::LeftButton);
  QCOMPARE(w.Text(),
           std::string("<style>p { color: #0a0; background: rgb(0 0 255 / 50%) }</style>\n"
                       "<p>color: #fff and decade</p><font color=00AA00>x</font>\n"
                       "<div style=\"border: 1px solid hsl(120, 100%, 33.3%)\">"));
  QTest::mouseClick(w.Palette().cmdUndo, Qt::LeftButton);
  QCOMPARE(w.Text(), kPage);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PaletteCssReachTest)
#include "palette_css_reach_test.moc"
