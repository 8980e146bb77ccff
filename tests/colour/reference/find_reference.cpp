#include "tests/colour/reference/find_reference.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "colour/color_table.h"
#include "colour/memory_source_view.h"
#include "colour/written_forms.h"

namespace tintel::testing {

namespace {

using Chars = std::vector<char32_t>;

constexpr char32_t kStray = 0x110000;

// How many bytes a well-formed character with this first byte has, 0 when none begins with it.
std::size_t SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC0 && b < 0xE0) return 2;
  if (b >= 0xE0 && b < 0xF0) return 3;
  if (b >= 0xF0 && b < 0xF8) return 4;
  return 0;
}

// The character at pos when the bytes there are well-formed UTF-8, else nothing.
bool DecodeWellFormed(std::string_view text, std::size_t pos, char32_t& value,
                      std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[pos]);
  length = SequenceLength(b);
  if (length == 0 || pos + length > text.size()) return false;
  if (length == 1) {
    value = b;
    return true;
  }
  const unsigned char leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  value = b & leadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if (c < 0x80 || c > 0xBF) return false;
    value = (value << 6) | (c & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length]) return false;  // overlong
  if (value >= 0xD800 && value <= 0xDFFF) return false;
  if (value > 0x10FFFF) return false;
  return true;
}

locale_t UpperLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

Chars Values(std::string_view text) {
  Chars values;
  for (const RefChar& c : RefCharacters(text)) values.push_back(c.value);
  return values;
}

Chars Word(std::string_view ascii) { return Chars(ascii.begin(), ascii.end()); }

// Does r, counted from 1, hold word at position k (wholly)?
bool BeginsWith(const Chars& r, std::size_t k, const Chars& word) {
  if (k < 1 || k - 1 + word.size() > r.size()) return false;
  return std::equal(word.begin(), word.end(), r.begin() + static_cast<std::ptrdiff_t>(k - 1));
}

bool IsHex(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The hexadecimal digits of a value in r from the 1-based position k.
bool HexDigitsAt(const Chars& r, std::size_t k) {
  if (k < 1 || k - 1 + kHexDigitCount > r.size()) return false;
  for (std::size_t i = 0; i < kHexDigitCount; ++i) {
    if (!IsHex(r[k - 1 + i])) return false;
  }
  return true;
}

bool CharIs(const Chars& r, std::size_t k, char32_t c) {
  return k >= 1 && k <= r.size() && r[k - 1] == c;
}

// The table's names, split at the first colon; lines without one and empty names take no part.
std::vector<Chars> Names(const ColorTable& table) {
  std::vector<Chars> names;
  for (const std::string& line : table.Lines()) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon + 1 == line.size()) {
      names.emplace_back();
      continue;
    }
    names.push_back(Values(std::string_view(line).substr(colon + 1)));
  }
  return names;
}

// Character index <-> byte offset.
struct Positions {
  std::vector<std::size_t> offsets;  // one per character, then the text's size

  explicit Positions(std::string_view text) : offsets(RefBoundaries(text)) {}
  std::size_t IndexOf(std::size_t byte) const {
    return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) -
                                    offsets.begin());
  }
  Selection Bytes(std::size_t index, std::size_t count) const {
    return {offsets[index], offsets[index + count] - offsets[index]};
  }
};

struct CharSelection {
  std::size_t start;
  std::size_t length;
};

CharSelection ToChars(std::string_view text, const Positions& positions, Selection from) {
  const std::size_t startByte = std::min(from.start, text.size());
  const std::size_t endByte = startByte + std::min(from.length, text.size() - startByte);
  const std::size_t start = positions.IndexOf(startByte);
  return {start, positions.IndexOf(endByte) - start};
}

bool IsLetterOrDigit(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The last "COLOR" wholly inside the first e characters of u, searching from the end.
std::optional<std::size_t> LastColor(const Chars& u, std::size_t e) {
  const Chars color = Word("COLOR");
  for (std::size_t p = e; p >= 5; --p) {
    const std::size_t at = p - 5;
    if (std::equal(color.begin(), color.end(), u.begin() + static_cast<std::ptrdiff_t>(at))) {
      return at;
    }
  }
  return std::nullopt;
}

// Does r hold the characters of prefix from the 1-based position k?
bool PrefixAt(const Chars& r, std::size_t k, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!CharIs(r, k + i, static_cast<unsigned char>(prefix[i]))) return false;
  }
  return true;
}

// A value found at a position: where it begins, 1-based in r, and its length in characters.
struct RefValue {
  std::size_t at;
  std::size_t length;
};

// The value written at the 1-based position k of r, the rows of the written forms tried from
// the top: a run of name rows tries every table name in table order, each in every row of the
// run; a hex row tries its digits.
std::optional<RefValue> RefValueAt(const Chars& r, std::size_t k, const std::vector<Chars>& names) {
  for (std::size_t row = 0; row < kWrittenForms.size();) {
    std::size_t runEnd = row;
    while (runEnd < kWrittenForms.size() && kWrittenForms[runEnd].value == ValueKind::kName) {
      ++runEnd;
    }
    if (runEnd == row) {
      const FormRule& rule = kWrittenForms[row++];
      const std::size_t at = k + rule.prefix.size();
      if (PrefixAt(r, k, rule.prefix) && HexDigitsAt(r, at)) return RefValue{at, kHexDigitCount};
      continue;
    }
    for (const Chars& name : names) {
      if (name.empty()) continue;
      for (std::size_t i = row; i < runEnd; ++i) {
        const std::size_t at = k + kWrittenForms[i].prefix.size();
        if (PrefixAt(r, k, kWrittenForms[i].prefix) && BeginsWith(r, at, name)) {
          return RefValue{at, name.size()};
        }
      }
    }
    row = runEnd;
  }
  return std::nullopt;
}

}  // namespace

std::vector<RefChar> RefCharacters(std::string_view text) {
  std::vector<RefChar> chars;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t value = 0;
    std::size_t length = 0;
    if (DecodeWellFormed(text, pos, value, length)) {
      chars.push_back({value, pos});
      pos += length;
    } else {
      chars.push_back({kStray + static_cast<unsigned char>(text[pos]), pos});
      pos += 1;
    }
  }
  return chars;
}

std::vector<std::size_t> RefBoundaries(std::string_view text) {
  std::vector<std::size_t> boundaries;
  for (const RefChar& c : RefCharacters(text)) boundaries.push_back(c.offset);
  boundaries.push_back(text.size());
  return boundaries;
}

std::vector<char32_t> RefUpperCase(std::string_view text) {
  Chars upper;
  for (const RefChar& c : RefCharacters(text)) {
    if (c.value >= kStray || UpperLocale() == locale_t{}) {
      upper.push_back(c.value);
    } else {
      upper.push_back(
          static_cast<char32_t>(towupper_l(static_cast<wint_t>(c.value), UpperLocale())));
    }
  }
  return upper;
}

std::string RefUpperCaseText(std::string_view text) {
  std::string out;
  for (char32_t c : RefUpperCase(text)) {
    if (c >= kStray) {
      out.push_back(static_cast<char>(c - kStray));
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::optional<Selection> RefFindNextColorIn(std::string_view text, Selection from,
                                            const ColorTable& table) {
  const Positions positions(text);
  const CharSelection sel = ToChars(text, positions, from);
  const Chars upper = RefUpperCase(text);
  const std::vector<Chars> names = Names(table);
  const Chars color = Word("COLOR");

  // Step 1 and 2: e, a (1-based), the remainder R and its length n.
  const std::size_t e = sel.start + sel.length;
  const std::size_t a = e == 0 ? 1 : e;
  const Chars r(upper.begin() + static_cast<std::ptrdiff_t>(std::min(a - 1, upper.size())),
                upper.end());
  const std::size_t n = r.size();

  // Text index a + k - 2 is the 0-based character index of R's 1-based position k.
  auto found = [&](std::size_t index, std::size_t length) {
    return positions.Bytes(index, length);
  };

  // Step 3: every COLOR of R, each followed by a value scan from the seventh character.
  for (std::size_t i = 1; i <= n; ++i) {
    if (!BeginsWith(r, i, color)) continue;
    for (std::size_t k = i + 6; k <= n; ++k) {
      if (const std::optional<RefValue> v = RefValueAt(r, k, names)) {
        return found(a + v->at - 2, v->length);
      }
    }
  }
  return std::nullopt;
}

std::optional<Selection> RefFindPrevColorIn(std::string_view text, Selection from,
                                            const ColorTable& table) {
  const Positions positions(text);
  const CharSelection sel = ToChars(text, positions, from);
  const std::vector<RefChar> chars = RefCharacters(text);
  const Chars upper = RefUpperCase(text);
  const std::vector<Chars> names = Names(table);
  const std::size_t n = chars.size();
  const std::size_t c = sel.start;

  // Step 1: the region end E.
  std::size_t e = 0;
  if (c == 0) {
    e = n;
  } else if (IsLetterOrDigit(chars[c - 1].value)) {
    std::size_t j = c;
    while (j < n && IsLetterOrDigit(chars[j].value)) ++j;
    e = j < n ? j + 1 : n;
  } else {
    e = c;
  }

  // Step 2: with a selection, stop before its COLOR.
  if (sel.length > 0) {
    const std::optional<std::size_t> own = LastColor(upper, e);
    if (!own) return std::nullopt;
    e = *own;
  }

  // Steps 3 and 4: R and its last COLOR.
  const Chars r(upper.begin(), upper.begin() + static_cast<std::ptrdiff_t>(e));
  const std::optional<std::size_t> w = LastColor(r, e);
  if (!w) return std::nullopt;

  // Step 5, with 0-based p; S is R from p, so S from 1-based position 1 is R at p + 1.
  for (std::size_t p = *w + 5; p + 1 <= e; ++p) {
    if (const std::optional<RefValue> v = RefValueAt(r, p + 1, names)) {
      return positions.Bytes(v->at - 1, v->length);
    }
  }
  return std::nullopt;
}

std::string RefFindNextColor(MemorySourceView& view, const ColorTable& table) {
  if (auto found = RefFindNextColorIn(view.Text(), {view.SelStart(), view.SelLength()}, table)) {
    view.SetSelStart(found->start);
    view.SetSelLength(found->length);
  }
  return view.SelText();
}

std::vector<Selection> RefWalk(const std::string& text, const ColorTable& table) {
  std::vector<Selection> values;
  MemorySourceView view(text);
  for (;;) {
    const Selection before{view.SelStart(), view.SelLength()};
    RefFindNextColor(view, table);
    const Selection after{view.SelStart(), view.SelLength()};
    if (after == before) return values;
    values.push_back(after);
  }
}

std::string RefFindPrevColor(MemorySourceView& view, const ColorTable& table) {
  if (auto found = RefFindPrevColorIn(view.Text(), {view.SelStart(), view.SelLength()}, table)) {
    view.SetSelStart(found->start);
    view.SetSelLength(found->length);
  }
  return view.SelText();
}

}  // namespace tintel::testing
