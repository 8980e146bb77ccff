// The source box's undo and redo of changes of many ranges (a convert-all), in turn with keys
// typed before and after them: each step takes back or brings again exactly one change, and
// the caret is left where the box's undo leaves it for any other change.

#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/source_box/txt_src.h"
#include "colour/memory_source_view.h"

namespace tintel::testing {
namespace {

using Step = std::function<void(TxtSrc&)>;

// A key typed with the caret at position.
Step TypeAt(std::size_t position, char key) {
  return [=](TxtSrc& box) {
    box.SetSelStart(position);
    QTest::keyClicks(&box, QString(QChar(key)));
  };
}

Step Ranges(std::vector<Replacement> ranges) {
  return [=](TxtSrc& box) { box.ReplaceRanges(ranges); };
}

const Step kUndo = [](TxtSrc& box) { box.undo(); };
const Step kRedo = [](TxtSrc& box) { box.redo(); };
const Step kCtrlZ = [](TxtSrc& box) { QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier); };
// Scintilla's own undo, sent to it directly rather than through the box.
const Step kScintillaUndo = [](TxtSrc& box) {
  box.SendScintilla(TxtSrc::SCI_UNDO);
  QCoreApplication::processEvents();
};

struct UndoCase {
  const char* name;
  std::vector<Step> steps;  // on "abcdefgh"
  std::string text;
  long caret = -1;  // -1: not looked at
};

}  // namespace

class TxtSrcUndoTest : public QObject {
  Q_OBJECT

 private slots:
  void eachStepTakesOneChange_data();
  void eachStepTakesOneChange();
  void randomTurnsKeepToTheHistory();

 private:
  std::vector<UndoCase> cases_;
};

void TxtSrcUndoTest::eachStepTakesOneChange_data() {
  QTest::addColumn<int>("row");
  const std::vector<Replacement> two = {{1, 1, "AA"}, {4, 2, ""}};  // abcdefgh -> aAAcdgh
  const std::vector<Replacement> other = {{0, 1, "Q"}, {6, 1, "R"}};
  cases_ = {
      {"ranges, undo: caret after the last range put back", {Ranges(two), kUndo}, "abcdefgh", 6},
      {"ranges, undo, redo: caret after the first range made again",
       {Ranges(two), kUndo, kRedo},
       "aAAcdgh",
       3},
      {"ranges, Ctrl+Z", {Ranges(two), kCtrlZ}, "abcdefgh"},
      {"key, ranges, key, three undos",
       {TypeAt(0, 'x'), Ranges({{2, 1, "BB"}}), TypeAt(10, 'y'), kUndo, kUndo, kUndo},
       "abcdefgh"},
      {"key, ranges, key, two undos",
       {TypeAt(0, 'x'), Ranges({{2, 1, "BB"}}), TypeAt(10, 'y'), kUndo, kUndo},
       "xabcdefgh"},
      {"key, ranges, key, three undos, three redos",
       {TypeAt(0, 'x'), Ranges({{2, 1, "BB"}}), TypeAt(10, 'y'), kUndo, kUndo, kUndo, kRedo, kRedo,
        kRedo},
       "xaBBcdefghy"},
      {"two changes of ranges, both undone and redone",
       {Ranges(two), Ranges(other), kUndo, kUndo, kRedo, kRedo},
       "QAAcdgR"},
      {"ranges undone, a key: no redo is left",
       {Ranges(two), kUndo, TypeAt(0, 'z'), kRedo},
       "zabcdefgh"},
      {"ranges undone, other ranges: redo brings nothing back",
       {Ranges(two), kUndo, Ranges(other), kRedo},
       "QbcdefRh"},
      {"ranges undone, other ranges undone and redone",
       {Ranges(two), kUndo, Ranges(other), kUndo, kRedo},
       "QbcdefRh"},
      {"Scintilla's own undo of ranges", {Ranges(two), kScintillaUndo}, "abcdefgh"},
      {"ranges that keep their lengths, undone and redone",
       {Ranges({{1, 2, "XY"}, {5, 1, "Z"}}), kUndo, kRedo},
       "aXYdeZgh",
       3},
      // The key leaves the storage's gap after it, inside the range, which is then read and
      // written over on both sides of the gap.
      {"a key, then a range of the same length across the gap it left, undone and redone",
       {TypeAt(3, 'x'), Ranges({{2, 4, "WXYZ"}}), kUndo, kRedo},
       "abWXYZfgh"},
      {"a key, then a range of the same length across the gap it left, undone",
       {TypeAt(3, 'x'), Ranges({{2, 4, "WXYZ"}}), kUndo},
       "abcxdefgh"},
      {"a range that changes nothing, then one that does, undone",
       {Ranges({{1, 0, ""}, {3, 1, "D"}}), kUndo},
       "abcdefgh",
       4},
  };
  for (std::size_t i = 0; i < cases_.size(); ++i) {
    QTest::newRow(cases_[i].name) << static_cast<int>(i);
  }
}

void TxtSrcUndoTest::eachStepTakesOneChange() {
  QFETCH(int, row);
  const UndoCase& c = cases_[static_cast<std::size_t>(row)];
  TxtSrc box;
  box.LoadDocumentText("abcdefgh");
  for (const Step& step : c.steps) step(box);
  QCOMPARE(std::string(box.Text()), c.text);
  if (c.caret >= 0) QCOMPARE(box.SendScintilla(TxtSrc::SCI_GETCURRENTPOS), c.caret);
}

// Random turns of changes of ranges of any lengths, typed keys, undo and redo, against the
// history they make: after each turn the box holds the text of the step it stands at.
void TxtSrcUndoTest::randomTurnsKeepToTheHistory() {
  std::mt19937 random(20261220);
  const auto below = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  TxtSrc box;
  for (int round = 0; round < 20; ++round) {
    std::string text(40 + below(200), 'a');
    for (char& ch : text) ch = static_cast<char>('a' + below(26));
    box.LoadDocumentText(text);
    std::vector<std::string> history = {text};
    std::size_t at = 0;  // the step of history the box should stand at
    std::size_t lastKey = std::string::npos;
    for (int turn = 0; turn < 30; ++turn) {
      const std::string& now = history[at];
      const std::size_t choice = below(10);
      QString did;
      if (choice < 4) {
        // Half of them keep every range's length, as a convert-all of codes does.
        const bool keepLengths = below(2) == 0;
        std::vector<Replacement> ranges;
        for (std::size_t p = below(now.size() / 3 + 1); p <= now.size() && ranges.size() < 8;) {
          const std::size_t length = below(5);
          const std::size_t size = keepLengths ? std::min(length, now.size() - p) : below(6);
          ranges.push_back({p, length, std::string(size, static_cast<char>('A' + below(26)))});
          p += length + 1 + below(30);
        }
        MemorySourceView expected(now);
        expected.ReplaceRanges(ranges);
        box.ReplaceRanges(ranges);
        did = QStringLiteral("%1 ranges").arg(ranges.size());
        // A step unless every range is empty and inserts nothing.
        bool step = false;
        std::size_t end = 0;
        for (const Replacement& r : ranges) {
          const ReplacedSpan span = ClampedSpan(r, end, now.size());
          step = step || span.end > span.start || !r.text.empty();
          end = span.end;
        }
        if (step) {
          history.resize(at + 1);
          history.emplace_back(expected.Text());
          ++at;
        }
        lastKey = std::string::npos;
      } else if (choice < 6) {
        // Keys typed next to each other would make one step; a key elsewhere is a step of its own.
        std::size_t p = below(now.size() + 1);
        if (lastKey != std::string::npos && p == lastKey + 1) p = 0;
        if (lastKey == 0 && p == 1) p = now.size();
        box.SetSelStart(p);
        QTest::keyClicks(&box, QStringLiteral("x"));
        history.resize(at + 1);
        history.push_back(now.substr(0, p) + "x" + now.substr(p));
        ++at;
        lastKey = p;
        did = QStringLiteral("key at %1").arg(p);
      } else if (choice < 8) {
        box.undo();
        if (at > 0) --at;
        lastKey = std::string::npos;
        did = QStringLiteral("undo");
      } else {
        box.redo();
        if (at + 1 < history.size()) ++at;
        lastKey = std::string::npos;
        did = QStringLiteral("redo");
      }
      QVERIFY2(box.Text() == std::string_view(history[at]),
               qPrintable(QStringLiteral("round %1, turn %2 (%3)").arg(round).arg(turn).arg(did)));
    }
  }
}

}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::TxtSrcUndoTest)
#include "txtsrc_undo_test.moc"
