// The progress of a long convert-all: when its dialog appears, and that no input reaches any
// window while the run lasts.

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <thread>

#include "app/palette/convert_progress.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

using namespace std::chrono_literals;

class PaletteProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void shortRunShowsNoDialog();
  void longRunShowsHowFarItIs();
  void inputDuringTheRunIsDropped();
};

void PaletteProgressTest::shortRunShowsNoDialog() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  ConvertProgress progress(&w.Palette(), 1h);
  for (std::size_t done = 0; done <= 10; ++done) progress.Report(done, 10);
  QVERIFY(progress.Dialog() == nullptr);
  QVERIFY(w.Palette().findChild<QProgressDialog*>() == nullptr);
  progress.Finish();
}

void PaletteProgressTest::longRunShowsHowFarItIs() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  ConvertProgress progress(&w.Palette(), 0ms);
  progress.Report(1, 4);
  QProgressDialog* dialog = progress.Dialog();
  QVERIFY(dialog != nullptr);
  QVERIFY(dialog->isVisible());
  QCOMPARE(dialog->parentWidget(), &w.Palette());
  QCOMPARE(dialog->windowModality(), Qt::WindowModal);
  const int quarter = dialog->value();
  QVERIFY(quarter > dialog->minimum());

  std::this_thread::sleep_for(50ms);
  progress.Report(3, 4);
  const int threeQuarters = dialog->value();
  QVERIFY(threeQuarters > quarter);
  progress.Report(4, 4);  // the end of the walk shows at once
  QVERIFY(dialog->value() > threeQuarters);
  QVERIFY(dialog->value() <= dialog->maximum());

  // Escape and the close box leave it up while the run goes on.
  QTest::keyClick(dialog, Qt::Key_Escape);
  dialog->close();
  QVERIFY(progress.Dialog() != nullptr);

  progress.Finish();
  QVERIFY(progress.Dialog() == nullptr);
}

void PaletteProgressTest::inputDuringTheRunIsDropped() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show("<p color=red></p>");
  tintel::TxtSrc& box = w.txtSRC();
  {
    // Before the dialog shows, and while it is up.
    ConvertProgress progress(&w.Palette(), 0ms);
    PostKey(&box, Qt::Key_A, QStringLiteral("a"));
    progress.Report(1, 2);
    QVERIFY(progress.Dialog() != nullptr);
    PostKey(&box, Qt::Key_B, QStringLiteral("b"));
    QTest::mouseClick(w.Palette().cmdNextSerch, Qt::LeftButton);
    std::this_thread::sleep_for(50ms);
    progress.Report(2, 2);
    PostKey(&box, Qt::Key_C, QStringLiteral("c"));
    progress.Finish();
  }
  {
    // A short run that never shows its dialog.
    ConvertProgress progress(&w.Palette(), 1h);
    PostKey(&box, Qt::Key_D, QStringLiteral("d"));
    progress.Report(1, 1);
    progress.Finish();
  }
  QCOMPARE(w.Text(), std::string("<p color=red></p>"));
  QCOMPARE(w.Sel(), (tintel::Selection{0, 0}));  // the click on next did not search

  // Once the run has ended, keys reach the box again.
  PostKey(&box, Qt::Key_E, QStringLiteral("e"));
  QCoreApplication::processEvents();
  QCOMPARE(w.Text(), std::string("e<p color=red></p>"));
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PaletteProgressTest)
#include "palette_progress_test.moc"
