#include "colour/colour_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/color_reach.h"
#include "colour/color_table.h"
#include "colour/hex_digit.h"
#include "colour/upper_case.h"
#include "colour/utf8.h"
#include "colour/written_forms.h"

namespace tintel {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;
constexpr std::string_view kColorWord = "COLOR";

// For the pieces of the forward search: inlined whole into the walk's loop, where the calls
// between them cost as much as the short searches between two values of a page.
#if defined(__GNUC__)
#define TINTEL_SEARCH_STEP [[gnu::always_inline]] inline
#else
#define TINTEL_SEARCH_STEP inline
#endif

inline std::size_t CharLength(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : DecodeCharAt(text, pos).length;
}

// Which non-ASCII lead bytes can stand for the letters of COLOR. In the usual case none can, and
// a word COLOR can only begin where an ASCII c or C is followed by an ASCII o or O.
struct ColorWordLeads {
  std::array<bool, 256> otherC{};  // bytes other than c and C that can begin a C
  bool anyOtherC = false;
  bool asciiPairOnly = true;    // COLOR always begins with the bytes "co" in some case
  bool asciiTripleOnly = true;  // and with "col"
  ColorWordLeads() {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const auto lead = static_cast<unsigned char>(b);
      otherC[b] = LeadByteMayUpperTo(lead, 'C');
      anyOtherC = anyOtherC || otherC[b];
      asciiPairOnly = asciiPairOnly && !otherC[b] && !LeadByteMayUpperTo(lead, 'O');
      asciiTripleOnly = asciiTripleOnly && !LeadByteMayUpperTo(lead, 'L');
    }
    asciiTripleOnly = asciiTripleOnly && asciiPairOnly;
  }
  static const ColorWordLeads& Get() {
    static const ColorWordLeads instance;
    return instance;
  }
};

// Bytes that can begin a written form of a value: the first character of its prefix, or for a
// bare hexadecimal form a digit. Bare names are left to the table, which knows their first
// bytes. Any byte that can begin a character upper-casing to one of those counts.
const std::array<bool, 256>& FormStartBytes() {
  static const std::array<bool, 256> starts = [] {
    std::string targets;
    for (const FormRule& rule : kWrittenForms) {
      if (!rule.prefix.empty()) {
        targets += rule.prefix.front();
        continue;
      }
      switch (rule.value) {
        case ValueKind::kName:
          break;
        case ValueKind::kHexDigits:
          // The text is compared upper-cased, so the upper-case digits are the targets.
          for (char c = '0'; c <= 'Z'; ++c) {
            if (IsHexDigit(c) && UpperCaseOf(c) == static_cast<char32_t>(c)) targets += c;
          }
          break;
      }
    }
    std::array<bool, 256> s{};
    for (unsigned b = 0; b < 0x100; ++b) {
      for (char t : targets) {
        const bool hit = b < 0x80 ? UpperCaseOf(b) == static_cast<char32_t>(t)
                                  : LeadByteMayUpperTo(static_cast<unsigned char>(b), t);
        s[b] = s[b] || hit;
      }
    }
    return s;
  }();
  return starts;
}

bool IsLetterC(char c) { return (static_cast<unsigned char>(c) | 0x20) == 'c'; }
bool IsLetterO(char c) { return (static_cast<unsigned char>(c) | 0x20) == 'o'; }

// Eight bytes at a time: the byte test is (b | 0x20) == letter, true only for the letter in
// either case.
constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;

std::uint64_t Load8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// 0x80 in each byte of word that is the lower-case letter in either case, 0 in every other
// byte (exact, so that the first and the last hit can both be read off).
std::uint64_t LetterBytes(std::uint64_t word, char lower) {
  const std::uint64_t v =
      (word | (0x20 * kEveryByte)) ^ (static_cast<unsigned char>(lower) * kEveryByte);
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// The hits of the eight bytes at p: with pairs, bytes c followed by o; else every c.
std::uint64_t StartBytes(const char* p, bool pairs) {
  const std::uint64_t c = LetterBytes(Load8(p), 'c');
  return pairs ? c & LetterBytes(Load8(p + 1), 'o') : c;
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

bool IsStartAt(std::string_view text, std::size_t pos, bool pairs) {
  return IsLetterC(text[pos]) && (!pairs || (pos + 1 < text.size() && IsLetterO(text[pos + 1])));
}

#if defined(__SSE2__)
// Sixteen bytes at a time; bit i is set where byte i of p is a hit.
unsigned StartMask16(const char* p, bool pairs) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), caseBit);
  __m128i hits = _mm_cmpeq_epi8(first, _mm_set1_epi8('c'));
  if (pairs) {
    const __m128i second =
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), caseBit);
    hits = _mm_and_si128(hits, _mm_cmpeq_epi8(second, _mm_set1_epi8('o')));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first c or C at or after from (with pairs, followed by o or O), or npos. A pair reads
// one byte past the c, so the blocks stop a byte short of the end.
std::size_t FindStart(std::string_view text, std::size_t from, bool pairs) {
  const std::size_t reach = pairs ? 1 : 0;
  std::size_t pos = from;
#if defined(__SSE2__)
  // Two blocks a step, one test of both, as hits are rare in running text.
  for (; pos + 32 + reach <= text.size(); pos += 32) {
    const unsigned low = StartMask16(text.data() + pos, pairs);
    const unsigned high = StartMask16(text.data() + pos + 16, pairs);
    if (const std::uint32_t hits = low | (high << 16))
      return pos + static_cast<std::size_t>(std::countr_zero(hits));
  }
  for (; pos + 16 + reach <= text.size(); pos += 16) {
    if (const unsigned hits = StartMask16(text.data() + pos, pairs))
      return pos + static_cast<std::size_t>(std::countr_zero(hits));
  }
#endif
  for (; pos + 8 + reach <= text.size(); pos += 8) {
    if (const std::uint64_t hits = StartBytes(text.data() + pos, pairs))
      return pos + FirstHit(hits);
  }
  for (; pos < text.size(); ++pos) {
    if (IsStartAt(text, pos, pairs)) return pos;
  }
  return kNpos;
}

#if defined(__SSE2__)
// Bit i set where byte i of p begins "col" in any case; reads p[0] to p[17].
unsigned ColMask16(const char* p) {
  const __m128i caseBit = _mm_set1_epi8(0x20);
  auto letterAt = [&](int offset, char lower) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset));
    return _mm_cmpeq_epi8(_mm_or_si128(bytes, caseBit), _mm_set1_epi8(lower));
  };
  const __m128i hits =
      _mm_and_si128(_mm_and_si128(letterAt(0, 'c'), letterAt(1, 'o')), letterAt(2, 'l'));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first "col" in any case at or after from that has room for a whole COLOR behind it, or
// npos; for texts where only those ASCII bytes can begin the word. Three letters rather than
// two let through almost no other word of running text.
TINTEL_SEARCH_STEP std::size_t FindColStart(std::string_view text, std::size_t from) {
  std::size_t pos = from;
#if defined(__SSE2__)
  // Sixty-four bytes a step, one test of all, as hits are rare in running text.
  for (; pos + 64 + 2 <= text.size(); pos += 64) {
    const std::uint64_t hits = std::uint64_t{ColMask16(text.data() + pos)} |
                               std::uint64_t{ColMask16(text.data() + pos + 16)} << 16 |
                               std::uint64_t{ColMask16(text.data() + pos + 32)} << 32 |
                               std::uint64_t{ColMask16(text.data() + pos + 48)} << 48;
    if (hits != 0) return pos + static_cast<std::size_t>(std::countr_zero(hits));
  }
  for (; pos + 16 + 2 <= text.size(); pos += 16) {
    if (const unsigned hits = ColMask16(text.data() + pos))
      return pos + static_cast<std::size_t>(std::countr_zero(hits));
  }
#else
  for (; pos + 8 + 2 <= text.size(); pos += 8) {
    const std::uint64_t hits = LetterBytes(Load8(text.data() + pos), 'c') &
                               LetterBytes(Load8(text.data() + pos + 1), 'o') &
                               LetterBytes(Load8(text.data() + pos + 2), 'l');
    if (hits != 0) return pos + FirstHit(hits);
  }
#endif
  for (; pos + kColorWord.size() <= text.size(); ++pos) {
    if (IsLetterC(text[pos]) && IsLetterO(text[pos + 1]) &&
        (static_cast<unsigned char>(text[pos + 2]) | 0x20) == 'l')
      return pos;
  }
  return kNpos;
}

// The last c or C before end (with pairs, followed by o or O within text), or npos.
std::size_t FindLastStart(std::string_view text, std::size_t end, bool pairs) {
  const std::size_t reach = pairs ? 1 : 0;
  std::size_t pos = end;
  // The bytes from pos on are done; a block [pos - n, pos) may read up to pos - 1 + reach.
  while (pos > 0 && pos + reach > text.size()) {
    --pos;
    if (IsStartAt(text, pos, pairs)) return pos;
  }
#if defined(__SSE2__)
  for (; pos >= 16; pos -= 16) {
    if (const unsigned hits = StartMask16(text.data() + pos - 16, pairs))
      return pos - 16 + 31 - static_cast<std::size_t>(std::countl_zero(hits));
  }
#endif
  for (; pos >= 8; pos -= 8) {
    if (const std::uint64_t hits = StartBytes(text.data() + pos - 8, pairs))
      return pos - 8 + LastHit(hits);
  }
  while (pos > 0) {
    --pos;
    if (IsStartAt(text, pos, pairs)) return pos;
  }
  return kNpos;
}

// Bytes that are hexadecimal digits in either case.
constexpr std::array<bool, 256> kHexByte = [] {
  std::array<bool, 256> hex{};
  for (unsigned b = 0; b < 0x80; ++b) {
    hex[b] = IsHexDigit(b);
  }
  return hex;
}();

// HexDigitsAt where the six bytes at pos are not all plain digits or letters.
std::optional<std::size_t> HexDigitsWithOtherBytesAt(std::string_view text, std::size_t pos) {
  // An ASCII byte is a character of its own, so a plain run is settled byte by byte; only a
  // non-ASCII character needs decoding.
  const std::size_t plainEnd = std::min(text.size(), pos + kHexDigitCount);
  std::size_t at = pos;
  for (; at < plainEnd; ++at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b >= 0x80) break;
    if (!kHexByte[b]) return std::nullopt;
  }
  for (std::size_t digits = at - pos; digits < kHexDigitCount; ++digits) {
    if (at >= text.size()) return std::nullopt;
    const TextChar c = UpperCharAt(text, at);
    if (!IsHexDigit(c.value)) return std::nullopt;
    at += c.length;
  }
  return at - pos;
}

// The byte length of the hexadecimal digits of a value at pos, or nothing.
TINTEL_SEARCH_STEP std::optional<std::size_t> HexDigitsAt(std::string_view text, std::size_t pos) {
  static_assert(kHexDigitCount == 6, "the one test of plain bytes below reads six of them");
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  // Most places tested are no digit at all.
  if (p[0] < 0x80 && !kHexByte[p[0]]) return std::nullopt;
  // The usual value in one test: six plain digits or letters.
  if (pos + kHexDigitCount <= text.size() && (kHexByte[p[0]] & kHexByte[p[1]] & kHexByte[p[2]] &
                                              kHexByte[p[3]] & kHexByte[p[4]] & kHexByte[p[5]]))
    return kHexDigitCount;
  return HexDigitsWithOtherBytesAt(text, pos);
}

// Where the word COLOR that begins at pos ends, or npos; for words with non-ASCII letters.
std::size_t ColorWordEndSlow(std::string_view text, std::size_t pos) {
  for (char letter : kColorWord) {
    if (pos >= text.size()) return kNpos;
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      if ((b | 0x20) != (static_cast<unsigned char>(letter) | 0x20)) return kNpos;
      ++pos;
      continue;
    }
    const TextChar c = UpperCharAt(text, pos);
    if (c.value != static_cast<char32_t>(letter)) return kNpos;
    pos += c.length;
  }
  return pos;
}

TINTEL_SEARCH_STEP std::size_t WordEndAt(std::string_view text, std::size_t pos) {
  if (pos + 5 <= text.size()) {
    // Five ASCII bytes settle it at once: setting the case bit leaves a letter equal to
    // exactly its two cases.
    const auto first = static_cast<unsigned char>(text[pos]);
    std::uint32_t rest;
    std::memcpy(&rest, text.data() + pos + 1, sizeof rest);
    std::uint32_t olor;
    std::memcpy(&olor, "olor", sizeof olor);
    if (((rest & 0x80808080u) | (first & 0x80u)) == 0) {
      return (first | 0x20u) == 'c' && (rest | 0x20202020u) == olor ? pos + 5 : kNpos;
    }
  }
  return ColorWordEndSlow(text, pos);
}

}  // namespace

std::size_t ColorWordEnd(std::string_view text, std::size_t pos) { return WordEndAt(text, pos); }

namespace {

// A word COLOR: where it begins and where it ends.
struct ColorWordSpan {
  std::size_t start = kNpos;
  std::size_t end = kNpos;
};

// The first word COLOR that begins at or after from; start is npos when there is none.
TINTEL_SEARCH_STEP ColorWordSpan FirstColorWord(std::string_view text, std::size_t from,
                                                const ColorWordLeads& leads) {
  if (leads.asciiTripleOnly) {
    for (std::size_t pos = FindColStart(text, from); pos != kNpos;
         pos = FindColStart(text, pos + 1)) {
      if (const std::size_t end = WordEndAt(text, pos); end != kNpos) return {pos, end};
    }
    return {};
  }
  if (!leads.anyOtherC) {
    const bool pairs = leads.asciiPairOnly;
    for (std::size_t pos = FindStart(text, from, pairs); pos != kNpos;
         pos = FindStart(text, pos + 1, pairs)) {
      if (const std::size_t end = WordEndAt(text, pos); end != kNpos) return {pos, end};
    }
    return {};
  }
  for (std::size_t pos = from; pos < text.size(); ++pos) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b == 'c' || b == 'C' || leads.otherC[b]) {
      if (const std::size_t end = ColorWordEnd(text, pos); end != kNpos) return {pos, end};
    }
  }
  return {};
}

// Where the value of a form whose prefix would begin at pos starts, or npos when the
// upper-cased text there does not hold that prefix.
TINTEL_SEARCH_STEP std::size_t AfterPrefix(std::string_view text, std::size_t pos,
                                           std::string_view prefix) {
  for (char p : prefix) {
    if (pos >= text.size()) return kNpos;
    const TextChar c = UpperCharAt(text, pos);
    if (c.value != static_cast<unsigned char>(p)) return kNpos;
    pos += c.length;
  }
  return pos;
}

// A value found at one position; a length of 0 (no value is empty) when there is none.
struct FoundValue {
  std::size_t start = 0;
  std::size_t length = 0;
};

// What the rows tried so far at one position have found.
struct RowsSoFar {
  FoundValue name;
  std::size_t nameEntry = 0;
  FoundValue result;  // set when a row settles the position
};

// Row I of the written forms at pos; true when it settles the value there. One function per
// row, so that its prefix is a constant the compiler folds into plain byte tests.
template <std::size_t I>
TINTEL_SEARCH_STEP bool TryRow(std::string_view text, std::size_t pos, const ColorTable& table,
                               RowsSoFar& so) {
  constexpr FormRule rule = kWrittenForms[I];
  const std::size_t at = AfterPrefix(text, pos, rule.prefix);
  if (at == kNpos || at >= text.size()) return false;
  switch (rule.value) {
    case ValueKind::kName:
      if (!table.MayBeginNameAt(text, at)) return false;
      if (const auto match = table.MatchNameAt(text, at);
          match && (so.name.length == 0 || match->entry < so.nameEntry)) {
        so.name = {at, match->length};
        so.nameEntry = match->entry;
      }
      return false;
    case ValueKind::kHexDigits:
      if (so.name.length != 0) {
        so.result = so.name;
        return true;
      }
      if (const auto length = HexDigitsAt(text, at)) {
        so.result = {at, *length};
        return true;
      }
      return false;
  }
  return false;
}

template <std::size_t... I>
TINTEL_SEARCH_STEP FoundValue TryRows(std::string_view text, std::size_t pos,
                                      const ColorTable& table, std::index_sequence<I...>) {
  RowsSoFar so;
  if ((TryRow<I>(text, pos, table, so) || ...)) return so.result;
  return so.name;
}

// The rows told from eight plain ASCII bytes at once: each byte a character of its own, so a
// prefix is a masked compare of the word and a run of digits a test of its bytes.
constexpr std::size_t kPlainBytes = 8;

constexpr unsigned ByteShift(std::size_t i) {
  return std::endian::native == std::endian::little ? static_cast<unsigned>(8 * i)
                                                    : static_cast<unsigned>(8 * (7 - i));
}

struct PlainRow {
  std::uint64_t prefixMask = 0;   // the bytes of the prefix, their case bit cleared for letters
  std::uint64_t prefixValue = 0;  // what they hold where the prefix stands
  std::uint64_t digitBytes = 0;   // 0x80 in the bytes of the digits that follow it
};

constexpr PlainRow PlainRowOf(const FormRule& rule) {
  PlainRow row;
  for (std::size_t i = 0; i < rule.prefix.size(); ++i) {
    const auto p = static_cast<unsigned char>(rule.prefix[i]);
    // An ASCII byte upper-cases to p when it is p, or for a letter its lower case; no byte
    // upper-cases to a lower-case letter.
    const bool upperLetter = p >= 'A' && p <= 'Z';
    const bool lowerLetter = p >= 'a' && p <= 'z';
    row.prefixMask |= std::uint64_t{upperLetter ? 0xDFu : 0xFFu} << ByteShift(i);
    row.prefixValue |= std::uint64_t{lowerLetter ? 0x80u : p} << ByteShift(i);
  }
  if (rule.value == ValueKind::kHexDigits) {
    for (std::size_t i = 0; i < kHexDigitCount; ++i)
      row.digitBytes |= std::uint64_t{0x80} << ByteShift(rule.prefix.size() + i);
  }
  return row;
}

constexpr bool EveryRowFitsPlainBytes() {
  for (const FormRule& rule : kWrittenForms) {
    const std::size_t value = rule.value == ValueKind::kHexDigits ? kHexDigitCount : 2;
    if (rule.prefix.size() + value > kPlainBytes) return false;
  }
  return kWrittenForms.size() <= 32;
}
static_assert(EveryRowFitsPlainBytes(), "the plain test reads a prefix and its value from 8 bytes");

// 0x80 in each byte of an ASCII word that is a hexadecimal digit.
inline std::uint64_t HexDigitBytes(std::uint64_t word) {
  constexpr std::uint64_t kHigh = 0x80 * kEveryByte;
  // Each byte is below 0x80, so adding less than 0x80 carries into no other byte.
  auto atLeast = [](std::uint64_t w, unsigned char c) { return (w + (0x80 - c) * kEveryByte); };
  const std::uint64_t digit = atLeast(word, '0') & ~atLeast(word, '9' + 1);
  const std::uint64_t folded = word | (0x20 * kEveryByte);
  const std::uint64_t letter = atLeast(folded, 'a') & ~atLeast(folded, 'f' + 1);
  return (digit | letter) & kHigh;
}

// Rows I whose prefix fits the plain word: bit I of the hex rows whose digits follow, and of the
// name rows where a name can begin.
template <std::size_t I>
TINTEL_SEARCH_STEP void PlainRowFits(std::uint64_t word, std::uint64_t hexBytes,
                                     const unsigned char* p, const ColorTable& table,
                                     unsigned& hexRows, unsigned& nameRows) {
  constexpr FormRule rule = kWrittenForms[I];
  constexpr PlainRow row = PlainRowOf(rule);
  const bool prefix = (word & row.prefixMask) == row.prefixValue;
  switch (rule.value) {
    case ValueKind::kName: {
      constexpr std::size_t at = rule.prefix.size();
      const bool name = table.MayBeginNameWithAscii(p[at], p[at + 1]);
      nameRows |= static_cast<unsigned>(prefix & name) << I;
      return;
    }
    case ValueKind::kHexDigits:
      hexRows |= static_cast<unsigned>(prefix & ((hexBytes & row.digitBytes) == row.digitBytes))
                 << I;
      return;
  }
}

template <std::size_t... I>
constexpr std::array<std::size_t, sizeof...(I)> PrefixSizes(std::index_sequence<I...>) {
  return {kWrittenForms[I].prefix.size()...};
}

// The value at pos as the rows give it where eight plain bytes hold every row and no name can
// begin: the first hex row whose digits follow its prefix. False where that cannot be told so.
template <std::size_t... I>
TINTEL_SEARCH_STEP bool PlainValueAt(std::string_view text, std::size_t pos,
                                     const ColorTable& table, std::index_sequence<I...> rows,
                                     FoundValue& value) {
  if (pos + kPlainBytes > text.size()) return false;
  const std::uint64_t word = Load8(text.data() + pos);
  if ((word & (0x80 * kEveryByte)) != 0) return false;
  const std::uint64_t hexBytes = HexDigitBytes(word);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  unsigned hexRows = 0;
  unsigned nameRows = 0;
  (PlainRowFits<I>(word, hexBytes, p, table, hexRows, nameRows), ...);
  if (nameRows != 0) return false;
  static constexpr std::array<std::size_t, sizeof...(I)> kPrefixSizes = PrefixSizes(rows);
  value = {};
  if (hexRows != 0) {
    value = {pos + kPrefixSizes[static_cast<std::size_t>(std::countr_zero(hexRows))],
             kHexDigitCount};
  }
  return true;
}

// The value written at pos in the first form that fits, tried in table order.
TINTEL_SEARCH_STEP FoundValue ValueAt(std::string_view text, std::size_t pos,
                                      const ColorTable& table) {
  constexpr auto kRows = std::make_index_sequence<kWrittenForms.size()>();
  if (FoundValue value; PlainValueAt(text, pos, table, kRows, value)) return value;
  return TryRows(text, pos, table, kRows);
}

TINTEL_SEARCH_STEP FoundValue ScanForValue(std::string_view text, std::size_t from,
                                           const ColorTable& table,
                                           const std::array<bool, 256>& formStarts) {
  for (std::size_t pos = from; pos < text.size(); pos += CharLength(text, pos)) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (!formStarts[b] && !table.MayBeginNameAt(text, pos)) continue;
    if (const FoundValue value = ValueAt(text, pos, table); value.length != 0) return value;
  }
  return {};
}

std::optional<Selection> AsSelection(FoundValue value) {
  if (value.length == 0) return std::nullopt;
  return Selection{value.start, value.length};
}

}  // namespace

std::size_t FindColorWord(std::string_view text, std::size_t from) {
  return FirstColorWord(text, from, ColorWordLeads::Get()).start;
}

std::size_t FindLastColorWord(std::string_view text) {
  // COLOR cannot overlap itself, so the first match met going backwards is the last one.
  const ColorWordLeads& leads = ColorWordLeads::Get();
  if (!leads.anyOtherC) {
    const bool pairs = leads.asciiPairOnly;
    for (std::size_t pos = FindLastStart(text, text.size(), pairs); pos != kNpos;
         pos = FindLastStart(text, pos, pairs)) {
      if (ColorWordEnd(text, pos) != kNpos) return pos;
    }
    return kNpos;
  }
  for (std::size_t pos = text.size(); pos > 0;) {
    --pos;
    const auto b = static_cast<unsigned char>(text[pos]);
    if ((b == 'c' || b == 'C' || leads.otherC[b]) && ColorWordEnd(text, pos) != kNpos) return pos;
  }
  return kNpos;
}

std::optional<Selection> FindColourValue(std::string_view text, std::size_t from,
                                         const ColorTable& table) {
  return AsSelection(ScanForValue(text, from, table, FormStartBytes()));
}

namespace {

// What the forward search reads besides the text, looked up once for a run of searches.
struct ForwardTables {
  explicit ForwardTables(const ColorTable& names)
      : leads(ColorWordLeads::Get()), formStarts(FormStartBytes()), table(names) {}
  const ColorWordLeads& leads;
  const std::array<bool, 256>& formStarts;
  const ColorTable& table;
};

// The value behind the first COLOR at or after from; a length of 0 when there is none.
TINTEL_SEARCH_STEP FoundValue ValueBehindColorWord(std::string_view text, std::size_t from,
                                                   const ForwardTables& tables) {
  const ColorWordSpan word = FirstColorWord(text, from, tables.leads);
  // The character right after the word (as a rule "=") is never part of the value.
  if (word.start == kNpos || word.end >= text.size()) return {};
  // A later COLOR would only scan positions this scan tests too, so when it reaches the end
  // without a value there is nothing to find.
  return ScanForValue(text, word.end + CharLength(text, word.end), tables.table, tables.formStarts);
}

inline std::size_t SearchStart(std::string_view text, Selection from) {
  const std::size_t start = std::min(from.start, text.size());
  const std::size_t end = start + std::min(from.length, text.size() - start);
  return end == 0 ? 0 : PreviousCharStart(text, end);
}

}  // namespace

std::optional<Selection> FindValueBehindColorWord(std::string_view text, std::size_t from,
                                                  const ColorTable& table) {
  return AsSelection(ValueBehindColorWord(text, from, ForwardTables(table)));
}

std::size_t SearchStartAfter(std::string_view text, Selection from) {
  return SearchStart(text, from);
}

// Tells from its first bytes that a value's text cannot equal a wanted text once upper-cased,
// where those bytes are ASCII (each upper-cases to one byte); a value of up to eight such bytes
// is told exactly. Cheap enough for every value of a walk, most of which it rejects.
class WantedPrefix {
 public:
  explicit WantedPrefix(std::string_view wanted) : size_(wanted.size()) {
    for (std::size_t i = 0; i < std::min(wanted.size(), kPlainBytes); ++i)
      word_ |= std::uint64_t{static_cast<unsigned char>(wanted[i])} << ByteShift(i);
  }

  TINTEL_SEARCH_STEP bool MayEqual(std::string_view text, FoundValue value) const {
    if (value.start + kPlainBytes > text.size()) return true;
    const std::size_t compared = std::min(value.length, kPlainBytes);
    const std::uint64_t mask = FirstBytes(compared);
    const std::uint64_t word = Load8(text.data() + value.start) & mask;
    if ((word & (0x80 * kEveryByte)) != 0) return true;
    if (UpperAsciiLetters(word) != (word_ & mask)) return false;
    return value.length > kPlainBytes || value.length == size_;
  }

 private:
  // The first n bytes in memory order, 1 <= n <= 8; a shift rather than a test of n, as names
  // and digits of every length follow one another.
  static std::uint64_t FirstBytes(std::size_t n) {
    const auto unused = static_cast<unsigned>(64 - 8 * n);
    return std::endian::native == std::endian::little ? ~std::uint64_t{0} >> unused
                                                      : ~std::uint64_t{0} << unused;
  }
  std::uint64_t word_ = 0;  // the first eight bytes of the wanted text, zero past its end
  std::size_t size_;
};

// One loop over the searches, everything inlined into it: between two values of a page the
// search itself is short, and the calls around each one cost about as much.
template <bool kFiltered>
TINTEL_SEARCH_STEP WalkValues WalkSearches(std::string_view text, std::optional<Selection> after,
                                           const ColorTable& table, std::span<Selection> out,
                                           const WantedPrefix& wanted, std::size_t until) {
  WalkValues walked;
  const ForwardTables tables(table);
  std::size_t from = after ? SearchStart(text, *after) : 0;
  // Before any value, every found one lies ahead.
  std::size_t lastStart = after ? after->start : 0;
  std::size_t lastLength = after ? after->length : 0;
  bool any = after.has_value();
  while (walked.count < out.size()) {
    const FoundValue found = ValueBehindColorWord(text, from, tables);
    if (found.length == 0 || (any && found.start <= lastStart)) {
      walked.ended = true;
      break;
    }
    lastStart = found.start;
    lastLength = found.length;
    any = true;
    from = SearchStart(text, {found.start, found.length});
    if constexpr (kFiltered) {
      if (wanted.MayEqual(text, found)) out[walked.count++] = Selection{found.start, found.length};
      if (found.start >= until) break;
    } else {
      out[walked.count++] = Selection{found.start, found.length};
    }
  }
  if (any) walked.last = Selection{lastStart, lastLength};
  return walked;
}

namespace color_reach {

WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after,
                          const ColorTable& table, std::span<Selection> out) {
  return WalkSearches<false>(text, after, table, out, WantedPrefix({}), kNpos);
}

WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after,
                          const ColorTable& table, std::span<Selection> out,
                          std::string_view wanted, std::size_t until) {
  return WalkSearches<true>(text, after, table, out, WantedPrefix(wanted), until);
}

}  // namespace color_reach

}  // namespace tintel
