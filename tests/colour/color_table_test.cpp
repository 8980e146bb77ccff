#include "colour/color_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(ColorTable, SplitsFileTextAtEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"FF0000:RED\r\n000080:NAVY\r\n", {"FF0000:RED", "000080:NAVY"}},
      {"FF0000:RED\r\n000080:NAVY", {"FF0000:RED", "000080:NAVY"}},  // last line without end
      {"A\nB\rC\r\nD", {"A", "B", "C", "D"}},
      {"A\r\r\nB", {"A", "", "B"}},
      {"A\n\r", {"A", ""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"A:B\xE8\x89\xB2\n", {"A:B\xE8\x89\xB2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorTable::FromFileText(c.text).Lines(), c.lines) << c.text;
}

TEST(ColorTable, SplitsEachEntryAtItsFirstColon) {
  const ColorTable table(
      Lines{"FF0000:RED", "000080:NAVY:BLUE", "ff0000:RED ", "NOCOLON", ":", ""});
  EXPECT_EQ(table.CodeOf(0), "FF0000");
  EXPECT_EQ(table.NameOf(0), "RED");
  EXPECT_EQ(table.NameOf(1), "NAVY:BLUE");
  EXPECT_EQ(table.NameOf(2), "RED ");
  EXPECT_EQ(table.CodeOf(3), "");
  EXPECT_EQ(table.NameOf(3), "");
  EXPECT_EQ(table.NameOf(4), "");
  EXPECT_EQ(table.NameOf(5), "");
}

TEST(ColorNameToCode, UpperCasesTheArgumentAndReturnsTheFirstEntrysCode) {
  const ColorTable table(Lines{"NOCOLONRED", "FF0000:", "ff0000:RED", "00FF00:RED", "12:red",
                               "000080:NAVY:BLUE", "C0C0C0:SILVER", "FFFFFF:WHITE "});
  struct Case {
    std::string argument, upper, code;
  };
  const Case cases[] = {
      {"red", "RED", "ff0000"},  // the first of two, the code as written
      {"Navy:Blue", "NAVY:BLUE", "000080"},
      {"\xC5\xBFilver", "SILVER", "C0C0C0"},  // long s upper-cases to S
      {"white", "WHITE", ""},                 // the name has a trailing space
      {"", "", ""},                           // empty names never match
      {"nocolonred", "NOCOLONRED", ""},
      {"blue", "BLUE", ""},
  };
  for (const Case& c : cases) {
    std::string argument = c.argument;
    EXPECT_EQ(ColorNameToCode(argument, table), c.code) << c.argument;
    EXPECT_EQ(argument, c.upper);
  }
  std::string lower = "red";
  EXPECT_EQ(ColorNameToCode(lower, ColorTable()), "");
}

TEST(ColorTable, MatchNameAtPicksTheEarliestEntryAndCountsDocumentBytes) {
  const ColorTable table(Lines{"0000FF:BLUE", "8A2BE2:BLUEVIOLET", "FF0000:red", "AAAAAA:R?D",
                               "BBBBBB:[A]*", "CCCCCC:", "DDDDDD", "EEEEEE:SILVER",
                               "111111:NAVY:BLUE", "222222:GREENYELLOW", "333333:GREEN"});
  struct Case {
    std::string text;
    std::size_t pos;
    std::optional<std::size_t> entry;
    std::size_t length = 0;
  };
  const Case cases[] = {
      {"blueviolet", 0, 0, 4},  // an earlier prefix hides the longer name
      {"x=BlUe", 2, 0, 4},
      {"blu", 0, std::nullopt},
      {"red", 0, std::nullopt},  // a lower-case name never matches
      {"R?D", 0, 3, 3},          // ? * [ are plain characters
      {"RED", 0, std::nullopt},
      {"[a]*", 0, 4, 4},
      {"[a]x", 0, std::nullopt},
      {"\xC5\xBF\xC4\xB1lver!", 0, 7, 8},  // long s and dotless i: 8 document bytes
      {"silver\xC4\xB1", 0, 7, 6},         // a name cut short by a character that is not ASCII
      {"navy:blue", 0, 8, 9},
      {"greenyellow", 0, 9, 11},
      {"greenish", 0, 10, 5},
      {"green", 1, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto match = table.MatchNameAt(c.text, c.pos);
    ASSERT_EQ(match.has_value(), c.entry.has_value()) << c.text;
    if (match) {
      EXPECT_EQ(match->entry, *c.entry) << c.text;
      EXPECT_EQ(match->length, c.length) << c.text;
    }
  }
  EXPECT_FALSE(ColorTable().MatchNameAt("RED", 0));
}

// The trie against a literal walk over the table: at every character start of random
// documents, the earliest entry whose name is a prefix of the upper-cased rest.
TEST(ColorTable, MatchNameAtAgreesWithTryingEveryEntryInOrder) {
  constexpr std::uint32_t kSeed = 7;
  testing::RandomDocuments random(kSeed);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(::testing::Message() << "seed " << kSeed << " case " << i);
    const testing::RandomCase c = random.Next();
    const std::vector<testing::RefChar> chars = testing::RefCharacters(c.text);
    const std::vector<char32_t> upper = testing::RefUpperCase(c.text);
    std::vector<std::vector<char32_t>> names;
    for (const std::string& line : c.table.Lines()) {
      const std::size_t colon = line.find(':');
      std::vector<char32_t> name;
      if (colon != std::string::npos) {
        for (const auto& ch : testing::RefCharacters(line.substr(colon + 1)))
          name.push_back(ch.value);
      }
      names.push_back(name);
    }
    for (std::size_t at = 0; at < chars.size(); ++at) {
      std::optional<ColorTable::NameMatch> expected;
      for (std::size_t e = 0; e < names.size() && !expected; ++e) {
        const auto& name = names[e];
        if (name.empty() || at + name.size() > upper.size()) continue;
        if (std::equal(name.begin(), name.end(), upper.begin() + static_cast<std::ptrdiff_t>(at))) {
          const std::size_t end =
              at + name.size() < chars.size() ? chars[at + name.size()].offset : c.text.size();
          expected = ColorTable::NameMatch{e, end - chars[at].offset};
        }
      }
      const auto actual = c.table.MatchNameAt(c.text, chars[at].offset);
      ASSERT_EQ(actual.has_value(), expected.has_value()) << "at byte " << chars[at].offset;
      if (actual) {
        ASSERT_EQ(actual->entry, expected->entry) << "at byte " << chars[at].offset;
        ASSERT_EQ(actual->length, expected->length) << "at byte " << chars[at].offset;
      }
    }
  }
}

// Names of letters only, matched where the run of letters in the text ends at each length up to
// past two words, by a space, a digit, a character that is not ASCII or the end of the text, with
// each amount of text after it; the table holds some of the run's prefixes, in mixed order, so
// that an earlier shorter name must win over the run itself. Against trying every entry in order.
TEST(ColorTable, MatchNameAtAgreesWithTheEntriesWhateverTheLengthOfTheRun) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTU";
  Lines lines;
  for (const std::size_t length : {9, 16, 2, 8, 17, 7, 20, 15, 5, 12, 1})
    lines.push_back("00000" + std::to_string(lines.size() % 10) + ":" + letters.substr(0, length));
  lines.push_back("777777:BCD");
  const ColorTable table(lines);
  auto literal = [&](std::string_view text, std::size_t pos) {
    std::optional<ColorTable::NameMatch> match;
    for (std::size_t e = 0; e < lines.size() && !match; ++e) {
      const std::string_view name = table.NameOf(e);
      if (text.size() - pos < name.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        same = same && static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b) == name[i];
      }
      if (same) match = ColorTable::NameMatch{e, name.size()};
    }
    return match;
  };
  for (std::size_t run = 0; run <= letters.size() + 1; ++run) {
    for (const std::string_view after : {" ", "1", "\xC3\xA9", ""}) {
      for (std::size_t tail = 0; tail <= 18; ++tail) {
        for (std::size_t lead = 0; lead < 3; ++lead) {
          std::string text(lead, '=');
          for (std::size_t i = 0; i < run; ++i)
            text += i % 3 == 1 ? static_cast<char>(letters[i % letters.size()] + 32)
                               : letters[i % letters.size()];
          if (!after.empty()) text.append(after).append(tail, 'z');
          const auto expected = literal(text, lead);
          const auto actual = table.MatchNameAt(text, lead);
          ASSERT_EQ(actual.has_value(), expected.has_value()) << text;
          if (actual) {
            EXPECT_EQ(actual->entry, expected->entry) << text;
            EXPECT_EQ(actual->length, expected->length) << text;
          }
        }
        if (after.empty()) break;
      }
    }
  }
}

TEST(ColorTable, CopiesKeepWorkingAfterTheOriginalIsGone) {
  std::optional<ColorTable> original(ColorTable(Lines{"FF0000:RED", "00FF00:LIME"}));
  const ColorTable copy = *original;
  original.reset();
  std::string name = "lime";
  EXPECT_EQ(ColorNameToCode(name, copy), "00FF00");
  EXPECT_EQ(copy.MatchNameAt("red", 0)->entry, 0u);
}

}  // namespace
}  // namespace tintel::testing
