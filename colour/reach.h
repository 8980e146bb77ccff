#pragma once

// What the program takes for a colour value: a reach. The searches, the walk over every value,
// the count, the swatches, the conversion, the overview and tintel-cli all take one Reach where
// they once took the bare colour table, and ask it the questions below. Each question is answered
// in colour/reach.cpp by one switch over ReachKind, built with -Werror=switch: a new reach is one
// enumerator, one row of kReachNames, and one case in each of those switches calling the
// functions of its own module (today's reach: colour/color_reach.h).
//
// Every reach hands out its values as a Selection of the text (the bytes of the value, as a
// search selects them), in walk order, and is asked about a value at its place in the text:
//   (a) the next / previous value from a selection       FindNextColorIn, FindPrevColorIn
//   (b) every value in order                              FindWalkValues (ValueWalk,
//                                                         WalkInParallel), WalkValuesIn
//   (c) the value's key, which convert-all compares       ValueKey, ValueKeyEquals, ChangeKeyOf
//   (d) its six-digit code and screen colour              ShowValue
//   (e) a new code written in the value's own form        WriteCode
//
// The CSS reach (colour/css_*, to come) plugs in as ReachKind::kCss, bounded: a value there
// carries its Selection, its form row (the CSS written forms, each with its reader and writer),
// and its 8-bit sRGB colour with alpha and a flag for a colour clipped to sRGB; its module gives
// the five answers above from that, reading the value again at its selection where it is asked
// (the walk itself hands out selections only, so that it stays as fast as today's). Its key is
// the six-digit code, so that convert-all meets every written form of a colour; its writer keeps
// the form (hex length and case, function name, separators, units, alpha). Where a conversion
// changes what the walk finds behind a value (WriteLeavesPlainWalk) it must say so; a reach
// whose values never change the walk behind them answers false.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>
#include <memory>

#include "colour/colour_code.h"
#include "colour/colour_scan.h"
#include "colour/css_scan.h"
#include "colour/find_color.h"

namespace tintel {

class ColorTable;
class CssScanCache;

enum class ReachKind {
  kColor,  // the values behind the word COLOR, in the forms of colour/written_forms.h
  kCss,    // every CSS and HTML colour literal where a colour can stand (colour/css_forms.h)
};

// What a reach is called on the command line and in tintel.ini, and what it reaches, for --help.
struct ReachName {
  ReachKind kind;
  std::string_view name;
  std::string_view reaches;
};

inline constexpr std::array kReachNames = {
    ReachName{ReachKind::kColor, "color",
              "the values behind the word COLOR (bgcolor=#ff0000, color: navy), anywhere"},
    ReachName{ReachKind::kCss, "css",
              "every colour literal of CSS and HTML where a colour can stand: declarations of "
              "style sheets, <style> and style=\"...\" (#f00, #ff000080, rgb(), hsl(), hwb(), "
              "lab(), lch(), oklab(), oklch(), names), the attributes bgcolor, text, link, "
              "vlink, alink, color, fill, stroke, stop-color, flood-color, lighting-color"},
};

// The reach a name stands for, or nothing.
std::optional<ReachKind> ReachKindNamed(std::string_view name);
std::string_view NameOfReach(ReachKind kind);

// A reach: its kind, the colour table its names come from, and its options. A small value, copied
// freely; it refers to the table, which must outlive every copy.
class Reach {
 public:
  // Today's search, the default: every value behind a word COLOR, not bounded to declarations.
  static Reach Color(const ColorTable& table) { return Reach(ReachKind::kColor, table, false); }
  static Reach Of(ReachKind kind, const ColorTable& table);
  // The CSS reach over a page or a style sheet (kAuto: told by the text, see
  // CssDocumentOfText). Its scan is kept in cache for the text of the given generation (a box
  // counts its changes; 0 for a text that never changes), shared by every copy; a fresh one
  // when none is given.
  static Reach Css(const ColorTable& table, CssDocument document = CssDocument::kAuto,
                   std::uint64_t generation = 0, std::shared_ptr<CssScanCache> cache = {});

  ReachKind Kind() const { return kind_; }
  const ColorTable& Table() const { return *table_; }
  // Whether values are looked for only where a colour can stand (declaration values and colour
  // attributes), never in prose, scripts, comments or selectors.
  bool Bounded() const { return bounded_; }

  // The CSS reach's options: what kind of text it scans, the generation of the text, the scan
  // kept for it.
  CssDocument Document() const { return document_; }
  std::uint64_t Generation() const { return generation_; }
  CssScanCache& Cache() const { return *cache_; }
  // The same reach with a scan kept for its own texts alone: for a thread that works on texts no
  // other copy is asked about, so that it neither waits for the shared cache nor pushes the
  // others' scans out of it.
  Reach Unshared() const;

 private:
  Reach(ReachKind kind, const ColorTable& table, bool bounded)
      : kind_(kind), table_(&table), bounded_(bounded) {}

  ReachKind kind_;
  const ColorTable* table_;
  bool bounded_;
  CssDocument document_ = CssDocument::kAuto;
  std::uint64_t generation_ = 0;
  std::shared_ptr<CssScanCache> cache_;
};

// (b) The walk's searches, several at a time (see ValueWalk): each from the value before (from the
// start of text when there is none). Fills out from its start until it is full or the walk ends.
WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after, const Reach& reach,
                          std::span<Selection> out);
// The same, filling in only values whose key may equal wanted (not empty): every value whose key
// does, and maybe some others. Stops also behind the first value searched for that begins at or
// after until.
WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after, const Reach& reach,
                          std::span<Selection> out, std::string_view wanted, std::size_t until);

// The values of the walk over the whole text that overlap [begin, end), in order, reading little
// more than those bytes (see colour/walk_in_range.h). No byte of text at or after
// end + WalkReach(reach) + 3 is read.
std::vector<Selection> WalkValuesIn(std::string_view text, const Reach& reach, std::size_t begin,
                                    std::size_t end, std::size_t window = 1024);
std::size_t WalkReach(const Reach& reach);

// The same values with the colour each is shown in (ShowValue's), of a text length bytes long
// that read hands out a stretch at a time; nothing where the reach needs the text at hand
// (WalkValuesIn). The CSS reach keeps its scan and reads only the bytes around the changes
// since it was last asked.
struct ShownValue {
  Selection value;
  ScreenColour colour = 0;
  double alpha = 1;  // below 1: its swatch is drawn over a checker pattern
  friend bool operator==(const ShownValue&, const ShownValue&) = default;
};
std::optional<std::vector<ShownValue>> ShownValuesReading(std::size_t length,
                                                          const CssTextReader& read,
                                                          const Reach& reach, std::size_t begin,
                                                          std::size_t end);

// (c) The key of the value at value in text: what convert-all compares. Today's reach: the value
// as written, upper-cased (so "ff0000", "#FF0000" and "\"ff0000" are one key and "red" another).
std::string ValueKey(std::string_view text, Selection value, const Reach& reach);
// Whether every value's key is its text upper-cased (so that a key can be told from the value's
// bytes, as the walk's filter and a set of changes do).
bool KeyIsUpperCasedText(const Reach& reach);
// Whether the value's key is key, without making it where that can be spared.
bool ValueKeyEquals(std::string_view text, Selection value, std::string_view key,
                    const Reach& reach);

// The key that a before colour as the user writes it stands for (the text of txtB, the FROM of a
// map line: a code, with or without #, or a name of the table), or nothing when it is neither.
// Today's reach: a code stands for the values written as that code, a name for the values written
// as that name (upper-cased).
std::optional<std::string> ChangeKeyOf(std::string_view before, const Reach& reach);

// The key a change's before (a convert-all's txtB, already trimmed and upper-cased; --from)
// converts: today's reach, the text itself; the CSS reach, the code of the colour it writes
// (ChangeKeyOf), so that "red", "#f00" and "FF0000" convert the same values.
std::string BeforeKey(std::string_view before, const Reach& reach);

// Whether convert-all from code (the code the palette shows for a value) converts the values of
// key. Today's reach: only when key is that code; never a name, which shows as its table's code.
bool KeyReachedByCode(std::string_view key, std::string_view code, const Reach& reach);

// (d) What txtB and cPicB show for a value's text: its six-digit code and screen colour (today's
// reach: the upper-cased text where it is a code, else the table's code of the name). Nothing for
// an empty text.
std::optional<BeforeColour> ShowValue(std::string_view value, const Reach& reach);
// Whether ShowValue shows an upper-cased value as itself (today's reach: a code that is no name
// of the table; a name of six letters such as YELLOW shows as its table's code).
bool ShowsAsWritten(std::string_view upper, const Reach& reach);

// (e) The text that replaces the value at value in text when it becomes code (a colour code):
// code written in the value's own form. Today's reach: the bare code.
std::string WriteCode(std::string_view text, Selection value, std::string_view code,
                      const Reach& reach);

// Whether WriteCode writes every value as the bare code (today's reach), so that a caller that
// writes many values need not ask it of each.
bool WritesBareCode(const Reach& reach);

// Whether, once the value at value in text is replaced by written (WriteCode), the walk after it
// may go otherwise than a walk over text as it stands would after value.
bool WriteLeavesPlainWalk(std::string_view text, Selection value, std::string_view written,
                          const Reach& reach);
// Whether every value written as written may leave the plain walk (so that only a walk over the
// converted text can follow), told from written alone.
bool WrittenAlwaysLeavesPlainWalk(std::string_view written, const Reach& reach);

}  // namespace tintel
