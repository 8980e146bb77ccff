#include "colour/css_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "colour/color_table.h"
#include "colour/css_text.h"

namespace tintel {

namespace {

bool StartsWithLower(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() && EqualsAsciiLower(text.substr(0, lower.size()), lower);
}
bool EndsWithLower(std::string_view text, std::string_view lower) {
  return text.size() >= lower.size() &&
         EqualsAsciiLower(text.substr(text.size() - lower.size()), lower);
}

// Bytes that may stand in a CSS identifier: letters, digits, - and _, and every byte of a
// non-ASCII character.
constexpr std::array<bool, 256> kIdentByte = [] {
  std::array<bool, 256> ident{};
  for (unsigned b = 0; b < 256; ++b) {
    ident[b] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
               b == '-' || b == '_' || b >= 0x80;
  }
  return ident;
}();

bool IsIdentByte(char c) { return kIdentByte[static_cast<unsigned char>(c)]; }

// The first byte at or after pos (before end) that is one of Cs, or end.
template <char... Cs>
std::size_t FindAny(std::string_view text, std::size_t pos, std::size_t end) {
#if defined(__SSE2__)
  for (; pos + 16 <= end; pos += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Cs)))), ...);
    if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)))
      return pos + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; pos < end; ++pos) {
    const char c = text[pos];
    if (((c == Cs) || ...)) return pos;
  }
  return end;
}

// The rows of the forms that are not functions, found once at compile time: the scan pushes
// one for nearly every value.
constexpr std::size_t RowOfKind(CssFormKind kind) {
  for (std::size_t i = 0; i < kCssForms.size(); ++i) {
    if (kCssForms[i].kind == kind) return i;
  }
  return kCssForms.size();
}
constexpr std::size_t kHexRow = RowOfKind(CssFormKind::kHex);
constexpr std::size_t kBareHexRow = RowOfKind(CssFormKind::kBareHex);
constexpr std::size_t kNameRow = RowOfKind(CssFormKind::kName);
static_assert(kHexRow < kCssForms.size() && kBareHexRow < kCssForms.size() &&
              kNameRow < kCssForms.size());

std::size_t IdentEnd(std::string_view text, std::size_t pos, std::size_t end) {
  while (pos < end && IsIdentByte(text[pos])) ++pos;
  return pos;
}

// What a scan does at each place where it stands at the top of the text: records a
// checkpoint now and then, and once past an edit stops where the scan before the edit stood.
struct TopPlaces {
  // A scan of a window of the text sees position origin as 0, and counts its values from base.
  std::size_t origin = 0;
  std::size_t base = 0;
  std::vector<CssCheckpoint>* record = nullptr;
  std::size_t next = 0;  // the next checkpoint at the first top place at or after this
  const std::vector<CssCheckpoint>* old = nullptr;
  std::size_t oldIndex = 0;
  std::size_t from = 0;      // places from here on are past the edit
  std::ptrdiff_t delta = 0;  // the edit's change of length
  std::optional<CssCheckpoint> met;
  // A scan of one stretch stops at the first top place at or after until, and keeps it.
  std::size_t until = std::string_view::npos;
  std::optional<std::size_t> stoppedAt;

  // False where the scan stops: the old scan's checkpoint at this very place, or the end of
  // a stretch.
  bool At(std::size_t windowPos, std::size_t windowValues) {
    const std::size_t pos = windowPos + origin;
    const std::size_t values = windowValues + base;
    if (pos >= until) {
      stoppedAt = pos;
      return false;
    }
    if (old && pos >= from) {
      const auto oldPos = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) - delta);
      while (oldIndex < old->size() && (*old)[oldIndex].pos < oldPos) ++oldIndex;
      if (oldIndex < old->size() && (*old)[oldIndex].pos == oldPos) {
        met = (*old)[oldIndex];
        return false;
      }
    }
    if (record && pos >= next) {
      record->push_back({pos, values});
      next = pos + kCssCheckpointBytes;
    }
    return true;
  }
};

class SheetScanner {
 public:
  SheetScanner(std::string_view text, const ColorTable& table, std::vector<CssValue>& out,
               std::size_t origin = 0)
      : text_(text), table_(table), out_(out), origin_(origin) {}

  // The statements of [pos, end): a style sheet's rules, or (declarations) the declarations
  // of a style attribute.
  void Statements(std::size_t pos, std::size_t end, bool declarations, TopPlaces* top = nullptr);

  // One value standing alone, the whole of [start, end) once trimmed, as an attribute holds
  // it; bare six digits only where bareHex says.
  void AttributeValue(std::size_t start, std::size_t end, CssPlace place, bool bareHex);

 private:
  struct ValueEnd {
    std::size_t pos;
    bool bad;
  };

  std::size_t SkipComment(std::size_t pos, std::size_t end) const;
  std::size_t SkipString(std::size_t pos, std::size_t end) const;
  // Most places have no blank or comment to pass: told before any call.
  std::size_t SkipSpacesAndComments(std::size_t pos, std::size_t end) const {
    return pos < end && !IsCssSpace(text_[pos]) && text_[pos] != '/'
               ? pos
               : PassSpacesAndComments(pos, end);
  }
  std::size_t PassSpacesAndComments(std::size_t pos, std::size_t end) const;
  std::size_t Prelude(std::size_t pos, std::size_t end) const;
  ValueEnd Value(std::size_t pos, std::size_t end, bool names);
  std::size_t Function(std::size_t nameStart, std::size_t open, std::size_t end);
  void Word(std::size_t start, std::size_t wordEnd);
  void Push(std::size_t start, std::size_t end, std::size_t row, const CssColour& colour) {
    out_.push_back({origin_ + start, static_cast<std::uint32_t>(end - start),
                    static_cast<std::uint8_t>(row), place_, colour});
  }
  std::optional<CssColour> NameColour(std::string_view word) const;

  std::string_view text_;
  const ColorTable& table_;
  std::vector<CssValue>& out_;
  std::size_t origin_;  // where text_ begins in the whole text
  CssPlace place_ = CssPlace::kStyleSheet;
};

std::size_t SheetScanner::SkipComment(std::size_t pos, std::size_t end) const {
  const std::size_t close = text_.substr(0, end).find("*/", pos + 2);
  return close == std::string_view::npos ? end : close + 2;
}

// Behind the closing quote, or at the line end (or end) where a string breaks off.
std::size_t SheetScanner::SkipString(std::size_t pos, std::size_t end) const {
  const char quote = text_[pos];
  ++pos;
  while (true) {
    pos = quote == '"' ? FindAny<'"', '\\', '\n', '\r', '\f'>(text_, pos, end)
                       : FindAny<'\'', '\\', '\n', '\r', '\f'>(text_, pos, end);
    if (pos >= end) return end;
    const char c = text_[pos];
    if (c == quote) return pos + 1;
    if (c != '\\') return pos;
    pos += 2;
  }
}

std::size_t SheetScanner::PassSpacesAndComments(std::size_t pos, std::size_t end) const {
  while (pos < end) {
    if (IsCssSpace(text_[pos])) {
      ++pos;
    } else if (text_[pos] == '/' && pos + 1 < end && text_[pos + 1] == '*') {
      pos = SkipComment(pos, end);
    } else {
      break;
    }
  }
  return pos;
}

// Where a selector or an at-rule's prelude ends: at its {, ; or }, or end.
std::size_t SheetScanner::Prelude(std::size_t pos, std::size_t end) const {
  while (true) {
    pos = FindAny<'{', ';', '}', '"', '\'', '/', '\\'>(text_, pos, end);
    if (pos >= end) return end;
    switch (text_[pos]) {
      case '"':
      case '\'':
        pos = SkipString(pos, end);
        break;
      case '/':
        pos = pos + 1 < end && text_[pos + 1] == '*' ? SkipComment(pos, end) : pos + 1;
        break;
      case '\\':
        pos += 2;
        break;
      default:
        return pos;
    }
  }
}

void SheetScanner::Statements(std::size_t pos, std::size_t end, bool declarations, TopPlaces* top) {
  place_ = CssPlace::kStyleSheet;
  const std::size_t floor = declarations ? 1 : 0;
  std::size_t depth = floor;
  while (true) {
    pos = SkipSpacesAndComments(pos, end);
    if (pos >= end) return;
    if (top && depth == 0 && !top->At(pos, out_.size())) return;
    const char c = text_[pos];
    if (c == '}') {
      if (depth > floor) --depth;
      ++pos;
      continue;
    }
    if (c == ';') {
      ++pos;
      continue;
    }
    if (depth > 0 && (IsIdentByte(c) && !(c >= '0' && c <= '9'))) {
      const std::size_t nameEnd = IdentEnd(text_, pos, end);
      const std::size_t colon = SkipSpacesAndComments(nameEnd, end);
      if (colon < end && text_[colon] == ':') {
        const std::size_t mark = out_.size();
        const bool names = PropertyTakesColourName(text_.substr(pos, nameEnd - pos));
        const ValueEnd value = Value(colon + 1, end, names);
        if (value.pos < end && text_[value.pos] == '{') {
          // A nested rule whose selector holds a colon: nothing in it was a value.
          out_.resize(mark);
          ++depth;
          pos = value.pos + 1;
          continue;
        }
        if (value.bad) out_.resize(mark);
        pos = value.pos;
        continue;
      }
    }
    const std::size_t stop = Prelude(pos, end);
    if (stop >= end) return;
    if (text_[stop] == '{') {
      ++depth;
      pos = stop + 1;
    } else if (text_[stop] == ';') {
      pos = stop + 1;
    } else {
      pos = stop;
    }
  }
}

// A declaration's value from pos to its ; or } (or a { where it was a selector after all).
SheetScanner::ValueEnd SheetScanner::Value(std::size_t pos, std::size_t end, bool names) {
  bool bad = false;
  while (pos < end) {
    if (!names) {
      pos = FindAny<';', '{', '}', '"', '\'', '/', '*', '\\', '#', '('>(text_, pos, end);
      if (pos >= end) break;
    }
    const char c = text_[pos];
    switch (c) {
      case ';':
      case '{':
      case '}':
        return {pos, bad};
      case '"':
      case '\'':
        pos = SkipString(pos, end);
        break;
      case '/':
        pos = pos + 1 < end && text_[pos + 1] == '*' ? SkipComment(pos, end) : pos + 1;
        break;
      case '*':
        // The end of a comment outside any: a comment was nested, and CSS drops this
        // declaration.
        if (pos + 1 < end && text_[pos + 1] == '/') bad = true;
        ++pos;
        break;
      case '\\':
        pos += 2;
        break;
      case '#': {
        const std::size_t hashEnd = IdentEnd(text_, pos + 1, end);
        // HexColour takes only 3, 4, 6 or 8 hexadecimal digits.
        if (const auto colour = HexColour(text_.substr(pos, hashEnd - pos)))
          Push(pos, hashEnd, kHexRow, *colour);
        pos = hashEnd;
        break;
      }
      case '(': {
        std::size_t nameStart = pos;
        while (nameStart > 0 && IsIdentByte(text_[nameStart - 1])) --nameStart;
        pos = Function(nameStart, pos, end);
        break;
      }
      default:
        if (IsIdentByte(c)) {
          const std::size_t wordEnd = IdentEnd(text_, pos, end);
          if (wordEnd < end && text_[wordEnd] == '(') {
            pos = wordEnd;
            break;
          }
          if (pos == 0 || text_[pos - 1] != '.') Word(pos, wordEnd);
          pos = wordEnd;
        } else {
          ++pos;
        }
        break;
    }
  }
  return {end, bad};
}

// A function whose ( is at open: a colour function read whole (and never looked into), url()
// passed over, any other looked into. Returns where the scan goes on.
std::size_t SheetScanner::Function(std::size_t nameStart, std::size_t open, std::size_t end) {
  const std::string_view name = text_.substr(nameStart, open - nameStart);
  if (EqualsAsciiLower(name, "url")) {
    const std::size_t inside = SkipSpacesAndComments(open + 1, end);
    if (inside < end && (text_[inside] == '"' || text_[inside] == '\'')) return inside;
    const std::size_t close = FindAny<')'>(text_, inside, end);
    return close >= end ? end : close + 1;
  }
  const auto row = CssFunctionRow(name);
  if (!row) return open + 1;
  // Find its ) at the same depth; anything but figures inside (another function, a comment,
  // a string) leaves it alone, and a ; { } before it means it is never closed.
  bool literal = true;
  std::size_t depth = 1;
  std::size_t pos = open + 1;
  while (true) {
    pos = FindAny<'(', ')', ';', '{', '}', '"', '\'', '/', '\\'>(text_, pos, end);
    if (pos >= end) return open + 1;
    const char c = text_[pos];
    if (c == ';' || c == '{' || c == '}') return open + 1;
    if (c == '(') {
      literal = false;
      ++depth;
      ++pos;
    } else if (c == ')') {
      ++pos;
      if (--depth == 0) break;
    } else if (c == '"' || c == '\'') {
      literal = false;
      pos = SkipString(pos, end);
    } else if (c == '/') {
      if (pos + 1 < end && text_[pos + 1] == '*') {
        literal = false;
        pos = SkipComment(pos, end);
      } else {
        ++pos;
      }
    } else {
      literal = false;
      pos += 2;
    }
  }
  if (literal) {
    const std::string_view whole = text_.substr(nameStart, pos - nameStart);
    const CssFormRow& form = kCssForms[*row];
    if (const auto colour = form.read(whole, form, table_)) Push(nameStart, pos, *row, *colour);
  }
  return pos;
}

std::optional<CssColour> SheetScanner::NameColour(std::string_view word) const {
  if (word.size() < 2 || word.size() > 40 || !IsAsciiLetter(word[0])) return std::nullopt;
  const auto at = static_cast<std::size_t>(word.data() - text_.data());
  if (!table_.MayBeginNameAt(text_, at)) return std::nullopt;
  // The table's own look-up first (hashed from the text in place); it finds the earliest
  // name that begins here, which is the word only when as long.
  if (const auto match = table_.MatchNameAt(text_, at);
      match && match->length == word.size() && !IsCssNonColourKeyword(word))
    return ColourOfCode(table_.CodeOf(match->entry));
  const CssFormRow& form = kCssForms[kNameRow];
  return form.read(word, form, table_);
}

// A word of a property that takes a colour name: quirks mode's bare six digits, or a name.
void SheetScanner::Word(std::size_t start, std::size_t wordEnd) {
  const std::string_view word = text_.substr(start, wordEnd - start);
  if (word.size() == 6) {
    if (const auto colour = ColourOfCode(word)) {
      Push(start, wordEnd, kBareHexRow, *colour);
      return;
    }
  }
  if (const auto colour = NameColour(word)) Push(start, wordEnd, kNameRow, *colour);
}

void SheetScanner::AttributeValue(std::size_t start, std::size_t end, CssPlace place,
                                  bool bareHex) {
  while (start < end && IsCssSpace(text_[start])) ++start;
  while (end > start && IsCssSpace(text_[end - 1])) --end;
  if (start == end) return;
  place_ = place;
  const std::string_view value = text_.substr(start, end - start);
  const bool legacy =
      place == CssPlace::kLegacyAttribute || place == CssPlace::kLegacyColorAttribute;
  if (value[0] == '#') {
    const std::size_t digits = value.size() - 1;
    const bool length = legacy ? (digits == 3 || digits == 6)
                               : (digits == 3 || digits == 4 || digits == 6 || digits == 8);
    if (length) {
      if (const auto colour = HexColour(value)) Push(start, end, kHexRow, *colour);
    }
    return;
  }
  // Bare six digits: what the plain search takes behind COLOR, and legacy HTML reads.
  if (value.size() == 6) {
    if (const auto colour = ColourOfCode(value)) {
      if (bareHex) Push(start, end, kBareHexRow, *colour);
      return;
    }
  }
  if (!legacy && value.back() == ')') {
    const std::size_t open = value.find('(');
    if (open != std::string_view::npos) {
      if (const auto row = CssFunctionRow(value.substr(0, open))) {
        const CssFormRow& form = kCssForms[*row];
        if (const auto colour = form.read(value, form, table_)) Push(start, end, *row, *colour);
      }
    }
    return;
  }
  if (IdentEnd(text_, start, end) == end) {
    if (const auto colour = NameColour(value)) Push(start, end, kNameRow, *colour);
  }
}

// The bytes of a tag: what ends an attribute's name.
enum : std::uint8_t { kTagPlain, kTagSpace, kTagEnd };
constexpr std::array<std::uint8_t, 256> kTagByte = [] {
  std::array<std::uint8_t, 256> bytes{};
  for (char c : {' ', '\t', '\n', '\r', '\f'}) bytes[static_cast<unsigned char>(c)] = kTagSpace;
  for (char c : {'=', '>', '/'}) bytes[static_cast<unsigned char>(c)] = kTagEnd;
  return bytes;
}();

// Whether an attribute's name may be one of those PageScanner::Attribute reads: most attributes
// of a page are none of them, told from their length and last letter before any call.
bool MayBeColourAttribute(std::string_view name) {
  if (name.size() < 4 || name.size() > 24) return false;
  const char last = AsciiLower(name.back());
  return last == 'e' || last == 'l' || last == 'r' || last == 'k' || last == 't';
}

// Elements whose text is no markup: a style sheet, or passed over whole.
constexpr std::array<std::string_view, 4> kRawTextElements = {"style", "script", "textarea",
                                                              "title"};

// The scan of a page: tags and their attributes, <style> elements, and the raw text of
// <script>, <textarea> and <title> passed over.
class PageScanner {
 public:
  PageScanner(std::string_view text, const ColorTable& table, std::vector<CssValue>& out,
              std::size_t origin = 0)
      : text_(text), sheet_(text, table, out, origin), out_(out) {}

  // From pos, a place outside every tag.
  void Scan(std::size_t pos, TopPlaces& top);

 private:
  std::size_t Attributes(std::size_t pos);
  void Attribute(std::string_view name, std::size_t start, std::size_t end);
  std::size_t FindEndTag(std::size_t pos, std::string_view name) const;

  std::string_view text_;
  SheetScanner sheet_;
  std::vector<CssValue>& out_;
};

void PageScanner::Scan(std::size_t pos, TopPlaces& top) {
  const std::size_t end = text_.size();
  while (true) {
    // Tags stand a few dozen bytes apart: a search inline, not a call for each.
    const std::size_t open = FindAny<'<'>(text_, pos, end);
    if (open >= end) return;
    if (!top.At(open, out_.size())) return;
    // The text further on, asked for now: read from memory in a scan on several threads, the
    // tags ahead would wait for it.
    __builtin_prefetch(text_.data() + std::min(open + 2048, end - 1));
    if (open + 4 <= end && std::memcmp(text_.data() + open, "<!--", 4) == 0) {
      const std::size_t close = text_.find("-->", open + 4);
      if (close == std::string_view::npos) return;
      pos = close + 3;
      continue;
    }
    if (open + 1 >= end) return;
    const char next = text_[open + 1];
    if (next == '/' || next == '!' || next == '?') {
      const std::size_t close = FindAny<'>'>(text_, open + 1, end);
      if (close >= end) return;
      pos = close + 1;
      continue;
    }
    if (!IsAsciiLetter(next)) {
      pos = open + 1;
      continue;
    }
    std::size_t nameEnd = open + 1;
    while (nameEnd < end && (IsIdentByte(text_[nameEnd]) || text_[nameEnd] == ':')) ++nameEnd;
    const std::string_view name = text_.substr(open + 1, nameEnd - open - 1);
    pos = Attributes(nameEnd);
    if (pos >= end) return;
    const char first = AsciiLower(name[0]);
    if (first != 's' && first != 't') continue;
    for (std::string_view raw : kRawTextElements) {
      if (!EqualsAsciiLower(name, raw)) continue;
      // A self-closed <style/> of SVG holds nothing.
      if (text_[pos - 2] == '/') break;
      const std::size_t close = FindEndTag(pos, raw);
      // An element never closed is left alone: nothing behind it is markup.
      if (close == std::string_view::npos) return;
      if (raw == "style") sheet_.Statements(pos, close, false);
      pos = close;
      break;
    }
  }
}

// Where </name begins at or after pos (compared without case), or npos.
std::size_t PageScanner::FindEndTag(std::size_t pos, std::string_view name) const {
  while (true) {
    pos = text_.find("</", pos);
    if (pos == std::string_view::npos) return pos;
    const std::size_t after = pos + 2 + name.size();
    if (after <= text_.size() && EqualsAsciiLower(text_.substr(pos + 2, name.size()), name) &&
        (after == text_.size() || !IsIdentByte(text_[after])))
      return pos;
    pos += 2;
  }
}

// The attributes of a tag from pos; returns the position behind its >, or the end of the
// text where the tag never ends.
std::size_t PageScanner::Attributes(std::size_t pos) {
  const std::size_t end = text_.size();
  auto cls = [&](std::size_t at) { return kTagByte[static_cast<unsigned char>(text_[at])]; };
  while (true) {
    while (pos < end && (cls(pos) == kTagSpace || text_[pos] == '/')) ++pos;
    if (pos >= end) return end;
    if (text_[pos] == '>') return pos + 1;
    const std::size_t nameStart = pos;
    ++pos;
    while (pos < end && cls(pos) == kTagPlain) ++pos;
    const std::string_view name = text_.substr(nameStart, pos - nameStart);
    while (pos < end && cls(pos) == kTagSpace) ++pos;
    if (pos >= end || text_[pos] != '=') continue;
    ++pos;
    while (pos < end && cls(pos) == kTagSpace) ++pos;
    if (pos >= end) return end;
    if (text_[pos] == '"' || text_[pos] == '\'') {
      const std::size_t close = text_[pos] == '"' ? FindAny<'"'>(text_, pos + 1, end)
                                                  : FindAny<'\''>(text_, pos + 1, end);
      // A quote never closed: the rest of the text is this value, and is left alone.
      if (close >= end) return end;
      if (MayBeColourAttribute(name)) Attribute(name, pos + 1, close);
      pos = close + 1;
    } else {
      const std::size_t start = pos;
      while (pos < end && cls(pos) != kTagSpace && text_[pos] != '>') ++pos;
      if (MayBeColourAttribute(name)) Attribute(name, start, pos);
    }
  }
}

void PageScanner::Attribute(std::string_view name, std::size_t start, std::size_t end) {
  switch (AsciiLower(name.back())) {
    case 'e':
      if (EqualsAsciiLower(name, "style")) {
        sheet_.Statements(start, end, true);
      } else if (EqualsAsciiLower(name, "stroke")) {
        sheet_.AttributeValue(start, end, CssPlace::kSvgAttribute, false);
      }
      return;
    case 'l':
      if (EqualsAsciiLower(name, "fill"))
        sheet_.AttributeValue(start, end, CssPlace::kSvgAttribute, false);
      return;
    case 'r':
      if (!EndsWithLower(name, "color")) return;
      if (EqualsAsciiLower(name, "stop-color") || EqualsAsciiLower(name, "flood-color") ||
          EqualsAsciiLower(name, "lighting-color")) {
        sheet_.AttributeValue(start, end, CssPlace::kSvgAttribute, true);
      } else {
        sheet_.AttributeValue(start, end, CssPlace::kLegacyColorAttribute, true);
      }
      return;
    case 'k':
      if (EqualsAsciiLower(name, "link") || EqualsAsciiLower(name, "vlink") ||
          EqualsAsciiLower(name, "alink"))
        sheet_.AttributeValue(start, end, CssPlace::kLegacyAttribute, true);
      return;
    case 't':
      if (EqualsAsciiLower(name, "text"))
        sheet_.AttributeValue(start, end, CssPlace::kLegacyAttribute, true);
      return;
    default:
      return;
  }
}

}  // namespace

CssDocument CssDocumentOf(std::string_view path) {
  return EndsWithLower(path, ".css") ? CssDocument::kStyleSheet : CssDocument::kPage;
}

CssDocument CssDocumentOfText(std::string_view text) {
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < text.size() && IsCssSpace(text[pos])) ++pos;
  return pos < text.size() && text[pos] == '<' ? CssDocument::kPage : CssDocument::kStyleSheet;
}

namespace {

// The properties that take a colour name besides the custom ones and any *-color, and the
// beginnings of those that take one too.
constexpr std::array<std::string_view, 12> kTakingColour = {
    "color",      "fill",        "stroke",      "background",
    "border",     "outline",     "column-rule", "text-decoration",
    "box-shadow", "text-shadow", "caret-color", "accent-color"};
constexpr std::array<std::string_view, 3> kTakingColourPrefixes = {"background-", "border-",
                                                                   "outline-"};
// The first letters of both: most declarations of a style sheet (margin, padding, width,
// display) are told by theirs.
constexpr std::array<bool, 256> kTakingColourFirst = [] {
  std::array<bool, 256> first{};
  for (std::string_view name : kTakingColour) first[static_cast<unsigned char>(name[0])] = true;
  for (std::string_view prefix : kTakingColourPrefixes)
    first[static_cast<unsigned char>(prefix[0])] = true;
  return first;
}();

}  // namespace

bool PropertyTakesColourName(std::string_view property) {
  if (property.starts_with("--") || EndsWithLower(property, "-color")) return true;
  if (property.empty()) return false;
  const char first = AsciiLower(property[0]);
  if (!kTakingColourFirst[static_cast<unsigned char>(first)]) return false;
  // Compared whole only where the length and first letter agree.
  for (std::string_view name : kTakingColour) {
    if (name.size() == property.size() && name[0] == first && EqualsAsciiLower(property, name))
      return true;
  }
  for (std::string_view prefix : kTakingColourPrefixes) {
    if (prefix[0] == first && StartsWithLower(property, prefix)) return true;
  }
  return false;
}

namespace {

// A piece of a list of at most this many values joins the one before it where that is as
// short: edits one after another leave a few short pieces, not one more for each.
constexpr std::size_t kJoinedPieceValues = 1024;

}  // namespace

CssValueList::CssValueList(Block values) {
  const std::size_t count = values.size();
  Append(std::make_shared<const Block>(std::move(values)), 0, count);
}

std::size_t CssValueList::PieceOf(std::size_t i) const {
  // Most questions are about the piece the one before was.
  if (const std::size_t p = pieceHint_.load(std::memory_order_relaxed);
      p < ends_.size() && PieceStart(p) <= i && i < ends_[p])
    return p;
  const auto p =
      static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
  pieceHint_.store(p, std::memory_order_relaxed);
  return p;
}

CssValue CssValueList::operator[](std::size_t i) const {
  const std::size_t p = PieceOf(i);
  const Piece& piece = pieces_[p];
  CssValue v = (*piece.block)[piece.first + i - PieceStart(p)];
  v.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v.start) + piece.shift);
  return v;
}

CssValueList::Iterator::Iterator(const CssValueList* list, std::size_t piece, std::size_t offset)
    : list_(list) {
  Enter(piece);
  at_ += offset;
}

void CssValueList::Iterator::Enter(std::size_t piece) {
  piece_ = piece;
  if (piece >= list_->pieces_.size()) {
    at_ = end_ = nullptr;
    return;
  }
  const Piece& p = list_->pieces_[piece];
  at_ = p.block->data() + p.first;
  end_ = at_ + (list_->ends_[piece] - list_->PieceStart(piece));
  shift_ = p.shift;
}

CssValueList::Iterator CssValueList::IteratorAt(std::size_t i) const {
  if (i >= size()) return end();
  const std::size_t p = PieceOf(i);
  return Iterator(this, p, i - PieceStart(p));
}

namespace {

// The index, in the values [first, first + count) of block read moved by shift, of the first
// for which before(value, pos) is false.
template <typename Before>
std::size_t FirstNotBefore(const std::vector<CssValue>& block, std::size_t first, std::size_t count,
                           std::ptrdiff_t shift, std::size_t pos, Before before) {
  const auto begin = block.begin() + static_cast<std::ptrdiff_t>(first);
  const auto target = static_cast<std::ptrdiff_t>(pos) - shift;
  return static_cast<std::size_t>(
      std::partition_point(begin, begin + static_cast<std::ptrdiff_t>(count),
                           [&](const CssValue& v) { return before(v, target); }) -
      begin);
}

}  // namespace

std::size_t CssValueList::FirstStartingAt(std::size_t pos) const {
  const auto startsBefore = [&](std::size_t i) {
    const std::size_t p = PieceOf(i);
    const Piece& piece = pieces_[p];
    const auto start =
        static_cast<std::ptrdiff_t>((*piece.block)[piece.first + i - PieceStart(p)].start);
    return start + piece.shift < static_cast<std::ptrdiff_t>(pos);
  };
  const std::size_t n = size();
  for (std::size_t guess = hint_.load(std::memory_order_relaxed), tries = 0;
       tries < 2 && guess <= n; ++guess, ++tries) {
    if ((guess == 0 || startsBefore(guess - 1)) && (guess == n || !startsBefore(guess))) {
      hint_.store(guess, std::memory_order_relaxed);
      return guess;
    }
  }
  // Ahead of the guess: a few steps of growing length, then a search between the last two.
  std::size_t found = 0;
  if (std::size_t low = hint_.load(std::memory_order_relaxed); low < n && startsBefore(low)) {
    std::size_t step = 2;
    std::size_t high = low + step;
    while (high < n && startsBefore(high)) {
      low = high;
      step *= 2;
      high = low + step;
    }
    high = std::min(high, n);
    // value low starts before pos, value high (or the end) does not.
    while (high - low > 1) {
      const std::size_t mid = low + (high - low) / 2;
      (startsBefore(mid) ? low : high) = mid;
    }
    found = high;
  } else {
    found = Search(pos);
  }
  hint_.store(found, std::memory_order_relaxed);
  return found;
}

template <typename Before>
std::size_t CssValueList::FirstNotBeforeAll(std::size_t pos, Before before) const {
  // The first piece whose last value is not before pos holds the answer.
  std::size_t lo = 0;
  std::size_t hi = pieces_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const Piece& piece = pieces_[mid];
    const CssValue& last = (*piece.block)[piece.first + ends_[mid] - PieceStart(mid) - 1];
    if (before(last, static_cast<std::ptrdiff_t>(pos) - piece.shift)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == pieces_.size()) return size();
  const Piece& piece = pieces_[lo];
  return PieceStart(lo) + FirstNotBefore(*piece.block, piece.first, ends_[lo] - PieceStart(lo),
                                         piece.shift, pos, before);
}

std::size_t CssValueList::Search(std::size_t pos) const {
  return FirstNotBeforeAll(pos, [](const CssValue& v, std::ptrdiff_t p) {
    return static_cast<std::ptrdiff_t>(v.start) < p;
  });
}

std::size_t CssValueList::FirstEndingAfter(std::size_t pos) const {
  return FirstNotBeforeAll(pos, [](const CssValue& v, std::ptrdiff_t p) {
    return static_cast<std::ptrdiff_t>(v.End()) <= p;
  });
}

void CssValueList::Append(std::shared_ptr<const Block> block, std::size_t first, std::size_t last,
                          std::ptrdiff_t shift) {
  if (first >= last) return;
  const std::size_t count = last - first;
  if (!pieces_.empty()) {
    Piece& back = pieces_.back();
    const std::size_t backCount = ends_.back() - PieceStart(pieces_.size() - 1);
    if (back.block == block && back.first + backCount == first && back.shift == shift) {
      ends_.back() += count;
      return;
    }
    if (backCount + count <= kJoinedPieceValues) {
      auto joined = std::make_shared<Block>();
      joined->reserve(backCount + count);
      const auto copy = [&](const Block& from, std::size_t at, std::size_t n, std::ptrdiff_t by) {
        for (std::size_t i = at; i < at + n; ++i) {
          CssValue v = from[i];
          v.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v.start) + by);
          joined->push_back(v);
        }
      };
      copy(*back.block, back.first, backCount, back.shift);
      copy(*block, first, count, shift);
      back = {std::move(joined), 0, 0};
      ends_.back() += count;
      return;
    }
  }
  const std::size_t before = size();
  pieces_.push_back({std::move(block), first, shift});
  ends_.push_back(before + count);
}

void CssValueList::AppendFrom(const CssValueList& other, std::size_t first, std::size_t last,
                              std::ptrdiff_t shift) {
  last = std::min(last, other.size());
  for (std::size_t p = first < last ? other.PieceOf(first) : other.pieces_.size();
       p < other.pieces_.size() && other.PieceStart(p) < last; ++p) {
    const Piece& piece = other.pieces_[p];
    const std::size_t from = std::max(first, other.PieceStart(p));
    const std::size_t to = std::min(last, other.ends_[p]);
    Append(piece.block, piece.first + from - other.PieceStart(p),
           piece.first + to - other.PieceStart(p), piece.shift + shift);
  }
}

std::vector<CssValue> CssValueList::Flat() const {
  std::vector<CssValue> out;
  out.reserve(size());
  for (const CssValue& v : *this) out.push_back(v);
  return out;
}

void CssValueList::ForEachRun(const std::function<void(std::span<const CssValue>)>& take) const {
  std::vector<CssValue> moved;
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    const Piece& piece = pieces_[p];
    const std::span<const CssValue> run(piece.block->data() + piece.first,
                                        ends_[p] - PieceStart(p));
    if (run.empty()) continue;
    if (piece.shift == 0) {
      take(run);
      continue;
    }
    moved.assign(run.begin(), run.end());
    for (CssValue& v : moved)
      v.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v.start) + piece.shift);
    take(moved);
  }
}

std::size_t CssValueList::SharedWith(const CssValueList& other) const {
  std::size_t shared = 0;
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    const bool held = std::any_of(other.pieces_.begin(), other.pieces_.end(),
                                  [&](const Piece& o) { return o.block == pieces_[p].block; });
    if (held) shared += ends_[p] - PieceStart(p);
  }
  return shared;
}

namespace {

// The scan of window (the text from origin on, or a part of it) from window's from on: its
// values into out, its checkpoints into checkpoints.
void ScanFrom(std::string_view window, const ColorTable& table, CssDocument document,
              std::size_t from, std::vector<CssValue>& out, std::vector<CssCheckpoint>& checkpoints,
              TopPlaces& top) {
  top.record = &checkpoints;
  if (document == CssDocument::kStyleSheet) {
    SheetScanner(window, table, out, top.origin).Statements(from, window.size(), false, &top);
  } else {
    PageScanner(window, table, out, top.origin).Scan(from, top);
  }
}

CssDocument Resolved(std::string_view text, CssDocument document) {
  return document == CssDocument::kAuto ? CssDocumentOfText(text) : document;
}

std::shared_ptr<std::vector<CssValue>> NewBlock(std::size_t bytes) {
  auto block = std::make_shared<std::vector<CssValue>>();
  // Room for a value in every 64 bytes, as busy pages have them: memory not touched is never
  // taken.
  block->reserve(bytes / 64);
  return block;
}

// Where the scan of an edited text starts again: the last checkpoint before the edit, the
// index of the checkpoint behind it, and of the first at or after the edit's old end.
struct RescanStart {
  CssCheckpoint from;
  std::size_t after = 0;
  std::size_t old = 0;
};

RescanStart StartOfRescan(const CssScan& before, std::size_t start, std::size_t oldEnd) {
  const auto at = [&](std::size_t pos) {
    return static_cast<std::size_t>(
        std::lower_bound(before.checkpoints.begin(), before.checkpoints.end(), pos,
                         [](const CssCheckpoint& c, std::size_t p) { return c.pos < p; }) -
        before.checkpoints.begin());
  };
  RescanStart r;
  r.after = at(start);
  if (r.after > 0) r.from = before.checkpoints[r.after - 1];
  r.old = at(oldEnd);
  return r;
}

// The rescan reading window, the bytes of the edited text (length bytes long) from the
// rescan's start on; nothing where the window ends short of the text before the scan meets
// the scan before the edit.
std::optional<CssScan> RescanWindow(std::string_view window, std::size_t length,
                                    const ColorTable& table, CssDocument document,
                                    const CssScan& before, const RescanStart& r, std::size_t oldEnd,
                                    std::size_t newEnd) {
  CssScan scan;
  scan.values.AppendFrom(before.values, 0, r.from.values);
  scan.checkpoints.assign(before.checkpoints.begin(),
                          before.checkpoints.begin() + static_cast<std::ptrdiff_t>(r.after));
  if (!scan.checkpoints.empty()) scan.checkpoints.pop_back();
  auto fresh = std::make_shared<std::vector<CssValue>>();
  TopPlaces top;
  top.origin = r.from.pos;
  top.base = r.from.values;
  top.next = r.from.pos;
  top.old = &before.checkpoints;
  top.oldIndex = r.old;
  top.from = newEnd;
  top.delta = static_cast<std::ptrdiff_t>(newEnd) - static_cast<std::ptrdiff_t>(oldEnd);
  // A window short of the text is cut off: the scan looks a few bytes ahead (an end tag's
  // name and the byte behind it, a comment's opening), which near its end it cannot, so it
  // meets the scan before only well before the end.
  const bool cut = r.from.pos + window.size() < length;
  if (cut) top.until = r.from.pos + window.size() - std::min<std::size_t>(window.size(), 64);
  ScanFrom(window, table, document, 0, *fresh, scan.checkpoints, top);
  if (!top.met && cut) return std::nullopt;
  scan.values.Append(fresh, 0, fresh->size());
  if (!top.met) return scan;
  // Met the scan before the edit: the rest is its, moved by the edit's change of length.
  const std::size_t shiftFrom = scan.values.size();
  scan.values.AppendFrom(before.values, top.met->values, before.values.size(), top.delta);
  for (std::size_t i = top.oldIndex; i < before.checkpoints.size(); ++i) {
    const CssCheckpoint& c = before.checkpoints[i];
    scan.checkpoints.push_back(
        {static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.pos) + top.delta),
         c.values - top.met->values + shiftFrom});
  }
  return scan;
}

}  // namespace

CssScan ScanCss(std::string_view text, const ColorTable& table, CssDocument document) {
  CssScan scan;
  auto block = NewBlock(text.size());
  TopPlaces top;
  ScanFrom(text, table, Resolved(text, document), 0, *block, scan.checkpoints, top);
  const std::size_t count = block->size();
  scan.values.Append(std::move(block), 0, count);
  return scan;
}

CssScan RescanCss(std::string_view text, const ColorTable& table, CssDocument document,
                  const CssScan& before, std::size_t start, std::size_t oldEnd,
                  std::size_t newEnd) {
  document = Resolved(text, document);
  const RescanStart r = StartOfRescan(before, start, oldEnd);
  return *RescanWindow(text.substr(std::min(r.from.pos, text.size())), text.size(), table, document,
                       before, r, oldEnd, newEnd);
}

CssScan RescanCssReading(const CssTextReader& read, std::size_t length, const ColorTable& table,
                         CssDocument document, const CssScan& before, std::size_t start,
                         std::size_t oldEnd, std::size_t newEnd) {
  if (document == CssDocument::kAuto)
    return RescanCss(read(0, length), table, document, before, start, oldEnd, newEnd);
  const RescanStart r = StartOfRescan(before, start, oldEnd);
  const std::size_t from = std::min(r.from.pos, length);
  // The scan before the edit has a checkpoint every kCssCheckpointBytes or so behind it.
  std::size_t beyond = 2 * kCssCheckpointBytes;
  while (true) {
    const std::size_t to = newEnd + beyond < length ? newEnd + beyond : length;
    const std::string_view window = read(from, to - from);
    if (window.size() != to - from) break;
    if (auto scan = RescanWindow(window, length, table, document, before, r, oldEnd, newEnd))
      return std::move(*scan);
    if (to == length) break;
    beyond *= 4;
  }
  // A text that could not be read as asked is read whole.
  return RescanCss(read(0, length), table, document, before, start, oldEnd, newEnd);
}

namespace {

// Threads kept for the scans on several threads: starting a dozen threads for each scan took
// about half a millisecond, a tenth of the scan of a 20 MiB page. Several scans may run at
// once (the windows and their overview); each takes the helpers free at the time, and does
// what none takes on the calling thread. Never destroyed: its threads wait until the process
// ends.
class ScanHelpers {
 public:
  static ScanHelpers& Shared() {
    static ScanHelpers* helpers = new ScanHelpers;
    return *helpers;
  }

  // Runs work on the calling thread and on up to helpers more at once; returns when every run
  // has returned. work takes its share of a job itself (each run until nothing is left).
  void Run(std::size_t helpers, const std::function<void()>& work) {
    // A text of one stretch (every small file of a site) is scanned here, waking no helper.
    if (helpers == 0) {
      work();
      return;
    }
    Job job{&work, helpers};
    {
      std::lock_guard lock(mutex_);
      while (threads_.size() < helpers && threads_.size() < kMostThreads)
        threads_.emplace_back([this] { Serve(); }).detach();
      jobs_.push_back(&job);
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    // No helper takes it from now on; those running it are waited for.
    std::erase(jobs_, &job);
    done_.wait(lock, [&] { return job.running == 0; });
  }

 private:
  struct Job {
    const std::function<void()>* work;
    std::size_t wanted;  // helpers that may still join
    std::size_t running = 0;
  };
  static constexpr std::size_t kMostThreads = 256;

  ScanHelpers() = default;

  void Serve() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] {
        return std::any_of(jobs_.begin(), jobs_.end(), [](Job* j) { return j->wanted > 0; });
      });
      Job* job = *std::find_if(jobs_.begin(), jobs_.end(), [](Job* j) { return j->wanted > 0; });
      --job->wanted;
      ++job->running;
      lock.unlock();
      (*job->work)();
      lock.lock();
      if (--job->running == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<Job*> jobs_;
  std::vector<std::thread> threads_;
};

// A stretch scanned on a thread of its own, from its first "<" of a page (or behind its first
// "}" of a style sheet) as if that were a place at the top of the text: right unless the
// stretch begins inside a comment, a script, a <style>, quotes or a nested block, which the
// join finds out.
struct Stretch {
  std::shared_ptr<std::vector<CssValue>> values;
  std::vector<CssCheckpoint> checkpoints;
  std::optional<std::size_t> end;  // the top place it stopped at; nothing: the scan ended
};

// The scan of a part of the text, and where it stopped (nothing: at the end of the text).
struct ScannedPart {
  CssScan scan;
  std::optional<std::size_t> end;
};

// The scan of [begin, until) in stretches on up to jobs threads, joined where the scan over the
// whole text meets each stretch's own scan; begin is a place at the top of the text (0, or where
// such a scan stopped). The scan stops at the first top place at or after until (npos: the end
// of the text).
ScannedPart ScanStretches(std::string_view text, const ColorTable& table, CssDocument document,
                          unsigned jobs, std::size_t stretchBytes, std::size_t begin,
                          std::size_t until) {
  // Where a stretch's own scan begins: at a "<" of a page, behind a "}" of a style sheet.
  const bool page = document == CssDocument::kPage;
  const std::size_t end = std::min(until, text.size());
  const std::size_t length = end > begin ? end - begin : 0;
  // More stretches than threads, each thread taking the next stretch left: a thread the
  // machine holds back leaves its share to the others.
  const std::size_t count = std::max<std::size_t>(1, length / stretchBytes);
  std::vector<std::size_t> bounds(count + 1);
  for (std::size_t k = 0; k <= count; ++k) bounds[k] = begin + length / count * k;
  bounds[count] = until;
  std::vector<Stretch> stretches(count);
  auto scanStretch = [&](std::size_t k) {
    Stretch& s = stretches[k];
    s.values = NewBlock(std::min(bounds[k + 1], text.size()) - bounds[k]);
    TopPlaces top;
    top.next = bounds[k];
    top.until = bounds[k + 1];
    std::size_t from = begin;
    if (k > 0) {
      const void* open =
          std::memchr(text.data() + bounds[k], page ? '<' : '}', text.size() - bounds[k]);
      if (!open) return;
      from =
          static_cast<std::size_t>(static_cast<const char*>(open) - text.data()) + (page ? 0 : 1);
    }
    ScanFrom(text, table, document, from, *s.values, s.checkpoints, top);
    s.end = top.stoppedAt;
  };
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) scanStretch(k);
  };
  ScanHelpers::Shared().Run(std::min<std::size_t>(std::max(jobs, 1u), count) - 1, work);
  ScannedPart part;
  CssScan& scan = part.scan;
  scan.checkpoints = std::move(stretches[0].checkpoints);
  scan.values.Append(stretches[0].values, 0, stretches[0].values->size());
  std::optional<std::size_t>& at = part.end;
  at = stretches[0].end;
  for (std::size_t k = 1; k < count && at; ++k) {
    const Stretch& s = stretches[k];
    // Where the scan goes on in stretch k: at a place that stretch's own scan stood at, from
    // there on the two are one.
    auto joined = std::make_shared<std::vector<CssValue>>();
    TopPlaces top;
    top.base = scan.values.size();
    top.next = scan.checkpoints.empty() ? 0 : scan.checkpoints.back().pos + kCssCheckpointBytes;
    top.old = &s.checkpoints;
    top.from = *at;
    top.until = bounds[k + 1];
    ScanFrom(text, table, document, *at, *joined, scan.checkpoints, top);
    scan.values.Append(joined, 0, joined->size());
    if (!top.met) {
      at = top.stoppedAt;
      continue;
    }
    const std::size_t shift = scan.values.size();
    if (s.values) scan.values.Append(s.values, top.met->values, s.values->size());
    for (std::size_t i = top.oldIndex; i < s.checkpoints.size(); ++i) {
      const CssCheckpoint& c = s.checkpoints[i];
      scan.checkpoints.push_back({c.pos, c.values - top.met->values + shift});
    }
    at = s.end;
  }
  return part;
}

}  // namespace

CssScan ScanCssOnThreads(std::string_view text, const ColorTable& table, CssDocument document,
                         unsigned jobs, std::size_t stretchBytes) {
  document = Resolved(text, document);
  stretchBytes = std::max<std::size_t>(stretchBytes, 1);
  if (jobs <= 1 || text.size() < 2 * stretchBytes) return ScanCss(text, table, document);
  return ScanStretches(text, table, document, jobs, stretchBytes, 0, std::string_view::npos).scan;
}

void ScanCssInParts(std::string_view text, const ColorTable& table, CssDocument document,
                    unsigned jobs, const std::function<void(std::span<const CssValue>)>& take,
                    std::size_t stretchBytes) {
  ScanCssInPartsWhile(
      text, table, document, jobs,
      [&](const CssValueList& values) {
        values.ForEachRun(take);
        return true;
      },
      stretchBytes);
}

void ScanCssInPartsWhile(std::string_view text, const ColorTable& table, CssDocument document,
                         unsigned jobs, const std::function<bool(const CssValueList&)>& take,
                         std::size_t stretchBytes) {
  document = Resolved(text, document);
  stretchBytes = std::max<std::size_t>(stretchBytes, 1);
  const std::size_t partBytes = std::max(jobs, 1u) * stretchBytes;
  const auto scanFrom = [&](std::size_t at) {
    // The last part takes the rest, rather than leave a short one behind.
    const std::size_t until =
        text.size() - at < 2 * partBytes ? std::string_view::npos : at + partBytes;
    return ScanStretches(text, table, document, jobs, stretchBytes, at, until);
  };
  const auto hand = [&](const ScannedPart& part) { return take(part.scan.values); };
  ScannedPart part = scanFrom(0);
  if (jobs <= 1) {
    while (true) {
      if (!hand(part)) return;
      if (!part.end) return;
      part = scanFrom(*part.end);
    }
  }
  // On several threads each part is scanned while take has the one before.
  while (true) {
    ScannedPart next;
    std::exception_ptr failed;
    std::thread ahead;
    if (part.end) {
      ahead = std::thread([&, at = *part.end] {
        try {
          next = scanFrom(at);
        } catch (...) {
          failed = std::current_exception();
        }
      });
    }
    bool goOn = false;
    try {
      goOn = hand(part);
    } catch (...) {
      if (ahead.joinable()) ahead.join();
      throw;
    }
    if (!ahead.joinable()) return;
    ahead.join();
    if (!goOn) return;
    if (failed) std::rethrow_exception(failed);
    part = std::move(next);
  }
}

std::vector<CssValue> ScanCssValues(std::string_view text, const ColorTable& table,
                                    CssDocument document) {
  return ScanCss(text, table, document).values.Flat();
}

std::vector<CssValue> ScanCssDeclarations(std::string_view text, const ColorTable& table) {
  std::vector<CssValue> values;
  SheetScanner(text, table, values).Statements(0, text.size(), true);
  return values;
}

}  // namespace tintel
