// A typical use from the palette, end to end on the real windows: open a page, find its next
// colour, type the new one, convert, undo, convert all and save.

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

std::string Replaced(std::string text, std::size_t at, const std::string& code) {
  return text.replace(at, code.size(), code);
}

class PaletteTypicalUseTest : public QObject {
  Q_OBJECT

 private slots:
  void openFindTypeConvertUndoConvertAllSave();
};

void PaletteTypicalUseTest::openFindTypeConvertUndoConvertAllSave() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  tintel::frmTool& palette = w.Palette();
  const QString path = folder.FilePath(QStringLiteral("page.html"));
  QVERIFY(QFile::copy(QStringLiteral(TINTEL_TEST_DATA "/palette_page.html"), path));
  const QByteArray original = ReadBytes(path);
  const std::string page = original.toStdString();

  // Leftovers of an earlier document and its conversion, which the opening clears.
  w.Show("<font color=#ff0000>", QStringLiteral("/pages/earlier.html"));
  QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  palette.txtA->setText(QStringLiteral("123456"));
  QTest::mouseClick(palette.cmdConvert, Qt::LeftButton);
  QVERIFY(palette.cmdUndo->isEnabled());
  QVERIFY(!palette.cPicA->ShowsButtonFace());

  // 1. File > Open.
  w.desktop.openReplies.push_back(path);
  palette.mOpen->trigger();
  QCOMPARE(w.Text(), page);
  QCOMPARE(w.Source().windowTitle(), path);
  QCOMPARE(palette.txtA->text(), QString());
  QCOMPARE(palette.txtB->text(), QString());
  QVERIFY(palette.cPicA->ShowsButtonFace());
  QVERIFY(palette.cPicB->ShowsButtonFace());
  QVERIFY(!palette.cmdUndo->isEnabled());
  QCOMPARE(palette.Conversion().UndoText(), std::string());

  // 2. Next, twice: the body colour, then the heading's.
  QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  QCOMPARE(w.Sel(), (Selection{61, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("FFFFF0"));
  QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  QCOMPARE(w.Sel(), (Selection{98, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("FF0000"));
  QCOMPARE(palette.cPicB->Colour(), kRed);

  // 3. The new colour typed.
  QTest::keyClicks(palette.txtA, "00ff00");
  QCOMPARE(palette.txtA->text(), QStringLiteral("00FF00"));
  QCOMPARE(palette.cPicA->Colour(), kGreen);
  QCOMPARE(w.Sel(), (Selection{98, 6}));

  // 4. Convert the selected value; the file is not touched until it is saved.
  QTest::mouseClick(palette.cmdConvert, Qt::LeftButton);
  QCOMPARE(w.Text(), Replaced(page, 98, "00FF00"));
  QCOMPARE(w.Sel(), (Selection{98, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("00FF00"));
  QCOMPARE(palette.cPicB->Colour(), kGreen);
  QVERIFY(palette.cmdUndo->isEnabled());
  QCOMPARE(ReadBytes(path), original);

  // Undo.
  QTest::mouseClick(palette.cmdUndo, Qt::LeftButton);
  QCOMPARE(w.Text(), page);
  QCOMPARE(w.Sel(), (Selection{98, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("FF0000"));
  QCOMPARE(palette.cPicB->Colour(), kRed);
  QVERIFY(!palette.cmdUndo->isEnabled());

  // Convert all: every way the page writes FF0000, but not the name red.
  palette.chkALL->setChecked(true);
  QTest::mouseClick(palette.cmdConvert, Qt::LeftButton);
  const std::string converted =
      Replaced(Replaced(Replaced(page, 98, "00FF00"), 150, "00FF00"), 208, "00FF00");
  QCOMPARE(w.Text(), converted);
  QCOMPARE(w.Sel(), (Selection{98, 6}));
  QCOMPARE(palette.txtB->text(), QStringLiteral("00FF00"));
  QCOMPARE(palette.cPicB->Colour(), kGreen);
  QVERIFY(palette.cmdUndo->isEnabled());

  // 5. File > Save writes the text back over the file, line ends as they were.
  palette.mSaveU->trigger();
  QVERIFY(w.desktop.messages.isEmpty());
  QCOMPARE(ReadBytes(path), QByteArray::fromStdString(converted));
  QCOMPARE(w.Source().windowTitle(), path);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::PaletteTypicalUseTest)
#include "palette_typical_use_test.moc"
