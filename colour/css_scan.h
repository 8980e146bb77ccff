#pragma once

// The CSS reach's scan: every colour literal of a page or style sheet where a colour can
// stand (declaration values of style sheets, <style> elements and style attributes; HTML's
// legacy colour attributes; SVG's colour attributes), in the written forms of
// colour/css_forms.h. Never in prose, scripts, comments, selectors, strings or url().

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "colour/css_colour.h"
#include "colour/css_forms.h"

namespace tintel {

class ColorTable;

// What kind of text is scanned: a page (HTML, SVG, anything with markup) or a style sheet.
// kAuto: told by the text itself (CssDocumentOfText).
enum class CssDocument : std::uint8_t { kPage, kStyleSheet, kAuto };

// A style sheet by its file name: ends in ".css" (any case).
CssDocument CssDocumentOf(std::string_view path);
// A page when its first character other than blanks (and a byte order mark) is "<", else a
// style sheet.
CssDocument CssDocumentOfText(std::string_view text);

// One colour literal found: its bytes, the row of its written form, where it stands, its
// colour.
struct CssValue {
  std::size_t start = 0;
  std::uint32_t length = 0;
  std::uint8_t row = 0;  // index into kCssForms
  CssPlace place = CssPlace::kStyleSheet;
  CssColour colour;

  std::size_t End() const { return start + length; }
  const CssFormRow& Form() const { return kCssForms[row]; }
};

// A place where a scan stands at the top of the text, outside every tag of a page or every
// rule of a style sheet, and how many values lie before it: what the scan finds behind such a
// place depends on the text from there on alone, so an edit is scanned again from the place
// before it to the first place after it where the scan of the text as it was stood too.
struct CssCheckpoint {
  std::size_t pos = 0;
  std::size_t values = 0;
};
inline constexpr std::size_t kCssCheckpointBytes = std::size_t{64} << 10;

// The values of a scan in order, kept in blocks that a scan shares with the scans made from
// it: the scan of an edited text keeps the blocks before and behind the edit as they are
// (those behind it read moved by the edit's change of length) and holds only the values
// around the edit anew, and the scan on several threads keeps each thread's block. A value is
// handed out by value, with its place as it stands in the text.
class CssValueList {
 public:
  using Block = std::vector<CssValue>;

  CssValueList() = default;
  explicit CssValueList(Block values);
  CssValueList(const CssValueList& other) : pieces_(other.pieces_), ends_(other.ends_) {}
  CssValueList(CssValueList&& other) noexcept
      : pieces_(std::move(other.pieces_)), ends_(std::move(other.ends_)) {}
  CssValueList& operator=(const CssValueList& other) {
    pieces_ = other.pieces_;
    ends_ = other.ends_;
    return *this;
  }
  CssValueList& operator=(CssValueList&& other) noexcept {
    pieces_ = std::move(other.pieces_);
    ends_ = std::move(other.ends_);
    return *this;
  }

  std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool empty() const { return size() == 0; }
  CssValue operator[](std::size_t i) const;

  class Iterator {
   public:
    using value_type = CssValue;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    CssValue operator*() const {
      CssValue v = *at_;
      v.start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(v.start) + shift_);
      return v;
    }
    Iterator& operator++() {
      if (++at_ == end_) Enter(piece_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    // The value's place alone, without a copy of the rest.
    std::size_t Start() const {
      return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at_->start) + shift_);
    }
    std::uint32_t Length() const { return at_->length; }

   private:
    friend class CssValueList;
    Iterator(const CssValueList* list, std::size_t piece, std::size_t offset);
    void Enter(std::size_t piece);
    const CssValueList* list_ = nullptr;
    std::size_t piece_ = 0;
    const CssValue* at_ = nullptr;
    const CssValue* end_ = nullptr;
    std::ptrdiff_t shift_ = 0;
  };
  Iterator begin() const { return IteratorAt(0); }
  Iterator end() const { return Iterator(); }
  // The value at index i on, or end() where i is size().
  Iterator IteratorAt(std::size_t i) const;

  // Tells the list that the next question is likely about value i (where a walk stopped).
  void Expect(std::size_t i) const { hint_.store(i, std::memory_order_relaxed); }
  // The index of the first value beginning at or after pos, and of the first ending after pos.
  std::size_t FirstStartingAt(std::size_t pos) const;
  std::size_t FirstEndingAfter(std::size_t pos) const;

  // Appends the values [first, last) of block, read moved by shift.
  void Append(std::shared_ptr<const Block> block, std::size_t first, std::size_t last,
              std::ptrdiff_t shift = 0);
  // Appends the values [first, last) of other, moved by shift, sharing its blocks.
  void AppendFrom(const CssValueList& other, std::size_t first, std::size_t last,
                  std::ptrdiff_t shift = 0);

  // The values copied into one vector.
  std::vector<CssValue> Flat() const;
  // Hands the values over in order, a piece's run at a time, without a copy where a piece is
  // not read moved (every piece of a fresh scan); a moved piece is handed over as a moved copy.
  void ForEachRun(const std::function<void(std::span<const CssValue>)>& take) const;
  // How many of the values are held in blocks other holds too (read as other holds them or
  // moved): what a scan made from other did not hold anew.
  std::size_t SharedWith(const CssValueList& other) const;

 private:
  struct Piece {
    std::shared_ptr<const Block> block;
    std::size_t first = 0;  // its values are (*block)[first, first + its count)
    std::ptrdiff_t shift = 0;
  };
  // FirstStartingAt without the hint.
  std::size_t Search(std::size_t pos) const;
  // The index of the first value for which before(value, pos read moved by its piece) is false.
  template <typename Before>
  std::size_t FirstNotBeforeAll(std::size_t pos, Before before) const;
  // The piece that holds value i.
  std::size_t PieceOf(std::size_t i) const;
  std::size_t PieceStart(std::size_t p) const { return p == 0 ? 0 : ends_[p - 1]; }

  std::vector<Piece> pieces_;
  std::vector<std::size_t> ends_;  // the values up to the end of each piece
  // The last answer of FirstStartingAt: a walk and a conversion ask in order, each time
  // about the value behind the one before, which this finds without a search. Only a guess,
  // checked before it is used, so threads asking at once need no lock.
  mutable std::atomic<std::size_t> hint_ = 0;
  mutable std::atomic<std::size_t> pieceHint_ = 0;
};

// The values of a text with the places, one every kCssCheckpointBytes or so, that an edit is
// scanned again from.
struct CssScan {
  CssValueList values;
  std::vector<CssCheckpoint> checkpoints;
};
CssScan ScanCss(std::string_view text, const ColorTable& table, CssDocument document);

// The same scan in stretches on up to jobs threads, joined where the scan over the whole text
// meets each stretch's own scan. Stretches are at least stretchBytes long.
CssScan ScanCssOnThreads(std::string_view text, const ColorTable& table, CssDocument document,
                         unsigned jobs, std::size_t stretchBytes = std::size_t{256} << 10);

// The same scan handed to take a part at a time, in order, each part as the runs its blocks hold
// (values live through their call), for a reader that counts or converts and need not hold every
// value of a large text: parts of about jobs stretches, each scanned as ScanCssOnThreads scans.
void ScanCssInParts(std::string_view text, const ColorTable& table, CssDocument document,
                    unsigned jobs, const std::function<void(std::span<const CssValue>)>& take,
                    std::size_t stretchBytes = std::size_t{1} << 20);
// The same, each part's values as one list, for a reader that may stop early: take returns whether
// to go on, and the scan ends at the first part it declines.
void ScanCssInPartsWhile(std::string_view text, const ColorTable& table, CssDocument document,
                         unsigned jobs, const std::function<bool(const CssValueList&)>& take,
                         std::size_t stretchBytes = std::size_t{1} << 20);

// The scan of text made from before, the scan of the text it was, where the bytes [start,
// oldEnd) of that text became [start, newEnd) of this one; the same as ScanCss(text).
CssScan RescanCss(std::string_view text, const ColorTable& table, CssDocument document,
                  const CssScan& before, std::size_t start, std::size_t oldEnd, std::size_t newEnd);

// The scan of an edited text as RescanCss makes it, reading only a window of the text around
// the edit: read(from, length) hands out the bytes [from, from + length) of the text (valid
// until its next call), which is length bytes long. Reads wider windows until the scan meets
// the scan before the edit, or the whole text.
using CssTextReader = std::function<std::string_view(std::size_t from, std::size_t length)>;
CssScan RescanCssReading(const CssTextReader& read, std::size_t length, const ColorTable& table,
                         CssDocument document, const CssScan& before, std::size_t start,
                         std::size_t oldEnd, std::size_t newEnd);

// Every colour literal of text in order. Malformed input (an unterminated comment, string,
// function or <style>, a value CSS would not take) is left out, and the scan goes on behind
// it wherever CSS would.
std::vector<CssValue> ScanCssValues(std::string_view text, const ColorTable& table,
                                    CssDocument document);

// The values of one declaration list (a style attribute's value).
std::vector<CssValue> ScanCssDeclarations(std::string_view text, const ColorTable& table);

// Whether a property's value can hold a colour name (or quirks mode's bare six digits):
// custom properties, the properties that take a colour, any *-color, background-*, border-*,
// outline-*. Compared without case.
bool PropertyTakesColourName(std::string_view property);

}  // namespace tintel
