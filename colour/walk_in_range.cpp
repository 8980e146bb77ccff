#include "colour/walk_in_range.h"

#include <algorithm>
#include <optional>

#include "colour/color_reach.h"
#include "colour/color_table.h"
#include "colour/colour_scan.h"
#include "colour/utf8.h"
#include "colour/value_walk.h"
#include "colour/written_forms.h"

namespace tintel {

namespace {

// How the walk moves (colour_scan.h): each search starts from the last character of the value
// before, goes to the first word COLOR at or after it and takes the first place behind the word
// where a written form holds. The value a word leads to depends on the word alone, so the walk
// searches from a word c exactly when the search after the last word it used before c starts
// at or before c. That holds for sure when every word before c has a value that ends by c + 1:
// whichever of them was used last, the search after it starts at or before c and finds no
// word before c that it has not passed already.

constexpr std::size_t kNpos = std::string_view::npos;

// Bytes from a word's start to the first place its value scan tests: the five letters and the
// character after them, each up to four bytes.
constexpr std::size_t kWordToScan = 24;

// Candidate words tried before walking from the start instead; only texts made to defeat the
// proof get there.
constexpr int kMaxCandidates = 16;

// Every byte that is no UTF-8 continuation byte begins a character however the text is stepped
// through, so cuts and starts are moved onto such bytes.
std::string_view CutAt(std::string_view text, std::size_t end) {
  end = std::min(end, text.size());
  while (end < text.size() && IsContinuationByte(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(0, end);
}

std::size_t CharStartAtOrBefore(std::string_view text, std::size_t pos) {
  while (pos > 0 && IsContinuationByte(static_cast<unsigned char>(text[pos]))) --pos;
  return pos;
}

// npos when every word COLOR before c has a value ending by c + 1; otherwise a word before c
// whose value does not (so neither c nor any word after that one is sure to be searched from).
//
// A search tests the same places in the text cut at c + 1 + reach as in the whole text up to
// c + 1, so a value found there that ends by c + 1 is the value; one that ends later, or none,
// means the real one ends later too. The words far before c are not looked at one by one: the
// first value at or after p ends by c + 1, and every word whose scan starts by p finds a value
// no later than that one's place.
std::size_t Blocker(std::string_view text, const ColorTable& table, std::size_t c,
                    std::size_t reach, std::size_t window) {
  const std::string_view cut = CutAt(text, c + 1 + reach);
  std::size_t checkedFrom = c;  // the words in [checkedFrom, c) have been looked at
  for (std::size_t back = std::max<std::size_t>(window, 1);; back *= 2) {
    const std::size_t p = CharStartAtOrBefore(text, c > back ? c - back : 0);
    const std::size_t from = p > kWordToScan ? p - kWordToScan : 0;
    for (std::size_t word = FindColorWord(cut, from); word < checkedFrom;
         word = FindColorWord(cut, word + 1)) {
      const std::optional<Selection> value = FindValueBehindColorWord(cut, word, table);
      if (!value || value->start + value->length > c + 1) return word;
    }
    checkedFrom = from;
    if (from == 0) return kNpos;
    const std::optional<Selection> anchor = FindColourValue(cut, p, table);
    if (anchor && anchor->start + reach <= c + 1) return kNpos;
  }
}

}  // namespace

namespace color_reach {

// The longest prefix of a written form and the longest name or run of digits, each character
// up to four bytes in the text (a character may be longer than the upper-case letter it stands
// for).
std::size_t WalkReach(const ColorTable& table) {
  std::size_t prefix = 0;
  for (const FormRule& rule : kWrittenForms) prefix = std::max(prefix, rule.prefix.size());
  std::size_t longest = kHexDigitCount;
  for (std::size_t i = 0; i < table.Lines().size(); ++i)
    longest = std::max(longest, table.NameOf(i).size());
  return 4 * (prefix + longest);
}

std::vector<Selection> WalkValuesIn(std::string_view text, const ColorTable& table,
                                    std::size_t begin, std::size_t end, std::size_t window) {
  std::vector<Selection> values;
  end = std::min(end, text.size());
  if (begin >= end) return values;
  const std::size_t reach = WalkReach(table);
  // Values that begin before end are found in this cut as in the whole text.
  const std::string_view cut = CutAt(text, end + reach);
  ValueWalk walk(cut, Reach::Color(table));
  // A word wholly before begin: every value before the one it leads to ends by its second byte.
  std::size_t limit = begin;
  for (int tries = 0; tries < kMaxCandidates; ++tries) {
    const std::size_t c = FindLastColorWord(text.substr(0, limit));
    if (c == kNpos) break;
    const std::size_t blocker = Blocker(text, table, c, reach, window);
    if (blocker == kNpos) {
      walk.ContinueIn(cut, Selection{c, 0});
      break;
    }
    limit = blocker;
  }
  while (const std::optional<Selection> v = walk.Next()) {
    if (v->start >= end) break;
    if (v->start + v->length > begin) values.push_back(*v);
  }
  return values;
}

}  // namespace color_reach
}  // namespace tintel
