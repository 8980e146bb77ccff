// The block-wise scans of the engine (many bytes at a time) against plain character-by-character
// searches, on texts held in buffers of exactly their length, so that a scan reading past the
// end of its text is caught by the address sanitizer and a block boundary that loses a match
// shows as a difference.
#include "colour/colour_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "colour/color_table.h"
#include "colour/find_color.h"
#include "colour/reach.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {
namespace {

// A copy of a text in a heap buffer of exactly its length.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view text)
      : size_(text.size()), bytes_(std::make_unique<char[]>(text.size())) {
    text.copy(bytes_.get(), text.size());
  }
  std::string_view View() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// Byte offsets of the characters at which the upper-cased text holds COLOR.
std::vector<std::size_t> ColorWordsOf(std::string_view text) {
  const std::vector<char32_t> upper = RefUpperCase(text);
  const auto chars = RefCharacters(text);
  const std::u32string_view word = U"COLOR";
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + word.size() <= upper.size(); ++i) {
    if (std::u32string_view(upper.data() + i, word.size()) == word)
      starts.push_back(chars[i].offset);
  }
  return starts;
}

// Texts thick with the letters of COLOR in both cases, near misses, and non-ASCII characters
// (among them dotless i and long s, which upper-case to ASCII), long enough to cross several
// blocks.
std::string RandomLetters(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {
      "c",     "C",     "o",     "O",       "l",        "L",        "r",        "R",
      "color", "COLOR", "cOlOr", "co",      "col",      "colo",     "olor",     " ",
      "x",     "=",     "\"",    "#ff0000", "\xC4\xB1", "\xC5\xBF", "\xC3\xA9", "\xE8\x89\xB2",
      "\xFF",  "\x80",  "cc",    "\xC3"};
  std::string text;
  const std::size_t pieces = std::uniform_int_distribution<std::size_t>(0, 40)(random);
  for (std::size_t i = 0; i < pieces; ++i)
    text += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(random)];
  return text;
}

TEST(ColourScan, ColorWordSearchesFindWhatTheUpperCasedTextHolds) {
  constexpr std::uint32_t kSeed = 0x5ca11e;
  std::mt19937 random(kSeed);
  for (int n = 0; n < 3000; ++n) {
    const std::string original = RandomLetters(random);
    const ExactBuffer buffer(original);
    const std::string_view text = buffer.View();
    const std::vector<std::size_t> words = ColorWordsOf(text);
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", case " + std::to_string(n) + ": \"" +
                 original + "\"");

    const std::size_t last = words.empty() ? std::string_view::npos : words.back();
    ASSERT_EQ(FindLastColorWord(text), last);
    // Every prefix, as the backward search limits itself by one.
    for (std::size_t end = 0; end <= text.size(); ++end) {
      const std::string_view prefix = text.substr(0, end);
      const std::vector<std::size_t> inPrefix = ColorWordsOf(prefix);
      ASSERT_EQ(FindLastColorWord(prefix),
                inPrefix.empty() ? std::string_view::npos : inPrefix.back())
          << "prefix of " << end << " bytes";
    }
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t want = std::string_view::npos;
      for (std::size_t w : words) {
        if (w >= from) {
          want = w;
          break;
        }
      }
      ASSERT_EQ(FindColorWord(text, from), want) << "from " << from;
    }
  }
}

TEST(ColourScan, SearchesReadNothingPastTheirText) {
  // The same random documents the differential tests use, in exact buffers, so that a scan
  // that reads one byte too far fails under the address sanitizer.
  constexpr std::uint32_t kSeed = 0xe0f;
  RandomDocuments docs(kSeed);
  for (int n = 0; n < 1500; ++n) {
    const RandomCase c = docs.Next();
    const ExactBuffer buffer(c.text);
    const std::string_view text = buffer.View();
    for (std::size_t i = 0; i < 6; ++i) {
      const Selection from = docs.RandomSelection(text);
      ASSERT_EQ(FindNextColorIn(text, from, Reach::Color(c.table)),
                RefFindNextColorIn(c.text, from, c.table))
          << "seed " << kSeed << ", case " << n << ", from " << from.start << "+" << from.length;
      ASSERT_EQ(FindPrevColorIn(text, from, Reach::Color(c.table)),
                RefFindPrevColorIn(c.text, from, c.table))
          << "seed " << kSeed << ", case " << n << ", from " << from.start << "+" << from.length;
    }
  }
}

}  // namespace
}  // namespace tintel::testing
