#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintel {

class CodePageTables;

// The document code page: converts file bytes to the UTF-8 text the source view holds and
// back. Decoding never fails, and Decode then Encode returns the input for every byte string
// (in UTF-8 and in every code page without shift states).
//
// In UTF-8 the text is the bytes. In other code pages a byte that does not decode, or whose
// character would not encode back to the same bytes (CP932 writes U+7E8A as FA 5C, so ED 40
// does not come back), is kept in the text: as itself when it can never begin a UTF-8
// sequence (80..C1, F5..FF), else as U+DC00 + byte. Encode writes those back as the byte,
// and any other byte that is not UTF-8 as it stands.
// Where CodePage::EncodeDocument on several threads cuts a text: the ends of about `pieces`
// stretches of at least `least` bytes, each right after a line feed or a space (never inside a
// character), the last at the text's end.
std::vector<std::size_t> EncodeStretchEnds(std::string_view text, unsigned pieces,
                                           std::size_t least);

class CodePage {
 public:
  // The locale's character set, UTF-8 where the locale says ASCII (or when iconv does not
  // know it). The program must have called setlocale(LC_CTYPE, "") (or LC_ALL) before;
  // the library never changes the locale itself.
  static CodePage Locale();
  // A named character set as iconv knows it ("CP932", "EUC-JP", "UTF-8"); nothing when
  // iconv does not know the name.
  static std::optional<CodePage> Named(std::string_view name);

  const std::string& Name() const { return name_; }

  std::string Decode(std::string_view bytes) const;
  // The same, taking over the buffer when the text is the bytes (UTF-8), so that a large
  // document is not copied.
  std::string DecodeBuffer(std::string&& bytes) const;

  // Whether text and bytes are the same (UTF-8): Encode then returns a copy of its input.
  bool IsUtf8() const { return isUtf8_; }

  // The bytes of text in this code page, or nothing when a character cannot be written in
  // it; *problem then says which character and where (in Japanese, for a message box).
  std::optional<std::string> Encode(std::string_view text, std::string* problem = nullptr) const;

  // A document's text and bytes, checked as a whole: the text of bytes only when encoding it
  // gives back exactly bytes, and the bytes of text only when decoding them gives back
  // exactly text. Some code pages break the promise above (an encoder that pairs neighbouring
  // characters, values a decoder makes that cannot be written back), and a check of each
  // character alone does not see it; this one does, so a document is never changed silently.
  // Nothing when the check fails, and *problem says so.
  std::optional<std::string> DecodeDocument(std::string&& bytes,
                                            std::string* problem = nullptr) const;
  std::optional<std::string> EncodeDocument(std::string_view text,
                                            std::string* problem = nullptr) const;
  // The same on up to `threads` threads, each with conversion descriptors of its own: the text
  // is cut into as many stretches of at least leastStretch bytes, each ending after a line feed
  // or a space, and each is encoded and checked alone. The bytes, and a failure with its
  // message, are exactly those of EncodeDocument: where a stretch fails, the whole text is
  // encoded again on the calling thread. A code page that writes ASCII otherwise than as itself
  // or keeps shift states is encoded whole.
  static constexpr std::size_t kLeastEncodeStretch = std::size_t{1} << 20;
  std::optional<std::string> EncodeDocument(std::string_view text, std::string* problem,
                                            unsigned threads,
                                            std::size_t leastStretch = kLeastEncodeStretch) const;

 private:
  explicit CodePage(std::string name);
  std::string name_;
  bool isUtf8_ = false;
  // Where the code page has them, the tables that convert a page whose every character reads
  // and writes back alone (files/code_page_tables.h); any other page goes through iconv.
  CodePageTables* tables_ = nullptr;
};

// Whether the code pages made from now on convert through their tables where they have them
// (the default). Off, every conversion goes through iconv alone: the reference the tables are
// held to.
void UseCodePageTables(bool use);

}  // namespace tintel
