#include "colour/upper_case.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {
namespace {

TEST(UpperCase, MapsEachCharacterToItsSimpleUpperCase) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"bgColor=#ff00aa;", "BGCOLOR=#FF00AA;"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // été
      {"\xC4\xB1", "I"},                           // dotless i: two bytes become one
      {"\xC5\xBFilver", "SILVER"},                 // long s
      {"\xC3\x9F", "\xC3\x9F"},                    // sharp s has no one-character upper case
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},  // Japanese stays
      {"\xCE\xB1\xCF\x89", "\xCE\x91\xCE\xA9"},                  // Greek
      {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X"},
      // Bytes that are not UTF-8 stay as they are and do not swallow what follows.
      {"\xFF"
       "a\xC3"
       "a\xE3\x81"
       "a\x80"
       "a\xED\xA0\x80"
       "a\xC0\xAF",
       "\xFF"
       "A\xC3"
       "A\xE3\x81"
       "A\x80"
       "A\xED\xA0\x80"
       "A\xC0\xAF"},
  };
  for (const Case& c : cases) EXPECT_EQ(UpperCase(c.in), c.out) << c.in;
}

TEST(UpperCase, CharacterAtAPositionReportsTheDocumentsBytes) {
  const std::string text = "a\xC4\xB1\xE8\x89\xB2\xFF";
  TextChar c = UpperCharAt(text, 1);
  EXPECT_EQ(c.value, U'I');
  EXPECT_EQ(c.length, 2u);
  c = UpperCharAt(text, 3);
  EXPECT_EQ(c.value, U'\u8272');
  EXPECT_EQ(c.length, 3u);
  c = UpperCharAt(text, 6);
  EXPECT_TRUE(IsStrayByte(c.value));
  EXPECT_EQ(c.length, 1u);
}

TEST(UpperCase, NonAsciiLettersThatBecomeAsciiAreKnownByTheirLeadByte) {
  EXPECT_TRUE(LeadByteMayUpperTo(0xC4, 'I'));  // U+0131
  EXPECT_TRUE(LeadByteMayUpperTo(0xC5, 'S'));  // U+017F
  EXPECT_FALSE(LeadByteMayUpperTo(0xC5, 'C'));
  EXPECT_FALSE(LeadByteMayUpperToAscii(0xE8));
}

// The list of such characters is written out: every character that can have a case (Unicode
// gives case mappings only in its first two planes) is tried against it.
TEST(UpperCase, TheCharactersThatUpperCaseToAsciiAreAllListed) {
  std::vector<char32_t> found;
  for (char32_t c = 0x80; c < 0x20000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    if (UpperCaseOfNonAscii(c) < 0x80) found.push_back(c);
  }
  const std::span<const char32_t> listed = CharactersUpperCasedToAscii();
  EXPECT_EQ(found, std::vector<char32_t>(listed.begin(), listed.end()));
}

// Random byte strings, half of them built from awkward pieces: the engine's decoding and
// upper-casing agree with the literal ones, and stepping back finds every character start.
TEST(UpperCase, AgreesWithTheLiteralUpperCasingOnRandomText) {
  constexpr std::uint32_t kSeed = 20240601;
  testing::RandomDocuments random(kSeed);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " case " << i);
    std::string text;
    if (i % 2 == 0) {
      text = random.Next().text;
    } else {
      for (std::size_t n = random.Uniform(0, 40); n > 0; --n) {
        text.push_back(static_cast<char>(random.Uniform(0, 255)));
      }
    }
    ASSERT_EQ(UpperCase(text), testing::RefUpperCaseText(text));

    const std::vector<std::size_t> bounds = testing::RefBoundaries(text);
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos += DecodeCharAt(text, pos).length) {
      starts.push_back(pos);
    }
    starts.push_back(text.size());
    ASSERT_EQ(starts, bounds);
    for (std::size_t b = 1; b < bounds.size(); ++b) {
      ASSERT_EQ(PreviousCharStart(text, bounds[b]), bounds[b - 1]) << "at " << bounds[b];
    }
  }
}

}  // namespace
}  // namespace tintel::testing
