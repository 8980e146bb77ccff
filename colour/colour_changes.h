#pragma once

// A conversion is a set of colour changes, applied in one walk over the text, all at once: each
// value the walk meets is converted at most once, by the first change whose before key is the
// value's key, and written back in its own form. So A→B with B→A swaps the two, and A→B, B→C
// turns A into B and B into C (nothing is converted twice). One pair, as 同色を一括変換 makes, is
// a set of one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "colour/find_color.h"
#include "colour/reach.h"

namespace tintel {

struct ColourChange {
  std::string before;  // the key of the values it converts (ChangeKeyOf, ValueKey)
  std::string after;   // the colour code they become
  friend bool operator==(const ColourChange&, const ColourChange&) = default;
};
using ColourChanges = std::vector<ColourChange>;

// Which change of a set converts a value: the first whose before key is the value's key. A change
// whose after is no colour code converts nothing.
class ChangeMatcher {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  ChangeMatcher(const ColourChanges& changes, const Reach& reach);

  // The index of the change that converts the value at value of text, or kNone.
  std::uint32_t Match(std::string_view text, Selection value) const;

  // Whether no change converts anything.
  bool Empty() const;

  // The one key every converted value has, where the set has one change; else empty (a walk's
  // filter, see ValueWalk).
  std::string_view Wanted() const { return one_ ? std::string_view(oneKey_) : ""; }

 private:
  // A key of up to eight ASCII bytes, packed into a word as they lie in memory.
  struct PackedKey {
    std::uint64_t word = 0;
    std::uint32_t length = 0;  // 0: the slot is empty
    std::uint32_t change = 0;
  };
  static std::uint64_t Spread(std::uint64_t word, std::size_t length);
  std::uint32_t MatchPacked(std::uint64_t word, std::size_t length) const;

  Reach reach_;
  bool one_ = false;  // the set has one change that converts: oneKey_ and oneIndex_
  std::string oneKey_;
  std::uint32_t oneIndex_ = 0;
  std::unordered_map<std::string, std::uint32_t> byKey_;
  // Where a value's key is its text upper-cased (KeyIsUpperCasedText): the keys of byKey_ of up
  // to eight ASCII bytes again, in an open table, so that a short ASCII value is looked up
  // without making its key.
  bool packed_ = false;
  bool allPacked_ = false;  // and every key is one of them
  std::vector<PackedKey> slots_;
};

}  // namespace tintel
