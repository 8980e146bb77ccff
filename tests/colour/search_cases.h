#pragma once

// What the search tests share: a table like the shipped one but with traps, and a runner that
// compares the engine with the literal search on a random case for many start selections.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "colour/color_table.h"
#include "colour/memory_source_view.h"
#include "colour/reach.h"
#include "colour/value_walk.h"
#include "tests/colour/reference/find_reference.h"
#include "tests/colour/reference/marked_text.h"
#include "tests/colour/reference/random_documents.h"

namespace tintel::testing {

inline const ColorTable& ExampleTable() {
  static const ColorTable table(std::vector<std::string>{
      "FF0000:RED", "000080:NAVY", "0000FF:BLUE", "8A2BE2:BLUEVIOLET", "C0C0C0:SILVER",
      "00FF00:lime", "123456:", "NOCOLON", "FFFFFF:WHITE"});
  return table;
}

// Every value of the walk over text, in order.
inline std::vector<Selection> WholeWalk(std::string_view text, const ColorTable& table) {
  std::vector<Selection> values;
  ValueWalk walk(text, Reach::Color(table));
  while (const std::optional<Selection> v = walk.Next()) values.push_back(*v);
  return values;
}

// Runs search on a view made from a marked text; gives the marked text afterwards.
template <typename Search>
std::string RunMarked(Search search, std::string_view marked, const ColorTable& table,
                      std::string* returned = nullptr) {
  const MarkedText m = ParseMarked(marked);
  MemorySourceView view(m.text, m.selection.start, m.selection.length);
  std::string result;
  // The engine takes today's reach, the literal search the bare table it was written for.
  if constexpr (std::is_invocable_v<Search, SourceView&, const Reach&>) {
    result = search(view, Reach::Color(table));
  } else {
    result = search(view, table);
  }
  if (returned) *returned = result;
  EXPECT_EQ(result, view.SelText()) << marked;
  return WriteMarked(view.Text(), {view.SelStart(), view.SelLength()});
}

// One example: the text before the search and after it ("|" caret, "{...}" selection).
struct SearchCase {
  const char* from;
  const char* to;
};

// Runs an example on the engine and on the literal search, so both are held to it.
template <typename Engine, typename Reference>
void ExpectEngineAndReference(Engine engine, Reference reference, const SearchCase& c,
                              const ColorTable& table) {
  EXPECT_EQ(RunMarked(engine, c.from, table), c.to) << "engine, from " << c.from;
  EXPECT_EQ(RunMarked(reference, c.from, table), c.to) << "reference, from " << c.from;
}

// Compares the engine's search with the literal one from selection from; false on a mismatch.
template <typename Engine, typename Reference>
bool SameResult(Engine engine, Reference reference, const RandomCase& c, Selection from) {
  MemorySourceView fast(c.text, from.start, from.length);
  MemorySourceView slow(c.text, from.start, from.length);
  const std::string fastText = engine(fast, Reach::Color(c.table));
  const std::string slowText = reference(slow, c.table);
  const Selection fastSel{fast.SelStart(), fast.SelLength()};
  const Selection slowSel{slow.SelStart(), slow.SelLength()};
  if (fastText == slowText && fastSel == slowSel) return true;
  std::string table;
  for (const std::string& line : c.table.Lines()) table += "  [" + line + "]\n";
  ADD_FAILURE() << "from " << WriteMarked(c.text, from) << "\nengine    "
                << WriteMarked(c.text, fastSel) << "\nreference " << WriteMarked(c.text, slowSel)
                << "\ntable:\n"
                << table;
  return false;
}

// For many random cases: every caret and some random selections.
template <typename Engine, typename Reference>
void CompareOnRandomCases(Engine engine, Reference reference, std::uint32_t seed, int cases) {
  RandomDocuments random(seed);
  int failures = 0;
  for (int i = 0; i < cases && failures < 5; ++i) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " case " << i);
    const RandomCase c = random.Next();
    std::vector<Selection> starts;
    for (std::size_t b : RefBoundaries(c.text)) starts.push_back({b, 0});
    for (int k = 0; k < 12; ++k) starts.push_back(random.RandomSelection(c.text));
    for (const Selection& from : starts) {
      if (!SameResult(engine, reference, c, from)) {
        ++failures;
        break;
      }
    }
  }
}

}  // namespace tintel::testing
