// Opening documents by the File menu and by dropping files on the source box: the load, the
// palette reset, and failures that leave everything as it was.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "tests/app/documents_fixture.h"

using tintel::testing::Capture;
using tintel::testing::DocumentState;
using tintel::testing::Palette;
using tintel::testing::ToBytes;

namespace {

const QByteArray kFirst = "<body bgcolor=\"#ffffff\">\r\n<p>first</p>\r\n</body>\r\n";
const QByteArray kSecond = "<body text=red>\n<p>second</p>\n";

// Drops data on the source box as the desktop would: enter, move, drop.
void DropOnSource(tintel::frmTool& tool, QMimeData& data) {
  QWidget* target = tool.txtSRC().viewport();
  const QPoint at(10, 10);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

}  // namespace

class DocumentsOpenTest : public QObject {
  Q_OBJECT

 private slots:
  void openLoadsTheFileAndResetsThePalette();
  void cancelledDialogChangesNothing();
  void emptyFileLoadsAsEmptyText();
  void failedLoadChangesNothing_data();
  void failedLoadChangesNothing();
  void dropLoadsTheFirstLocalFile_data();
  void dropLoadsTheFirstLocalFile();
  void dropWithoutFilesIsIgnored_data();
  void dropWithoutFilesIsIgnored();
  void relativeDroppedPathBecomesFullPath();
};

void DocumentsOpenTest::openLoadsTheFileAndResetsThePalette() {
  Palette palette;
  palette.OpenWithBusyPalette(palette.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState busy = Capture(*palette.tool);
  QVERIFY(!busy.undoText.empty());  // the conversion took its snapshot
  QVERIFY(busy.selLength > 0);

  const QString second = palette.Write(QStringLiteral("second.html"), kSecond);
  palette.Open(second);

  QCOMPARE(palette.desktop.openDialogs, 2);
  QCOMPARE(palette.desktop.messages, QStringList());
  DocumentState expected;
  expected.caption = second;
  expected.text = kSecond;
  expected.selStart = 0;
  expected.selLength = 0;
  expected.cPicBButtonFace = true;
  expected.cPicB = palette.tool->cPicB->Colour();
  expected.cPicAButtonFace = true;
  expected.cPicA = palette.tool->cPicA->Colour();
  expected.undoEnabled = false;
  expected.undoText.clear();
  expected.undoSelStart = -1;
  expected.undoSelLength = -1;
  // Not part of the reset.
  expected.chkALL = busy.chkALL;
  expected.clickPos = busy.clickPos;
  QCOMPARE(Capture(*palette.tool), expected);
  // The load is no edit: the box has nothing to undo.
  QVERIFY(!palette.tool->txtSRC().isUndoAvailable());
}

void DocumentsOpenTest::cancelledDialogChangesNothing() {
  Palette palette;
  palette.OpenWithBusyPalette(palette.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState before = Capture(*palette.tool);
  palette.tool->mOpen_Click();  // no reply queued: the user cancels
  QCOMPARE(palette.desktop.openDialogs, 2);
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(palette.desktop.messages, QStringList());
}

void DocumentsOpenTest::emptyFileLoadsAsEmptyText() {
  Palette palette;
  palette.OpenWithBusyPalette(palette.Write(QStringLiteral("first.html"), kFirst));
  const QString empty = palette.Write(QStringLiteral("empty.html"), QByteArray());
  palette.Open(empty);
  QCOMPARE(palette.tool->Source().windowTitle(), empty);
  QCOMPARE(palette.tool->txtSRC().Text(), std::string_view());
  QVERIFY(!palette.tool->cmdUndo->isEnabled());
  QVERIFY(palette.tool->txtB->text().isEmpty());
  QVERIFY(palette.tool->conversion().UndoText().empty());
}

void DocumentsOpenTest::failedLoadChangesNothing_data() {
  QTest::addColumn<QString>("name");  // in the program folder
  QTest::addColumn<bool>("dropped");
  QTest::addColumn<bool>("withDocument");
  for (const bool dropped : {false, true}) {
    const char* way = dropped ? "dropped" : "opened";
    QTest::addRow("%s missing file", way) << "missing.html" << dropped << true;
    QTest::addRow("%s folder", way) << "folder" << dropped << true;
    QTest::addRow("%s path under a regular file", way) << "first.html/page.html" << dropped << true;
  }
  QTest::newRow("missing file before any document") << "missing.html" << false << false;
}

void DocumentsOpenTest::failedLoadChangesNothing() {
  QFETCH(QString, name);
  QFETCH(bool, dropped);
  QFETCH(bool, withDocument);
  Palette palette;
  palette.tool->Source().show();
  QVERIFY(QDir(palette.folder.path()).mkpath(QStringLiteral("folder")));
  const QString first = palette.Write(QStringLiteral("first.html"), kFirst);
  if (withDocument) palette.OpenWithBusyPalette(first);
  const DocumentState before = Capture(*palette.tool);

  const QString path = palette.Path(name);
  if (dropped) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    DropOnSource(*palette.tool, data);
  } else {
    palette.Open(path);
  }

  QCOMPARE(palette.desktop.messages.size(), 1);
  QVERIFY2(palette.desktop.messages.first().contains(path),
           qPrintable(palette.desktop.messages.first()));
  QCOMPARE(Capture(*palette.tool), before);
  QCOMPARE(palette.tool->Source().windowTitle(), withDocument ? first : QStringLiteral("tintel"));
}

void DocumentsOpenTest::dropLoadsTheFirstLocalFile_data() {
  QTest::addColumn<QStringList>("names");  // files of the drop, in order; "*" a web address
  QTest::addColumn<QString>("loaded");
  QTest::newRow("one file") << QStringList{"second.html"} << "second.html";
  QTest::newRow("three files") << QStringList{"second.html", "third.html", "first.html"}
                               << "second.html";
  QTest::newRow("a web address first") << QStringList{"*", "third.html"} << "third.html";
}

void DocumentsOpenTest::dropLoadsTheFirstLocalFile() {
  QFETCH(QStringList, names);
  QFETCH(QString, loaded);
  Palette palette;
  palette.tool->Source().show();
  palette.OpenWithBusyPalette(palette.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState busy = Capture(*palette.tool);
  palette.Write(QStringLiteral("second.html"), kSecond);
  palette.Write(QStringLiteral("third.html"), "third");

  QList<QUrl> urls;
  for (const QString& name : names) {
    urls.append(name == "*" ? QUrl(QStringLiteral("https://example.com/page.html"))
                            : QUrl::fromLocalFile(palette.Path(name)));
  }
  QMimeData data;
  data.setUrls(urls);
  data.setText(QStringLiteral("not inserted"));
  DropOnSource(*palette.tool, data);

  QCOMPARE(palette.desktop.messages, QStringList());
  const QString path = palette.Path(loaded);
  QCOMPARE(palette.tool->Source().windowTitle(), path);
  QCOMPARE(ToBytes(palette.tool->txtSRC().Text()), tintel::testing::ReadBytes(path));
  const DocumentState after = Capture(*palette.tool);
  QCOMPARE(after.selStart, 0u);
  QCOMPARE(after.selLength, 0u);
  QVERIFY(after.txtB.isEmpty() && after.txtA.isEmpty());
  QVERIFY(after.cPicBButtonFace && after.cPicAButtonFace);
  QVERIFY(!after.undoEnabled && after.undoText.empty());
  QCOMPARE(after.chkALL, busy.chkALL);
  QCOMPARE(after.clickPos, busy.clickPos);
}

void DocumentsOpenTest::dropWithoutFilesIsIgnored_data() {
  QTest::addColumn<bool>("withDocument");
  QTest::newRow("on a document") << true;
  QTest::newRow("before any document") << false;
}

void DocumentsOpenTest::dropWithoutFilesIsIgnored() {
  QFETCH(bool, withDocument);
  Palette palette;
  palette.tool->Source().show();
  if (withDocument)
    palette.OpenWithBusyPalette(palette.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState before = Capture(*palette.tool);

  QMimeData text;
  text.setText(QStringLiteral("dragged text"));
  DropOnSource(*palette.tool, text);
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/page.html"))});
  DropOnSource(*palette.tool, web);

  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(Capture(*palette.tool), before);
}

void DocumentsOpenTest::relativeDroppedPathBecomesFullPath() {
  // As the command line passes it: relative to the working folder.
  Palette palette;
  const QString path = palette.Write(QStringLiteral("second.html"), kSecond);
  const QString workingFolder = QDir::currentPath();
  QVERIFY(QDir::setCurrent(palette.folder.path()));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("second.html"))});
  palette.tool->OpenDroppedFile(&data);
  QDir::setCurrent(workingFolder);
  QCOMPARE(palette.desktop.messages, QStringList());
  QCOMPARE(palette.tool->Source().windowTitle(), path);
}

QTEST_MAIN(DocumentsOpenTest)
#include "documents_open_test.moc"
