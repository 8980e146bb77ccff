/*
 * Tests looking up and changing values in INI text held in strings; no file is opened.
 * GetProfileValue searches a text for a section and key, and SetProfileValue returns a complete
 * new text, or nothing when the input cannot be stored. Most cases are rows of two tables run
 * through parameterized tests, and each written row is also read back, so reader and writer have
 * to agree on the format. Separate tests cover cutting to a buffer size, repeated writes and
 * refused names and values.
 */
#include "files/profile_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tintel::testing {
namespace {

// The size counts a terminating NUL, so at most 510 bytes of a value come back.
constexpr std::size_t kBuffer = 511;  // as the settings layer reads

struct ReadCase {
  // Becomes part of the test's name through the lambda at the end of the table, so it must be
  // unique there and use only characters that googletest accepts in names.
  const char* name;
  std::string text;
  std::string section;
  std::string key;
  std::string expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. PrintToString shows line ends and other control characters of the text as escapes.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name << ": [" << c.section << "] " << c.key << " in "
      << ::testing::PrintToString(c.text);
}

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ReadsValue) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(GetProfileValue(c.text, c.section, c.key, kBuffer), c.expected);
}

// SLeft stands in two sections with different values, 1 and 120, so the result shows which section
// was searched. STop is missing from Other, and Stray comes before any header.
const std::string kMixed =
    "; written by hand\r\n"
    "Stray=0\r\n"
    "[Other]\r\n"
    "SLeft=1\r\n"
    "\r\n"
    "[Location]\r\n"
    "SLeft=120\r\n"
    "STop=-60\r\n";

// A missing section, a missing key and an empty value all give the empty string, so a caller
// cannot tell them apart. Blanks around a value are dropped, but those inside enclosing quotes
// stay. Where a section name occurs twice, only the first is searched, even if the key is in the
// second. A lone CR does not end a line: in the last row STop=2 is part of the value of SLeft, so
// looking for STop finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileReadTest,
    ::testing::Values(
        ReadCase{"CrLfFile", kMixed, "Location", "SLeft", "120"},
        ReadCase{"SecondKey", kMixed, "Location", "STop", "-60"},
        ReadCase{"OtherSectionNotMixedIn", kMixed, "Other", "STop", ""},
        ReadCase{"KeyBeforeAnyHeaderBelongsNowhere", kMixed, "Location", "Stray", ""},
        ReadCase{"NamesIgnoreAsciiCase", "[lOcAtIoN]\nsleft=5\n", "LOCATION", "SLEFT", "5"},
        ReadCase{"BlanksAroundNamesAndValue", "  [ Location ]  \n\t SLeft \t=  7 \t\n", "Location",
                 "SLeft", "7"},
        ReadCase{"BlanksAroundRequestedNames", "[Location]\nSLeft=7\n", " Location ", " SLeft ",
                 "7"},
        ReadCase{"NoFinalLineEnd", "[Location]\nSLeft=9", "Location", "SLeft", "9"},
        ReadCase{"EmptyText", "", "Location", "SLeft", ""},
        ReadCase{"MissingSection", "[Other]\nSLeft=1\n", "Location", "SLeft", ""},
        ReadCase{"MissingKey", "[Location]\nSTop=1\n", "Location", "SLeft", ""},
        ReadCase{"EmptyValue", "[Location]\nSLeft=\n", "Location", "SLeft", ""},
        ReadCase{"ValueWithEquals", "[Location]\nSLeft=a=b\n", "Location", "SLeft", "a=b"},
        ReadCase{"EnclosingDoubleQuotesDropped", "[Location]\nSLeft=\" 12 \"\n", "Location",
                 "SLeft", " 12 "},
        ReadCase{"EnclosingSingleQuotesDropped", "[Location]\nSLeft='12'\n", "Location", "SLeft",
                 "12"},
        ReadCase{"UnmatchedQuotesKept", "[Location]\nSLeft=\"12'\n", "Location", "SLeft", "\"12'"},
        ReadCase{"CommentIsNoKey", "[Location]\n;SLeft=5\n", "Location", ";SLeft", ""},
        ReadCase{"LineWithoutEqualsIsNoKey", "[Location]\nSLeft\n", "Location", "SLeft", ""},
        ReadCase{"HeaderWithoutBracketIsNoHeader", "[Location\nSLeft=5\n", "Location", "SLeft", ""},
        ReadCase{"TextAfterHeaderIgnored", "[Location] ; windows\nSLeft=5\n", "Location", "SLeft",
                 "5"},
        ReadCase{"FirstKeyOfTheNameWins", "[Location]\nSLeft=1\nsleft=2\n", "Location", "SLeft",
                 "1"},
        ReadCase{"OnlyFirstSectionOfTheNameSearched", "[Location]\nA=1\n[location]\nB=2\n",
                 "Location", "B", ""},
        ReadCase{"ByteOrderMarkPassedOver", "\xEF\xBB\xBF[Location]\r\nSLeft=3\r\n", "Location",
                 "SLeft", "3"},
        ReadCase{"LoneCrIsNoLineEnd", "[Location]\nSLeft=1\rSTop=2\n", "Location", "STop", ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ProfileRead, ValueCutToBufferLessNul) {
  const std::string text = "[Location]\r\nSLeft=" + std::string(600, 'x') + "\r\n";
  // One byte of the size goes to the NUL: 511 gives 510 bytes, 4 gives 3 and 1 gives none. A size
  // of 0 also gives the empty string and must not wrap round when one is subtracted.
  EXPECT_EQ(GetProfileValue(text, "Location", "SLeft", 511), std::string(510, 'x'));
  EXPECT_EQ(GetProfileValue(text, "Location", "SLeft", 4), "xxx");
  EXPECT_EQ(GetProfileValue(text, "Location", "SLeft", 1), "");
  EXPECT_EQ(GetProfileValue(text, "Location", "SLeft", 0), "");
  // Exactly 510 bytes come back whole.
  const std::string exact = "[Location]\nSLeft=" + std::string(510, 'y') + "\n";
  EXPECT_EQ(GetProfileValue(exact, "Location", "SLeft", 511), std::string(510, 'y'));
}

TEST(ProfileRead, CutNeverSplitsUtf8Character) {
  // The character takes three bytes. After 509 x bytes only one of them would fit within 510, so
  // the whole character is left out and 509 bytes come back.
  const std::string text = "[Location]\nK=" + std::string(509, 'x') + "\xE3\x81\x82" + "z\n";
  EXPECT_EQ(GetProfileValue(text, "Location", "K", 511), std::string(509, 'x'));
  // A character that ends right at the limit is kept.
  const std::string fits = "[Location]\nK=" + std::string(507, 'x') + "\xE3\x81\x82" + "z\n";
  // Here 507 and 3 make exactly 510, so the character stays whole and the cut falls before the z.
  EXPECT_EQ(GetProfileValue(fits, "Location", "K", 511), std::string(507, 'x') + "\xE3\x81\x82");
}

struct WriteCase {
  const char* name;
  std::string before;
  std::string key;
  std::string value;
  // The whole text is compared, so any change to other lines is noticed. Added lines take the
  // first line end found in the text, as in NewLinesFollowFirstLineEnd, where LF comes before CR
  // LF; a text without one gets CR LF.
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name << ": " << c.key << "=" << c.value << " into "
      << ::testing::PrintToString(c.before);
}

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteTest, WritesValue) {
  const WriteCase& c = GetParam();
  const std::optional<std::string> after = SetProfileValue(c.before, "Location", c.key, c.value);
  // Must stop the test here, because the lines below read the value.
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after, c.after);
  // The value has to come back from the new text just as it was given.
  EXPECT_EQ(GetProfileValue(*after, "Location", c.key, kBuffer), c.value);
}

// A replaced line is written anew as key=value in the file's own spelling of the key: "  sleft = 1
// " becomes "sleft=120". The line is left alone if its value already reads the same, so "SLeft =
// 1" set to 1 keeps its blanks. In contrast "SLeft =\t7 ; x" reads as "7 ; x", not 7, and is
// rewritten, losing the rest. A new key goes after the section's last key, ahead of the blank
// lines that part it from the next section.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"NewFileGetsCrLf", "", "SLeft", "120", "[Location]\r\nSLeft=120\r\n"},
        WriteCase{"ReplaceKeepsOtherLinesAndCrLf", "[Location]\r\nSLeft=1\r\nSTop=2\r\n", "SLeft",
                  "120", "[Location]\r\nSLeft=120\r\nSTop=2\r\n"},
        WriteCase{"ReplaceKeepsSpellingDropsBlanks", "[location]\n  sleft = 1  \nSTop=2\n", "SLeft",
                  "120", "[location]\nsleft=120\nSTop=2\n"},
        WriteCase{"ReplaceWritesKeyEqualsValue", "[Location]\r\nSTop=  1500abc\r\n", "STop", "1500",
                  "[Location]\r\nSTop=1500\r\n"},
        WriteCase{"ReplaceValueWithBlanksAroundEquals", "[Location]\nSLeft =\t7 ; x\n", "SLeft",
                  "7", "[Location]\nSLeft=7\n"},
        WriteCase{"ReplaceEmptyValue", "[Location]\nSLeft=   \n", "SLeft", "5",
                  "[Location]\nSLeft=5\n"},
        WriteCase{"ReplaceQuotedValue", "[Location]\nSLeft=\"1\"\n", "SLeft", "5",
                  "[Location]\nSLeft=5\n"},
        WriteCase{"ReplaceLastLineWithoutLineEnd", "[Location]\r\nSLeft=1", "SLeft", "5",
                  "[Location]\r\nSLeft=5"},
        WriteCase{"ReplaceOnlyFirstOfDuplicates", "[Location]\nSLeft=1\nSLeft=2\n", "SLeft", "5",
                  "[Location]\nSLeft=5\nSLeft=2\n"},
        WriteCase{"AppendAfterLastKeyBeforeBlankLines",
                  "[Location]\r\nSLeft=1\r\n\r\n; next\r\n[Other]\r\nX=1\r\n", "STop", "2",
                  "[Location]\r\nSLeft=1\r\nSTop=2\r\n\r\n; next\r\n[Other]\r\nX=1\r\n"},
        WriteCase{"AppendIntoSectionWithoutKeys", "[Location]\n; positions\n\n[Other]\nX=1\n",
                  "SLeft", "1", "[Location]\n; positions\nSLeft=1\n\n[Other]\nX=1\n"},
        WriteCase{"AppendToHeaderWithoutLineEnd", "[Location]", "SLeft", "1",
                  "[Location]\r\nSLeft=1\r\n"},
        WriteCase{"AppendAfterLastLineWithoutLineEnd", "[Location]\nSLeft=1", "STop", "2",
                  "[Location]\nSLeft=1\nSTop=2\n"},
        WriteCase{"AppendIntoFirstOfDuplicateSections", "[Location]\nA=1\n[LOCATION]\nB=2\n", "B",
                  "3", "[Location]\nA=1\nB=3\n[LOCATION]\nB=2\n"},
        WriteCase{"AppendSectionAtEnd", "[Other]\r\nX=1\r\n\r\n", "SLeft", "1",
                  "[Other]\r\nX=1\r\n\r\n[Location]\r\nSLeft=1\r\n"},
        WriteCase{"AppendSectionAfterLineWithoutEnd", "[Other]\nX=1", "SLeft", "1",
                  "[Other]\nX=1\n[Location]\nSLeft=1\n"},
        WriteCase{"NewLinesFollowFirstLineEnd", "[Other]\nX=1\r\n", "SLeft", "1",
                  "[Other]\nX=1\r\n[Location]\nSLeft=1\n"},
        WriteCase{"KeyBeforeHeadersIsNotUsed", "SLeft=1\n", "SLeft", "2",
                  "SLeft=1\n[Location]\nSLeft=2\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[Location]\r\nSLeft=1\r\n", "SLeft", "2",
                  "\xEF\xBB\xBF[Location]\r\nSLeft=2\r\n"},
        WriteCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", "SLeft", "2",
                  "\xEF\xBB\xBF[Location]\r\nSLeft=2\r\n"},
        WriteCase{"SameValueSameText", "[Location]\nSLeft = 1\n", "SLeft", "1",
                  "[Location]\nSLeft = 1\n"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ProfileWrite, SixKeysInOrderOfFirstWrite) {
  std::string text;
  const char* keys[] = {"SLeft", "STop", "MLeft", "MTop", "MWidth", "MHeight"};
  // Each result is the input of the next call. The first call creates the section and the later
  // ones append to it. value() throws if a write is refused, which fails the test.
  for (const char* key : keys) text = SetProfileValue(text, "Location", key, "1").value();
  EXPECT_EQ(text,
            "[Location]\r\nSLeft=1\r\nSTop=1\r\nMLeft=1\r\nMTop=1\r\nMWidth=1\r\nMHeight=1\r\n");
  // Writing them all again changes values only.
  for (const char* key : keys) text = SetProfileValue(text, "location", key, "22").value();
  // The section is asked for as "location" this time. It is found without regard to case, so no
  // second section appears and the header keeps its first spelling.
  EXPECT_EQ(text,
            "[Location]\r\nSLeft=22\r\nSTop=22\r\nMLeft=22\r\nMTop=22\r\nMWidth=22\r\n"
            "MHeight=22\r\n");
}

TEST(ProfileWrite, NamesAreWrittenTrimmed) {
  // Reading trims names as well, so a name with blanks finds the entry that was written without
  // them.
  EXPECT_EQ(SetProfileValue("", " Location ", " SLeft ", "1"), "[Location]\r\nSLeft=1\r\n");
}

TEST(ProfileWrite, RefusesWhatCannotBeOneLine) {
  const std::string before = "[Location]\nSLeft=1\n";
  struct Bad {
    std::string section, key, value;
  };
  // Each row would read back as something else. "[Loc]ation]" would end at the first bracket,
  // "S=Left=1" would be the key S, a leading semicolon makes a comment and a leading bracket looks
  // like a header. A line break in a value would put the rest on a line of its own. The last value
  // is given its length of 3 because it holds a NUL between 1 and 2.
  const Bad bad[] = {
      {"", "SLeft", "1"},           {"  ", "SLeft", "1"},
      {"Location", "", "1"},        {"Loc]ation", "SLeft", "1"},
      {"Loc\nation", "K", "1"},     {"Location", "S=Left", "1"},
      {"Location", ";SLeft", "1"},  {"Location", "[SLeft", "1"},
      {"Location", "S\rLeft", "1"}, {"Location", "SLeft", "1\n2"},
      {"Location", "SLeft", "1\r"}, {"Location", "SLeft", std::string("1\0002", 3)},
  };
  for (const Bad& b : bad) {
    // A refusal gives no text at all, so a caller cannot store a half-changed one by mistake.
    EXPECT_FALSE(SetProfileValue(before, b.section, b.key, b.value).has_value())
        << "[" << b.section << "] " << b.key << "=" << b.value;
  }
}

}  // namespace
}  // namespace tintel::testing
