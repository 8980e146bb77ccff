/*
 * Holds table-driven conversion of Japanese code pages to what iconv gives for the same input. Two
 * comparisons share the inputs: one asks the tables directly and checks whatever they accept
 * against a clean iconv round trip, the other makes the code page with the tables switched on and
 * then off and compares the results, problem messages included. Fixed cases also pin which bytes
 * the tables accept, and seeded random input goes through both comparisons. The on/off switch is
 * not part of a page, so it is turned back on as soon as each page is made.
 */
#include "files/code_page_tables.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/code_page.h"

namespace tintel::testing {
namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  // Two digits, a space and the terminating zero fill the four bytes exactly.
  char buffer[4];
  // Unsigned, so that byte 82 prints as "82 " and is not sign-extended to a longer number that the
  // buffer would cut.
  for (unsigned char b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    out += buffer;
  }
  return out;
}

// iconv alone, whole text at once: the result when it converts every byte, counts nothing as
// irreversible, and the result converts back to exactly the input.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in) {
  const iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
  // Generous room, because a buffer that runs out makes iconv fail and would pass for unclean
  // input: the single CP932 byte B1 already becomes three bytes of UTF-8.
  std::string out(in.size() * 4 + 16, '\0');
  // iconv takes a pointer to non-const input, though it only moves the pointer and leaves the
  // bytes alone.
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // A result of 0 rules out both an error, which is -1, and irreversible conversions, which are
  // counted. The second call, without input, writes out anything the converter still holds, such
  // as a return to the initial shift state; it runs only if the first call was clean.
  const bool clean = result == 0 && inLeft == 0 &&
                     iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!clean) return std::nullopt;
  // outLeft is the room not used, so what remains is the converted text without the zero filling.
  out.resize(out.size() - outLeft);
  return out;
}

std::optional<std::string> CleanRoundTrip(const char* page, std::string_view bytes, bool decode) {
  const char* to = decode ? "UTF-8" : page;
  const char* from = decode ? page : "UTF-8";
  std::optional<std::string> out = Convert(to, from, bytes);
  if (!out) return std::nullopt;
  // A way back that fails is an empty optional, which also differs from the bytes. CP932 ED 40
  // gets this far as U+7E8A, but comes back as FA 5C and so is refused.
  if (Convert(from, to, *out) != std::string(bytes)) return std::nullopt;
  return out;
}

// What a code page made with or without its tables gives for bytes read as a document and as
// bytes, and for a text written.
struct Outcome {
  std::optional<std::string> document;
  std::string documentProblem;
  std::string decoded;
  std::optional<std::string> encoded;
  std::string encodeProblem;
  std::optional<std::string> encodedDocument;
};

// The page is used only after the switch is back on, so the comparison relies on a page settling
// whether it uses the tables when Named makes it.
Outcome OutcomeOf(const char* name, bool tables, std::string_view bytes, std::string_view text) {
  UseCodePageTables(tables);
  const std::optional<CodePage> page = CodePage::Named(name);
  // Restored before the check and the early return, so that a name that is not found cannot leave
  // the tables off for later tests.
  UseCodePageTables(true);
  EXPECT_TRUE(page.has_value()) << name;
  Outcome outcome;
  if (!page) return outcome;
  outcome.document = page->DecodeDocument(std::string(bytes), &outcome.documentProblem);
  outcome.decoded = page->Decode(bytes);
  outcome.encoded = page->Encode(text, &outcome.encodeProblem);
  outcome.encodedDocument = page->EncodeDocument(text);
  return outcome;
}

// The code page with its tables gives what iconv alone gives, for bytes and for a text.
void ExpectSameAsIconv(const char* name, std::string_view bytes, std::string_view text) {
  const Outcome fast = OutcomeOf(name, true, bytes, text);
  const Outcome slow = OutcomeOf(name, false, bytes, text);
  // Compared separately, because value_or below makes a refused document look like an empty one.
  EXPECT_EQ(fast.document.has_value(), slow.document.has_value());
  EXPECT_EQ(Hex(fast.document.value_or("")), Hex(slow.document.value_or("")));
  EXPECT_EQ(fast.documentProblem, slow.documentProblem);
  EXPECT_EQ(Hex(fast.decoded), Hex(slow.decoded));
  EXPECT_EQ(fast.encoded.has_value(), slow.encoded.has_value());
  EXPECT_EQ(Hex(fast.encoded.value_or("")), Hex(slow.encoded.value_or("")));
  EXPECT_EQ(fast.encodeProblem, slow.encodeProblem);
  // The placeholder keeps a refusal apart from an empty result, so no has_value comparison is
  // needed here.
  EXPECT_EQ(Hex(fast.encodedDocument.value_or("(none)")),
            Hex(slow.encodedDocument.value_or("(none)")));
}

// The tables' own answer: where they take the bytes, the text is iconv's clean one; where they
// take the text, its bytes are iconv's.
void ExpectTablesAgreeWithIconv(const char* name, std::string_view bytes, std::string_view text,
                                bool* decoded = nullptr) {
  CodePageTables* tables = CodePageTables::For(name);
  ASSERT_NE(tables, nullptr) << name;
  std::string out;
  const bool took = tables->Decode(bytes, out);
  // Handed over before the assertions below, which leave the function when they fail.
  if (decoded) *decoded = took;
  const std::optional<std::string> reference = CleanRoundTrip(name, bytes, true);
  // The check goes one way: the tables may decline input that iconv reads cleanly, but must not
  // accept input that it does not. A caller that expects a certain answer checks it through
  // decoded.
  if (took) {
    ASSERT_TRUE(reference.has_value()) << "taken, but iconv does not read it cleanly";
    EXPECT_EQ(Hex(out), Hex(*reference));
  }
  std::string written;
  if (tables->Encode(text, written)) {
    const std::optional<std::string> bytesOfText = CleanRoundTrip(name, text, false);
    ASSERT_TRUE(bytesOfText.has_value()) << "taken, but iconv does not write it cleanly";
    EXPECT_EQ(Hex(written), Hex(*bytesOfText));
  }
}

TEST(CodePageTablesTest, EveryKindOfByteReadsAsIconvReadsIt) {
  const struct {
    const char* page;
    const char* name;
    std::string bytes;
    bool taken;  // read by the tables, not left to iconv
  } cases[] = {
      {"CP932", "ASCII", "<p style=\"color:#ff0000\">\\~</p>\r\n", true},
      {"CP932", "two-byte characters", "\x82\xA0\x88\x9F\x93\xFA\x96\x7B", true},
      {"CP932", "trail bytes that are ASCII letters", "\x83\x41\x83\x5C\x83\x40\x95\x5C", true},
      {"CP932", "half-width katakana", "\xB1\xB2\xDF\xA1", true},
      {"CP932", "user-defined area", "\xF0\x40\xF9\xFC", true},
      {"CP932", "NEC row 13", "\x87\x40\x87\x54", true},
      // 87 9C is U+222A, which CP932 writes as 81 BE.
      {"CP932", "NEC row 13, a shared character", "\x87\x9C", false},
      {"CP932", "second spelling of a shared character", "\xED\x40", false},
      {"CP932", "lead byte before a line end", "\x82\n", false},
      {"CP932", "lead byte cut by the end", "ab\x82\xA0\xE0", false},
      {"CP932", "trail byte out of range", "\x82\x7F", false},
      {"CP932", "bytes without a character", "\x80\xA0\xFD\xFE\xFF", false},
      {"CP932", "empty", "", true},
      {"EUC-JP", "ASCII", "a:b\\c~d\n", true},
      {"EUC-JP", "two-byte characters", "\xA4\xA2\xC6\xFC\xCB\xDC", true},
      {"EUC-JP", "half-width katakana", "\x8E\xB1\x8E\xDF", true},
      {"EUC-JP", "three-byte characters", "\x8F\xB0\xA1\x8F\xED\xE3", true},
      {"EUC-JP", "half-width lead before ASCII",
       "\x8E"
       "a",
       false},
      {"EUC-JP", "three-byte lead cut by the end", "\x8F\xB0", false},
      {"EUC-JP", "lead byte cut by the end", "x\xA4", false},
      {"EUC-JP", "lead byte before ASCII",
       "\xA4"
       "a",
       false},
      {"EUC-JP", "bytes without a character", "\x80\x8D\xA0\xFF", false},
      {"SHIFT_JIS", "ASCII and kana", "a\x82\xA0\xB1", true},
      {"SHIFT_JIS", "lead byte cut by the end", "\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.name);
    bool taken = false;
    ExpectTablesAgreeWithIconv(c.page, c.bytes, "", &taken);
    EXPECT_EQ(taken, c.taken);
    // Whoever reads it, the code page gives what iconv alone gives, and so does its text
    // written back.
    const Outcome slow = OutcomeOf(c.page, false, c.bytes, "");
    // The text iconv alone decoded is the one written back, so bytes kept for lack of a character
    // go through the encoder too.
    ExpectSameAsIconv(c.page, c.bytes, slow.decoded);
  }
}

TEST(CodePageTablesTest, TextsWriteAsIconvWritesThem) {
  const struct {
    const char* page;
    const char* name;
    std::string text;
  } cases[] = {
      {"CP932", "kana and kanji", "\u3042\u65E5\u672C\uFF71 #FF0000"},
      {"CP932", "a character the code page lacks", "ab\r\nc\u00E9d"},
      {"CP932", "a character beyond the BMP", "x\U0001F600"},
      {"CP932", "a character two spellings share", "\u7E8A\u2252"},
      {"CP932", "a kept byte", "a\xED\xB3\xA0z"},
      {"CP932", "bytes that are no UTF-8", "a\x80\xC3("},
      {"EUC-JP", "kana, kanji and a three-byte character", "\u3042\u65E5\uFF71\u4E02"},
      {"EUC-JP", "a character the code page lacks", "\u20AC"},
      {"SHIFT_JIS", "yen and overline", "\u00A5\u203E\\~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.name);
    // No case states whether the tables take its text: either answer passes, as long as the bytes
    // they do write are iconv's.
    ExpectTablesAgreeWithIconv(c.page, "", c.text);
    ExpectSameAsIconv(c.page, "", c.text);
  }
}

// Random bytes and texts, weighted towards the bytes that begin and end characters.
TEST(CodePageTablesTest, RandomBytesAndTextsGiveWhatIconvGives) {
  // A fixed seed with plain remainders, not library distributions, gives the same inputs with
  // every standard library.
  std::mt19937 random(29);
  // Besides characters, the pieces hold a byte that is not UTF-8, 80, and ED B3 A0, which is
  // U+DCE0, the form in which the undecodable byte E0 is kept.
  const std::vector<std::string> pieces = {
      "a",      "#",          "\\",           "~",      "\n",     "\r",
      "\u3042", "\u65E5",     "\uFF71",       "\u4E02", "\u00E9", "\u7E8A",
      "\u00A5", "\U0001F600", "\xED\xB3\xA0", "\x80",   "\u2252", "\u2116"};
  for (const char* page : {"CP932", "EUC-JP", "SHIFT_JIS"}) {
    SCOPED_TRACE(page);
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
      std::string bytes;
      const int length = static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) {
        const unsigned kind = random() % 4;
        // The kinds draw from 20 to 7F, 80 to 9F, A0 to FF, and the full range. Even draws over
        // all bytes would give fewer of the lead and trail pairs that form characters.
        const unsigned byte = kind == 0   ? 0x20 + random() % 0x60
                              : kind == 1 ? 0x80 + random() % 0x20
                              : kind == 2 ? 0xA0 + random() % 0x60
                                          : random() % 256;
        bytes.push_back(static_cast<char>(byte));
      }
      std::string text;
      for (int i = static_cast<int>(random() % 6); i > 0; --i)
        text += pieces[random() % pieces.size()];
      bool decoded = false;
      ExpectTablesAgreeWithIconv(page, bytes, text, &decoded);
      taken += decoded;
      ExpectSameAsIconv(page, bytes, text);
      // The helpers' failures do not stop this loop, so it ends at the first bad input and prints
      // it, instead of repeating the failure for thousands of rounds.
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "bytes " << Hex(bytes) << " text " << Hex(text);
        return;
      }
    }
    // Both ways are tried: the tables take many of them, and leave many to iconv.
    EXPECT_GT(taken, 300);
    EXPECT_LT(taken, 2700);
  }
}

TEST(CodePageTablesTest, OnlyCodePagesThatReadEachCharacterAloneHaveThem) {
  EXPECT_NE(CodePageTables::For("CP932"), nullptr);
  EXPECT_NE(CodePageTables::For("EUC-JP"), nullptr);
  // Escape sequences decide what the later bytes of ISO-2022-JP mean, so its characters cannot be
  // looked up from their own bytes alone.
  EXPECT_EQ(CodePageTables::For("ISO-2022-JP"), nullptr);
  // A null pointer means that a page has no tables, so callers have to test for it before they
  // decode or encode.
  EXPECT_EQ(CodePageTables::For("UTF-8"), nullptr);
  EXPECT_EQ(CodePageTables::For("WINDOWS-1252"), nullptr);
}

}  // namespace
}  // namespace tintel::testing
