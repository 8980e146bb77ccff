#include "colour/colour_changes.h"

#include <bit>
#include <cstring>

#include "colour/colour_code.h"
#include "colour/upper_case.h"

namespace tintel {

namespace {

constexpr std::size_t kPackedBytes = 8;

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::uint64_t PackBytes(const char* bytes, std::size_t length) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, length);
  return word;
}

}  // namespace

ChangeMatcher::ChangeMatcher(const ColourChanges& changes, const Reach& reach) : reach_(reach) {
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!IsColourCode(changes[i].after)) continue;
    // The first change of a key converts its values; a later one with the same key none.
    byKey_.emplace(BeforeKey(changes[i].before, reach), static_cast<std::uint32_t>(i));
  }
  if (byKey_.size() == 1) {
    one_ = true;
    oneKey_ = byKey_.begin()->first;
    oneIndex_ = byKey_.begin()->second;
    byKey_.clear();
    return;
  }
  packed_ = !byKey_.empty() && KeyIsUpperCasedText(reach);
  if (!packed_) return;
  slots_.resize(std::bit_ceil(4 * byKey_.size()));
  allPacked_ = true;
  for (const auto& [key, change] : byKey_) {
    if (key.size() > kPackedBytes || key.empty() || !IsAscii(key)) {
      allPacked_ = false;
      continue;
    }
    const std::uint64_t word = PackBytes(key.data(), key.size());
    std::size_t i = Spread(word, key.size()) & (slots_.size() - 1);
    while (slots_[i].length != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {word, static_cast<std::uint32_t>(key.size()), change};
  }
}

std::uint64_t ChangeMatcher::Spread(std::uint64_t word, std::size_t length) {
  return ((word ^ length) * 0x9E3779B97F4A7C15ull) >> 32;
}

std::uint32_t ChangeMatcher::MatchPacked(std::uint64_t word, std::size_t length) const {
  for (std::size_t i = Spread(word, length) & (slots_.size() - 1);;
       i = (i + 1) & (slots_.size() - 1)) {
    const PackedKey& slot = slots_[i];
    if (slot.length == 0) return kNone;
    if (slot.word == word && slot.length == length) return slot.change;
  }
}

std::uint32_t ChangeMatcher::Match(std::string_view text, Selection value) const {
  if (one_) return ValueKeyEquals(text, value, oneKey_, reach_) ? oneIndex_ : kNone;
  if (byKey_.empty()) return kNone;
  if (packed_ && value.length <= kPackedBytes && value.length > 0) {
    // A value of ASCII bytes upper-cases byte for byte, and only to ASCII: its key, if any, is
    // one of the packed ones. A non-ASCII byte may begin a character that upper-cases to ASCII.
    std::uint64_t word;
    if (value.start + kPackedBytes <= text.size()) {
      // One load of eight bytes, those past the value cleared.
      word = PackBytes(text.data() + value.start, kPackedBytes);
      if constexpr (std::endian::native == std::endian::little) {
        word &= ~std::uint64_t{0} >> (64 - 8 * value.length);
      } else {
        word &= ~std::uint64_t{0} << (64 - 8 * value.length);
      }
    } else {
      word = PackBytes(text.data() + value.start, value.length);
    }
    if ((word & 0x8080808080808080ull) == 0)
      return MatchPacked(UpperAsciiLetters(word), value.length);
  }
  if (allPacked_ && value.length > kPackedBytes) {
    // Upper-casing keeps the number of characters, and a character takes at most four bytes:
    // a longer value, or a longer one of ASCII bytes alone, has a key longer than any.
    if (value.length > 4 * kPackedBytes || IsAscii(text.substr(value.start, value.length)))
      return kNone;
  }
  const auto found = byKey_.find(ValueKey(text, value, reach_));
  return found == byKey_.end() ? kNone : found->second;
}

bool ChangeMatcher::Empty() const { return !one_ && byKey_.empty(); }

}  // namespace tintel
