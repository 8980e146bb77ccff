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

#include "app/shell/program_icon.h"
#include "app/windows/frm_version.h"
#include "app/windows/frm_www.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// The screen's centre and the window's, by the outer size, within rounding.
bool Centred(const QWidget& window) {
  const QPoint screen = QGuiApplication::primaryScreen()->geometry().center();
  const QPoint centre = window.frameGeometry().center();
  return std::abs(screen.x() - centre.x()) <= 1 && std::abs(screen.y() - centre.y()) <= 1;
}

// A control as the layout table writes it: name, caption in quotes, then its place.
QString Placed(const char* name, const QWidget& control, const QString& caption) {
  const QRect r = control.geometry();
  return QStringLiteral("%1: \"%2\" at %3,%4 %5x%6")
      .arg(QLatin1String(name), caption)
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height());
}

// A widget's face as the layout table writes it: the first family asked for, the size in
// points (shortest form: 9, 9.75) and "bold" where it is.
QString Face(const char* name, const QWidget& widget) {
  const QFont font = widget.font();
  return QStringLiteral("%1: %2 %3pt%4")
      .arg(QLatin1String(name), font.families().value(0))
      .arg(font.pointSizeF())
      .arg(font.bold() ? QStringLiteral(" bold") : QString());
}

frm_Version& Open(frmTool& tool) {
  tool.mVer->trigger();
  frm_Version* about = tool.About();
  if (about == nullptr) qFatal("the about box did not open");
  return *about;
}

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
  AppWindows w(folder);
  frm_Version& about = Open(w.Palette());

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

  // The captions and places of the design, one line a control.
  QCOMPARE((QStringList{Placed("Command1", *about.Command1, about.Command1->text()),
                        Placed("Label2(0)", *about.Label2[0], about.Label2[0]->text()),
                        Placed("Label2(1)", *about.Label2[1], about.Label2[1]->text())}),
           (QStringList{QStringLiteral("Command1: \"OK\" at 205,8 53x23"),
                        QStringLiteral("Label2(0): \"てぃんてる\" at 59,14 135x19"),
                        QStringLiteral("Label2(1): \"Version 1.0.0\" at 101,35 101x19")}));
  QVERIFY(about.Command1->isDefault());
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
  QCOMPARE((QStringList{Face("frm_Version", about), Face("Command1", *about.Command1),
                        Face("Label1", *about.Label1), Face("Label2(0)", *about.Label2[0]),
                        Face("Label2(1)", *about.Label2[1])}),
           (QStringList{QStringLiteral("frm_Version: ＭＳ Ｐ明朝 11.25pt bold"),
                        QStringLiteral("Command1: ＭＳ Ｐゴシック 9pt"),
                        QStringLiteral("Label1: ＭＳ Ｐゴシック 9pt"),
                        QStringLiteral("Label2(0): ＭＳ Ｐ明朝 9.75pt bold"),
                        QStringLiteral("Label2(1): Times New Roman 9.75pt bold")}));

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
  AppWindows w(folder);
  frm_Version& first = Open(w.Palette());
  QVERIFY(Centred(first));

  first.move(10, 20);
  QVERIFY(!Centred(first));
  QTest::mouseClick(first.Command1, Qt::LeftButton);
  QVERIFY(!first.isVisible());
  QCOMPARE(w.Palette().About(), nullptr);

  frm_Version& second = Open(w.Palette());
  QVERIFY(Centred(second));
}

void AboutTest::openedAgainComesToTheFrontWhereItWas() {
  ProgramFolder folder;
  AppWindows w(folder);
  frm_Version& about = Open(w.Palette());
  about.move(40, 50);
  const QRect where = about.frameGeometry();
  w.Palette().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.Palette()));

  frm_Version& again = Open(w.Palette());
  QCOMPARE(&again, &about);
  QCOMPARE(again.frameGeometry(), where);
  QVERIFY(QTest::qWaitForWindowActive(&again));
}

void AboutTest::okAndEnterCloseEscapeDoesNot() {
  ProgramFolder folder;
  AppWindows w(folder);
  frm_Version& about = Open(w.Palette());
  QVERIFY(QTest::qWaitForWindowActive(&about));
  QTest::keyClick(&about, Qt::Key_Escape);
  QVERIFY(about.isVisible());
  QTest::keyClick(&about, Qt::Key_Return);
  QVERIFY(!about.isVisible());
  QCOMPARE(w.Palette().About(), nullptr);

  frm_Version& box = Open(w.Palette());
  QTest::keyClick(&box, Qt::Key_Enter);
  QVERIFY(!box.isVisible());

  // Its close box closes it too.
  frm_Version& third = Open(w.Palette());
  QVERIFY(third.close());
  QCOMPARE(w.Palette().About(), nullptr);
}

void AboutTest::leavesTheMainWindowsUsable() {
  ProgramFolder folder;
  AppWindows w(folder);
  frm_Version& about = Open(w.Palette());
  QVERIFY(!about.isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(w.Palette().isEnabled());
  QVERIFY(w.Palette().Source().isEnabled());
  QVERIFY(w.processEnds == 0);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::AboutTest)
#include "shell_about_test.moc"
