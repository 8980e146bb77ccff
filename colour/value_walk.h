#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "colour/find_color.h"
#include "colour/reach.h"

namespace tintel {

// The values that pressing the next-colour search again and again selects, from the start of
// a text to its end: each search starts from the value the one before selected. This is the
// one walk over every value of a page; listing, counting and converting them all read it.
//
// The walk ends when a search finds nothing, or when one would not move the selection forward
// (the searches always move it, so this only guarantees an end on any text). text and the
// reach's table must outlive the walk, and text must not change but through ContinueIn.
class ValueWalk {
 public:
  ValueWalk(std::string_view text, const Reach& reach);

  // A walk that hands out only the values whose key (see ValueKey) may equal wanted: every
  // value whose key does, and maybe others (an empty wanted text: every value). It still goes
  // through every value, and may pause (see Next). wanted must outlive the walk.
  ValueWalk(std::string_view text, const Reach& reach, std::string_view wanted);

  // The next value, after every one returned before; nothing once the walk has ended. A walk
  // with a wanted text also returns nothing, without ending, once it has searched a value
  // beginning at or after until and not yet found the next one to hand out (see Ended).
  std::optional<Selection> Next(std::size_t until = std::string_view::npos);

  bool Ended() const { return ended_; }
  // The start of the last value searched for, 0 before the first.
  std::size_t Reached() const { return last_ ? last_->start : 0; }

  // Goes on in text (the walked text changed behind the last value, same positions before it)
  // as if from had been the last value selected.
  void ContinueIn(std::string_view text, Selection from);

  std::string_view Text() const { return text_; }

 private:
  // The values are searched for a batch at a time, and a batch grows up to this size from one
  // value after each start, so that a walk continued often (convert-all where each replacement
  // changes the walked text) searches few values it never hands out.
  static constexpr std::size_t kMaxBatch = 32;

  std::string_view text_;
  Reach reach_;
  std::string_view wanted_;        // empty: every value is handed out
  std::optional<Selection> last_;  // the last value searched for (or given to ContinueIn)
  std::array<Selection, kMaxBatch> batch_{};
  std::size_t next_ = 0;   // the next value of batch_ to hand out
  std::size_t count_ = 0;  // how many values batch_ holds
  std::size_t batchSize_ = 1;
  bool batchIsLast_ = false;  // the walk ends behind the values in batch_
  bool ended_ = false;
};

}  // namespace tintel
