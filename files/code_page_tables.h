#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tintel {

// The characters of a Japanese code page (CP932 and Shift_JIS, EUC-JP) as iconv reads and writes
// them, each asked of iconv the first time any thread meets it and kept for the whole process,
// so that a page is converted by table lookups instead of a pass of iconv for every direction
// and every check. These code pages read each character alone, without a state, so a text is the
// characters of its bytes one after the other; only a character that reads alone and writes
// back as the very same bytes (and the same the other way) is taken. A document with any other
// byte or character is not converted here at all: the caller's iconv path then decides what it
// keeps and what it refuses, so the results are always iconv's.
class CodePageTables {
 public:
  // The tables of the code page CodePage names so, or null for a code page without them.
  static CodePageTables* For(std::string_view name);

  // Appends the text of bytes and returns true when every character of bytes is one described
  // above; false otherwise, and text then holds part of it.
  bool Decode(std::string_view bytes, std::string& text);
  // Appends the bytes of text (UTF-8) and returns true when every character of it is one
  // described above; false otherwise, and bytes then holds part of them.
  bool Encode(std::string_view text, std::string& bytes);

  explicit CodePageTables(std::string name);
  ~CodePageTables();
  CodePageTables(const CodePageTables&) = delete;
  CodePageTables& operator=(const CodePageTables&) = delete;

 private:
  // A cell holds up to three bytes (the UTF-8 of a character, or its bytes in the code page)
  // and their count in the top byte; or one of the marks below; 0 until iconv has been asked.
  static constexpr std::uint32_t kUnknown = 0;
  static constexpr std::uint32_t kNone = 0xFF000000u;   // no such character: iconv decides
  static constexpr std::uint32_t kLead = 0xFE000000u;   // the byte begins a longer character
  static constexpr std::uint32_t kThree = 0xFD000000u;  // the two bytes begin a three-byte one

  std::uint32_t Single(unsigned char b);
  std::uint32_t Pair(unsigned char lead, unsigned char trail);
  std::uint32_t Triple(unsigned char lead, unsigned char second, unsigned char third);
  std::uint32_t Encoding(char32_t value, std::string_view utf8);
  // What the decoder here reads in the bytes of a cell, when they are all of one character.
  std::uint32_t ReadAlone(std::uint32_t bytes);

  // What iconv makes of the bytes of one character read alone: a cell of the UTF-8 when they
  // read cleanly as one character that writes back as those bytes; kLead or kThree (as asked)
  // when they only begin one; else kNone.
  std::uint32_t AskDecode(std::string_view bytes, std::uint32_t incomplete);
  // The same the other way, without the check back: the bytes iconv writes for the character
  // whose UTF-8 this is, when it writes them cleanly.
  std::uint32_t AskEncode(std::string_view utf8);

  std::string name_;
  bool asciiSame_ = false;          // every byte below 0x80 is that ASCII character, both ways
  std::atomic<int> threeLead_{-1};  // the lead byte of the three-byte characters (EUC-JP: 8F)
  std::unique_ptr<std::atomic<std::uint32_t>[]> single_, pairs_, triples_, encodings_;
  // The descriptors that ask iconv, one conversion at a time.
  std::mutex askMutex_;
  void* decode_;
  void* encode_;
};

}  // namespace tintel
