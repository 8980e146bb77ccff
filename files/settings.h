#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tintel {

// The settings file "tintel.ini" in the program folder, read and written with the
// semantics of a profile (INI) file: section and key names compared without regard to
// ASCII case, values trimmed and cut to 510 bytes, every other line kept as it stands.
class Settings {
 public:
  explicit Settings(std::filesystem::path programFolder);
  // With makeFolder the folder (and any missing one above it) is made, private, before the
  // first write: a settings folder of the user's own rather than the program folder.
  Settings(std::filesystem::path folder, bool makeFolder);

  // The program folder joined to "tintel.ini" without doubling a separator.
  std::filesystem::path FilePath() const;

  // The value, or the empty text when the file, the section or the key is missing.
  std::string ReadSetting(std::string_view section, std::string_view key) const;

  // Sets the value, creating the file, section and key as needed. The file is replaced
  // atomically; a failed write is silent.
  void WriteSetting(std::string_view section, std::string_view key, std::string_view value) const;

 private:
  std::filesystem::path programFolder_;
  bool makeFolder_ = false;
};

// The number at the start of a settings value: decimal with sign, fraction and exponent,
// "&H" hexadecimal or "&O" octal; spaces inside are skipped; no number gives 0.
double ReadNumber(std::string_view text);

// A window coordinate as written to the settings file: the single-precision value with at
// most seven significant digits ("120", "-60", "12.5").
std::string FormatNumber(float value);

}  // namespace tintel
