#include "files/code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace tintel::testing {
namespace {

std::string ReadFixture(const std::string& name) {
  const std::string path = std::string(TINTEL_TEST_DATA) + "/" + name;
  EXPECT_TRUE(std::ifstream(path, std::ios::binary)) << name;
  return testing::Get(path);
}

CodePage Page(const char* name) {
  auto page = CodePage::Named(name);
  EXPECT_TRUE(page.has_value()) << name;
  return page ? *page : CodePage::Named("UTF-8").value();
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char buffer[4];
  for (unsigned char b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    out += buffer;
  }
  return out;
}

TEST(CodePageTest, FixturesComeBackByteForByte) {
  const struct {
    const char* file;
    const char* encoding;
  } cases[] = {
      {"roundtrip_crlf.html", "UTF-8"},
      {"roundtrip_lf.html", "UTF-8"},
      {"roundtrip_cr.html", "UTF-8"},
      {"roundtrip_mixed.html", "UTF-8"},
      {"roundtrip_no_final_eol.html", "UTF-8"},
      {"roundtrip_utf8.html", "UTF-8"},
      {"roundtrip_utf8_bom.html", "UTF-8"},
      {"roundtrip_invalid_utf8.html", "UTF-8"},
      {"roundtrip_cp932.html", "CP932"},
      {"roundtrip_eucjp.html", "EUC-JP"},
      {"roundtrip_invalid_cp932.html", "CP932"},
      {"roundtrip_mixed.html", "CP932"},
      {"roundtrip_utf8.html", "CP932"},
      {"roundtrip_invalid_utf8.html", "EUC-JP"},
      {"roundtrip_cp932.html", "WINDOWS-1252"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in " + c.encoding);
    const std::string bytes = ReadFixture(c.file);
    const CodePage page = Page(c.encoding);
    std::string problem;
    const auto encoded = page.Encode(page.Decode(bytes), &problem);
    ASSERT_TRUE(encoded.has_value()) << problem;
    EXPECT_EQ(Hex(*encoded), Hex(bytes));
  }
}

TEST(CodePageTest, JapaneseDocumentsDecodeToTheirCharacters) {
  EXPECT_EQ(Page("CP932").Decode(ReadFixture("roundtrip_cp932.html")),
            ReadFixture("roundtrip_cp932.utf8.txt"));
  EXPECT_EQ(Page("EUC-JP").Decode(ReadFixture("roundtrip_eucjp.html")),
            ReadFixture("roundtrip_eucjp.utf8.txt"));
  EXPECT_EQ(Page("WINDOWS-1252").Decode("caf\xE9 \x80"), "caf\u00E9 \u20AC");

  // Long enough that the converter's blocks end inside characters.
  std::string cp932 = "x", eucjp = "x", text = "x";
  for (int i = 0; i < 100000; ++i) {
    cp932 += "\x82\xA0";
    eucjp += "\xA4\xA2";
    text += "\u3042";
  }
  EXPECT_TRUE(Page("CP932").Decode(cp932) == text);
  EXPECT_TRUE(Page("EUC-JP").Decode(eucjp) == text);
}

TEST(CodePageTest, BytesThatDoNotComeBackAreKeptAndShownAsSuch) {
  const CodePage cp932 = Page("CP932");
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      // A byte that never begins UTF-8 stays itself; any other becomes U+DC00 + byte.
      {"byte without a character", "a\x80z", "a\x80z"},
      {"lead byte before a line end", "\x82\n\xE0\n", "\x82\n\xED\xB3\xA0\n"},
      {"lead byte cut by the end", "\x82\xA0\xE0", "\u3042\xED\xB3\xA0"},
      // ED 40 and FA 5C both decode to U+7E8A, which encodes as FA 5C: ED 40 must not
      // turn into that character, or a save would change the file.
      {"second spelling of a shared character", "\xED\x40", "\xED\xB3\xAD@"},
      {"first spelling of a shared character", "\xFA\x5C", "\u7E8A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = cp932.Decode(c.bytes);
    EXPECT_EQ(Hex(text), Hex(c.text));
    EXPECT_EQ(Hex(cp932.Encode(text).value_or("(none)")), Hex(c.bytes));
  }
  // In UTF-8 the text is the bytes, whatever they are.
  const std::string broken = "\xC3(\xED\xA0\x80\xF8";
  EXPECT_EQ(Page("UTF-8").Decode(broken), broken);
  EXPECT_EQ(Page("UTF-8").Encode(broken), broken);
}

TEST(CodePageTest, ACharacterTheCodePageLacksIsNamedWithItsPlace) {
  std::string problem;
  EXPECT_FALSE(Page("CP932").Encode("ab\r\nc\rd\xE6\x97\xA5\xF0\x9F\x98\x80z", &problem));
  EXPECT_EQ(problem, "3 行 3 文字目の文字「\xF0\x9F\x98\x80」(U+1F600) は CP932 で書けません。");
  problem.clear();
  EXPECT_FALSE(Page("WINDOWS-1252").Encode("\xE6\x97\xA5", &problem));
  EXPECT_NE(problem.find("1 行 1 文字目"), std::string::npos) << problem;
  EXPECT_NE(problem.find("U+65E5"), std::string::npos) << problem;
  EXPECT_NE(problem.find("WINDOWS-1252"), std::string::npos) << problem;
}

TEST(CodePageTest, NamesAreCheckedAndShownInOneSpelling) {
  EXPECT_EQ(CodePage::Named("cp932")->Name(), "CP932");
  EXPECT_EQ(CodePage::Named(" euc-jp ")->Name(), "EUC-JP");
  EXPECT_EQ(CodePage::Named("utf8")->Name(), "UTF-8");
  EXPECT_FALSE(CodePage::Named("NO-SUCH-CHARSET"));
  EXPECT_FALSE(CodePage::Named(""));
  EXPECT_FALSE(CodePage::Named("CP932//TRANSLIT"));
  // iconv itself would take a name without a letter or digit as the locale's.
  for (const char* name : {"\xff", "-", "..", "UTF\n8", "EUC-JP\r"})
    EXPECT_FALSE(CodePage::Named(name)) << name;
}

TEST(CodePageTest, TheLocaleSaysWhichCodePage) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
  EXPECT_EQ(CodePage::Locale().Name(), "UTF-8");  // ASCII means UTF-8
  if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
    EXPECT_EQ(CodePage::Locale().Name(), "UTF-8");
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Random bytes, with runs that look like the code page's multi-byte characters so that
// valid characters, broken ones and stray bytes all stand next to each other.
std::string RandomBytes(std::mt19937& random, std::size_t length, const std::string& encoding) {
  std::uniform_int_distribution<int> any(0, 255), kind(0, 9);
  const auto in = [&](int low, int high) {
    return static_cast<char>(std::uniform_int_distribution<int>(low, high)(random));
  };
  std::string bytes;
  while (bytes.size() < length) {
    const int k = kind(random);
    if (k < 3) {
      bytes += static_cast<char>(any(random));
    } else if (k < 6) {
      bytes += in(0x20, 0x7E);
    } else if (encoding == "CP932") {
      bytes += k < 8 ? in(0x81, 0x9F) : in(0xE0, 0xFC);
      bytes += in(0x40, 0xFC);
    } else if (encoding == "EUC-JP") {
      if (k == 8) {
        bytes += '\x8E';  // half-width katakana
        bytes += in(0xA1, 0xDF);
      } else {
        if (k == 9) bytes += '\x8F';  // JIS X 0212
        bytes += in(0xA1, 0xFE);
        bytes += in(0xA1, 0xFE);
      }
    } else if (encoding == "UTF-8") {
      bytes += k < 8 ? in(0xC2, 0xF4) : in(0xE0, 0xED);
      bytes += in(0x80, 0xBF);
      if (k >= 7) bytes += in(0x80, 0xBF);
    } else {
      bytes += in(0x80, 0xFF);
    }
  }
  return bytes;
}

TEST(CodePageTest, RandomBytesComeBackByteForByte) {
  // A fixed seed, so a failure can be run again; TINTEL_SEED tries another.
  const char* chosen = std::getenv("TINTEL_SEED");
  const std::uint32_t seed = chosen ? static_cast<std::uint32_t>(std::stoul(chosen)) : 20240611u;
  for (const std::string encoding : {"UTF-8", "CP932", "EUC-JP", "WINDOWS-1252"}) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + encoding);
    std::mt19937 random(seed);
    const CodePage page = Page(encoding.c_str());
    for (int round = 0; round < 3000; ++round) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 64)(random);
      const std::string bytes = RandomBytes(random, length, encoding);
      const auto back = page.Encode(page.Decode(bytes));
      ASSERT_TRUE(back.has_value()) << Hex(bytes);
      ASSERT_EQ(Hex(*back), Hex(bytes));
    }
    // Long enough to cross the converter's blocks, with characters cut at their edges.
    for (int round = 0; round < 4; ++round) {
      const std::string bytes = RandomBytes(random, 300000, encoding);
      const auto back = page.Encode(page.Decode(bytes));
      ASSERT_TRUE(back.has_value());
      ASSERT_TRUE(*back == bytes);
    }
  }
}

// Whole documents, checked as a whole: a code page whose encoder pairs neighbouring characters,
// or whose decoder makes values it cannot write back, refuses the document instead of saving
// other bytes than it read.
TEST(CodePageTest, ADocumentIsReadOnlyWhenItsBytesComeBackWhole) {
  const struct {
    const char* encoding;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"UCS-4LE", "color=red\n", false},  // byte groups above U+10FFFF
      {"UCS-4", "color=red\n", false},
      {"WCHAR_T", "color=red\n", false},
      {"SHIFT_JISX0213", "\x86\x84\x86\x86", false},  // comes back as 86 85 86 84
      {"SHIFT_JISX0213", "color=red \x82\xA0\n", true},
      {"UCS-4LE", std::string("c\0\0\0=\0\0\0", 8), true},
      {"CP932", ReadFixture("roundtrip_cp932.html"), true},
      {"CP932", ReadFixture("roundtrip_invalid_cp932.html"), true},
      {"EUC-JP", ReadFixture("roundtrip_eucjp.html"), true},
      // A code page with shift states is read from its start or not at all.
      {"ISO-2022-JP", "<p style=\"color:#fff\">SSL/TLS \x1b$B0E9f2=\x1b(B</p>\n", true},
      {"ISO-2022-JP", "\x1b$B0E\x1b(B \xA4\xA2", false},  // 8-bit bytes
      {"ISO-2022-JP", "\x1b$B0E", false},  // never back to ASCII: would be written with ESC ( B
      {"ISO-2022-JP", "\x1b$B\x1b$B0E\x1b(B", false},  // an escape sequence that does nothing
      {"ISO-2022-JP-2", "a \x1b$B0E9f\x1b(B b", true},
      {"ISO-2022-JP-3", "a \x1b$B0E9f\x1b(B b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + ": " + Hex(c.bytes));
    const CodePage page = Page(c.encoding);
    std::string problem;
    const std::optional<std::string> text = page.DecodeDocument(std::string(c.bytes), &problem);
    ASSERT_EQ(text.has_value(), c.readable) << problem;
    if (!text) {
      EXPECT_NE(problem.find(c.encoding), std::string::npos) << problem;
      continue;
    }
    const std::optional<std::string> back = page.EncodeDocument(*text, &problem);
    ASSERT_TRUE(back) << problem;
    EXPECT_EQ(Hex(*back), Hex(c.bytes));
  }
}

TEST(CodePageTest, AnIso2022JpPageReadsAsItsCharacters) {
  // The escape sequences switch between ASCII and JIS X 0208; read as ASCII, "0E9f2=" would be
  // text that holds a colour code.
  const CodePage page = Page("ISO-2022-JP");
  const std::string bytes = "SSL/TLS \x1b$B0E9f2=\x1b(B color=red";
  const std::optional<std::string> text = page.DecodeDocument(std::string(bytes));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "SSL/TLS \u6697\u53f7\u5316 color=red");
  EXPECT_EQ(page.EncodeDocument("SSL/TLS \u6697\u53f7\u5316 color=00FF00"),
            "SSL/TLS \x1b$B0E9f2=\x1b(B color=00FF00");
}

TEST(CodePageTest, ATextThatWouldNotReadBackIsNotWritten) {
  // Read character by character, these bytes are a text that a save would write as other
  // bytes, which read back as another text.
  const CodePage page = Page("UCS-4LE");
  const std::string text = page.Decode("color=red\n");
  std::string problem;
  EXPECT_FALSE(page.EncodeDocument(text, &problem));
  EXPECT_NE(problem.find("UCS-4LE"), std::string::npos) << problem;
  // A text that reads back is written as the plain encoder writes it.
  EXPECT_EQ(page.EncodeDocument("c="), page.Encode("c="));
}

// Where a document is cut to be encoded on several threads: after a line feed or a space at or
// after the even cut, never inside a character, no stretch shorter than asked.
TEST(CodePageTest, ADocumentIsCutAfterABlank) {
  const struct {
    const char* name;
    std::string text;
    unsigned pieces;
    std::size_t least;
    std::vector<std::size_t> ends;
  } cases[] = {
      // 22 bytes: the even cut, 11, falls in the fourth 日 (bytes 9 to 11).
      {"the even cut inside a character", "日日日日日 日日", 2, 1, {16, 22}},
      {"a line feed", "日日日日\n日日日日", 2, 1, {13, 25}},
      {"no blank", "日日日日日日日日", 4, 1, {24}},
      {"a blank only at the end", "日日日日日日日 ", 2, 1, {22}},
      {"too short for two stretches", "ab cd ef", 2, 5, {8}},
      {"the last stretch too short", "abcdefgh i", 2, 2, {10}},
      {"an empty text", "", 4, 1, {0}},
      {"one thread", "a b c d", 1, 1, {7}},
      {"four stretches", "aa bb cc dd ee ff gg hh", 4, 1, {6, 12, 18, 23}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeStretchEnds(c.text, c.pieces, c.least), c.ends) << c.name;
  }
}

// A document encoded in stretches on several threads gives what the whole text's encoding
// gives: the same bytes, or the same failure with the same message. The stretches are made
// tiny here, so that every kind of character stands at a stretch's edge: kept bytes, characters
// an encoder pairs with the next (SHIFT_JISX0213, BIG5-HKSCS), multibyte characters in which the
// even cut would fall, and characters the code page lacks.
TEST(CodePageTest, ADocumentEncodedInStretchesIsTheWholeEncoding) {
  struct Case {
    const char* name;
    const char* encoding;
    std::string text;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::vector<Case> cases = {
      // 22 bytes on two threads: the even cut falls in the fourth 日, the stretch ends at the
      // space after the fifth.
      {"a cut inside a character", "CP932", "日日日日日 日日"},
      {"a character the code page lacks, in the second stretch", "CP932",
       "<p>日本 語</p>\n<p>a b c " + emoji + " d</p>\n"},
      {"a character the code page lacks, right after a cut", "CP932",
       std::string(40, 'a') + " " + emoji + " " + std::string(40, 'b')},
      {"a kept byte before the blank", "CP932", Page("CP932").Decode("ab\x81 \x81\n\xA0 cd")},
      {"a pair the encoder joins", "SHIFT_JISX0213", "か\u309A か\u309A\nか \u309Aか"},
      {"a pair the encoder joins", "EUC-JISX0213", "か\u309A か\u309A\nか \u309Aか"},
      {"a pair the encoder joins", "BIG5-HKSCS", "\u00CA\u0304 \u00CA \u0304\n\u00CA\u0304"},
      {"a character the code page lacks", "ISO-8859-1", "caf\u00E9 na\u00EFve \u65E5 x"},
      {"shift states: whole", "ISO-2022-JP", "a 日本 b\n日 c 本"},
      {"ASCII not as itself: whole", "UTF-16", "a b\nc d"},
      {"ASCII not as itself: whole", "UTF-7", "a+b c\n日 d"},
  };
  const auto check = [](const std::string& what, const CodePage& page, const std::string& text) {
    std::string wholeProblem;
    const std::optional<std::string> whole = page.EncodeDocument(text, &wholeProblem);
    for (unsigned threads = 2; threads <= 9; threads += 7) {
      for (std::size_t least : {1, 3, 16}) {
        SCOPED_TRACE(what + ", " + std::to_string(threads) + " threads, stretches of " +
                     std::to_string(least) + ": " + Hex(text));
        std::string problem;
        const std::optional<std::string> bytes =
            page.EncodeDocument(text, &problem, threads, least);
        ASSERT_EQ(bytes.has_value(), whole.has_value()) << problem;
        if (whole) {
          ASSERT_EQ(Hex(*bytes), Hex(*whole));
        } else {
          ASSERT_EQ(problem, wholeProblem);
        }
      }
    }
  };
  for (const Case& c : cases) check(c.name, Page(c.encoding), c.text);

  // Texts read from random bytes, with blanks among them.
  const char* chosen = std::getenv("TINTEL_SEED");
  const std::uint32_t seed = chosen ? static_cast<std::uint32_t>(std::stoul(chosen)) : 20270102u;
  std::mt19937 random(seed);
  for (const std::string encoding : {"CP932", "EUC-JP", "GB18030", "SHIFT_JISX0213"}) {
    const CodePage page = Page(encoding.c_str());
    for (int round = 0; round < 150; ++round) {
      std::string bytes = RandomBytes(random, 80, encoding == "GB18030" ? "" : encoding);
      for (char& b : bytes) {
        if (random() % 6 == 0) b = random() % 2 ? ' ' : '\n';
      }
      check("seed " + std::to_string(seed) + ", " + encoding, page, page.Decode(bytes));
    }
  }
}

}  // namespace
}  // namespace tintel::testing
