#include "colour/upper_case.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <bitset>

namespace tintel {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character classification of "C.UTF-8", made once; without it non-ASCII stays as it is.
class UpperCaseLocale {
 public:
  UpperCaseLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~UpperCaseLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  UpperCaseLocale(const UpperCaseLocale&) = delete;
  UpperCaseLocale& operator=(const UpperCaseLocale&) = delete;

  char32_t Upper(char32_t value) const {
    if (locale_ == locale_t{}) return value;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(value), locale_));
  }

  static const UpperCaseLocale& Get() {
    static const UpperCaseLocale instance;
    return instance;
  }

 private:
  locale_t locale_;
};

// For every lead byte, the ASCII characters that some character beginning with it upper-cases
// to (such as U+0131 dotless i to I). Found once by trying every character that can have a
// case: Unicode gives case mappings only in its first two planes.
class AsciiUpperLeads {
 public:
  AsciiUpperLeads() {
    constexpr char32_t kPastCasedPlanes = 0x20000;
    for (char32_t c = 0x80; c < kPastCasedPlanes; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const char32_t upper = UpperCaseOfNonAscii(c);
      if (upper >= 0x80) continue;
      const auto lead = static_cast<unsigned char>(c < 0x800     ? 0xC0 | (c >> 6)
                                                   : c < 0x10000 ? 0xE0 | (c >> 12)
                                                                 : 0xF0 | (c >> 18));
      targets_[lead].set(upper);
      any_[lead] = true;
    }
  }

  bool MayUpperTo(unsigned char lead, char target) const {
    const auto t = static_cast<unsigned char>(target);
    return t < 0x80 && targets_[lead].test(t);
  }
  bool MayUpperToAscii(unsigned char lead) const { return any_[lead]; }

  static const AsciiUpperLeads& Get() {
    static const AsciiUpperLeads instance;
    return instance;
  }

 private:
  std::array<std::bitset<128>, 256> targets_{};
  std::array<bool, 256> any_{};
};

}  // namespace

TextChar DecodeCharAt(std::string_view text, std::size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned char b0 = s[0];
  const TextChar stray{kStrayByteBase + b0, 1};
  if (b0 < 0x80) return {b0, 1};
  if (b0 < 0xC2 || b0 > 0xF4) return stray;
  if (b0 < 0xE0) {
    if (left < 2 || !IsContinuation(s[1])) return stray;
    return {static_cast<char32_t>(((b0 & 0x1F) << 6) | (s[1] & 0x3F)), 2};
  }
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  const unsigned char lo = (b0 == 0xE0) ? 0xA0 : (b0 == 0xF0) ? 0x90 : 0x80;
  const unsigned char hi = (b0 == 0xED) ? 0x9F : (b0 == 0xF4) ? 0x8F : 0xBF;
  if (left < 2 || s[1] < lo || s[1] > hi) return stray;
  if (b0 < 0xF0) {
    if (left < 3 || !IsContinuation(s[2])) return stray;
    return {static_cast<char32_t>(((b0 & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F)), 3};
  }
  if (left < 4 || !IsContinuation(s[2]) || !IsContinuation(s[3])) return stray;
  return {static_cast<char32_t>(((b0 & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) |
                                (s[3] & 0x3F)),
          4};
}

std::size_t PreviousCharStart(std::string_view text, std::size_t pos) {
  const std::size_t last = pos - 1;
  if (!IsContinuation(static_cast<unsigned char>(text[last]))) return last;
  // A continuation byte belongs to the character of the nearest lead byte before it only when
  // that lead byte decodes to a character ending exactly here; otherwise it stands alone.
  for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
    const std::size_t start = pos - back;
    const auto byte = static_cast<unsigned char>(text[start]);
    if (IsContinuation(byte)) continue;
    return DecodeCharAt(text, start).length == back ? start : last;
  }
  return last;
}

char32_t UpperCaseOfNonAscii(char32_t value) {
  if (value < 0x80) return UpperCaseOf(value);
  if (IsStrayByte(value)) return value;
  return UpperCaseLocale::Get().Upper(value);
}

void AppendChar(std::string& out, char32_t value) {
  if (IsStrayByte(value)) {
    out.push_back(static_cast<char>(value - kStrayByteBase));
  } else if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

std::string UpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(UpperCaseOf(byte)));
      ++pos;
      continue;
    }
    const TextChar c = UpperCharAt(text, pos);
    AppendChar(out, c.value);
    pos += c.length;
  }
  return out;
}

bool LeadByteMayUpperTo(unsigned char lead, char target) {
  return AsciiUpperLeads::Get().MayUpperTo(lead, target);
}

bool LeadByteMayUpperToAscii(unsigned char lead) {
  return AsciiUpperLeads::Get().MayUpperToAscii(lead);
}

}  // namespace tintel
