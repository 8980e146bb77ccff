#include "colour/colour_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "colour/color_table.h"
#include "colour/upper_case.h"

namespace tintel {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;
constexpr std::string_view kColorWord = "COLOR";

bool IsHexDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::size_t CharLength(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : DecodeCharAt(text, pos).length;
}

// Bytes other than c and C that can begin a character upper-casing to C.
struct OtherLeadsOfC {
  std::array<bool, 256> lead{};
  bool any = false;
  OtherLeadsOfC() {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      lead[b] = LeadByteMayUpperTo(static_cast<unsigned char>(b), 'C');
      any = any || lead[b];
    }
  }
  static const OtherLeadsOfC& Get() {
    static const OtherLeadsOfC instance;
    return instance;
  }
};

// Bytes that can begin a character upper-casing to a double quote, "#" or a hexadecimal digit.
const std::array<bool, 256>& DigitFormStarts() {
  static const std::array<bool, 256> starts = [] {
    std::array<bool, 256> s{};
    constexpr std::string_view kTargets = "\"#0123456789ABCDEF";
    for (unsigned b = 0; b < 0x100; ++b) {
      for (char t : kTargets) {
        const bool hit = b < 0x80 ? UpperCaseOf(b) == static_cast<char32_t>(t)
                                  : LeadByteMayUpperTo(static_cast<unsigned char>(b), t);
        s[b] = s[b] || hit;
      }
    }
    return s;
  }();
  return starts;
}

// Finding c or C eight bytes at a time: the byte test is (b | 0x20) == 'c'.
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;

// 0x80 in each byte of the eight at p that is c or C, 0 in every other byte (exact, so that
// the first and the last hit can both be read off).
std::uint64_t LetterCBytes(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const std::uint64_t v = (word | (0x20 * kEveryByte)) ^ ('c' * kEveryByte);  // zero where c
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

std::size_t FirstHit(std::uint64_t hits) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(hits)) / 8;
  }
}

std::size_t LastHit(std::uint64_t hits) {
  if constexpr (std::endian::native == std::endian::little) {
    return 7 - static_cast<std::size_t>(std::countl_zero(hits)) / 8;
  } else {
    return 7 - static_cast<std::size_t>(std::countr_zero(hits)) / 8;
  }
}

bool IsLetterC(char c) { return (static_cast<unsigned char>(c) | 0x20) == 'c'; }

// The first c or C at or after from, or npos.
std::size_t FindLetterC(std::string_view text, std::size_t from) {
  std::size_t pos = from;
  for (; pos + 8 <= text.size(); pos += 8) {
    if (const std::uint64_t hits = LetterCBytes(text.data() + pos)) return pos + FirstHit(hits);
  }
  for (; pos < text.size(); ++pos) {
    if (IsLetterC(text[pos])) return pos;
  }
  return kNpos;
}

// The last c or C before end, or npos.
std::size_t FindLastLetterC(std::string_view text, std::size_t end) {
  std::size_t pos = end;
  for (; pos >= 8; pos -= 8) {
    if (const std::uint64_t hits = LetterCBytes(text.data() + pos - 8))
      return pos - 8 + LastHit(hits);
  }
  while (pos > 0) {
    --pos;
    if (IsLetterC(text[pos])) return pos;
  }
  return kNpos;
}

// The byte length of six hexadecimal digits at pos, or nothing.
std::optional<std::size_t> SixHexDigitsAt(std::string_view text, std::size_t pos) {
  if (pos + 6 <= text.size()) {
    bool plain = true;
    for (std::size_t i = 0; i < 6 && plain; ++i) {
      const auto b = static_cast<unsigned char>(text[pos + i]);
      plain = b < 0x80 && IsHexDigit(UpperCaseOf(b));
    }
    if (plain) return 6;
  }
  std::size_t at = pos;
  for (int i = 0; i < 6; ++i) {
    if (at >= text.size()) return std::nullopt;
    const TextChar c = UpperCharAt(text, at);
    if (!IsHexDigit(c.value)) return std::nullopt;
    at += c.length;
  }
  return at - pos;
}

}  // namespace

std::size_t ColorWordEnd(std::string_view text, std::size_t pos) {
  for (char letter : kColorWord) {
    if (pos >= text.size()) return kNpos;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if (UpperCaseOf(b) != static_cast<char32_t>(letter)) return kNpos;
      ++pos;
      continue;
    }
    const TextChar c = UpperCharAt(text, pos);
    if (c.value != static_cast<char32_t>(letter)) return kNpos;
    pos += c.length;
  }
  return pos;
}

std::size_t FindColorWord(std::string_view text, std::size_t from) {
  const OtherLeadsOfC& others = OtherLeadsOfC::Get();
  if (!others.any) {
    for (std::size_t pos = FindLetterC(text, from); pos != kNpos;
         pos = FindLetterC(text, pos + 1)) {
      if (ColorWordEnd(text, pos) != kNpos) return pos;
    }
    return kNpos;
  }
  for (std::size_t pos = from; pos < text.size(); ++pos) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if ((b == 'c' || b == 'C' || others.lead[b]) && ColorWordEnd(text, pos) != kNpos) return pos;
  }
  return kNpos;
}

std::size_t FindLastColorWord(std::string_view text) {
  // COLOR cannot overlap itself, so the first match met going backwards is the last one.
  const OtherLeadsOfC& others = OtherLeadsOfC::Get();
  if (!others.any) {
    for (std::size_t pos = FindLastLetterC(text, text.size()); pos != kNpos;
         pos = FindLastLetterC(text, pos)) {
      if (ColorWordEnd(text, pos) != kNpos) return pos;
    }
    return kNpos;
  }
  for (std::size_t pos = text.size(); pos > 0;) {
    --pos;
    const auto b = static_cast<unsigned char>(text[pos]);
    if ((b == 'c' || b == 'C' || others.lead[b]) && ColorWordEnd(text, pos) != kNpos) return pos;
  }
  return kNpos;
}

std::optional<Selection> ColourValueAt(std::string_view text, std::size_t pos,
                                       const ColorTable& table) {
  const TextChar first = UpperCharAt(text, pos);
  const std::size_t afterFirst = pos + first.length;
  const bool quote = first.value == '"';

  std::optional<ColorTable::NameMatch> bare;
  if (table.MayBeginName(static_cast<unsigned char>(text[pos]))) {
    bare = table.MatchNameAt(text, pos);
  }
  std::optional<ColorTable::NameMatch> quoted;
  if (quote) quoted = table.MatchNameAt(text, afterFirst);
  if (bare && (!quoted || bare->entry <= quoted->entry)) return Selection{pos, bare->length};
  if (quoted) return Selection{afterFirst, quoted->length};

  if (first.value == '#') {
    if (auto length = SixHexDigitsAt(text, afterFirst)) return Selection{afterFirst, *length};
  }
  if (auto length = SixHexDigitsAt(text, pos)) return Selection{pos, *length};
  if (quote) {
    if (auto length = SixHexDigitsAt(text, afterFirst)) return Selection{afterFirst, *length};
    if (afterFirst < text.size()) {
      const TextChar second = UpperCharAt(text, afterFirst);
      const std::size_t afterSecond = afterFirst + second.length;
      if (second.value == '#') {
        if (auto length = SixHexDigitsAt(text, afterSecond)) return Selection{afterSecond, *length};
      }
    }
  }
  return std::nullopt;
}

std::optional<Selection> ScanForColourValue(std::string_view text, std::size_t from,
                                            const ColorTable& table) {
  std::array<bool, 256> mayStart = DigitFormStarts();
  for (unsigned b = 0; b < 0x100; ++b) {
    mayStart[b] = mayStart[b] || table.MayBeginName(static_cast<unsigned char>(b));
  }
  for (std::size_t pos = from; pos < text.size(); pos += CharLength(text, pos)) {
    if (!mayStart[static_cast<unsigned char>(text[pos])]) continue;
    if (auto value = ColourValueAt(text, pos, table)) return value;
  }
  return std::nullopt;
}

}  // namespace tintel
