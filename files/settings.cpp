#include "files/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "colour/hex_digit.h"
#include "files/profile_file.h"
#include "files/program_files.h"

namespace tintel {
namespace {

// The buffer that a value is read into holds 511 bytes with the closing NUL, so a value
// comes back cut to 510 bytes.
constexpr std::size_t kValueBufferSize = 511;

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

double ReadRadixDigits(std::string_view digits, int radix) {
  double value = 0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || digit >= radix) break;
    value = value * radix + digit;
  }
  return value;
}

// Reads "digits[.digits][E[sign]digits]" at the start of text; text has no blanks left.
double ReadDecimal(std::string_view text) {
  std::size_t at = 0;
  std::string number;  // the digits, ".", the fraction and the exponent, in from_chars form
  int wholeDigits = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at, ++wholeDigits) number.push_back(text[at]);
  int fractionDigits = 0;
  if (at < text.size() && text[at] == '.') {
    number.push_back(text[at++]);
    for (; at < text.size() && IsDigit(text[at]); ++at, ++fractionDigits) {
      number.push_back(text[at]);
    }
  }
  if (wholeDigits == 0 && fractionDigits == 0) return 0;

  // The exponent counts only when at least one digit follows its letter and sign.
  long exponent = 0;
  if (at < text.size() &&
      (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    std::size_t digitsAt = at + 1;
    bool negative = false;
    if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) {
      negative = text[digitsAt] == '-';
      ++digitsAt;
    }
    if (digitsAt < text.size() && IsDigit(text[digitsAt])) {
      // Far beyond any double, yet small enough that nothing overflows.
      constexpr long kExponentCap = 100000;
      for (; digitsAt < text.size() && IsDigit(text[digitsAt]); ++digitsAt) {
        exponent = std::min(kExponentCap, exponent * 10 + (text[digitsAt] - '0'));
      }
      if (negative) exponent = -exponent;
    }
  }
  number += 'e';
  number += std::to_string(exponent);

  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: tell which by the place of the first digit
    // that is not 0, counted from the decimal point.
    long magnitude = exponent;
    const std::size_t firstNonZero = number.find_first_of("123456789");
    if (firstNonZero != std::string::npos) {
      magnitude += wholeDigits > 0 && static_cast<int>(firstNonZero) < wholeDigits
                       ? wholeDigits - static_cast<long>(firstNonZero)
                       : -(static_cast<long>(firstNonZero) - wholeDigits - 1);
    }
    value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

}  // namespace

Settings::Settings(std::filesystem::path programFolder)
    : programFolder_(std::move(programFolder)) {}

Settings::Settings(std::filesystem::path folder, bool makeFolder)
    : programFolder_(std::move(folder)), makeFolder_(makeFolder) {}

std::filesystem::path Settings::FilePath() const {
  // operator/ adds a separator only when the folder does not already end in one.
  return programFolder_ / ("tintel" + std::string(".ini"));
}

std::string Settings::ReadSetting(std::string_view section, std::string_view key) const {
  const std::string value = ReadProfileString(FilePath(), section, key, kValueBufferSize);
  // The value is handed over as a NUL-terminated string, so a NUL inside the file ends it.
  const std::string_view text(value.data(), std::min(value.size(), value.find('\0')));
  return std::string(TrimSpaces(text));
}

void Settings::WriteSetting(std::string_view section, std::string_view key,
                            std::string_view value) const {
  // A failed write is not reported: the next start finds the old values or none.
  if (makeFolder_) (void)MakePrivateFolders(programFolder_);
  (void)WriteProfileString(FilePath(), section, key, value);
}

double ReadNumber(std::string_view text) {
  std::string compact;  // blanks are skipped wherever they stand
  compact.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') compact.push_back(c);
  }
  const std::string_view s = compact;
  double value = 0;
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
    value = ReadRadixDigits(s.substr(2), 16);
  } else if (s.size() >= 2 && s[0] == '&' && (s[1] == 'O' || s[1] == 'o')) {
    value = ReadRadixDigits(s.substr(2), 8);
  } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    value = ReadDecimal(s.substr(1));
    if (s[0] == '-') value = -value;
  } else {
    value = ReadDecimal(s);
  }
  return value + 0.0;  // -0 reads as 0
}

std::string FormatNumber(float value) {
  if (value == 0) return "0";  // also for -0
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  for (char& c : text) {
    if (c == 'e') c = 'E';  // "1.234568E+07", as the platform writes large values
  }
  return text;
}

}  // namespace tintel
