// A page written as one long line, as minified pages are: it opens, takes typed keys and a
// convert-all as any page does, and its line still wraps at the right edge of the box.

#include <QTest>
#include <string>

#include "colour/conversion.h"
#include "colour/memory_source_view.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// About 200 KiB without a line end: markup, English and Japanese prose, values in several
// written forms, and a stretch of Japanese longer than any run the box measures at once.
std::string OneLinePage() {
  const std::string piece =
      "<td bgcolor=\"#FF0000\"><font color=red>Summer collection</font> "
      "\xE5\xA4\x8F\xE3\x81\xAE\xE6\x96\xB0\xE5\x95\x86\xE5\x93\x81\xE5\xA4\x8F\xE3\x81\xAE"
      "\xE6\x96\xB0\xE5\x95\x86\xE5\x93\x81\xE5\xA4\x8F\xE3\x81\xAE\xE6\x96\xB0\xE5\x95\x86"
      "<font color=ff0000>sale</font></td>";
  std::string page = "<html><body><table><tr>";
  while (page.size() < 200 * 1024) page += piece;
  return page + "</tr></table></body></html>";
}

long DisplayLinesOf(TxtSrc& box, long line) {
  return box.SendScintilla(TxtSrc::SCI_WRAPCOUNT, static_cast<unsigned long>(line));
}

class SourceLongLinesTest : public QObject {
  Q_OBJECT

 private slots:
  void aOneLinePageOpensTakesKeysAndAConvertAllAndWraps() {
    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    const std::string page = OneLinePage();
    windows.Open(folder.Write(QStringLiteral("minified.html"), ToBytes(page)));
    TxtSrc& box = windows.txtSRC();
    QCOMPARE(windows.Text(), page);
    QVERIFY(QTest::qWaitForWindowExposed(&windows.Source()));
    QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETLINECOUNT), 1L);
    // At most a few hundred bytes fit on one row of the box.
    const long rows = DisplayLinesOf(box, 0);
    QVERIFY2(rows > static_cast<long>(page.size() / 1000), qPrintable(QString::number(rows)));

    // A key typed in the middle of the line, then erased.
    const std::size_t middle = page.find("<font", page.size() / 2);
    box.SetSelStart(middle);
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("xy"));
    QCoreApplication::processEvents();
    std::string typed = page;
    typed.insert(middle, "xy");
    QCOMPARE(windows.Text(), typed);
    QCOMPARE(windows.Sel(), (Selection{middle + 2, 0}));
    QVERIFY(DisplayLinesOf(box, 0) >= rows);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(windows.Text(), page);

    // Convert-all gives what it gives on the same text outside the box, and the box's undo
    // takes it back.
    frmTool& palette = windows.Palette();
    palette.chkALL->setChecked(true);
    palette.txtB->setText(QStringLiteral("FF0000"));
    palette.txtA->setText(QStringLiteral("00FF00"));
    palette.cmdConvert_Click();
    QCoreApplication::processEvents();
    MemorySourceView alone(page);
    Conversion conversion;
    conversion.Convert(alone, "00FF00", "FF0000", true, palette.ColorTable());
    QVERIFY(alone.Text() != page);
    QCOMPARE(windows.Text(), std::string(alone.Text()));
    QVERIFY(DisplayLinesOf(box, 0) > static_cast<long>(page.size() / 1000));
    box.undo();
    QCoreApplication::processEvents();
    QCOMPARE(windows.Text(), page);
  }

  // The runs the box measures at once never change what it shows: a line with and without
  // the spaces and markup that end runs wraps to the rows a narrow box gives it.
  void bLongLinesWrapAtTheRightEdge() {
    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    TxtSrc& box = windows.txtSRC();
    const std::string words(20'000, 'w');
    std::string spaced;
    while (spaced.size() < 20'000) spaced += "word <b>x</b> ";
    windows.Show(words + "\n" + spaced + "\nshort\n");
    QVERIFY(QTest::qWaitForWindowExposed(&windows.Source()));
    QVERIFY(DisplayLinesOf(box, 0) > 20);
    QVERIFY(DisplayLinesOf(box, 1) > 20);
    QCOMPARE(DisplayLinesOf(box, 2), 1L);
    // Narrower, more rows.
    const long before = DisplayLinesOf(box, 1);
    windows.Source().resize(windows.Source().width() / 2, windows.Source().height());
    QCoreApplication::processEvents();
    QVERIFY2(
        DisplayLinesOf(box, 1) > before,
        qPrintable(QStringLiteral("%1 rows, %2 before").arg(DisplayLinesOf(box, 1)).arg(before)));
  }
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::SourceLongLinesTest)
#include "source_long_lines_test.moc"
