// The marks of the values in txtSRC, read back from the box's indicators: which ranges carry
// them and in what colour, on small pages, after convert-all and undo, after typing, while
// scrolling a long page, and with the menu command that turns them off and on.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/source_box/source_swatches.h"
#include "colour/colour_code.h"
#include "colour/css_scan.h"
#include "colour/value_walk.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// A marked range and the colour its underline is drawn in (0x00BBGGRR).
struct Mark {
  std::size_t start = 0;
  std::size_t length = 0;
  ScreenColour colour = 0;
  bool operator==(const Mark&) const = default;
};

char* toString(const std::vector<Mark>& marks) {
  QByteArray text = "{";
  for (const Mark& m : marks) {
    text += " " + QByteArray::number(static_cast<qulonglong>(m.start)) + "+" +
            QByteArray::number(static_cast<qulonglong>(m.length)) + ":" +
            QByteArray::number(m.colour, 16).rightJustified(6, '0');
  }
  return qstrdup(text + " }");
}

constexpr ScreenColour kWhite = 0xFFFFFF;
constexpr ScreenColour kNavy = 0x800000;
constexpr ScreenColour kMaroon = 0x000080;

// Lets the queued marking run.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The runs of one indicator over the whole text, with their values.
std::vector<Mark> Runs(TxtSrc& box, int indicator) {
  std::vector<Mark> runs;
  const auto length = static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_GETLENGTH));
  for (std::size_t pos = 0; pos < length;) {
    const auto end = static_cast<std::size_t>(box.SendScintilla(
        TxtSrc::SCI_INDICATOREND, static_cast<unsigned long>(indicator), static_cast<long>(pos)));
    const long value =
        box.SendScintilla(TxtSrc::SCI_INDICATORVALUEAT, static_cast<unsigned long>(indicator),
                          static_cast<long>(pos));
    if (value != 0) runs.push_back({pos, end - pos, static_cast<ScreenColour>(value)});
    if (end <= pos) break;
    pos = end;
  }
  return runs;
}

// The marks of the box: the underline's runs, each colour flagged as a value colour, and the
// same ranges framed.
std::vector<Mark> Marks(TxtSrc& box) {
  std::vector<Mark> marks;
  std::vector<Mark> frames;
  for (Mark m : Runs(box, SourceSwatches::kUnderline)) {
    if (!(m.colour & TxtSrc::SC_INDICVALUEBIT)) qWarning("an underline without its own colour");
    m.colour &= 0xFFFFFF;
    marks.push_back(m);
    frames.push_back({m.start, m.length, 1});
  }
  if (Runs(box, SourceSwatches::kFrame) != frames) qWarning("frames and underlines differ");
  return Runs(box, SourceSwatches::kFrame) == frames ? marks : std::vector<Mark>{};
}

// What the walk selects in the text, each in the colour ShowBeforeColor gives it.
std::vector<Mark> WalkMarks(std::string_view text, const ColorTable& table, std::size_t begin = 0,
                            std::size_t end = std::string_view::npos) {
  std::vector<Mark> marks;
  ValueWalk walk(text, Reach::Color(table));
  while (const std::optional<Selection> v = walk.Next()) {
    if (v->start >= end) break;
    if (v->start + v->length <= begin) continue;
    const auto shown = ShowBeforeColor(text.substr(v->start, v->length), table);
    marks.push_back({v->start, v->length, shown ? shown->colour : 0});
  }
  return marks;
}

SourceSwatches& SwatchesOf(AppWindows& w) { return *w.txtSRC().findChild<SourceSwatches*>(); }

QAction* SwatchesCommand(AppWindows& w) {
  return w.Palette().findChild<QAction*>(QStringLiteral("mSwatches"));
}

class SourceSwatchesTest : public QObject {
  Q_OBJECT

 private slots:
  void marksEveryValueOfSmallPagesInItsColour();
  void followConvertAllAndUndo();
  void followTyping();
  void markWhatIsShownWhileScrolling();
  void commandTurnsThemOffAndOnAndIsKept();
  void paintsAndMarksLeaveTheGapWhereTheLastEditPutIt();
  void marksOfTheCssReachFollowKeysFarIntoALongPage();
  void aTranslucentValueIsUnderlinedOverAChecker();
};

void SourceSwatchesTest::marksEveryValueOfSmallPagesInItsColour() {
  const struct {
    const char* name;
    std::string page;
    std::vector<Mark> marks;
  } cases[] = {
      {"quoted #", "<body bgcolor=\"#ffffff\">", {{16, 6, kWhite}}},
      {"#", "color=#FF0000", {{7, 6, kRed}}},
      {"bare hex", "color=00ff00", {{6, 6, kGreen}}},
      {"quote", "color=\"0000ff\"", {{7, 6, kBlue}}},
      {"name", "<font color=navy>", {{12, 4, kNavy}}},
      {"quoted name", "<font color=\"Red\">", {{13, 3, kRed}}},
      // A six-letter name is a name, painted in its table code as any other.
      {"six-letter name", "color=maroon", {{6, 6, kMaroon}}},
      // Values no COLOR leads to, and one the walk passes over, carry no mark.
      {"skipped", "<p>red 00ff00</p> color=#0000ff #ff0000", {{25, 6, kBlue}}},
      {"one value for two words", "color=color=ff0000 color=blue", {{12, 6, kRed}, {25, 4, kBlue}}},
      {"no value", "<p>colour, color: none</p>", {}},
      {"after Japanese text", "日本語 color=white", {{16, 5, kWhite}}},
  };
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  for (const auto& c : cases) {
    w.Show(c.page);
    w.Select(2, 1);
    Settle();
    QVERIFY2(Marks(w.txtSRC()) == c.marks, c.name);
    QCOMPARE(Marks(w.txtSRC()), WalkMarks(c.page, w.Palette().ColorTable()));
    // Marking leaves the selection and the text alone.
    QCOMPARE(w.Sel(), (Selection{2, 1}));
    QCOMPARE(w.Text(), c.page);
  }
}

void SourceSwatchesTest::followConvertAllAndUndo() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  const std::string page =
      "<td bgcolor=#ff0000><font color=navy>x</font><p style=\"color:#FF0000\">";
  w.Show(page);
  Settle();
  const std::vector<Mark> before{{13, 6, kRed}, {32, 4, kNavy}, {62, 6, kRed}};
  QCOMPARE(Marks(w.txtSRC()), before);

  frmTool& palette = w.Palette();
  QTest::mouseClick(palette.cmdNextSerch, Qt::LeftButton);
  palette.txtA->setText(QStringLiteral("00ff00"));
  palette.chkALL->setChecked(true);
  QTest::mouseClick(palette.cmdConvert, Qt::LeftButton);
  Settle();
  QCOMPARE(Marks(w.txtSRC()),
           (std::vector<Mark>{{13, 6, kGreen}, {32, 4, kNavy}, {62, 6, kGreen}}));

  QTest::mouseClick(palette.cmdUndo, Qt::LeftButton);
  Settle();
  QCOMPARE(w.Text(), page);
  QCOMPARE(Marks(w.txtSRC()), before);

  // The box's own undo of the load-free edits, too.
  w.txtSRC().SetSelStart(13);
  w.txtSRC().SetSelLength(6);
  w.txtSRC().SetSelText("0000ff");
  Settle();
  QCOMPARE(Marks(w.txtSRC()).front(), (Mark{13, 6, kBlue}));
  w.txtSRC().undo();
  Settle();
  QCOMPARE(Marks(w.txtSRC()), before);
}

void SourceSwatchesTest::followTyping() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Show("<p>x</p>\n");
  TxtSrc& box = w.txtSRC();
  box.setFocus();
  w.Select(9, 0);
  QTest::keyClicks(&box, "<b color=nav");
  Settle();
  QCOMPARE(Marks(box), std::vector<Mark>{});
  QTest::keyClicks(&box, "y");
  Settle();
  QCOMPARE(Marks(box), (std::vector<Mark>{{18, 4, kNavy}}));
  // A value broken by typing loses its mark; one completed again gains it.
  QTest::keyClick(&box, Qt::Key_Left);
  QTest::keyClicks(&box, "q");
  Settle();
  QCOMPARE(w.Text(), std::string("<p>x</p>\n<b color=navqy"));
  QCOMPARE(Marks(box), std::vector<Mark>{});
  QTest::keyClick(&box, Qt::Key_Backspace);
  Settle();
  QCOMPARE(Marks(box), (std::vector<Mark>{{18, 4, kNavy}}));
  // Typing in front of a value moves its mark along.
  w.Select(0, 0);
  QTest::keyClicks(&box, "color=#0000ff ");
  Settle();
  QCOMPARE(Marks(box), (std::vector<Mark>{{7, 6, kBlue}, {32, 4, kNavy}}));
}

void SourceSwatchesTest::markWhatIsShownWhileScrolling() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  const char* lines[] = {"<td bgcolor=\"#a0b0c0\">cell</td>\n", "<font color=navy>word</font>\n",
                         "<p>plain text, no values</p>\n", "<b style=\"color: white\">x</b>\n"};
  for (int i = 0; i < 20000; ++i) page += lines[i % 4];
  w.Show(page);
  TxtSrc& box = w.txtSRC();
  Settle();
  const ColorTable& table = w.Palette().ColorTable();
  const std::vector<Mark> top = Marks(box);
  QVERIFY(!top.empty());
  QVERIFY(top.back().start < 20000);  // only what is shown, not the whole page
  QCOMPARE(top, WalkMarks(page, table, 0, top.back().start + top.back().length));

  box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 12345UL);
  Settle();
  const std::vector<Mark> middle = Marks(box);
  QVERIFY(!middle.empty());
  const auto first =
      static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, 12345UL));
  QVERIFY(middle.front().start >= first && middle.front().start < first + 40);
  QCOMPARE(middle, WalkMarks(page, table, middle.front().start,
                             middle.back().start + middle.back().length));
  QCOMPARE(w.Sel(), (Selection{0, 0}));
}

// Painting and marking read only what they show: the box's storage keeps its gap at the last
// edit, so the next key moves no text (a read from the start moved the gap there on every paint).
void SourceSwatchesTest::paintsAndMarksLeaveTheGapWhereTheLastEditPutIt() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  std::string page;
  const char* lines[] = {"<td bgcolor=\"#a0b0c0\">cell</td>\n", "<font color=navy>word</font>\n",
                         "<p>plain text, no values</p>\n", "<b style=\"color: white\">x</b>\n"};
  for (int i = 0; i < 20000; ++i) page += lines[i % 4];
  w.Show(page);
  w.Source().show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.Source()));
  TxtSrc& box = w.txtSRC();
  box.setFocus();
  const ColorTable& table = w.Palette().ColorTable();
  const auto at =
      static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, 12345UL));
  // In the view, and with the view after the edit and before it.
  for (const unsigned long top : {12340UL, 12400UL, 12000UL}) {
    w.Select(at + 3, 0);
    QTest::keyClicks(&box, "color=red ");
    page.insert(at + 3, "color=red ");
    const std::size_t gap = box.Gap();
    QVERIFY(gap > 1000 && gap < page.size() - 1000);
    box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, top);
    Settle();
    box.viewport()->repaint();
    Settle();
    QCOMPARE(box.Gap(), gap);
    QCOMPARE(w.Text(), page);
    const std::vector<Mark> marks = Marks(box);
    QVERIFY(!marks.empty());
    QCOMPARE(marks,
             WalkMarks(page, table, marks.front().start, marks.back().start + marks.back().length));
  }
}

// In the CSS reach, whose scan is kept and made again only around each key, the marks in view
// are the values a scan of the whole text finds there, also after keys that make and break a
// value, and reading them moves no text of the box.
void SourceSwatchesTest::marksOfTheCssReachFollowKeysFarIntoALongPage() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().mReachCss->trigger();
  std::string page;
  const char* lines[] = {"<td bgcolor=\"#a0b0c0\">cell</td>\n",
                         "<p style=\"color: #f00; border: 1px solid navy\">x</p>\n",
                         "<p>plain text, color: red</p>\n",
                         "<b style=\"fill: hsl(0 0% 0%)\">x</b>\n"};
  for (int i = 0; i < 20000; ++i) page += lines[i % 4];
  w.Show(page);
  w.Source().show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.Source()));
  TxtSrc& box = w.txtSRC();
  box.setFocus();
  const ColorTable& table = w.Palette().ColorTable();
  const auto at =
      static_cast<std::size_t>(box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, 12345UL));
  box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 12340UL);
  w.Select(at, 0);
  // A value typed key by key, broken by a quote, and mended.
  for (const char* typed : {"<i color=\"#00f", "\"", "f\">", "\b\b"}) {
    for (const char* c = typed; *c; ++c) {
      if (*c == '\b') {
        QTest::keyClick(&box, Qt::Key_Backspace);
      } else {
        QTest::keyClicks(&box, QString(QChar(*c)));
      }
    }
    const std::size_t gap = box.Gap();
    Settle();
    box.viewport()->repaint();
    Settle();
    QCOMPARE(box.Gap(), gap);
    const std::string text = w.Text();
    const std::vector<Mark> marks = Marks(box);
    QVERIFY(!marks.empty());
    std::vector<Mark> expected;
    for (const CssValue& v : ScanCssValues(text, table, CssDocument::kPage)) {
      if (v.start < marks.front().start || v.End() > marks.back().start + marks.back().length)
        continue;
      expected.push_back({v.start, v.length,
                          ScreenColour{v.colour.r} | ScreenColour{v.colour.g} << 8 |
                              ScreenColour{v.colour.b} << 16});
    }
    QCOMPARE(marks, expected);
  }
}

// The distinct colours but white of the pixels on the underline's two rows under the value at
// start, inside its frame, as the view shows them painted afresh.
std::vector<QRgb> UnderlineColours(TxtSrc& box, const QImage& view, std::size_t start,
                                   std::size_t length) {
  const auto point = [&](int message, std::size_t at) {
    return static_cast<int>(box.SendScintilla(message, 0UL, static_cast<long>(at)));
  };
  const long line = box.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, static_cast<long>(start));
  const int bottom = point(TxtSrc::SCI_POINTYFROMPOSITION, start) +
                     static_cast<int>(box.SendScintilla(TxtSrc::SCI_TEXTHEIGHT, line)) - 1;
  std::vector<QRgb> colours;
  for (int y = bottom - 1; y <= bottom; ++y) {
    for (int x = point(TxtSrc::SCI_POINTXFROMPOSITION, start) + 1;
         x < point(TxtSrc::SCI_POINTXFROMPOSITION, start + length); ++x) {
      const QRgb pixel = view.pixel(x, y);
      if (pixel != qRgb(0xFF, 0xFF, 0xFF) &&
          std::find(colours.begin(), colours.end(), pixel) == colours.end())
        colours.push_back(pixel);
    }
  }
  std::sort(colours.begin(), colours.end());
  return colours;
}

void SourceSwatchesTest::aTranslucentValueIsUnderlinedOverAChecker() {
  ProgramFolder folder;
  AppWindows w(folder);
  QVERIFY(w.Ready());
  w.Palette().mReachCss->trigger();
  const std::string page =
      "<style>\n.a { color: rgb(255 0 0 / 50%); }\n.b { color: #0000ff; }\n"
      ".c { fill: #00ff0040 }\n</style>\n";
  w.Show(page);
  w.Source().show();
  QVERIFY(QTest::qWaitForWindowExposed(&w.Source()));
  TxtSrc& box = w.txtSRC();
  Settle();
  const std::size_t red = page.find("rgb(255");
  const std::size_t blue = page.find("#0000ff");
  const std::size_t green = page.find("#00ff0040");
  // The translucent values carry their alpha, in 126ths, beside their underlines.
  QCOMPARE(Runs(box, SourceSwatches::kTranslucent),
           (std::vector<Mark>{{red, 18, 1 + 63}, {green, 9, 1 + 32}}));

  const QImage view = box.viewport()->grab().toImage();
  // Over the checker's white and light grey squares, alternating.
  const auto over = [](int channel, int background, double alpha) {
    return static_cast<int>(std::lround(channel * alpha + background * (1 - alpha)));
  };
  const std::vector<QRgb> reds = UnderlineColours(box, view, red, 18);
  QCOMPARE(reds.size(), std::size_t{2});
  for (const int background : {0xFF, 0xC0}) {
    const QRgb expected =
        qRgb(over(0xFF, background, 0.5), over(0, background, 0.5), over(0, background, 0.5));
    bool near = false;
    for (const QRgb pixel : reds) {
      near = near || (std::abs(qRed(pixel) - qRed(expected)) <= 2 &&
                      std::abs(qGreen(pixel) - qGreen(expected)) <= 2 &&
                      std::abs(qBlue(pixel) - qBlue(expected)) <= 2);
    }
    QVERIFY2(near, qPrintable(QString::number(expected, 16)));
  }
  QCOMPARE(UnderlineColours(box, view, green, 9).size(), std::size_t{2});
  // An opaque value's underline is its colour alone.
  QCOMPARE(UnderlineColours(box, view, blue, 7), (std::vector<QRgb>{qRgb(0, 0, 0xFF)}));

  // Made opaque, the value loses its checker.
  w.Select(green, 9);
  box.SetSelText("#00ff00");
  Settle();
  QCOMPARE(Runs(box, SourceSwatches::kTranslucent).size(), std::size_t{1});
  const QImage after = box.viewport()->grab().toImage();
  QCOMPARE(UnderlineColours(box, after, green, 7), (std::vector<QRgb>{qRgb(0, 0xFF, 0)}));
}

void SourceSwatchesTest::commandTurnsThemOffAndOnAndIsKept() {
  ProgramFolder folder({.settings = "[Location]\r\nSLeft=120\r\nSTop=240\r\n"});
  const std::string page = "color=#ff0000";
  {
    AppWindows w(folder);
    QVERIFY(w.Ready());
    QAction* command = SwatchesCommand(w);
    QVERIFY(command != nullptr);
    QVERIFY(command->isCheckable() && command->isChecked());
    QCOMPARE(command->text(), QStringLiteral("ソースに色見本を表示"));
    w.Show(page);
    Settle();
    QCOMPARE(Marks(w.txtSRC()), (std::vector<Mark>{{7, 6, kRed}}));

    command->trigger();
    Settle();
    QVERIFY(!SwatchesOf(w).Shown());
    QCOMPARE(Marks(w.txtSRC()), std::vector<Mark>{});
    QCOMPARE(folder.ReadSettings(),
             QByteArray("[Location]\r\nSLeft=120\r\nSTop=240\r\n[Swatches]\r\nShow=0\r\n"));
    // Changes while off leave no marks.
    w.txtSRC().SetText("color=navy");
    Settle();
    QCOMPARE(Marks(w.txtSRC()), std::vector<Mark>{});
  }
  {
    AppWindows w(folder);
    QVERIFY(w.Ready());
    QVERIFY(!SwatchesCommand(w)->isChecked());
    w.Show(page);
    Settle();
    QCOMPARE(Marks(w.txtSRC()), std::vector<Mark>{});
    SwatchesCommand(w)->trigger();
    Settle();
    QCOMPARE(Marks(w.txtSRC()), (std::vector<Mark>{{7, 6, kRed}}));
    QVERIFY(folder.ReadSettings().contains("[Swatches]\r\nShow=1\r\n"));
  }
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::SourceSwatchesTest)
#include "source_swatches_test.moc"
