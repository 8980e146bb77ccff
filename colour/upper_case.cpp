#include "colour/upper_case.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <bitset>
#include <span>

namespace tintel {

namespace {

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

// The characters beyond ASCII whose upper case is ASCII (U+0131 dotless i to I, U+017F long s to
// S): Unicode has no others. Written out rather than found by trying every character, which took
// a millisecond and a half at the start of every process; the test of this file tries them all.
constexpr std::array<char32_t, 2> kUpperToAscii = {0x0131, 0x017F};

// For every lead byte, the ASCII characters that some character beginning with it upper-cases
// to.
class AsciiUpperLeads {
 public:
  AsciiUpperLeads() {
    std::string encoded;
    for (const char32_t c : kUpperToAscii) {
      const char32_t upper = UpperCaseOfNonAscii(c);
      if (upper >= 0x80) continue;
      encoded.clear();
      AppendChar(encoded, c);
      const auto lead = static_cast<unsigned char>(encoded[0]);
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

char32_t UpperCaseOfNonAscii(char32_t value) {
  if (value < 0x80) return UpperCaseOf(value);
  if (IsStrayByte(value)) return value;
  return UpperCaseLocale::Get().Upper(value);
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

std::span<const char32_t> CharactersUpperCasedToAscii() { return kUpperToAscii; }

bool LeadByteMayUpperTo(unsigned char lead, char target) {
  return AsciiUpperLeads::Get().MayUpperTo(lead, target);
}

bool LeadByteMayUpperToAscii(unsigned char lead) {
  return AsciiUpperLeads::Get().MayUpperToAscii(lead);
}

}  // namespace tintel
