// A page written as one long line, as minified pages are: it opens, takes typed keys and a
// convert-all as any page does, and its line still wraps at the right edge of the box. The box
// hands such a line to Scintilla cut at some of its blanks; whatever is typed, cut, pasted,
// undone and redone there, the text stays exactly what the edits make of it.

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/source_box/background_wrap.h"
#include "app/source_box/line_cuts.h"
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

// The rows the box shows the bytes [from, to] of its text on, whatever lines Scintilla holds.
long RowsOf(TxtSrc& box, std::size_t from, std::size_t to) {
  const long first =
      box.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(from));
  const long last = box.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(to));
  long rows = 0;
  for (long line = first; line <= last; ++line) {
    rows += box.SendScintilla(TxtSrc::SCI_WRAPCOUNT, static_cast<unsigned long>(line));
  }
  return rows;
}

long RowsOfAll(TxtSrc& box) { return RowsOf(box, 0, box.Text().size()); }

// Where Scintilla's line l begins: just after a cut, on a page without line ends.
std::size_t LineStart(TxtSrc& box, long line) {
  return static_cast<std::size_t>(
      box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
}

std::size_t CharacterBefore(const std::string& text, std::size_t at) {
  do --at;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  return at;
}

std::size_t CharacterAfter(const std::string& text, std::size_t at) {
  do ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  return at;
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
    // Rows counted while the wrap is under way mix the widths the box had.
    const BackgroundWrap* wrap = box.findChild<BackgroundWrap*>();
    QVERIFY(wrap != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!wrap->Pending(), 10000);
    // At most a few hundred bytes fit on one row of the box.
    const long rows = RowsOfAll(box);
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
    QVERIFY(RowsOfAll(box) >= rows);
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
    conversion.Convert(alone, "00FF00", "FF0000", true, palette.ColourReach());
    QVERIFY(alone.Text() != page);
    QCOMPARE(windows.Text(), std::string(alone.Text()));
    QVERIFY(RowsOfAll(box) > static_cast<long>(page.size() / 1000));
    // Again, now every value replaced keeps its length.
    palette.txtB->setText(QStringLiteral("00FF00"));
    palette.txtA->setText(QStringLiteral("0000FF"));
    palette.cmdConvert_Click();
    QCoreApplication::processEvents();
    conversion.Convert(alone, "0000FF", "00FF00", true, palette.ColourReach());
    QCOMPARE(windows.Text(), std::string(alone.Text()));
    box.undo();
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
    const std::size_t second = words.size() + 1;
    const std::size_t third = second + spaced.size() + 1;
    QVERIFY(RowsOf(box, 0, second - 1) > 20);
    QVERIFY(RowsOf(box, second, third - 1) > 20);
    QCOMPARE(RowsOf(box, third, third + 4), 1L);
    // Narrower, more rows.
    const long before = RowsOf(box, second, third - 1);
    windows.Source().resize(windows.Source().width() / 2, windows.Source().height());
    QCoreApplication::processEvents();
    const long after = RowsOf(box, second, third - 1);
    QVERIFY2(after > before,
             qPrintable(QStringLiteral("%1 rows, %2 before").arg(after).arg(before)));
  }

  // ▲前の色 pressed right after an open, while the lines still wait to be wrapped in the
  // background, shows the value it found: the rows shown are wrapped before the view settles.
  void dValueFoundRightAfterAnOpenIsInView() {
    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    std::string page;
    for (int line = 0; line < 20000; ++line) {
      page += "<p>" + std::string(60, 'w') + " " + std::string(60, 'x') + "</p>\n";
    }
    page += "<font color=#00FF00>end</font>\n";
    QVERIFY(QTest::qWaitForWindowExposed(&windows.Source()));
    windows.Open(folder.Write(QStringLiteral("long.html"), ToBytes(page)));
    windows.Palette().cmdBackSerch_Click();
    TxtSrc& box = windows.txtSRC();
    QCOMPARE(windows.Sel(), (Selection{page.find("00FF00"), 6}));
    box.repaint();
    const long height = box.SendScintilla(TxtSrc::SCI_TEXTHEIGHT, 0UL);
    const long y =
        box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(box.SelStart()));
    QVERIFY2(y >= 0 && y + height <= box.viewport()->height(), qPrintable(QString::number(y)));
  }

  // Edits next to and across the places where the line is cut, each checked against the same
  // edit of the text outside the box; then the box's undo takes every one back to the page
  // and its redo brings them all again.
  void cEditsAcrossTheCutsKeepTheText() {
    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    const std::string page = OneLinePage();
    windows.Open(folder.Write(QStringLiteral("minified.html"), ToBytes(page)));
    TxtSrc& box = windows.txtSRC();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.Source()));
    const long cuts = box.SendScintilla(TxtSrc::SCI_GETLINECOUNT) - 1;
    QVERIFY2(cuts > 10, qPrintable(QString::number(cuts)));
    QCOMPARE(windows.Text(), page);
    box.setFocus();

    enum class Key { Type, Backspace, Delete, Enter, CutAndPaste, Copy, CopyAndPaste };
    struct Step {
      const char* name;
      Key key;
      long before;  // the selection, from a cut: its start (negative: before the cut)
      std::size_t length;
    };
    const Step steps[] = {
        {"type just after a cut", Key::Type, 0, 0},
        {"type just before a cut", Key::Type, -1, 0},
        {"Backspace just after a cut", Key::Backspace, 0, 0},
        {"Delete just before a cut", Key::Delete, -1, 0},
        {"Enter at a cut", Key::Enter, 0, 0},
        {"type over a selection across a cut", Key::Type, -3, 6},
        {"Backspace a selection across a cut", Key::Backspace, -5, 9},
        {"cut across a cut, paste at another", Key::CutAndPaste, -4, 8},
        {"copy across a cut", Key::Copy, -6, 12},
        // Long enough to be cut where it is pasted, and its undo deletes those cuts.
        {"copy across cuts, paste at another", Key::CopyAndPaste, -3000, 12000},
    };
    std::mt19937 random(7);
    std::string expected = page;
    for (int round = 0; round < 3; ++round) {
      for (const Step& step : steps) {
        const long lines = box.SendScintilla(TxtSrc::SCI_GETLINECOUNT);
        const auto line = static_cast<long>(1 + random() % static_cast<unsigned>(lines - 1));
        // On whole characters: the page has Japanese in it.
        const auto onCharacter = [&](std::size_t p) {
          while ((static_cast<unsigned char>(expected[p]) & 0xC0) == 0x80) --p;
          return p;
        };
        const std::size_t at = onCharacter(LineStart(box, line) + step.before);
        const std::size_t end = onCharacter(at + step.length);
        box.SetSelStart(at);
        box.SetSelLength(end - at);
        switch (step.key) {
          case Key::Type:
            QTest::keyClick(&box, Qt::Key_Q);
            expected.replace(at, end - at, 1, 'q');
            break;
          case Key::Backspace:
            QTest::keyClick(&box, Qt::Key_Backspace);
            if (end == at) {
              const std::size_t from = CharacterBefore(expected, at);
              expected.erase(from, at - from);
            } else {
              expected.erase(at, end - at);
            }
            break;
          case Key::Delete:
            QTest::keyClick(&box, Qt::Key_Delete);
            expected.erase(at, CharacterAfter(expected, at) - at);
            break;
          case Key::Enter:
            QTest::keyClick(&box, Qt::Key_Return);
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), '\n');
            break;
          case Key::CutAndPaste: {
            const std::string taken = expected.substr(at, end - at);
            QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), taken);
            expected.erase(at, end - at);
            const std::size_t to = LineStart(box, line / 2 + 1);
            box.SetSelStart(to);
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
            expected.insert(to, taken);
            break;
          }
          case Key::Copy:
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QGuiApplication::clipboard()->text().toStdString(),
                     expected.substr(at, end - at));
            break;
          case Key::CopyAndPaste: {
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            const std::size_t to = LineStart(box, line / 2 + 1);
            box.SetSelStart(to);
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
            expected.insert(to, expected.substr(at, end - at));
            break;
          }
        }
        QCoreApplication::processEvents();
        QVERIFY2(windows.Text() == expected, step.name);
        QVERIFY2(LinesMisfit(box).empty(), (step.name + (": " + LinesMisfit(box))).c_str());
      }
    }
    // Still cut, with the three line ends typed.
    QVERIFY(box.SendScintilla(TxtSrc::SCI_GETLINECOUNT) > 10);

    int undone = 0;
    while (box.SendScintilla(TxtSrc::SCI_CANUNDO) != 0 && undone < 1000) {
      box.undo();
      ++undone;
    }
    QCoreApplication::processEvents();
    QVERIFY(windows.Text() == page);
    QVERIFY2(LinesMisfit(box).empty(), LinesMisfit(box).c_str());
    while (undone-- > 0) box.redo();
    QCoreApplication::processEvents();
    QVERIFY(windows.Text() == expected);
    QVERIFY2(LinesMisfit(box).empty(), LinesMisfit(box).c_str());
  }

  // After the box's undo or redo of a change of many steps, reads of a stretch and of most of
  // the text (the swatches read from the start of the text to the view) give the text as it is.
  void eReadsAfterAnUndoGiveTheText() {
    std::string page;
    while (page.size() < 2 * 1024 * 1024) page += OneLinePage();
    std::string converted = page;
    std::vector<Replacement> ranges;
    for (std::size_t at = page.find("ff0000"); at != std::string::npos;
         at = page.find("ff0000", at + 1)) {
      ranges.push_back({at, 6, "00FF00"});
      converted.replace(at, 6, "00FF00");
    }
    TxtSrc box;
    box.LoadDocumentText(page);
    QVERIFY(box.SendScintilla(TxtSrc::SCI_GETLINECOUNT) > 100);
    box.ReplaceRanges(ranges);
    const std::size_t size = page.size();
    const std::pair<std::size_t, std::size_t> reads[] = {
        {size / 2, 100}, {0, size}, {1000, size - 2000}, {size / 3, 100}};
    for (const auto& [text, step] : {std::pair{&page, 0}, std::pair{&converted, 1}}) {
      if (step == 0) box.undo();
      if (step == 1) box.redo();
      for (const auto& [from, length] : reads) {
        QVERIFY2(box.TextAt(from, length) == std::string_view(*text).substr(from, length),
                 qPrintable(QStringLiteral("%1 bytes from %2").arg(length).arg(from)));
      }
      QVERIFY2(LinesMisfit(box).empty(), LinesMisfit(box).c_str());
    }
  }

  // A change of ranges that leaves a line longer than the box hands Scintilla whole gets it cut,
  // made, undone and made again; one that leaves every line as long or shorter needs no cut.
  void aChangeOfRangesThatMakesALongLineGetsItCut() {
    // Words up to about n bytes, with blanks between them.
    const auto words = [](std::size_t n) {
      std::string text;
      while (text.size() < n) text += "color=red ";
      return text;
    };
    const std::string noBlanks(kLongLine + 100, 'x');
    const std::string grows = words(kLongLine - 2);
    const std::string twoLines = words(5000) + "\n" + words(5000);
    struct Case {
      const char* name;
      std::string text;
      std::vector<Replacement> ranges;
    };
    const Case cases[] = {
        {"values that grow past the limit", grows, {{6, 3, "00FF00"}, {16, 3, "00FF00"}}},
        {"a line end removed", twoLines, {{twoLines.find('\n'), 1, " "}}},
        {"a blank into a line with none", noBlanks, {{kCutEvery + 10, 1, " "}}},
        {"a line end put in, undone",
         twoLines.substr(0, 5000) + " " + twoLines.substr(5001),
         {{5000, 1, "\n"}}},
    };
    // The longest line Scintilla holds that has a blank to cut at.
    const auto longest = [](TxtSrc& box) {
      std::size_t most = 0;
      const long lines = box.SendScintilla(TxtSrc::SCI_GETLINECOUNT);
      for (long line = 0; line < lines; ++line) {
        const auto start = static_cast<std::size_t>(
            box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
        const auto length = static_cast<std::size_t>(
            box.SendScintilla(TxtSrc::SCI_LINELENGTH, static_cast<unsigned long>(line)));
        if (box.TextAt(start, length).find(' ') != std::string_view::npos) {
          most = std::max(most, length);
        }
      }
      return most;
    };
    TxtSrc box;
    for (const Case& c : cases) {
      box.LoadDocumentText(c.text);
      MemorySourceView expected(c.text);
      expected.ReplaceRanges(c.ranges);
      const std::string steps[] = {std::string(expected.Text()), c.text,
                                   std::string(expected.Text())};
      box.ReplaceRanges(c.ranges);
      for (int step = 0; step < 3; ++step) {
        if (step == 1) box.undo();
        if (step == 2) box.redo();
        QCOMPARE(std::string(box.Text()), steps[step]);
        QVERIFY2(LinesMisfit(box).empty(), LinesMisfit(box).c_str());
        QVERIFY2(longest(box) <= kLongLine + 1,
                 qPrintable(QStringLiteral("%1, step %2: a line of %3 bytes")
                                .arg(c.name)
                                .arg(step)
                                .arg(longest(box))));
      }
    }
  }
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::SourceLongLinesTest)
#include "source_long_lines_test.moc"
