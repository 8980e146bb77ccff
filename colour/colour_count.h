#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/colour_code.h"
#include "colour/find_color.h"
#include "colour/reach.h"

namespace tintel {

// Where a value stands: which of the counted texts, and its byte offset there.
struct ValuePlace {
  std::size_t document = 0;
  std::size_t offset = 0;
  friend bool operator==(const ValuePlace&, const ValuePlace&) = default;
};

// One written value, upper-cased: the way convert-all compares values, so "ff0000",
// "#FF0000" and "\"ff0000" are one row and "red" is another under the same code.
struct ColourRow {
  std::string value;        // the value as written, upper-cased
  std::string code;         // what txtB shows on landing on it
  ScreenColour colour = 0;  // what cPicB shows
  std::size_t count = 0;
  ValuePlace first;
  // Whether convert-all with this row's code in txtB converts this value (KeyReachedByCode): in
  // today's reach only when the value upper-cased is that very code (hex values, six-character
  // names left unresolved), never a name shown as the code of the table.
  bool convertAllReaches = false;
};

// A value of the walk, for a caller that wants to go from a row to its occurrences.
struct ValueOccurrence {
  std::size_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t row = 0;  // index into Rows()
};

struct ColourTotals {
  std::size_t codes = 0;        // distinct non-empty codes among the rows
  std::size_t values = 0;       // rows: distinct written values
  std::size_t occurrences = 0;  // values walked, all rows together
};

// Counts the values of the one walk (see ValueWalk) over one text or several, grouped by the
// written value upper-cased. Costs one walk and a hash probe per value; distinct values are
// usually short ASCII, which are keyed by their bytes packed into one word. On a large text
// the walk runs on a thread of its own and hands its values over in chunks, so that the
// probes are made beside it and the count takes little longer than the walk alone.
class ColourCount {
 public:
  // Texts from this size on are walked on a second thread.
  static constexpr std::size_t kWalkAsideFrom = std::size_t{1} << 20;

  explicit ColourCount(bool keepOccurrences = false) : keepOccurrences_(keepOccurrences) {}

  // Counts every value the walk over text selects, as the text numbered document. Stops early,
  // returning false, once *stop becomes true (the count is then incomplete).
  bool Add(std::string_view text, const Reach& reach, std::size_t document = 0,
           const std::atomic<bool>* stop = nullptr);

  // Forgets what was counted, keeping the memory for the next count.
  void Clear();

  // From which text size on Add walks on a second thread (kWalkAsideFrom unless set): the
  // rows are the same either way.
  void WalkAsideFrom(std::size_t bytes) { walkAsideFrom_ = bytes; }
  // The threads that walk a large text (WalkThreads() unless set; -j in tintel-cli). With one,
  // the count walks on the calling thread.
  void WalkOn(unsigned threads) { walkThreads_ = threads; }
  // Told now and then, while a text is added, that its values before an offset are counted: for
  // a caller that gives back the memory of the text behind the count.
  void TellCounted(std::function<void(std::size_t offset)> counted) {
    counted_ = std::move(counted);
  }

  // The rows, numbered in the order of their first occurrence. A row is made on demand, so
  // that a caller showing a few of many rows pays for those few.
  std::size_t RowCount() const { return entries_.size(); }
  ColourRow Row(std::size_t i) const;
  std::size_t CountOf(std::size_t i) const { return slots_[entries_[i].slot].count; }
  std::vector<ColourRow> Rows() const;
  // Hands take(row, count, value, code) every row in the order of OrderByCount: what a listing
  // prints, without the rest of a ColourRow.
  using RowLister = std::function<void(std::uint32_t row, std::size_t count, std::string_view value,
                                       std::string_view code)>;
  void ListByCount(const RowLister& take) const;
  ColourTotals Totals() const;

  // Row numbers sorted: most counted first, then by value byte for byte; or by code, then by
  // value.
  std::vector<std::uint32_t> OrderByCount() const;
  std::vector<std::uint32_t> OrderByCode() const;

  // Every value walked, in walk order (empty unless asked for at construction).
  const std::vector<ValueOccurrence>& Occurrences() const { return occurrences_; }

 private:
  struct Entry {
    std::uint64_t key;  // the packed value, or kLongKey | index into longValues_
    std::size_t offset;
    std::uint32_t document;
    std::uint32_t shown;  // index into shown_, or kShownIsValue
    std::uint32_t slot;   // where its count is
  };
  // A row as its order by count compares it.
  struct Ranked {
    std::uint64_t key;
    std::uint32_t count;
    std::uint32_t entry;
    std::uint32_t shown;
  };
  struct Slot {
    std::uint64_t key = 0;  // the packed value, or kLongKey | a hash of it; 0: empty
    std::uint32_t entry = 0;
    std::uint32_t count = 0;
  };

  // The key of a value; a long one leaves its upper-cased text in upper_.
  std::uint64_t KeyOf(std::string_view value);
  bool AddHere(std::string_view text, const Reach& reach, std::size_t document,
               const std::atomic<bool>* stop);
  bool AddBesideTheWalk(std::string_view text, const Reach& reach, std::size_t document,
                        const std::atomic<bool>* stop, unsigned threads);
  void CountValues(std::string_view text, const Selection* values, std::size_t n,
                   const Reach& reach, std::size_t document);
  bool ValueLess(std::uint32_t a, std::uint32_t b) const;
  std::vector<Ranked> RankByCount() const;
  std::uint32_t Count(std::uint64_t key, const Reach& reach, std::size_t document,
                      std::size_t offset);
  std::uint32_t NewEntry(std::uint64_t key, const Reach& reach, std::size_t document,
                         std::size_t offset, std::uint32_t slot);
  void Grow();
  std::string ValueOf(const Entry& entry) const;

  bool keepOccurrences_;
  std::size_t walkAsideFrom_ = kWalkAsideFrom;
  unsigned walkThreads_ = 0;
  std::function<void(std::size_t)> counted_;
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
  std::vector<std::string> longValues_;
  std::string upper_;
  std::vector<BeforeColour> shown_;
  std::vector<ValueOccurrence> occurrences_;
  std::size_t walked_ = 0;
  std::optional<Reach> reach_;  // of the last text added
};

}  // namespace tintel
