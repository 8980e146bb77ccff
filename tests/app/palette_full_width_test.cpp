// 色変更後 typed through a Japanese input method: the full-width code it commits is taken as
// the ASCII code, painted, written back in ASCII and converted with.

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// What an input method does when the user confirms what was typed.
void Commit(QLineEdit* box, const QString& text) {
  box->setFocus();
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(box, &commit);
}

class PaletteFullWidthTest : public QObject {
  Q_OBJECT

 private slots:
  void committedFullWidthCodePaintsAndIsWrittenInAscii();
  void fullWidthCodeConverts();
};

void PaletteFullWidthTest::committedFullWidthCodePaintsAndIsWrittenInAscii() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  QLineEdit* txtA = w.Palette().txtA;

  Commit(txtA, QStringLiteral("ＦＦ００"));
  QCOMPARE(txtA->text(), QStringLiteral("ＦＦ００"));  // not a code yet: left alone
  QVERIFY(w.Palette().cPicA->ShowsButtonFace());

  Commit(txtA, QStringLiteral("ｆｆ"));
  QCOMPARE(txtA->text(), QStringLiteral("FF00FF"));
  QVERIFY(!w.Palette().cPicA->ShowsButtonFace());
  QCOMPARE(w.Palette().cPicA->Colour(), kMagenta);
  QVERIFY(w.desktop.messages.isEmpty());
}

void PaletteFullWidthTest::fullWidthCodeConverts() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show("<font color=#0000ff>x</font>");
  w.Select(13, 6);
  // Set as the box's text, so the convert sees it exactly as typed even before the change
  // handler has written it back.
  const QSignalBlocker quiet(w.Palette().txtA);
  w.Palette().txtA->setText(QStringLiteral("ＦＦ００００"));
  QTest::mouseClick(w.Palette().cmdConvert, Qt::LeftButton);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Text(), std::string("<font color=#FF0000>x</font>"));
  QCOMPARE(w.Palette().cPicA->Colour(), kRed);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PaletteFullWidthTest)
#include "palette_full_width_test.moc"
