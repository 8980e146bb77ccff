// The source box's change signal: one signal for every change of its text, with the stretch
// that changed, whichever way the change was made.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/source_box/txt_src.h"
#include "colour/memory_source_view.h"

namespace tintel::testing {
namespace {

using namespace std::string_literals;

struct Signal {
  std::size_t position = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
  std::string textThen;  // the box's text when the signal came

  bool operator==(const Signal& other) const {
    return position == other.position && removed == other.removed && inserted == other.inserted;
  }
};

QString Describe(const Signal& s) {
  return QStringLiteral("(%1, %2, %3)").arg(s.position).arg(s.removed).arg(s.inserted);
}

// Records every changed() of a box.
class ChangeLog {
 public:
  explicit ChangeLog(TxtSrc& box)
      : connection_(QObject::connect(
            &box, &TxtSrc::changed,
            [this, &box](std::size_t position, std::size_t removed, std::size_t inserted) {
              signals_.push_back({position, removed, inserted, std::string(box.Text())});
            })) {}
  ~ChangeLog() { QObject::disconnect(connection_); }
  ChangeLog(const ChangeLog&) = delete;
  ChangeLog& operator=(const ChangeLog&) = delete;
  const std::vector<Signal>& Signals() const { return signals_; }

 private:
  QMetaObject::Connection connection_;
  std::vector<Signal> signals_;
};

// What a signal promises: the text before position and after the stretch is as it was.
bool KeepsOutsideTheStretch(const std::string& before, const std::string& after, const Signal& s) {
  if (s.position + s.removed > before.size() || s.position + s.inserted > after.size())
    return false;
  return before.compare(0, s.position, after, 0, s.position) == 0 &&
         before.compare(s.position + s.removed, std::string::npos, after,
                        s.position + s.inserted) == 0;
}

struct ChangeCase {
  const char* name;
  std::string text;                     // loaded first
  std::function<void(TxtSrc&)> before;  // brings the box to the state the change starts from
  std::function<void(TxtSrc&)> change;
  std::string expectedText;
  Signal expected;
};

void Select(TxtSrc& box, std::size_t start, std::size_t length) {
  box.SetSelStart(start);
  box.SetSelLength(length);
}

void TypeText(TxtSrc& box, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&box, &press);
}

const std::vector<ChangeCase>& ChangeCases() {
  static const std::vector<ChangeCase> cases = {
      {"typed key",
       "abcdef",
       [](TxtSrc& b) { b.SetSelStart(3); },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_X); },
       "abcxdef",
       {3, 0, 1, {}}},
      {"typed key over a selection",
       "abcdef",
       [](TxtSrc& b) { Select(b, 1, 3); },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_X); },
       "axef",
       {1, 3, 1, {}}},
      {"typed two-byte character",
       "ab",
       [](TxtSrc& b) { b.SetSelStart(1); },
       [](TxtSrc& b) { TypeText(b, Qt::Key_Eacute, QStringLiteral("é")); },
       "a\xC3\xA9"
       "b",
       {1, 0, 2, {}}},
      {"backspace",
       "abcdef",
       [](TxtSrc& b) { b.SetSelStart(3); },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_Backspace); },
       "abdef",
       {2, 1, 0, {}}},
      {"enter in a CR LF text",
       "a\r\nb",
       [](TxtSrc& b) { b.SetSelStart(1); },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_Return); },
       "a\r\n\r\nb",
       {1, 0, 2, {}}},
      {"paste over a selection",
       "abcdef",
       [](TxtSrc& b) {
         QApplication::clipboard()->setText(QStringLiteral("XYZ"));
         Select(b, 2, 2);
       },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_V, Qt::ControlModifier); },
       "abXYZef",
       {2, 2, 3, {}}},
      {"cut",
       "abcdef",
       [](TxtSrc& b) { Select(b, 1, 2); },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_X, Qt::ControlModifier); },
       "adef",
       {1, 2, 0, {}}},
      {"input method commit",
       "ab",
       [](TxtSrc& b) { b.SetSelStart(2); },
       [](TxtSrc& b) {
         QInputMethodEvent commit;
         commit.setCommitString(QStringLiteral("色"));
         QApplication::sendEvent(&b, &commit);
       },
       "ab\xE8\x89\xB2",
       {2, 0, 3, {}}},
      {"SetSelText",
       "abcdef",
       [](TxtSrc& b) { Select(b, 1, 1); },
       [](TxtSrc& b) { b.SetSelText("QQ"); },
       "aQQcdef",
       {1, 1, 2, {}}},
      {"ReplaceRanges, from the first range to the last",
       "abcdefgh",
       [](TxtSrc&) {},
       [](TxtSrc& b) { b.ReplaceRanges({{1, 1, "AA"}, {4, 2, ""}}); },
       "aAAcdgh",
       {1, 5, 4, {}}},
      {"ReplaceRanges past the end",
       "abcdefgh",
       [](TxtSrc&) {},
       [](TxtSrc& b) { b.ReplaceRanges({{6, 10, "Z"}}); },
       "abcdefZ",
       {6, 2, 1, {}}},
      {"SetText",
       "abcdef",
       [](TxtSrc&) {},
       [](TxtSrc& b) { b.SetText("xy"); },
       "xy",
       {0, 6, 2, {}}},
      // A text read from the box lies in the storage the change edits.
      {"SetText of a stretch of its own text",
       "abcdef",
       [](TxtSrc&) {},
       [](TxtSrc& b) { b.SetText(b.Text().substr(2)); },
       "cdef",
       {0, 6, 4, {}}},
      {"SetSelText of a stretch of its own text",
       "abcdef",
       [](TxtSrc& b) { Select(b, 1, 1); },
       [](TxtSrc& b) { b.SetSelText(b.TextAt(3, 2)); },
       "adecdef",
       {1, 1, 2, {}}},
      {"LoadDocumentText",
       "abc",
       [](TxtSrc&) {},
       [](TxtSrc& b) { b.LoadDocumentText("hello"); },
       "hello",
       {0, 3, 5, {}}},
      {"undo of ReplaceRanges with Ctrl+Z",
       "abcdefgh",
       [](TxtSrc& b) { b.ReplaceRanges({{1, 1, "AA"}, {4, 2, ""}}); },
       [](TxtSrc& b) { QTest::keyClick(&b, Qt::Key_Z, Qt::ControlModifier); },
       "abcdefgh",
       {1, 4, 5, {}}},
      {"redo of ReplaceRanges",
       "abcdefgh",
       [](TxtSrc& b) {
         b.ReplaceRanges({{1, 1, "AA"}, {4, 2, ""}});
         b.undo();
       },
       [](TxtSrc& b) { b.redo(); },
       "aAAcdgh",
       {1, 5, 4, {}}},
      {"undo of a typed key",
       "abcdef",
       [](TxtSrc& b) {
         b.SetSelStart(3);
         QTest::keyClick(&b, Qt::Key_X);
       },
       [](TxtSrc& b) { b.undo(); },
       "abcdef",
       {3, 1, 0, {}}},
  };
  return cases;
}

class TxtSrcChangesTest : public QObject {
  Q_OBJECT

 private slots:
  void eachChangeIsOneSignalWithItsStretch_data();
  void eachChangeIsOneSignalWithItsStretch();
  void noSignalWithoutAChange();
  void changeFromOutsideTheBoxComesFromTheEventLoop();
  void replaceRangesAndUndoReportTheSpanOfEveryRange();
  void accessibilityNoticesStayOff();
  void awkwardRangesAreTakenAsInMemory();
  void rangesThatKeepTheirLengthsAreDrawnAtTheirWidths();
};

void TxtSrcChangesTest::eachChangeIsOneSignalWithItsStretch_data() {
  QTest::addColumn<int>("index");
  const auto& cases = ChangeCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    QTest::newRow(cases[i].name) << static_cast<int>(i);
  }
}

void TxtSrcChangesTest::eachChangeIsOneSignalWithItsStretch() {
  QFETCH(int, index);
  const ChangeCase& c = ChangeCases()[static_cast<std::size_t>(index)];
  TxtSrc box;
  box.LoadDocumentText(c.text);
  c.before(box);
  const std::string before(box.Text());
  ChangeLog log(box);

  c.change(box);

  QCOMPARE(box.Text(), std::string_view(c.expectedText));
  QCOMPARE(log.Signals().size(), 1u);
  const Signal& got = log.Signals().front();
  QVERIFY2(got == c.expected,
           qPrintable(QStringLiteral("got %1, want %2").arg(Describe(got), Describe(c.expected))));
  // The signal comes once the change is complete.
  QCOMPARE(got.textThen, c.expectedText);
  QVERIFY(KeepsOutsideTheStretch(before, c.expectedText, got));

  // Nothing further arrives from the event loop.
  QCoreApplication::processEvents();
  QCOMPARE(log.Signals().size(), 1u);
}

void TxtSrcChangesTest::noSignalWithoutAChange() {
  TxtSrc box;
  box.LoadDocumentText("abc");
  ChangeLog log(box);
  box.ReplaceRanges({});
  box.SetSelStart(3);
  QTest::keyClick(&box, Qt::Key_Delete);  // nothing after the caret
  QTest::keyClick(&box, Qt::Key_Left);
  box.SetSelLength(0);
  box.SetSelText("");
  QCoreApplication::processEvents();
  QCOMPARE(log.Signals().size(), 0u);
}

void TxtSrcChangesTest::changeFromOutsideTheBoxComesFromTheEventLoop() {
  TxtSrc box;
  box.LoadDocumentText("abcdef");
  ChangeLog log(box);
  // QScintilla's own calls, made by no method of the box: two changes before the event loop
  // runs are reported together.
  box.SendScintilla(TxtSrc::SCI_INSERTTEXT, 2UL, "zz");
  box.SendScintilla(TxtSrc::SCI_DELETERANGE, 5UL, 2L);
  QCOMPARE(log.Signals().size(), 0u);
  QCoreApplication::processEvents();
  QCOMPARE(box.Text(), std::string_view("abzzcf"));
  QCOMPARE(log.Signals().size(), 1u);
  const Signal want{2, 3, 3, {}};
  QVERIFY2(log.Signals().front() == want, qPrintable(Describe(log.Signals().front())));
}

// Many ranges of random lengths over a random text: the stretch of ReplaceRanges runs from the
// first range's start to the last one's end, and undo reports the same stretch back.
void TxtSrcChangesTest::replaceRangesAndUndoReportTheSpanOfEveryRange() {
  std::mt19937 random(20240607);
  TxtSrc box;
  for (int round = 0; round < 40; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(1, 300)(random), 'a');
    for (char& ch : text) ch = static_cast<char>('a' + random() % 26);
    box.LoadDocumentText(text);
    std::vector<Replacement> ranges;
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() / 4)(random);
    while (at < text.size() && ranges.size() < 30) {
      // Every range changes something, so that each one is part of the stretch.
      const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 6)(random);
      const std::size_t added = std::uniform_int_distribution<std::size_t>(length == 0, 7)(random);
      ranges.push_back({at, length, std::string(added, 'Z')});
      at += length + std::uniform_int_distribution<std::size_t>(0, 20)(random);
    }
    if (ranges.empty()) continue;
    const std::size_t first = ranges.front().start;
    const std::size_t last = std::min(ranges.back().start + ranges.back().length, text.size());
    std::ptrdiff_t growth = 0;
    for (const Replacement& r : ranges) {
      const std::size_t end = std::min(r.start + r.length, text.size());
      growth +=
          static_cast<std::ptrdiff_t>(r.text.size()) - static_cast<std::ptrdiff_t>(end - r.start);
    }
    const std::size_t span = last - first;
    const std::size_t newSpan =
        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(span) + growth);

    ChangeLog log(box);
    box.ReplaceRanges(ranges);
    const std::string after(box.Text());
    box.undo();
    QCOMPARE(box.Text(), std::string_view(text));
    QCOMPARE(log.Signals().size(), 2u);
    const Signal replaced = log.Signals()[0];
    const Signal undone = log.Signals()[1];
    const Signal wantReplaced{first, span, newSpan, {}};
    const Signal wantUndone{first, newSpan, span, {}};
    QVERIFY2(replaced == wantReplaced,
             qPrintable(QStringLiteral("round %1: got %2, want %3")
                            .arg(round)
                            .arg(Describe(replaced), Describe(wantReplaced))));
    QVERIFY2(undone == wantUndone, qPrintable(QStringLiteral("round %1: got %2, want %3")
                                                  .arg(round)
                                                  .arg(Describe(undone), Describe(wantUndone))));
    QVERIFY(KeepsOutsideTheStretch(text, after, replaced));
  }
}

// With no assistive client, Scintilla still sends none of the notices that go to
// accessibility (those copy the changed text and count characters from the start).
void TxtSrcChangesTest::accessibilityNoticesStayOff() {
  TxtSrc box;
  box.LoadDocumentText("abcdef");
  QTest::keyClick(&box, Qt::Key_X);
  box.ReplaceRanges({{0, 1, "Q"}});
  box.undo();
  const long mask = box.SendScintilla(TxtSrc::SCI_GETMODEVENTMASK);
  QCOMPARE(mask & (TxtSrc::SC_MOD_INSERTTEXT | TxtSrc::SC_MOD_DELETETEXT), 0L);
}

// Ranges past the end or overlapping the one before are clamped by the one rule that every
// source view shares, so the box and the in-memory view make the same text of them.
void TxtSrcChangesTest::awkwardRangesAreTakenAsInMemory() {
  const std::vector<std::vector<Replacement>> cases = {
      {{2, 3, "X"}, {4, 2, "Y"}},   // the second begins inside the first
      {{1, 10, "X"}, {3, 1, "Y"}},  // the second lies wholly inside the first
      {{6, 1, "X"}, {20, 5, "Y"}},  // both at or past the end
      {{3, 0, "X"}, {3, 0, "Y"}},   // two insertions at one place
      {{0, 100, ""}, {0, 1, "Z"}},  // everything removed, then more
  };
  for (const auto& ranges : cases) {
    TxtSrc box;
    box.LoadDocumentText("abcdef");
    MemorySourceView reference("abcdef");
    box.ReplaceRanges(ranges);
    reference.ReplaceRanges(ranges);
    QCOMPARE(box.Text(), reference.Text());
  }
}

// Ranges that keep their lengths are written over in place: the line they are on is laid out
// anew, so what follows them is drawn where it is in a box that loaded the text as it is.
void TxtSrcChangesTest::rangesThatKeepTheirLengthsAreDrawnAtTheirWidths() {
  const std::string narrow = "<p>iiiiii iiiiii</p>\nnext line\n";
  const std::string wide = "<p>WWWWWW WWWWWW</p>\nnext line\n";
  const std::vector<Replacement> ranges = {{3, 6, "WWWWWW"}, {10, 6, "WWWWWW"}};
  const std::size_t after = narrow.find("</p>");
  const auto xOf = [](TxtSrc& box, std::size_t position) {
    return box.SendScintilla(TxtSrc::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position));
  };
  TxtSrc box;
  TxtSrc fresh;
  for (TxtSrc* b : {&box, &fresh}) {
    b->resize(600, 200);
    b->show();
  }
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.LoadDocumentText(narrow);
  fresh.LoadDocumentText(narrow);
  const long narrowX = xOf(box, after);
  QCOMPARE(narrowX, xOf(fresh, after));
  fresh.LoadDocumentText(wide);
  const long wideX = xOf(fresh, after);
  QVERIFY(wideX > narrowX);

  box.ReplaceRanges(ranges);
  QCOMPARE(box.Text(), std::string_view(wide));
  QCOMPARE(xOf(box, after), wideX);
  box.undo();
  QCOMPARE(box.Text(), std::string_view(narrow));
  QCOMPARE(xOf(box, after), narrowX);
  box.redo();
  QCOMPARE(xOf(box, after), wideX);
}

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::TxtSrcChangesTest)
#include "txtsrc_changes_test.moc"
