#include "colour/css_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <functional>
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

bool AllHex(std::string_view text) {
  int bad = 0;
  for (char c : text) bad |= HexDigitOfByte(c);
  return bad >= 0;
}

// What a scan does at each place where it stands at the top of the text: records a
// checkpoint now and then, and once past an edit stops where the scan before the edit stood.
struct TopPlaces {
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
  bool At(std::size_t pos, std::size_t values) {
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
  SheetScanner(std::string_view text, const ColorTable& table, std::vector<CssValue>& out)
      : text_(text), table_(table), out_(out) {}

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
  std::size_t SkipSpacesAndComments(std::size_t pos, std::size_t end) const;
  std::size_t Prelude(std::size_t pos, std::size_t end) const;
  ValueEnd Value(std::size_t pos, std::size_t end, bool names);
  std::size_t Function(std::size_t nameStart, std::size_t open, std::size_t end);
  void Word(std::size_t start, std::size_t wordEnd);
  void Push(std::size_t start, std::size_t end, std::size_t row, const CssColour& colour);
  std::optional<CssColour> NameColour(std::string_view word) const;

  std::string_view text_;
  const ColorTable& table_;
  std::vector<CssValue>& out_;
  CssPlace place_ = CssPlace::kStyleSheet;
};

void SheetScanner::Push(std::size_t start, std::size_t end, std::size_t row,
                        const CssColour& colour) {
  out_.push_back({start, static_cast<std::uint32_t>(end - start), static_cast<std::uint8_t>(row),
                  place_, colour});
}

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

std::size_t SheetScanner::SkipSpacesAndComments(std::size_t pos, std::size_t end) const {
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
        const std::size_t digits = hashEnd - pos - 1;
        if ((digits == 3 || digits == 4 || digits == 6 || digits == 8) &&
            AllHex(text_.substr(pos + 1, digits))) {
          if (const auto colour = HexColour(text_.substr(pos, hashEnd - pos)))
            Push(pos, hashEnd, kHexRow, *colour);
        }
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
  if (word.size() == 6 && AllHex(word)) {
    if (const auto colour = ColourOfCode(word)) Push(start, wordEnd, kBareHexRow, *colour);
    return;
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
    if (length && AllHex(value.substr(1))) {
      if (const auto colour = HexColour(value)) Push(start, end, kHexRow, *colour);
    }
    return;
  }
  // Bare six digits: what the plain search takes behind COLOR, and legacy HTML reads.
  if (value.size() == 6 && AllHex(value)) {
    if (!bareHex) return;
    if (const auto colour = ColourOfCode(value)) Push(start, end, kBareHexRow, *colour);
    return;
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
  bool word = true;
  for (char c : value) word = word && IsIdentByte(c);
  if (word) {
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

// Elements whose text is no markup: a style sheet, or passed over whole.
constexpr std::array<std::string_view, 4> kRawTextElements = {"style", "script", "textarea",
                                                              "title"};

// The scan of a page: tags and their attributes, <style> elements, and the raw text of
// <script>, <textarea> and <title> passed over.
class PageScanner {
 public:
  PageScanner(std::string_view text, const ColorTable& table, std::vector<CssValue>& out)
      : text_(text), sheet_(text, table, out), out_(out) {}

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
    const void* found = pos < end ? std::memchr(text_.data() + pos, '<', end - pos) : nullptr;
    if (!found) return;
    const std::size_t open =
        static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
    if (!top.At(open, out_.size())) return;
    if (open + 4 <= end && std::memcmp(text_.data() + open, "<!--", 4) == 0) {
      const std::size_t close = text_.find("-->", open + 4);
      if (close == std::string_view::npos) return;
      pos = close + 3;
      continue;
    }
    if (open + 1 >= end) return;
    const char next = text_[open + 1];
    if (next == '/' || next == '!' || next == '?') {
      const std::size_t close = text_.find('>', open + 1);
      if (close == std::string_view::npos) return;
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
      Attribute(name, pos + 1, close);
      pos = close + 1;
    } else {
      const std::size_t start = pos;
      while (pos < end && cls(pos) != kTagSpace && text_[pos] != '>') ++pos;
      Attribute(name, start, pos);
    }
  }
}

void PageScanner::Attribute(std::string_view name, std::size_t start, std::size_t end) {
  if (name.size() < 4 || name.size() > 24) return;
  // Most attributes of a page are none of these: told from their last letter.
  const char last = AsciiLower(name.back());
  if (last != 'e' && last != 'l' && last != 'r' && last != 'k' && last != 't') return;
  if (EqualsAsciiLower(name, "style")) {
    sheet_.Statements(start, end, true);
  } else if (EqualsAsciiLower(name, "fill") || EqualsAsciiLower(name, "stroke") ||
             EqualsAsciiLower(name, "stop-color") || EqualsAsciiLower(name, "flood-color") ||
             EqualsAsciiLower(name, "lighting-color")) {
    sheet_.AttributeValue(start, end, CssPlace::kSvgAttribute, EndsWithLower(name, "color"));
  } else if (EndsWithLower(name, "color")) {
    sheet_.AttributeValue(start, end, CssPlace::kLegacyColorAttribute, true);
  } else if (EqualsAsciiLower(name, "text") || EqualsAsciiLower(name, "link") ||
             EqualsAsciiLower(name, "vlink") || EqualsAsciiLower(name, "alink")) {
    sheet_.AttributeValue(start, end, CssPlace::kLegacyAttribute, true);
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

bool PropertyTakesColourName(std::string_view property) {
  static constexpr std::array<std::string_view, 12> kTakingColour = {
      "color",      "fill",        "stroke",      "background",
      "border",     "outline",     "column-rule", "text-decoration",
      "box-shadow", "text-shadow", "caret-color", "accent-color"};
  if (property.starts_with("--")) return true;
  for (std::string_view name : kTakingColour) {
    if (EqualsAsciiLower(property, name)) return true;
  }
  return EndsWithLower(property, "-color") || StartsWithLower(property, "background-") ||
         StartsWithLower(property, "border-") || StartsWithLower(property, "outline-");
}

namespace {

// The scan from from (0, or a checkpoint), its values and checkpoints added to scan's.
void ScanFrom(std::string_view text, const ColorTable& table, CssDocument document,
              std::size_t from, CssScan& scan, TopPlaces& top) {
  top.record = &scan.checkpoints;
  if (document == CssDocument::kStyleSheet) {
    SheetScanner(text, table, scan.values).Statements(from, text.size(), false, &top);
  } else {
    PageScanner(text, table, scan.values).Scan(from, top);
  }
}

CssDocument Resolved(std::string_view text, CssDocument document) {
  return document == CssDocument::kAuto ? CssDocumentOfText(text) : document;
}

}  // namespace

CssScan ScanCss(std::string_view text, const ColorTable& table, CssDocument document) {
  CssScan scan;
  // Room for a value in every 64 bytes, as busy pages have them: memory not touched is never
  // taken.
  scan.values.reserve(text.size() / 64);
  TopPlaces top;
  ScanFrom(text, table, Resolved(text, document), 0, scan, top);
  return scan;
}

CssScan RescanCss(std::string_view text, const ColorTable& table, CssDocument document,
                  const CssScan& before, std::size_t start, std::size_t oldEnd,
                  std::size_t newEnd) {
  document = Resolved(text, document);
  // The last checkpoint before the edit: everything before it stays.
  const auto after =
      std::lower_bound(before.checkpoints.begin(), before.checkpoints.end(), start,
                       [](const CssCheckpoint& c, std::size_t p) { return c.pos < p; });
  const CssCheckpoint from = after == before.checkpoints.begin() ? CssCheckpoint{} : *(after - 1);
  CssScan scan;
  scan.values.reserve(before.values.size() + 16);
  scan.values.assign(before.values.begin(),
                     before.values.begin() + static_cast<std::ptrdiff_t>(from.values));
  scan.checkpoints.assign(before.checkpoints.begin(), after);
  if (!scan.checkpoints.empty()) scan.checkpoints.pop_back();
  TopPlaces top;
  top.next = from.pos;
  top.old = &before.checkpoints;
  top.oldIndex = static_cast<std::size_t>(
      std::lower_bound(before.checkpoints.begin(), before.checkpoints.end(), oldEnd,
                       [](const CssCheckpoint& c, std::size_t p) { return c.pos < p; }) -
      before.checkpoints.begin());
  top.from = newEnd;
  top.delta = static_cast<std::ptrdiff_t>(newEnd) - static_cast<std::ptrdiff_t>(oldEnd);
  ScanFrom(text, table, document, from.pos, scan, top);
  if (!top.met) return scan;
  // Met the scan before the edit: the rest is its, moved by the edit's change of length.
  const std::size_t shiftFrom = scan.values.size();
  const auto moved = [&](std::size_t pos) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pos) + top.delta);
  };
  scan.values.insert(scan.values.end(),
                     before.values.begin() + static_cast<std::ptrdiff_t>(top.met->values),
                     before.values.end());
  for (std::size_t i = shiftFrom; i < scan.values.size(); ++i)
    scan.values[i].start = moved(scan.values[i].start);
  for (std::size_t i = top.oldIndex; i < before.checkpoints.size(); ++i) {
    const CssCheckpoint& c = before.checkpoints[i];
    scan.checkpoints.push_back({moved(c.pos), c.values - top.met->values + shiftFrom});
  }
  return scan;
}

namespace {

// A stretch scanned on a thread of its own, from its first "<" of a page (or behind its first
// "}" of a style sheet) as if that were a place at the top of the text: right unless the
// stretch begins inside a comment, a script, a <style>, quotes or a nested block, which the
// join finds out.
struct Stretch {
  CssScan scan;
  std::optional<std::size_t> end;  // the top place it stopped at; nothing: the scan ended
};

// The scan of [begin, until) on up to jobs threads, a stretch each, joined where the scan over
// the whole text meets each stretch's own scan; begin is a place at the top of the text (0, or
// where such a scan stopped). The scan stops at the first top place at or after until (npos:
// the end of the text).
Stretch ScanStretches(std::string_view text, const ColorTable& table, CssDocument document,
                      unsigned jobs, std::size_t stretchBytes, std::size_t begin,
                      std::size_t until) {
  // Where a stretch's own scan begins: at a "<" of a page, behind a "}" of a style sheet.
  const bool page = document == CssDocument::kPage;
  const std::size_t end = std::min(until, text.size());
  const std::size_t length = end > begin ? end - begin : 0;
  const std::size_t count =
      std::max<std::size_t>(1, std::min<std::size_t>(jobs, length / stretchBytes));
  std::vector<std::size_t> bounds(count + 1);
  for (std::size_t k = 0; k <= count; ++k) bounds[k] = begin + length / count * k;
  bounds[count] = until;
  std::vector<Stretch> stretches(count);
  auto scanStretch = [&](std::size_t k) {
    Stretch& s = stretches[k];
    s.scan.values.reserve((bounds[1] - bounds[0]) / 64);
    TopPlaces top;
    top.next = bounds[k];
    top.until = bounds[k + 1];
    const void* open =
        std::memchr(text.data() + bounds[k], page ? '<' : '}', text.size() - bounds[k]);
    if (!open) return;
    const auto from = static_cast<std::size_t>(static_cast<const char*>(open) - text.data());
    ScanFrom(text, table, document, page ? from : from + 1, s.scan, top);
    s.end = top.stoppedAt;
  };
  std::vector<std::thread> threads;
  for (std::size_t k = 1; k < count; ++k) threads.emplace_back(scanStretch, k);
  // The first stretch is the scan itself, from begin.
  {
    Stretch& s = stretches[0];
    s.scan.values.reserve(length / 64);
    TopPlaces top;
    top.next = begin;
    top.until = bounds[1];
    ScanFrom(text, table, document, begin, s.scan, top);
    s.end = top.stoppedAt;
  }
  for (std::thread& t : threads) t.join();
  Stretch joined = std::move(stretches[0]);
  CssScan& scan = joined.scan;
  std::optional<std::size_t>& at = joined.end;
  for (std::size_t k = 1; k < count && at; ++k) {
    const Stretch& s = stretches[k];
    // Where the scan goes on in stretch k: at a place that stretch's own scan stood at, from
    // there on the two are one.
    TopPlaces top;
    top.next = scan.checkpoints.empty() ? 0 : scan.checkpoints.back().pos + kCssCheckpointBytes;
    top.old = &s.scan.checkpoints;
    top.from = *at;
    top.until = bounds[k + 1];
    ScanFrom(text, table, document, *at, scan, top);
    if (!top.met) {
      at = top.stoppedAt;
      continue;
    }
    const std::size_t shift = scan.values.size();
    scan.values.insert(scan.values.end(),
                       s.scan.values.begin() + static_cast<std::ptrdiff_t>(top.met->values),
                       s.scan.values.end());
    for (std::size_t i = top.oldIndex; i < s.scan.checkpoints.size(); ++i) {
      const CssCheckpoint& c = s.scan.checkpoints[i];
      scan.checkpoints.push_back({c.pos, c.values - top.met->values + shift});
    }
    at = s.end;
  }
  return joined;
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
  document = Resolved(text, document);
  stretchBytes = std::max<std::size_t>(stretchBytes, 1);
  const std::size_t partBytes = std::max(jobs, 1u) * stretchBytes;
  const auto scanFrom = [&](std::size_t at) {
    // The last part takes the rest, rather than leave a short one behind.
    const std::size_t until =
        text.size() - at < 2 * partBytes ? std::string_view::npos : at + partBytes;
    return ScanStretches(text, table, document, jobs, stretchBytes, at, until);
  };
  Stretch part = scanFrom(0);
  if (jobs <= 1) {
    while (true) {
      take(part.scan.values);
      if (!part.end) return;
      part = scanFrom(*part.end);
    }
  }
  // On several threads each part is scanned while take has the one before.
  while (true) {
    Stretch next;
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
    try {
      take(part.scan.values);
    } catch (...) {
      if (ahead.joinable()) ahead.join();
      throw;
    }
    if (!ahead.joinable()) return;
    ahead.join();
    if (failed) std::rethrow_exception(failed);
    part = std::move(next);
  }
}

std::vector<CssValue> ScanCssValues(std::string_view text, const ColorTable& table,
                                    CssDocument document) {
  return ScanCss(text, table, document).values;
}

std::vector<CssValue> ScanCssDeclarations(std::string_view text, const ColorTable& table) {
  std::vector<CssValue> values;
  SheetScanner(text, table, values).Statements(0, text.size(), true);
  return values;
}

}  // namespace tintel
