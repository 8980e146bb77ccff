#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tintel {

// The document code page: converts file bytes to the UTF-8 text the source view holds and
// back. Decoding never fails: bytes that do not decode are kept in the text so that
// encoding gives them back unchanged; Decode then Encode returns the input for every byte
// string.
class CodePage {
 public:
  // The locale's character set, UTF-8 where the locale says ASCII.
  static CodePage Locale();
  // A named character set as iconv knows it ("CP932", "EUC-JP", "UTF-8"); nothing when
  // iconv does not know the name.
  static std::optional<CodePage> Named(std::string_view name);

  const std::string& Name() const { return name_; }

  std::string Decode(std::string_view bytes) const;

  // The bytes of text in this code page, or nothing when a character cannot be written in
  // it; *problem then says which character and where (in Japanese, for a message box).
  std::optional<std::string> Encode(std::string_view text, std::string* problem = nullptr) const;

 private:
  explicit CodePage(std::string name);
  std::string name_;
  bool isUtf8_ = false;
};

}  // namespace tintel
