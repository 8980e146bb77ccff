// The three ways out: each writes the six keys once, in their order, with the geometry the
// windows report, closes the about box, and ends the process once.

#include <QAction>
#include <QApplication>
#include <QTest>
#include <functional>

#include "app/windows/frm_version.h"
#include "app/windows/frm_www.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// The value each data row carries to choose how the program is left.
enum class Way { PaletteCloseBox, SourceCloseBox, FileExit };

// close() sends the window the same close event as its close box, and trigger() fires the menu
// item as a click would, so the tests run the program's own handlers.
void TakeWayOut(frmTool& tool, Way way) {
  switch (way) {
    case Way::PaletteCloseBox:
      tool.close();
      break;
    case Way::SourceCloseBox:
      tool.Source().close();
      break;
    case Way::FileExit:
      tool.mEnd->trigger();
      break;
  }
}

// The "key=value" lines of one section, in file order, without line ends.
QList<QByteArray> SectionLines(const QByteArray& file, const QByteArray& section) {
  // Lines are collected between the wanted header and the next one. Order and duplicates are kept,
  // so a comparison with a list also finds a key written twice or in the wrong place.
  QList<QByteArray> lines;
  bool inside = false;
  for (QByteArray line : file.split('\n')) {
    // Splitting at the line feed leaves the carriage return of a CRLF file on the line; without
    // this neither headers nor values would compare equal.
    if (line.endsWith('\r')) line.chop(1);
    if (line.startsWith('[')) {
      // Any other header sets this to false and so ends the section.
      inside = line == "[" + section + "]";
      continue;
    }
    // Trimming only decides whether the line is blank; the line itself is kept with its spaces.
    if (inside && !line.trimmed().isEmpty()) lines << line;
  }
  return lines;
}

// Counts about boxes that are on screen. Hidden ones are passed over, which is why AboutBoxes
// exists beside it.
int OpenAboutBoxes() {
  int open = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<frm_Version*>(window) != nullptr && window->isVisible()) ++open;
  }
  return open;
}

// Counts hidden about boxes too, so 0 means that none exists, not merely that none shows.
int AboutBoxes() {
  int made = 0;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<frm_Version*>(window) != nullptr) ++made;
  }
  return made;
}

}  // namespace
}  // namespace tintel::testing

// Declares Way to the meta-type system behind addColumn and QFETCH. The macro has to stand outside
// any namespace, so the namespaces are closed above and reopened below.
Q_DECLARE_METATYPE(tintel::testing::Way)

namespace tintel::testing {
namespace {

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// made there.
class ShutDownTest : public QObject {
  Q_OBJECT

 private slots:
  void writesTheSixKeysOnceInOrder_data();
  void writesTheSixKeysOnceInOrder();
  void otherSectionsAndLinesStayAsTheyWere_data();
  void otherSectionsAndLinesStayAsTheyWere();
  void minimisedSourceWindowStoresWhatItReports();
  void unwritableSettingsFolderIsSilent();
};

// Each way out appears with the about box closed and open.
void ShutDownTest::writesTheSixKeysOnceInOrder_data() {
  QTest::addColumn<Way>("way");
  QTest::addColumn<bool>("aboutOpen");
  QTest::newRow("palette close box") << Way::PaletteCloseBox << false;
  QTest::newRow("source close box") << Way::SourceCloseBox << false;
  QTest::newRow("File > Exit") << Way::FileExit << false;
  QTest::newRow("palette close box, about box open") << Way::PaletteCloseBox << true;
  QTest::newRow("source close box, about box open") << Way::SourceCloseBox << true;
  QTest::newRow("File > Exit, about box open") << Way::FileExit << true;
}

void ShutDownTest::writesTheSixKeysOnceInOrder() {
  QFETCH(Way, way);
  QFETCH(bool, aboutOpen);
  ProgramFolder folder;
  AppWindows w(folder);
  frmTool& tool = w.Palette();
  frmWWW& source = tool.Source();
  if (aboutOpen) {
    tool.mVer->trigger();
    QVERIFY(tool.About() != nullptr);
  }

  // Places the user moved the windows to (outer corner; 15 twips to the pixel).
  tool.move(30, 45);
  source.move(60, 75);
  source.resize(400, 300);
  // Read while the window is still up, since the expected sizes below depend on it.
  const QMargins frame = source.windowHandle()->frameMargins();
  QCOMPARE(tool.frameGeometry().topLeft(), QPoint(30, 45));
  QCOMPARE(source.frameGeometry().topLeft(), QPoint(60, 75));

  TakeWayOut(tool, way);

  QCOMPARE(w.processEnds, 1);
  QVERIFY(!tool.isVisible());
  QVERIFY(!source.isVisible());
  QCOMPARE(OpenAboutBoxes(), 0);
  QCOMPARE(tool.About(), nullptr);
  if (!aboutOpen) QCOMPARE(AboutBoxes(), 0);  // never opened: not opened to close it
  QVERIFY(w.desktop.messages.isEmpty());

  // Places are pixels times 15: 30 gives 450 and 75 gives 1125. Sizes are outer ones, so the frame
  // is added to the client size first; with 2 pixels on either side the width would be (400 + 4) *
  // 15 = 6060.
  const QList<QByteArray> expected = {
      "SLeft=450",
      "STop=675",
      "MLeft=900",
      "MTop=1125",
      "MWidth=" + QByteArray::number((400 + frame.left() + frame.right()) * 15),
      "MHeight=" + QByteArray::number((300 + frame.top() + frame.bottom()) * 15),
  };
  const QByteArray file = folder.ReadSettings();
  QCOMPARE(SectionLines(file, "Location"), expected);
  // One bracket means one section header: the keys were not spread over a second [Location].
  QCOMPARE(file.count('['), 1);

  // Later close requests are no second shut-down: nothing is written, nothing ends again.
  QVERIFY(QFile::remove(folder.SettingsPath()));
  // The file has just been removed, so a further write would show up as a new file.
  tool.close();
  source.close();
  tool.mEnd->trigger();
  QVERIFY(!folder.HasSettings());
  QCOMPARE(w.processEnds, 1);
}

void ShutDownTest::otherSectionsAndLinesStayAsTheyWere_data() {
  QTest::addColumn<Way>("way");
  QTest::newRow("palette close box") << Way::PaletteCloseBox;
  QTest::newRow("source close box") << Way::SourceCloseBox;
  QTest::newRow("File > Exit") << Way::FileExit;
}

void ShutDownTest::otherSectionsAndLinesStayAsTheyWere() {
  QFETCH(Way, way);
  ProgramFolder folder;
  const QByteArray before =
      "; window places and the document code page\r\n"
      "[Document]\r\n"
      "Encoding=UTF-8\r\n"
      "\r\n"
      "[Location]\r\n"
      "SLeft=150\r\n"
      "STop=150\r\n"
      "MLeft=3000\r\n"
      "MTop=0\r\n"
      "MWidth=6000\r\n"
      "MHeight=4500\r\n"
      "\r\n"
      "[Other]\r\n"
      "key = kept as written  \r\n";
  folder.WriteSettings(before);
  AppWindows w(folder);
  // The source window is moved but not resized, so its stored size of 6000 by 4500 twips, 400 by
  // 300 pixels, has to come back as the same numbers.
  w.Palette().move(0, 15);
  w.Palette().Source().move(300, 30);
  TakeWayOut(w.Palette(), way);

  // The expected file is the old one with the four place values edited. Each searched text occurs
  // once in it, so replace() touches nothing else. The comparison is byte for byte and so covers
  // the comment, the blank lines and the trailing spaces.
  QByteArray after = before;
  after.replace("SLeft=150", "SLeft=0");
  after.replace("STop=150", "STop=225");
  after.replace("MLeft=3000", "MLeft=4500");
  after.replace("MTop=0", "MTop=450");
  QCOMPARE(folder.ReadSettings(), after);
  QCOMPARE(w.processEnds, 1);
}

void ShutDownTest::minimisedSourceWindowStoresWhatItReports() {
  ProgramFolder folder;
  AppWindows w(folder);
  frmWWW& source = w.Palette().Source();
  source.showMinimized();
  // The window state may change only after events are processed, so this waits instead of checking
  // once.
  QTRY_VERIFY(source.isMinimized());
  // Taken before the close, as this is the geometry the shut-down should store.
  const QRect reported = source.frameGeometry();
  source.close();
  const QList<QByteArray> lines = SectionLines(folder.ReadSettings(), "Location");
  // Checked before the indexing below, which needs all six lines. The first two belong to the
  // palette.
  QCOMPARE(lines.size(), 6);
  QCOMPARE(lines[2], "MLeft=" + QByteArray::number(reported.x() * 15));
  QCOMPARE(lines[3], "MTop=" + QByteArray::number(reported.y() * 15));
  QCOMPARE(lines[4], "MWidth=" + QByteArray::number(reported.width() * 15));
  QCOMPARE(lines[5], "MHeight=" + QByteArray::number(reported.height() * 15));
  QCOMPARE(w.processEnds, 1);
}

void ShutDownTest::unwritableSettingsFolderIsSilent() {
  // A settings path that cannot be a file: the writes fail, the program still ends.
  ProgramFolder folder;
  // A folder of that name has to exist before the windows are made, so that reading at start-up
  // meets it as well.
  QVERIFY(QDir().mkdir(folder.SettingsPath()));
  AppWindows w(folder);
  w.Palette().close();
  QCOMPARE(w.processEnds, 1);
  QVERIFY(w.desktop.messages.isEmpty());
  // The folder is still there: it was not replaced by a file.
  QVERIFY(QFileInfo(folder.SettingsPath()).isDir());
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ShutDownTest)
#include "shell_shutdown_test.moc"
