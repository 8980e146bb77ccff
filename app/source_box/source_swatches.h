#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_code.h"
#include "colour/reach.h"

class QAction;
class QMenu;

namespace tintel {

class Reach;
class Settings;
class TxtSrc;

// Marks in txtSRC every value that the next-colour walk selects, in the colour ShowBeforeColor
// would show for it: a thick underline in that colour inside a thin grey frame, so that pale
// colours show as well as dark ones and no character is covered. A value with alpha below 1
// (the CSS reach's) has its underline painted over Scintilla's as its colour over a checker
// pattern, once Scintilla has painted, from a third, hidden indicator that Scintilla moves
// along with the text as it does the others. Only what the box shows
// carries marks; they are made again after each change of the text, scroll and resize, once the
// event loop is back, so a run of changes costs one marking.
//
// A child of the box. Its menu command (mSwatches, checkable) turns the marks on and off and
// keeps the choice in the settings file, section "Swatches", key "Show" (on unless "0").
class SourceSwatches : public QObject {
  Q_OBJECT

 public:
  // The indicators: the underline, whose value is SC_INDICVALUEBIT | colour (0x00BBGGRR), and
  // the frame around it.
  static constexpr int kUnderline = 20;
  static constexpr int kFrame = 21;
  // Over the values with alpha below 1: its value is 1 + the alpha in 126ths.
  static constexpr int kTranslucent = 22;

  // reach tells which values are marked: the palette's reach, asked at each marking.
  SourceSwatches(TxtSrc& box, std::function<Reach()> reach, const Settings& settings, QMenu& menu);

  bool Shown() const { return shown_; }
  void SetShown(bool shown);
  QAction& Command() { return *command_; }

  // Marks what the box shows now, when something has changed since the last marking.
  void MarkShown();
  // The palette's reach changed: everything shown is marked again.
  void ReachChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  // A stretch [begin, end) that carries one value of an indicator.
  struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
    long value = 0;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> RunsOf(int indicator, std::size_t begin, std::size_t end) const;
  Range ShownRange() const;
  void Clear(Range range);
  // The underlines of the translucent values on screen, over what Scintilla has painted.
  void PaintTranslucent();
  void Schedule();
  // The length of the box's text.
  std::size_t Length() const;

  TxtSrc& box_;
  std::function<Reach()> reach_;
  const Settings& settings_;
  QAction* command_ = nullptr;
  bool shown_ = true;
  bool scheduled_ = false;
  bool stale_ = true;    // the text changed since the last marking
  Range marked_;         // the stretch that carries marks, moved along with the changes
  std::string scratch_;  // the text read, where it crosses the box's gap
};

}  // namespace tintel
