/*
 * Keeps each cut as a one-byte fill of an indicator in Scintilla and finds the cuts again by
 * walking the indicator's runs. No list of positions is held here; any_ spares a document without
 * cuts the walk. Stretches joined for an edit merge into one until TakeJoined hands it over.
 */
#include "app/source_box/cut_marks.h"

#include <algorithm>

namespace tintel {

void CutMarks::Forget() {
  any_ = false;
  joined_.reset();
}

void CutMarks::Mark(std::size_t at) {
  any_ = true;
  sci_.SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE, 1L);
  sci_.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(at), 1L);
}

void CutMarks::Clear(std::size_t at) {
  sci_.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(at),
                     1L);
}

std::vector<std::size_t> CutMarks::Between(std::size_t from, std::size_t to) const {
  std::vector<std::size_t> cuts;
  if (!any_) return cuts;
  for (std::size_t at = from; at < to;) {
    const long value =
        sci_.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                           static_cast<unsigned long>(kIndicator), static_cast<long>(at));
    const auto end = static_cast<std::size_t>(
        sci_.SendScintilla(QsciScintillaBase::SCI_INDICATOREND,
                           static_cast<unsigned long>(kIndicator), static_cast<long>(at)));
    // An end no further on than at would keep the loop here for good.
    if (end <= at) break;
    if (value != 0) {
      // Neighbouring cuts share one run, so each of its bytes counts: a run from 5 to 7 gives 5
      // and 6.
      for (std::size_t p = at; p < std::min(end, to); ++p) cuts.push_back(p);
    }
    at = end;
  }
  return cuts;
}

// The merged stretch spans the gap as well: 10 to 20, then 40 to 50, gives 10 to 50.
void CutMarks::Joined(std::size_t from, std::size_t to) {
  joined_ = joined_ ? std::pair{std::min(joined_->first, from), std::max(joined_->second, to)}
                    : std::pair{from, to};
}

std::optional<std::pair<std::size_t, std::size_t>> CutMarks::TakeJoined() {
  auto joined = joined_;
  joined_.reset();
  return joined;
}

}  // namespace tintel
