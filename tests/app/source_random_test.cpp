// The source box driven at random, beside a model: keys of every kind the box supports and of
// the kinds it switches off, selections, ReplaceRanges, SetSelText, convert-all and 変更前に戻す,
// and the box's undo and redo, on pages with and without lines of 20 KiB to 2 MiB. After every
// step the box's text is the model's and Scintilla's lines fit it.
//
// Each run takes a seed of its own (TINTEL_RANDOM_SEED to repeat one), printed with every
// failure, and runs for TINTEL_RANDOM_SECONDS (8 unless told).

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "colour/conversion.h"
#include "colour/memory_source_view.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {
namespace {

using Random = std::mt19937_64;

// Gives a uniform value in [0, n-1], so Below(random, 16) reaches 15 and not 16. Zero needs its
// own answer: n - 1 would wrap round to the largest size_t.
std::size_t Below(Random& random, std::size_t n) {
  return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

// All ASCII, as is every other text this test puts in the page. One byte is one character, so a
// random offset can't split a character and the model's Backspace may erase a single byte.
const char* const kWords[] = {"<td",     "bgcolor=#ff0000>",
                              "<font",   "color=red>",
                              "text",    "color=\"#FF0000\"",
                              "</font>", "word",
                              "a",       "<p>"};

// Markup words and blanks, about `bytes` long, without a line end.
std::string Line(Random& random, std::size_t bytes) {
  std::string line;
  // The length is tested before a word is added, so the line can pass `bytes` by up to 16: a last
  // word of 16 bytes and its blank. Zero bytes gives an empty line.
  while (line.size() < bytes) {
    line += kWords[Below(random, std::size(kWords))];
    line += Below(random, 8) == 0 ? "\t" : " ";
  }
  return line;
}

// Short lines, and on every other page one to three lines of 20 KiB to 2 MiB among them.
std::string Page(Random& random, bool longLines) {
  std::string page;
  const std::size_t lines = 20 + Below(random, 40);
  const std::size_t longOnes = longLines ? 1 + Below(random, 3) : 0;
  std::vector<std::size_t> at;
  // The same index may be drawn twice, so a page meant to have three long lines can end up with
  // fewer, though it has at least one.
  for (std::size_t i = 0; i < longOnes; ++i) at.push_back(Below(random, lines));
  for (std::size_t i = 0; i < lines; ++i) {
    const bool isLong = std::find(at.begin(), at.end(), i) != at.end();
    // One long line in four draws its extra length from up to 2 MiB, the others from up to 200
    // KiB. Short lines are asked for 0 to 119 bytes.
    const std::size_t bytes =
        isLong ? 20 * 1024 + Below(random, Below(random, 4) == 0 ? 2 << 20 : 200 * 1024)
               : Below(random, 120);
    page += Line(random, bytes) + "\n";
  }
  return page;
}

// The box's history as the model keeps it: every step's text, and the one the text is at.
struct History {
  std::vector<std::string> texts;
  std::size_t at = 0;

  void Push(const std::string& text) {
    // A new change drops what could be redone. With texts A, B, C and at = 1, pushing D keeps A
    // and B, adds D and leaves at = 2.
    texts.resize(at + 1);
    texts.push_back(text);
    ++at;
  }
};

class SourceRandomTest : public QObject {
  Q_OBJECT

 private slots:
  // Each step does one action to the box and the same to the model string, then compares them. The
  // clock only decides where the run stops and never what is drawn, so a seed repeats the same
  // steps with the same standard library, given enough seconds to reach the step that failed.
  void randomEditsKeepTheTextAndTheLines() {
    const QByteArray seedText = qgetenv("TINTEL_RANDOM_SEED");
    const std::uint64_t seed = seedText.isEmpty() ? std::random_device()() : seedText.toULongLong();
    const QByteArray secondsText = qgetenv("TINTEL_RANDOM_SECONDS");
    const int seconds = secondsText.isEmpty() ? 8 : secondsText.toInt();
    Random random(seed);
    std::printf("seed %llu\n", static_cast<unsigned long long>(seed));

    ProgramFolder folder;
    AppWindows windows(folder);
    QVERIFY(windows.Ready());
    windows.Source().show();
    QVERIFY(QTest::qWaitForWindowExposed(&windows.Source()));
    frmTool& palette = windows.Palette();
    TxtSrc& box = windows.txtSRC();
    box.setFocus();
    int changes = 0;
    // Counts the box's change signals, so that a step can tell whether the box changed at all.
    // Only zero or more than zero matters, and several signals in one step still make one history
    // entry.
    connect(&box, &TxtSrc::changed, this, [&changes] { ++changes; });

    QElapsedTimer clock;
    clock.start();
    int steps = 0;
    // Even pages have short lines only, odd ones have long lines too. The clock is tested here and
    // before each step, so a run can end in the middle of a page.
    for (int pageNumber = 0; clock.elapsed() < seconds * 1000; ++pageNumber) {
      std::string model = Page(random, pageNumber % 2 == 1);
      // Opened as a person opens a file: the palette and its snapshot are reset.
      const QString path = folder.Write(QStringLiteral("page.html"), ToBytes(model));
      windows.Open(path);
      QVERIFY2(windows.Text() == model, qPrintable(QStringLiteral("seed %1").arg(seed)));
      History history;
      // The opened page is the oldest text undo can reach: the model expects opening a file to
      // leave nothing to undo.
      history.texts = {model};
      std::optional<std::string> snapshot;  // what 変更前に戻す puts back
      std::string clipboard = "pasted words\n";
      QGuiApplication::clipboard()->setText(QString::fromStdString(clipboard));

      for (int step = 0; step < 60 && clock.elapsed() < seconds * 1000; ++step, ++steps) {
        // One step of the box's undo record for each step here.
        box.SendScintilla(TxtSrc::SCI_BEGINUNDOACTION);
        // Nothing is edited between begin and end. Scintilla joins characters typed one after
        // another into a single undo step, and the empty action keeps them apart; otherwise one
        // undo would take back two entries of the model's history.
        box.SendScintilla(TxtSrc::SCI_ENDUNDOACTION);
        const std::size_t size = model.size();
        std::size_t anchor = Below(random, size + 1);
        std::size_t caret = Below(random, 4) == 0 ? anchor : Below(random, size + 1);
        // A third of the steps get a short forward selection of at most 29 bytes, clipped at the
        // end of the text: with size 100, anchor 90 and a draw of 25 the caret is 100. Otherwise
        // the caret stays at the anchor or lands anywhere, before it too.
        if (Below(random, 3) == 0) caret = std::min(size, anchor + Below(random, 30));
        box.SendScintilla(TxtSrc::SCI_SETSEL, static_cast<unsigned long>(anchor),
                          static_cast<long>(caret));
        // The caret may lie before the anchor; the model needs only the lower end and the length.
        // Anchor 50 and caret 20 give start 20, length 30.
        const std::size_t start = std::min(anchor, caret);
        const std::size_t length = std::max(anchor, caret) - start;
        const std::string selected = model.substr(start, length);
        const std::string before = model;
        changes = 0;
        std::string name;
        bool historyStep = false;  // an undo or redo rather than a new step

        switch (Below(random, 16)) {
          case 0: {
            const char c = "abc <>=#\t"[Below(random, 9)];
            name = std::string("type '") + c + "'";
            if (c == '\t') {
              QTest::keyClick(&box, Qt::Key_Tab);
            } else {
              QTest::keyClick(&box, c);
            }
            // A Tab replaces the selection like any other character, even over several lines,
            // where Scintilla's own Tab command would indent them.
            model.replace(start, length, 1, c);
            break;
          }
          case 1:
            name = "Return";
            QTest::keyClick(&box, Qt::Key_Return);
            model.replace(start, length, "\n");
            break;
          case 2:
            name = "Backspace";
            QTest::keyClick(&box, Qt::Key_Backspace);
            if (length > 0) {
              // A selection goes whole; a bare caret takes the byte before it, which may be a line
              // end, and at the start of the text nothing happens.
              model.erase(start, length);
            } else if (start > 0) {
              model.erase(start - 1, 1);
            }
            break;
          case 3:
            name = "Delete";
            QTest::keyClick(&box, Qt::Key_Delete);
            if (length > 0) {
              model.erase(start, length);
            } else if (start < size) {
              model.erase(start, 1);
            }
            break;
          case 4:
            name = "Ctrl+X, Ctrl+C";
            QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
            // Without a selection, both the page and the clipboard must stay as they were.
            if (length > 0) {
              clipboard = selected;
              model.erase(start, length);
            }
            break;
          case 5:
            name = "Ctrl+V";
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
            model.replace(start, length, clipboard);
            break;
          case 6: {
            const bool upper = Below(random, 2) == 0;
            name = upper ? "Ctrl+Shift+U" : "Ctrl+U";
            QTest::keyClick(&box, Qt::Key_U,
                            upper ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            for (std::size_t i = start; i < start + length; ++i) {
              // std::toupper and std::tolower are defined only for values of unsigned char and
              // EOF, hence the cast. The length stays the same.
              const auto c = static_cast<unsigned char>(model[i]);
              model[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
            }
            break;
          }
          case 7: {
            // The keys of the commands the box switches off.
            const std::pair<Qt::Key, Qt::KeyboardModifiers> off[] = {
                {Qt::Key_T, Qt::ControlModifier},
                {Qt::Key_L, Qt::ControlModifier},
                {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_D, Qt::ControlModifier},
                {Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier},
                {Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier},
                {Qt::Key_Insert, Qt::NoModifier},
                {Qt::Key_Backtab, Qt::ShiftModifier},
                {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier},
            };
            const auto& [key, modifiers] = off[Below(random, std::size(off))];
            name = "a key switched off: " +
                   QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString();
            // The model is left alone, so the check after the step fails if the key edits
            // anything. Insert would show only later: in overtype mode a character typed at a bare
            // caret replaces the next one, while the model inserts it.
            QTest::keyClick(&box, key, modifiers);
            break;
          }
          case 8:
          case 9: {
            std::vector<Replacement> ranges;
            std::size_t from = 0;
            const std::size_t count = 1 + Below(random, 6);
            const bool sameLength = Below(random, 2) == 0;
            for (std::size_t i = 0; i < count && from <= size; ++i) {
              // Keeps the ranges ascending and apart, and leaves room for the rest. With size 100
              // and count 2, the first starts in 0..50; if it takes 5 bytes from 40, the second
              // starts in 45..100. Ranges may touch, or insert at the same place.
              const std::size_t at = from + Below(random, (size - from) / (count - i) + 1);
              const std::size_t taken = std::min(size - at, Below(random, 8));
              // Half of these steps put in exactly as many bytes as they take out, so no later
              // position moves; the others mix removals, insertions and new line ends.
              const char* const texts[] = {"", " ", "\n", "x", "00FF00", "a b", "\t"};
              std::string text = sameLength ? std::string(taken, "x 0\n"[Below(random, 4)])
                                            : texts[Below(random, 7)];
              ranges.push_back({at, taken, text});
              from = at + taken;
            }
            name = "ReplaceRanges of " + std::to_string(ranges.size());
            box.ReplaceRanges(ranges);
            // Starts count in the text before the change, so the model works from the last range
            // back. Going forwards, turning 2 bytes at 5 into 6 would move a range at 20 to 24.
            // Two insertions at one place also keep their order this way.
            for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
              model.replace(range->start, range->length, range->text);
            }
            break;
          }
          case 10: {
            // One time in three the inserted line is about 12000 bytes, so long lines also arise
            // by an edit on pages opened without them.
            const std::string text = Line(random, Below(random, 3) == 0 ? 12000 : 40) + "\n";
            name = "SetSelText of " + std::to_string(text.size());
            box.SetSelText(text);
            model.replace(start, length, text);
            break;
          }
          case 11: {
            name = "convert-all";
            palette.txtB->setText(QStringLiteral("FF0000"));
            palette.txtA->setText(QStringLiteral("00FF00"));
            palette.chkALL->setChecked(true);
            palette.cmdConvert_Click();
            // The expected text comes from the same conversion run on a plain copy with the same
            // selection. This checks how the box carries out the change, not which colours the
            // conversion picks.
            MemorySourceView view(model);
            view.SetSelStart(start);
            view.SetSelLength(length);
            Conversion conversion;
            conversion.Convert(view, "00FF00", "FF0000", true, palette.ColourReach());
            // Taken before the model is converted, and even when no value matches, replacing an
            // older snapshot.
            snapshot = model;
            model = std::string(view.Text());
            break;
          }
          case 12:
            name = "変更前に戻す";
            palette.cmdUndo_Click();
            // A snapshot of an empty page is held but puts nothing back.
            if (snapshot && !snapshot->empty()) {
              model = *snapshot;
              // The snapshot is good for one use: pressing again puts nothing back until the next
              // convert-all.
              snapshot.reset();
            }
            break;
          case 13:
          case 14: {
            const bool back = Below(random, 3) != 0;
            const bool key = Below(random, 2) == 0;
            name = std::string(back ? "undo" : "redo") + (key ? " by key" : "");
            if (key) {
              QTest::keyClick(&box, back ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
            } else if (back) {
              box.undo();
            } else {
              box.redo();
            }
            // Undo and redo raise the change signal as well. Without this flag their result would
            // be pushed as a new step, and the texts still to be redone would be lost.
            historyStep = true;
            // At either end of the history the index stays put and the model expects the box to do
            // nothing.
            if (back && history.at > 0) --history.at;
            if (!back && history.at + 1 < history.texts.size()) ++history.at;
            model = history.texts[history.at];
            break;
          }
          default:
            name = "Ctrl+C";
            QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
            if (length > 0) clipboard = selected;
            break;
        }
        QCoreApplication::processEvents();
        // The box's signal decides, not a comparison of texts: a step that did nothing must add no
        // entry, or the next undo would take the model and the box to different texts.
        if (!historyStep && changes > 0) history.Push(model);
        // 変更前に戻す is not the box's: it is undone as any change is.
        const QString where = QStringLiteral("seed %1, page %2 (%3 bytes), step %4: %5 over %6+%7")
                                  .arg(seed)
                                  .arg(pageNumber)
                                  .arg(before.size())
                                  .arg(step)
                                  .arg(QString::fromStdString(name))
                                  .arg(start)
                                  .arg(length);
        const std::string_view text = box.Text();
        if (text != model) {
          std::size_t differs = 0;
          // Stops at the first unequal byte, or at the end of the shorter text when it is the
          // beginning of the other.
          while (differs < text.size() && differs < model.size() && text[differs] == model[differs])
            ++differs;
          QFAIL(qPrintable(where + QStringLiteral(": the text differs from byte %1 (%2 bytes, "
                                                  "the model %3)")
                                       .arg(differs)
                                       .arg(text.size())
                                       .arg(model.size())));
        }
        // The text can be right while the lines Scintilla divides it into are not, so they are
        // checked separately.
        const std::string misfit = LinesMisfit(box);
        QVERIFY2(misfit.empty(), qPrintable(where + ": " + QString::fromStdString(misfit)));
      }
    }
    std::printf("%d steps\n", steps);
  }
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::SourceRandomTest)
#include "source_random_test.moc"
