// The source box's undo and redo of changes of many ranges (a convert-all), in turn with keys
// typed before and after them: each step takes back or brings again exactly one change, and
// the caret is left where the box's undo leaves it for any other change.

#include <QKeyEvent>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/txt_src.h"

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

}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::TxtSrcUndoTest)
#include "txtsrc_undo_test.moc"
