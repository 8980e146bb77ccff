// Opening documents by the File menu and by dropping files on the source box: the load, the
// palette reset, and failures that leave everything as it was.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

const QByteArray kFirst = "<body bgcolor=\"#ffffff\">\r\n<p>first</p>\r\n</body>\r\n";
const QByteArray kSecond = "<body text=red>\n<p>second</p>\n";

// Drops data on the source box as the desktop would: enter, move, drop.
void DropOnSource(tintel::frmTool& tool, QMimeData& data) {
  // A scroll area takes its drag and drop events at the viewport, not at the outer widget, so that
  // is where they are sent.
  QWidget* target = tool.txtSRC().viewport();
  const QPoint at(10, 10);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  // QApplication hands the move and the drop to the widget that accepted the enter, so the enter
  // must come first. sendEvent returns after the handling, so the events and data need to live
  // only that long.
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

// QtTest runs the private slots as tests; one whose name ends in _data instead fills the rows for
// its namesake, which then runs once per row.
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
  void aPageIsReadInTheCharsetItDeclares();
};

void DocumentsOpenTest::openLoadsTheFileAndResetsThePalette() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.OpenWithBusyPalette(folder.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState busy = Capture(w.Palette());
  QVERIFY(!busy.undoText.empty());  // the conversion took its snapshot
  // Without a selection and a snapshot to clear, the comparison below could pass with no reset
  // done.
  QVERIFY(busy.selLength > 0);

  const QString second = folder.Write(QStringLiteral("second.html"), kSecond);
  w.Open(second);

  QCOMPARE(w.desktop.openDialogs, 2);
  QCOMPARE(w.desktop.messages, QStringList());
  // Fields not assigned here, such as txtB and txtA, keep their defaults, and the loaded state has
  // to match those too.
  DocumentState expected;
  expected.caption = second;
  expected.text = kSecond;
  expected.selStart = 0;
  expected.selLength = 0;
  expected.cPicBButtonFace = true;
  // The colour is read back from the box itself, so what the comparison pins is the button-face
  // flag, not a certain colour.
  expected.cPicB = w.Palette().cPicB->Colour();
  expected.cPicAButtonFace = true;
  expected.cPicA = w.Palette().cPicA->Colour();
  expected.undoEnabled = false;
  expected.undoText.clear();
  expected.undoSelStart = -1;
  expected.undoSelLength = -1;
  // Not part of the reset.
  expected.chkALL = busy.chkALL;
  expected.clickPos = busy.clickPos;
  QCOMPARE(Capture(w.Palette()), expected);
  // The load is no edit: the box has nothing to undo.
  QVERIFY(!w.Palette().txtSRC().isUndoAvailable());
}

void DocumentsOpenTest::cancelledDialogChangesNothing() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.OpenWithBusyPalette(folder.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState before = Capture(w.Palette());
  w.Palette().mOpen_Click();  // no reply queued: the user cancels
  // The count of 2 proves that the second dialog did come up, so the unchanged state is the result
  // of a cancel and not of a click that did nothing.
  QCOMPARE(w.desktop.openDialogs, 2);
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(w.desktop.messages, QStringList());
}

void DocumentsOpenTest::emptyFileLoadsAsEmptyText() {
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.OpenWithBusyPalette(folder.Write(QStringLiteral("first.html"), kFirst));
  const QString empty = folder.Write(QStringLiteral("empty.html"), QByteArray());
  // An empty file is a successful load: it replaces the text and runs the same reset, unlike a
  // failed one, which would leave kFirst and the undo in place.
  w.Open(empty);
  QCOMPARE(w.Palette().Source().windowTitle(), empty);
  QCOMPARE(w.Palette().txtSRC().Text(), std::string_view());
  QVERIFY(!w.Palette().cmdUndo->isEnabled());
  QVERIFY(w.Palette().txtB->text().isEmpty());
  QVERIFY(w.Palette().Conversion().UndoText().empty());
}

void DocumentsOpenTest::failedLoadChangesNothing_data() {
  QTest::addColumn<QString>("name");  // in the program folder
  QTest::addColumn<bool>("dropped");
  QTest::addColumn<bool>("withDocument");
  // Three failures by two ways give six rows, and the one after the loop makes seven. They fail
  // differently: nothing at the path, a directory, which has no bytes to read, and a path whose
  // parent is a regular file.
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
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("folder")));
  const QString first = folder.Write(QStringLiteral("first.html"), kFirst);
  if (withDocument) w.OpenWithBusyPalette(first);
  const DocumentState before = Capture(w.Palette());

  const QString path = folder.FilePath(name);
  if (dropped) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    DropOnSource(w.Palette(), data);
  } else {
    w.Open(path);
  }

  QCOMPARE(w.desktop.messages.size(), 1);
  QVERIFY2(w.desktop.messages.first().contains(path), qPrintable(w.desktop.messages.first()));
  QCOMPARE(Capture(w.Palette()), before);
  QCOMPARE(w.Palette().Source().windowTitle(), withDocument ? first : QStringLiteral("tintel"));
}

void DocumentsOpenTest::dropLoadsTheFirstLocalFile_data() {
  QTest::addColumn<QStringList>("names");  // files of the drop, in order; "*" a web address
  QTest::addColumn<QString>("loaded");
  QTest::newRow("one file") << QStringList{"second.html"} << "second.html";
  // first.html is already open and comes last here, so taking the last file instead of the first
  // would show in the title and the text.
  QTest::newRow("three files") << QStringList{"second.html", "third.html", "first.html"}
                               << "second.html";
  QTest::newRow("a web address first") << QStringList{"*", "third.html"} << "third.html";
}

void DocumentsOpenTest::dropLoadsTheFirstLocalFile() {
  QFETCH(QStringList, names);
  QFETCH(QString, loaded);
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  w.OpenWithBusyPalette(folder.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState busy = Capture(w.Palette());
  folder.Write(QStringLiteral("second.html"), kSecond);
  folder.Write(QStringLiteral("third.html"), "third");

  QList<QUrl> urls;
  for (const QString& name : names) {
    urls.append(name == "*" ? QUrl(QStringLiteral("https://example.com/page.html"))
                            : QUrl::fromLocalFile(folder.FilePath(name)));
  }
  QMimeData data;
  data.setUrls(urls);
  // The drop carries text beside its files; the comparison of the whole text below shows that the
  // box did not insert it.
  data.setText(QStringLiteral("not inserted"));
  DropOnSource(w.Palette(), data);

  QCOMPARE(w.desktop.messages, QStringList());
  const QString path = folder.FilePath(loaded);
  QCOMPARE(w.Palette().Source().windowTitle(), path);
  QCOMPARE(ToBytes(w.Palette().txtSRC().Text()), ReadBytes(path));
  const DocumentState after = Capture(w.Palette());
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
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  w.Palette().Source().show();
  if (withDocument) w.OpenWithBusyPalette(folder.Write(QStringLiteral("first.html"), kFirst));
  const DocumentState before = Capture(w.Palette());

  QMimeData text;
  text.setText(QStringLiteral("dragged text"));
  DropOnSource(w.Palette(), text);
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.com/page.html"))});
  // A URL list without a local file is passed over in silence, whereas a dropped local path that
  // cannot be read gives one message.
  DropOnSource(w.Palette(), web);

  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(Capture(w.Palette()), before);
}

void DocumentsOpenTest::relativeDroppedPathBecomesFullPath() {
  // As the command line passes it: relative to the working folder.
  ProgramFolder folder({.settings = EncodingSettings("UTF-8")});
  AppWindows w(folder, Start::Built);
  const QString path = folder.Write(QStringLiteral("second.html"), kSecond);
  const QString workingFolder = QDir::currentPath();
  QVERIFY(QDir::setCurrent(folder.Path()));
  QMimeData data;
  // The URL holds just second.html, without a folder, so the full path in the title can only come
  // from resolving it against the working folder.
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("second.html"))});
  w.Palette().OpenDroppedFile(&data);
  // The working folder belongs to the whole process and a failing QCOMPARE returns at once, so it
  // is put back before the checks; otherwise later tests would run in this folder.
  QDir::setCurrent(workingFolder);
  QCOMPARE(w.desktop.messages, QStringList());
  QCOMPARE(w.Palette().Source().windowTitle(), path);
}

}  // namespace
// With no code page set, a Shift_JIS page that says so reads as Japanese on a UTF-8 desktop
// and is saved in Shift_JIS; a code page set in the settings still rules every page.
void DocumentsOpenTest::aPageIsReadInTheCharsetItDeclares() {
  // 93 FA and 96 7B are two Shift_JIS characters. As UTF-8 they are broken, since 93 cannot begin
  // a character, so the UTF-8 case must neither show them as Japanese nor lose them on saving.
  const QByteArray page = "<meta charset=\"shift_jis\">\r\n<p>\x93\xFA\x96\x7B</p><font color=red>";
  const struct {
    QByteArray settings;
    bool japanese;
  } cases[] = {
      {QByteArray(), true}, {EncodingSettings("auto"), true}, {EncodingSettings("UTF-8"), false}};
  for (const auto& c : cases) {
    ProgramFolder folder({.settings = c.settings});
    AppWindows w(folder, Start::Built);
    const QString file = folder.Write(QStringLiteral("sjis.html"), page);
    w.Open(file);
    QCOMPARE(w.desktop.messages, QStringList());
    QCOMPARE(w.Text().find("\xE6\x97\xA5\xE6\x9C\xAC") != std::string::npos, c.japanese);  // 日本
    w.Palette().mSaveU_Click();
    QCOMPARE(w.desktop.messages, QStringList());
    QCOMPARE(ReadBytes(file), page);
  }
}

}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::DocumentsOpenTest)
#include "documents_open_test.moc"
