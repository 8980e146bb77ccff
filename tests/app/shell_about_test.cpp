// The about box: as built, centred at every load, brought to the front where it was, OK and
// Enter close it, Escape does not.

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/frm_version.h"
#include "app/frm_www.h"
#include "app/program_icon.h"
#include "shell_fixture.h"

using namespace tintel;

namespace {

// The screen's centre and the window's, by the outer size, within rounding.
bool Centred(const QWidget& window) {
  const QPoint screen = QGuiApplication::primaryScreen()->geometry().center();
  const QPoint centre = window.frameGeometry().center();
  return std::abs(screen.x() - centre.x()) <= 1 && std::abs(screen.y() - centre.y()) <= 1;
}

frm_Version& Open(frmTool& tool) {
  tool.mVer->trigger();
  frm_Version* about = tool.About();
  if (about == nullptr) qFatal("the about box did not open");
  return *about;
}

}  // namespace

class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void builtAsDesigned();
  void centredAtEveryLoad();
  void openedAgainComesToTheFrontWhereItWas();
  void okAndEnterCloseEscapeDoesNot();
  void leavesTheMainWindowsUsable();
};

void AboutTest::builtAsDesigned() {
  ProgramFolder folder;
  StartedPalette palette(folder);
  frm_Version& about = Open(*palette.tool);

  QCOMPARE(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  QCOMPARE(about.parentWidget(), nullptr);
  const Qt::WindowFlags flags = about.windowFlags();
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
  QCOMPARE(about.windowHandle()->transientParent(), nullptr);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(about.minimumSize(), QSize(3945 / 15, 1125 / 15));
  QCOMPARE(about.maximumSize(), QSize(3945 / 15, 1125 / 15));
  QCOMPARE(about.size(), QSize(263, 75));

  QCOMPARE(about.Command1->text(), QStringLiteral("OK"));
  QVERIFY(about.Command1->isDefault());
  QCOMPARE(about.Command1->geometry(), QRect(205, 8, 53, 23));
  QCOMPARE(about.Label2[0]->text(), QStringLiteral("てぃんてる"));
  QCOMPARE(about.Label2[0]->geometry(), QRect(59, 14, 135, 19));
  QCOMPARE(about.Label2[1]->text(), QStringLiteral("Version 1.0.0"));
  QCOMPARE(about.Label2[1]->geometry(), QRect(101, 35, 101, 19));
  // The notice line at its designed left and width, raised where its face needs it to fit.
  QCOMPARE(about.Label1->x(), 52);
  QCOMPARE(about.Label1->width(), 185);
  QVERIFY(about.Label1->y() <= 62);
  QVERIFY(about.Label1->y() > about.Label2[1]->geometry().bottom());
  QVERIFY(about.Label1->y() + about.Label1->fontMetrics().height() <= about.height());
  QVERIFY(!about.Label1->text().isEmpty());
  QVERIFY(!about.Label1->text().contains('\n'));
  // One line that fits the label in its own font.
  QVERIFY(about.Label1->fontMetrics().horizontalAdvance(about.Label1->text()) <=
          about.Label1->width());

  QCOMPARE(about.Image1->pos(), QPoint(7, 13));
  QCOMPARE(about.Image1->pixmap().toImage(), ProgramPixmap().toImage());

  // The faces asked for by name, in the sizes of the design.
  QCOMPARE(about.font().families().value(0), QStringLiteral("ＭＳ Ｐ明朝"));
  QCOMPARE(about.font().pointSizeF(), 11.25);
  QVERIFY(about.font().bold());
  for (QWidget* gothic :
       {static_cast<QWidget*>(about.Command1), static_cast<QWidget*>(about.Label1)}) {
    QCOMPARE(gothic->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(gothic->font().pointSizeF(), 9.0);
    QVERIFY(!gothic->font().bold());
  }
  QCOMPARE(about.Label2[0]->font().families().value(0), QStringLiteral("ＭＳ Ｐ明朝"));
  QCOMPARE(about.Label2[0]->font().pointSizeF(), 9.75);
  QVERIFY(about.Label2[0]->font().bold());
  QCOMPARE(about.Label2[1]->font().families().value(0), QStringLiteral("Times New Roman"));
  QCOMPARE(about.Label2[1]->font().pointSizeF(), 9.75);
  QVERIFY(about.Label2[1]->font().bold());

  // The etched rule: a white row with a window-text row below it, across the whole width.
  const QImage image = about.grab().toImage();
  const QColor text = about.palette().color(QPalette::WindowText);
  for (const int x : {0, about.width() / 2, about.width() - 1}) {
    QCOMPARE(image.pixelColor(x, 58), QColor(Qt::white));
    QCOMPARE(image.pixelColor(x, 59), text);
  }
}

void AboutTest::centredAtEveryLoad() {
  ProgramFolder folder;
  StartedPalette palette(folder);
  frm_Version& first = Open(*palette.tool);
  QVERIFY(Centred(first));

  first.move(10, 20);
  QVERIFY(!Centred(first));
  QTest::mouseClick(first.Command1, Qt::LeftButton);
  QVERIFY(!first.isVisible());
  QCOMPARE(palette.tool->About(), nullptr);

  frm_Version& second = Open(*palette.tool);
  QVERIFY(Centred(second));
}

void AboutTest::openedAgainComesToTheFrontWhereItWas() {
  ProgramFolder folder;
  StartedPalette palette(folder);
  frm_Version& about = Open(*palette.tool);
  about.move(40, 50);
  const QRect where = about.frameGeometry();
  palette.tool->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(palette.tool.get()));

  frm_Version& again = Open(*palette.tool);
  QCOMPARE(&again, &about);
  QCOMPARE(again.frameGeometry(), where);
  QVERIFY(QTest::qWaitForWindowActive(&again));
}

void AboutTest::okAndEnterCloseEscapeDoesNot() {
  ProgramFolder folder;
  StartedPalette palette(folder);
  frm_Version& about = Open(*palette.tool);
  QVERIFY(QTest::qWaitForWindowActive(&about));
  QTest::keyClick(&about, Qt::Key_Escape);
  QVERIFY(about.isVisible());
  QTest::keyClick(&about, Qt::Key_Return);
  QVERIFY(!about.isVisible());
  QCOMPARE(palette.tool->About(), nullptr);

  frm_Version& box = Open(*palette.tool);
  QTest::keyClick(&box, Qt::Key_Enter);
  QVERIFY(!box.isVisible());

  // Its close box closes it too.
  frm_Version& third = Open(*palette.tool);
  QVERIFY(third.close());
  QCOMPARE(palette.tool->About(), nullptr);
}

void AboutTest::leavesTheMainWindowsUsable() {
  ProgramFolder folder;
  StartedPalette palette(folder);
  frm_Version& about = Open(*palette.tool);
  QVERIFY(!about.isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(palette.tool->isEnabled());
  QVERIFY(palette.tool->Source().isEnabled());
  QVERIFY(palette.processEnds == 0);
}

QTEST_MAIN(AboutTest)
#include "shell_about_test.moc"
