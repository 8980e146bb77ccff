#pragma once

#include <optional>
#include <string_view>

#include "colour/find_color.h"

namespace tintel {

class ColorTable;

// The values that pressing the next-colour search again and again selects, from the start of
// a text to its end: each search starts from the value the one before selected. This is the
// one walk over every value of a page; listing, counting and converting them all read it.
//
// The walk ends when a search finds nothing, or when one would not move the selection forward
// (the searches always move it, so this only guarantees an end on any text). text and table
// must outlive the walk.
class ValueWalk {
 public:
  ValueWalk(std::string_view text, const ColorTable& table);

  // The next value, after every one returned before; nothing once the walk has ended.
  std::optional<Selection> Next();

  // Goes on in text (the walked text changed behind the last value, same positions before it)
  // as if from had been the last value selected.
  void ContinueIn(std::string_view text, Selection from);

  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
  const ColorTable& table_;
  Selection last_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace tintel
