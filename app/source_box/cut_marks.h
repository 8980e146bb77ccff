#pragma once

#include <Qsci/qsciscintillabase.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tintel {

// Where the source box's cuts are (see txt_src_cuts.cpp): an indicator of Scintilla's on the
// blank of each cut, which moves with the text as Scintilla edits it, and the lines joined for
// an edit, to be cut again once the change ends. State of its own; the box's cut code is the
// only code that changes it.
class CutMarks {
 public:
  static constexpr int kIndicator = QsciScintillaBase::INDIC_CONTAINER + 23;

  explicit CutMarks(QsciScintillaBase& sci) : sci_(sci) {}

  // Whether any line has been cut since the document was loaded.
  bool Any() const { return any_; }
  // A new document, none of whose lines is cut yet.
  void Forget();

  // With kIndicator the current indicator (the box's quiet edits make it so).
  void Mark(std::size_t at);
  void Clear(std::size_t at);
  // Where the cuts in [from, to) are, in order.
  std::vector<std::size_t> Between(std::size_t from, std::size_t to) const;

  // The cuts in [from, to) were joined for an edit.
  void Joined(std::size_t from, std::size_t to);
  bool AnyJoined() const { return joined_.has_value(); }
  // The stretch joined since the last call, if any.
  std::optional<std::pair<std::size_t, std::size_t>> TakeJoined();

 private:
  QsciScintillaBase& sci_;
  bool any_ = false;
  std::optional<std::pair<std::size_t, std::size_t>> joined_;
};

}  // namespace tintel
