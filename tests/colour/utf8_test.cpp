#include "colour/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "colour/hex_digit.h"

namespace tintel::testing {
namespace {

// The first and last value of each length, and the values beside the surrogates, go through
// the encoder and back.
TEST(Utf8, EncodesAndDecodesTheEdgesOfEachLength) {
  struct Case {
    char32_t value;
    std::size_t length;
  };
  const Case cases[] = {{0x00, 1},    {0x7F, 1},     {0x80, 2},   {0x7FF, 2},
                        {0x800, 3},   {0xD7FF, 3},   {0xE000, 3}, {0xFFFF, 3},
                        {0x10000, 4}, {0x10FFFF, 4}, {0x8272, 3}, {0x131, 2}};
  for (const Case& c : cases) {
    std::string bytes;
    AppendChar(bytes, c.value);
    ASSERT_EQ(bytes.size(), c.length) << std::hex << static_cast<unsigned>(c.value);
    const TextChar back = DecodeCharAt(bytes, 0);
    EXPECT_EQ(back.value, c.value) << std::hex << static_cast<unsigned>(c.value);
    EXPECT_EQ(back.length, c.length) << std::hex << static_cast<unsigned>(c.value);
    EXPECT_EQ(Utf8SequenceLength(bytes, 0), c.length) << std::hex << static_cast<unsigned>(c.value);
  }
  std::string japanese;
  AppendChar(japanese, U'\u8272');
  EXPECT_EQ(japanese, "\xE8\x89\xB2");
}

// Bytes that are not well-formed UTF-8: the first is a stray byte of its own, which the
// encoder writes back as that very byte.
TEST(Utf8, TakesEachByteThatIsNotUtf8AsAStrayByte) {
  const std::string cases[] = {
      "\x80",              // continuation without a lead
      "\xC0\xAF",          // overlong, two bytes
      "\xC1\xBF",          // overlong, two bytes
      "\xE0\x9F\xBF",      // overlong, three bytes
      "\xF0\x8F\xBF\xBF",  // overlong, four bytes
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",  // lead byte past U+10FFFF
      "\xFF",
      "\xC3",          // cut short
      "\xE3\x81",      // cut short
      "\xF0\x9F\x98",  // cut short
      "\xC3"
      "A",  // lead byte followed by no continuation
  };
  for (const std::string& bytes : cases) {
    const TextChar c = DecodeCharAt(bytes, 0);
    ASSERT_TRUE(IsStrayByte(c.value)) << ::testing::PrintToString(bytes);
    EXPECT_EQ(c.length, 1u) << ::testing::PrintToString(bytes);
    EXPECT_EQ(Utf8SequenceLength(bytes, 0), 0u) << ::testing::PrintToString(bytes);
    std::string written;
    AppendChar(written, c.value);
    EXPECT_EQ(written, bytes.substr(0, 1)) << ::testing::PrintToString(bytes);
  }
}

// A code page keeps an undecodable byte as U+DC00 + byte: written in the three-byte form, and
// never decoded as a character, so that it cannot merge with what is beside it.
TEST(Utf8, WritesSurrogatesThatItNeverDecodes) {
  std::string kept;
  AppendChar(kept, 0xDC00 + 0x81);
  EXPECT_EQ(kept, "\xED\xB2\x81");
  EXPECT_TRUE(IsStrayByte(DecodeCharAt(kept, 0).value));
}

TEST(HexDigit, ValueOfEachDigitInEitherCaseAndOfNothingElse) {
  static_assert(HexDigitValue('f') == 15 && !IsHexDigit('g'));
  struct Case {
    char32_t c;
    int value;
  };
  const Case cases[] = {{'0', 0},
                        {'9', 9},
                        {'A', 10},
                        {'F', 15},
                        {'a', 10},
                        {'f', 15},
                        {'/', -1},
                        {':', -1},
                        {'@', -1},
                        {'G', -1},
                        {'`', -1},
                        {'g', -1},
                        {' ', -1},
                        {U'\uFF10', -1},  // fullwidth 0
                        {U'\uFF21', -1},  // fullwidth A
                        {kStrayByteBase + 'A', -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(HexDigitValue(c.c), c.value) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(IsHexDigit(c.c), c.value >= 0) << std::hex << static_cast<unsigned>(c.c);
  }
  // A byte of char that is not ASCII is no digit either.
  EXPECT_EQ(HexDigitValue(static_cast<char>(0xC1)), -1);
}

}  // namespace
}  // namespace tintel::testing
