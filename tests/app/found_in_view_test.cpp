// The value found, converted or chosen is in plain view: every row of it on screen with a row of
// text above and below where there is one, and the view left where it is when it already shows
// the value so. Measured from the box's own coordinates of the value's first and last
// character, on pages of short lines (LF and CR LF) and on one-line pages that wrap.

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "app/overview/frm_colours.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

// Lets the box style and wrap what it shows, as it does once control is back in the event loop.
void Settle() {
  for (int i = 0; i < 12; ++i) QApplication::processEvents();
}

struct PageCase {
  const char* name;
  std::string page;
};

// Values among prose, in three layouts: lines, lines ended by CR LF, and all on one line
// (short enough to stay one line of Scintilla's, and long enough to be cut into several).
std::vector<PageCase> Pages() {
  std::string lines, crlf, oneLine, longLine;
  for (int i = 0; i < 150; ++i) {
    const std::string value = i % 3 == 0 ? "#ff0000" : (i % 3 == 1 ? "red" : "00ff00");
    const std::string prose = "<p>words " + std::string(static_cast<std::size_t>(i % 7) * 9, 'w');
    lines += prose + "</p>\n" + (i % 4 == 0 ? "<br>\n<br>\n" : "") + "<font color=" + value +
             ">x</font>\n";
    crlf += prose + "</p>\r\n<font color=" + value + ">x</font>\r\n";
    if (i < 60) oneLine += prose + " <font color=" + value + ">x</font>";
    longLine += prose + " <b>" + std::string(100, 'z') + "</b> <font color=" + value + ">x</font>";
  }
  return {{"lines", lines}, {"CR LF", crlf}, {"one line", oneLine}, {"one long line", longLine}};
}

// Where the selection stands on screen, in rows of the box's viewport.
struct Shown {
  long firstY = 0;  // top of the value's first row
  long lastY = 0;   // top of the row of its last character
  long rowHeight = 0;
  long height = 0;  // of the viewport
  long top = 0;     // the first row shown
  bool atTextStart = false;
  bool atTextEnd = false;
};

Shown Measure(TxtSrc& box) {
  Shown s;
  const auto start = static_cast<long>(box.SelStart());
  const auto end = start + static_cast<long>(box.SelLength()) - 1;
  s.rowHeight = box.SendScintilla(TxtSrc::SCI_TEXTHEIGHT, 0UL);
  s.firstY = box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, start);
  s.lastY = box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, std::max(start, end));
  s.height = box.viewport()->height();
  s.top = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
  const long textEnd = static_cast<long>(box.Text().size());
  const long endY = box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, textEnd);
  s.atTextStart = s.top == 0 && s.firstY == 0;
  s.atTextEnd = s.lastY == endY;
  return s;
}

// A row above and a row below within the viewport (where the text has them).
bool InPlainView(const Shown& s) {
  const bool above = s.atTextStart || s.firstY >= s.rowHeight;
  const bool below =
      s.atTextEnd ? s.lastY + s.rowHeight <= s.height : s.lastY + 2 * s.rowHeight <= s.height;
  return s.firstY >= 0 && above && below;
}

QByteArray Describe(const Shown& s) {
  return QStringLiteral("value rows at y %1..%2, row %3 px, viewport %4 px, top row %5")
      .arg(s.firstY)
      .arg(s.lastY)
      .arg(s.rowHeight)
      .arg(s.height)
      .arg(s.top)
      .toUtf8();
}

class FoundInViewTest : public QObject {
  Q_OBJECT

 private slots:
  void everySearchStepEndsInPlainView();
  void aValueInPlainViewDoesNotMoveTheView();
  void conversionAndOverviewShowTheirValueSo();
};

struct Windows {
  explicit Windows(ProgramFolder& folder) : w(folder) {
    w.Source().resize(420, 260);
    Settle();
  }
  AppWindows w;
};

// Presses one search button and checks the value it selects: in plain view, and the view
// moved only where the value was not shown so before.
void Step(AppWindows& w, bool forward, const char* page) {
  TxtSrc& box = w.txtSRC();
  const long topBefore = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
  const Selection before = w.Sel();
  if (forward) {
    w.Palette().cmdNextSerch_Click();
  } else {
    w.Palette().cmdBackSerch_Click();
  }
  if (w.Sel() == before) return;  // nothing more to find
  Settle();
  const Shown now = Measure(box);
  QVERIFY2(InPlainView(now), page + QByteArray(": ") + Describe(now));
  if (now.top != topBefore) {
    // Seen from where the view was, the value was not in plain view.
    Shown then = now;
    then.firstY += (now.top - topBefore) * now.rowHeight;
    then.lastY += (now.top - topBefore) * now.rowHeight;
    then.top = topBefore;
    then.atTextStart = then.atTextStart && topBefore == 0;
    QVERIFY2(!InPlainView(then), page + QByteArray(": moved from ") + Describe(then));
  }
}

void FoundInViewTest::everySearchStepEndsInPlainView() {
  for (const PageCase& c : Pages()) {
    ProgramFolder folder;
    Windows s(folder);
    QVERIFY(s.w.Ready());
    s.w.Show(c.page);
    Settle();
    for (int i = 0; i < 160; ++i) {
      Step(s.w, true, c.name);
      if (QTest::currentTestFailed()) return;
    }
    for (int i = 0; i < 160; ++i) {
      Step(s.w, false, c.name);
      if (QTest::currentTestFailed()) return;
    }
  }
}

void FoundInViewTest::aValueInPlainViewDoesNotMoveTheView() {
  for (const PageCase& c : Pages()) {
    ProgramFolder folder;
    Windows s(folder);
    QVERIFY(s.w.Ready());
    s.w.Show(c.page);
    TxtSrc& box = s.w.txtSRC();
    // Somewhere in the middle, then a double-click on each value in plain view there.
    box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 20UL);
    Settle();
    const long top = box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
    int clicked = 0;
    const std::string_view text = box.Text();
    for (std::size_t at = text.find("color="); at != std::string_view::npos;
         at = text.find("color=", at + 1)) {
      const std::size_t inside = at + 8;  // within every value written there
      box.SetSelStart(inside);
      box.SetSelLength(1);
      box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
      if (!InPlainView(Measure(box))) continue;
      s.w.Source().ClickPos = static_cast<int>(inside);
      s.w.Source().txtSRC_DblClick();
      Settle();
      // The value after "color=" (after its "#" where it has one).
      QVERIFY2(box.SelStart() >= at + 6 && box.SelStart() <= inside && box.SelLength() > 0,
               qPrintable(QStringLiteral("%1: %2 for %3").arg(c.name).arg(box.SelStart()).arg(at)));
      QVERIFY2(box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE) == top, c.name);
      ++clicked;
    }
    QVERIFY2(clicked >= 2, c.name);
  }
}

void FoundInViewTest::conversionAndOverviewShowTheirValueSo() {
  for (const PageCase& c : Pages()) {
    ProgramFolder folder;
    Windows s(folder);
    QVERIFY(s.w.Ready());
    s.w.Show(c.page);
    TxtSrc& box = s.w.txtSRC();
    tintel::frmTool& palette = s.w.Palette();
    // A conversion of the last value, after the view was taken back to the top.
    s.w.Select(box.Text().size(), 0);
    palette.cmdBackSerch_Click();
    box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 0UL);
    palette.txtA->setText(QStringLiteral("0000FF"));
    palette.cmdConvert_Click();
    Settle();
    QVERIFY2(InPlainView(Measure(box)), c.name + QByteArray(" convert: ") + Describe(Measure(box)));
    // Its undo, from the top again.
    box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 0UL);
    palette.cmdUndo_Click();
    Settle();
    QVERIFY2(InPlainView(Measure(box)), c.name + QByteArray(" undo: ") + Describe(Measure(box)));

    // A row of the overview chosen with the caret near the end: its next value from there.
    s.w.Select(box.Text().size() * 3 / 4, 0);
    box.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, 0UL);
    palette.mColoursUsed_Click();
    frmColours* overview = palette.Colours();
    QVERIFY(overview != nullptr);
    QTRY_VERIFY(overview->Model().rowCount() > 0);
    overview->lstColours_Choose(0);
    Settle();
    QVERIFY2(box.SelLength() > 0, c.name);
    QVERIFY2(InPlainView(Measure(box)),
             c.name + QByteArray(" overview: ") + Describe(Measure(box)));
    palette.CloseColours();
  }
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::FoundInViewTest)
#include "found_in_view_test.moc"
