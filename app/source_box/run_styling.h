#pragma once

#include <QObject>
#include <cstddef>
#include <optional>
#include <string>

#include "app/source_box/change_notices.h"

class QsciScintillaBase;

namespace tintel {

class ScintillaStorage;

// How the source box styles its text for Scintilla: in runs that Scintilla's cache of measured
// widths can keep (see the .cpp), styled as Scintilla asks for them, far ahead in slices from a
// timer, and kept over a change of short insertions. State of its own; the box tells it of each
// change as it begins and ends.
class RunStyling : public QObject {
 public:
  RunStyling(QsciScintillaBase& sci, const ScintillaStorage& storage);

  void ChangeBegins();
  // An insertion of that many bytes within the change under way.
  void Inserted(std::size_t bytes);
  // The change is complete; change is what it was, if anything.
  void ChangeEnds(const std::optional<TextChange>& change);
  // A new document: nothing is waiting to be styled.
  void Forget();

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  void OnStyleNeeded(int position);
  void StyleRuns(std::size_t stopped, std::size_t end);
  void StyleSkipped();
  std::size_t StyledEnd() const;
  void StartStyling(std::size_t at);
  void KeepStyling(std::size_t styledBefore, const TextChange& change);
  static void FollowChange(Span& stretch, const TextChange& change);

  QsciScintillaBase& sci_;
  const ScintillaStorage& storage_;
  std::optional<Span> unstyled_;      // text skipped by OnStyleNeeded, to be styled
  bool styling_ = false;              // StyleSkipped is due
  std::string scratch_;               // the bytes styled, where they cross the gap
  std::size_t styledAtStart_ = 0;     // how far the text was styled when the change began
  std::size_t largestInsertion_ = 0;  // the longest insertion of the change
};

}  // namespace tintel
