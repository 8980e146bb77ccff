#pragma once

// What the CSS reach does with the values of its scan: steps from value to value, converts one
// value or every value of some colours (each written in its own form), and counts the colours
// with their written forms. The scan is made once per text; every question after it is a
// binary search in its list.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "colour/colour_changes.h"
#include "colour/colour_code.h"
#include "colour/colour_scan.h"
#include "colour/css_colour_count.h"
#include "colour/css_scan.h"
#include "colour/find_color.h"
#include "colour/source_view.h"

namespace tintel {

class ColorTable;

// The values of one text, in order.
class CssValues {
 public:
  CssValues() = default;
  CssValues(std::string_view text, const ColorTable& table, CssDocument document)
      : scan_(ScanCss(text, table, document)) {}
  explicit CssValues(std::vector<CssValue> values) {
    scan_.values = CssValueList(std::move(values));
  }
  explicit CssValues(CssScan scan) : scan_(std::move(scan)) {}

  const CssValueList& All() const { return scan_.values; }
  const CssScan& Scan() const { return scan_; }

  // The first value beginning after the selection's start (at or after the caret when
  // nothing is selected), or nothing.
  std::optional<CssValue> NextAfter(Selection from) const;
  // The last value beginning before the selection's start, or nothing.
  std::optional<CssValue> PreviousBefore(Selection from) const;
  // The value that begins exactly at start, or nothing.
  std::optional<CssValue> At(std::size_t start) const;
  // The values that overlap [start, end): the first and one past the last.
  std::pair<std::size_t, std::size_t> Overlapping(std::size_t start, std::size_t end) const;

 private:
  CssScan scan_;
};

// One colour to become another: every value whose code is from becomes to.
struct CssColourChange {
  std::string from;  // six digits, upper case
  std::string to;    // six digits as typed
};

// The value written in its own form for the colour code to (six hexadecimal digits), or
// nothing when to is no code or the value cannot be written again.
std::optional<std::string> WriteCssValue(std::string_view text, const CssValue& value,
                                         std::string_view to);

// The replacements that convert every value of text whose code is one change's from, in
// order. Values that already read as their new colour are left as they are.
std::vector<Replacement> PlanCssChanges(std::string_view text, const CssValues& values,
                                        const std::vector<CssColourChange>& changes);

// A value that convert-all of the CSS reach converts: where it stands, the change of the set that
// converts it, and its new text (the change's code written in the value's form).
struct CssConvertedValue {
  Selection value;
  std::uint32_t change = 0;
  std::string written;
};
// Takes the next converted values, a stretch of the text at a time, in order (they may be moved
// out); 0 to go on, anything else stops the conversion and is returned by it.
using CssConvertedSink = std::function<int(std::vector<CssConvertedValue>&)>;

// Convert-all by a set of changes in the CSS reach (reach is one; its document is the text's)
// with the text scanned a part at a time (ScanCssInPartsWhile, parts of about jobs stretches of
// stretchBytes): the values PlanConvertAll replaces there, in order, with the same new texts,
// while no more than a part's values are ever held. A value written in its own form leaves the
// scan around it as it was, so the scan of the text as it came serves every value. Each part's
// values are converted on up to jobs threads too, and handed to take on the calling thread. 0,
// or what take returned to stop.
int ConvertCssInParts(std::string_view text, const ColourChanges& changes, const Reach& reach,
                      unsigned jobs, const CssConvertedSink& take,
                      std::size_t stretchBytes = std::size_t{1} << 20);

// The rows of text's values, in the order of their first value.
std::vector<CssColourRow> CountCssColours(std::string_view text, const CssValues& values);

// A literal standing alone (a value's text, as the windows hand it over): its row and colour,
// or nothing.
struct CssLiteral {
  std::size_t row = 0;
  CssColour colour;
};
std::optional<CssLiteral> ReadCssLiteral(std::string_view text, const ColorTable& table);

// The scan of the texts a reach was last asked about, kept while they stand: one scan serves
// every search, walk and question until the text changes. A text is told by where its bytes
// are, its length and the generation its owner gives it (a box counts its changes); a text
// that is the start of one scanned (a prefix read of the box) is served by that scan. Safe
// to share between threads.
class CssScanCache {
 public:
  CssScanCache();

  std::shared_ptr<const CssValues> ValuesOf(std::string_view text, const ColorTable& table,
                                            CssDocument document, std::uint64_t generation);
  // The same for a text of length bytes that read hands out a stretch at a time (as a box
  // holds it, around its gap): after a change it reads only the bytes around it.
  std::shared_ptr<const CssValues> ValuesOf(std::size_t length, const CssTextReader& read,
                                            const ColorTable& table, CssDocument document,
                                            std::uint64_t generation);
  // The same, for a question answered at once: each thread remembers the text it asked about
  // last and is answered again without the lock while the cache has not changed, so that the
  // threads of a walk asking about every value do not queue for it. The values stay while the
  // calling thread asks about the same text.
  const CssValues& ValuesHere(std::string_view text, const ColorTable& table, CssDocument document,
                              std::uint64_t generation);

  // The owner's text became generation: the bytes [position, position + removed) of the text
  // before became inserted bytes. Told of every change, the cache scans only around them.
  void Edited(std::uint64_t generation, std::size_t position, std::size_t removed,
              std::size_t inserted);

 private:
  struct Entry {
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint64_t generation = 0;
    CssDocument document = CssDocument::kPage;
    std::shared_ptr<const CssValues> values;
  };
  // The changes since generation base, merged into one: [start, oldEnd) of that text is
  // [start, newEnd) of the text of generation to.
  struct Edit {
    std::uint64_t base = 0;
    std::uint64_t to = 0;
    std::size_t start = 0;
    std::size_t oldEnd = 0;
    std::size_t newEnd = 0;
  };
  // text: the whole text where the caller holds it, else nothing (read is asked).
  std::shared_ptr<const CssValues> Lookup(std::optional<std::string_view> text, std::size_t length,
                                          const CssTextReader& read, const ColorTable& table,
                                          CssDocument document, std::uint64_t generation);

  std::mutex mutex_;
  // Changes whenever an entry or the edit does; never the same in two caches.
  std::atomic<std::uint64_t> stamp_;
  std::array<Entry, 3> entries_;
  std::size_t next_ = 0;
  std::optional<Edit> edit_;
};

class Reach;
struct ShownValue;

// The CSS reach's answers (ReachKind::kCss), called by colour/reach.cpp.
namespace css_reach {

std::optional<Selection> FindNext(std::string_view text, Selection from, const Reach& reach);
std::optional<Selection> FindPrev(std::string_view text, Selection from, const Reach& reach);
// The values after after, in order; with a wanted code only those of that code, stopping behind
// the first value at or after until.
WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after, const Reach& reach,
                          std::span<Selection> out, std::string_view wanted = {},
                          std::size_t until = std::string_view::npos);
std::vector<Selection> WalkValuesIn(std::string_view text, const Reach& reach, std::size_t begin,
                                    std::size_t end);
std::vector<ShownValue> ShownValuesReading(std::size_t length, const CssTextReader& read,
                                           const Reach& reach, std::size_t begin, std::size_t end);
// The value's six-digit code (its key), or empty where it is none.
std::string ValueKey(std::string_view text, Selection value, const Reach& reach);
std::optional<BeforeColour> ShowValue(std::string_view value, const Reach& reach);
std::string WriteCode(std::string_view text, Selection value, std::string_view code,
                      const Reach& reach);
// The code a before colour stands for: a code with or without #, or a name of the table.
std::optional<std::string> ChangeKeyOf(std::string_view before, const Reach& reach);

}  // namespace css_reach

}  // namespace tintel
