// The one place that tells the reaches apart: every question a caller asks of a Reach is answered
// here by a switch over its kind, which calls that reach's own module.

#include "colour/reach.h"

#include "colour/color_reach.h"
#include "colour/color_table.h"
#include "colour/css_reach.h"
#include "colour/upper_case.h"
#include "colour/written_forms.h"

namespace tintel {

// Turns a question about colour values into a call of the color or the css module, so that callers
// hold one Reach and need not know which they have. A Reach is made first, by Of, Css or the
// header's Color; the color module is then handed at most its table, while the css module gets the
// whole Reach, since its document kind, generation and shared scan cache live there. Selections
// found by the searches come back later, with the same text, to be keyed or rewritten. The returns
// behind the switches serve only a kind outside the enumerators.
std::optional<ReachKind> ReachKindNamed(std::string_view name) {
  for (const ReachName& row : kReachNames) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

// The view points into the literals of kReachNames, so it stays valid for the whole run; a kind
// without a row gives an empty view.
std::string_view NameOfReach(ReachKind kind) {
  for (const ReachName& row : kReachNames) {
    if (row.kind == kind) return row.name;
  }
  return {};
}

Reach Reach::Of(ReachKind kind, const ColorTable& table) {
  switch (kind) {
    case ReachKind::kColor:
      return Color(table);
    case ReachKind::kCss:
      // Takes Css's defaults: document kAuto, generation 0 and a fresh cache. Generation 0 stands
      // for a text that never changes, so a caller whose text is edited calls Css itself with its
      // own count.
      return Css(table);
  }
  return Color(table);
}

Reach Reach::Css(const ColorTable& table, CssDocument document, std::uint64_t generation,
                 std::shared_ptr<CssScanCache> cache) {
  Reach reach(ReachKind::kCss, table, true);
  reach.document_ = document;
  reach.generation_ = generation;
  // Cache() dereferences the pointer unchecked, so a CSS reach must never leave here with a null
  // one. Passing the same cache to several calls makes those reaches share one scan.
  reach.cache_ = cache ? std::move(cache) : std::make_shared<CssScanCache>();
  return reach;
}

Reach Reach::Unshared() const {
  Reach reach = *this;
  // The copy keeps table, document and generation; only the cache is replaced. A color reach has
  // none and stays without.
  if (cache_) reach.cache_ = std::make_shared<CssScanCache>();
  return reach;
}

std::optional<Selection> FindNextColorIn(std::string_view text, Selection from,
                                         const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::FindNext(text, from, reach.Table());
    case ReachKind::kCss:
      return css_reach::FindNext(text, from, reach);
  }
  return std::nullopt;
}

std::optional<Selection> FindPrevColorIn(std::string_view text, Selection from,
                                         const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::FindPrev(text, from, reach.Table());
    case ReachKind::kCss:
      return css_reach::FindPrev(text, from, reach);
  }
  return std::nullopt;
}

WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after, const Reach& reach,
                          std::span<Selection> out) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::FindWalkValues(text, after, reach.Table(), out);
    case ReachKind::kCss:
      return css_reach::FindWalkValues(text, after, reach, out);
  }
  return {};
}

// The wanted key must be in the reach's own terms: upper-cased text for color, the colour's code
// for css.
WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after, const Reach& reach,
                          std::span<Selection> out, std::string_view wanted, std::size_t until) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // The key is the text upper-cased: the search's own filter of the text applies.
      return color_reach::FindWalkValues(text, after, reach.Table(), out, wanted, until);
    case ReachKind::kCss:
      return css_reach::FindWalkValues(text, after, reach, out, wanted, until);
  }
  return {};
}

std::vector<Selection> WalkValuesIn(std::string_view text, const Reach& reach, std::size_t begin,
                                    std::size_t end, std::size_t window) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::WalkValuesIn(text, reach.Table(), begin, end, window);
    case ReachKind::kCss:
      // The window is a matter of the color walk alone; the css module is not given it.
      return css_reach::WalkValuesIn(text, reach, begin, end);
  }
  return {};
}

std::optional<std::vector<ShownValue>> ShownValuesReading(std::size_t length,
                                                          const CssTextReader& read,
                                                          const Reach& reach, std::size_t begin,
                                                          std::size_t end) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // Nothing is not the same as an empty list: it sends the caller to WalkValuesIn, where an
      // empty list would mean no values in the range.
      return std::nullopt;
    case ReachKind::kCss:
      return css_reach::ShownValuesReading(length, read, reach, begin, end);
  }
  return std::nullopt;
}

// The css answer is 2^48, larger than any real text, yet small enough that a caller's end +
// WalkReach + 3 does not wrap round. The largest size_t would wrap to a tiny limit there.
std::size_t WalkReach(const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::WalkReach(reach.Table());
    case ReachKind::kCss:
      // The scan needs the whole text: what stands before and after a value decides it.
      return std::size_t{1} << 48;
  }
  return 0;
}

std::string ValueKey(std::string_view text, Selection value, const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // "navy" gives "NAVY", not its table's code. A start beyond the text makes substr throw,
      // while a length that is too long is cut at the end.
      return UpperCase(text.substr(value.start, value.length));
    case ReachKind::kCss:
      return css_reach::ValueKey(text, value, reach);
  }
  return {};
}

bool KeyIsUpperCasedText(const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return true;
    case ReachKind::kCss:
      // The key is the colour's code, whatever the value's text.
      return false;
  }
  return false;
}

bool ValueKeyEquals(std::string_view text, Selection value, std::string_view key,
                    const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::KeyEquals(text.substr(value.start, value.length), key);
    case ReachKind::kCss:
      // Builds the key string at each call, then compares.
      return css_reach::ValueKey(text, value, reach) == key;
  }
  return false;
}

std::optional<std::string> ChangeKeyOf(std::string_view before, const Reach& reach) {
  std::string text = NormaliseCodeText(before);
  // Any literal of the CSS reach stands for its colour's code: "#f00", "rgb(255 0 0)".
  if (reach.Kind() == ReachKind::kCss) return css_reach::ChangeKeyOf(text, reach);
  const bool hash = !text.empty() && text.front() == '#';
  const std::string_view bare = std::string_view(text).substr(hash ? 1 : 0);
  // The hash is dropped from the key, so "#FF0000" and "FF0000" both give "FF0000". Codes are
  // settled here, before any name is looked up.
  if (bare.size() == kHexDigitCount && IsHexCode(bare)) return std::string(bare);
  // A hash followed by anything but a full code is never tried as a name: "#NAVY" gives nothing.
  if (hash) return std::nullopt;
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // The values written as the name: their text upper-cased.
      if (reach.Table().FindName(text)) return text;
      return std::nullopt;
    case ReachKind::kCss:
      return css_reach::ChangeKeyOf(text, reach);
  }
  return std::nullopt;
}

std::string BeforeKey(std::string_view before, const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // Nothing is trimmed or upper-cased here, so the caller must have done it: "ff0000" would
      // not equal the key "FF0000" that ValueKey makes.
      return std::string(before);
    case ReachKind::kCss:
      // Text that ChangeKeyOf cannot read comes back as given, so the caller gets a string in
      // either case.
      return ChangeKeyOf(before, reach).value_or(std::string(before));
  }
  return std::string(before);
}

// Only code is normalised; key is compared as it stands. In the color reach a value written "navy"
// has the key "NAVY", which no code equals, even the one the palette shows for it.
bool KeyReachedByCode(std::string_view key, std::string_view code, const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return key == NormaliseCodeText(code);
    case ReachKind::kCss:
      // Every value's key is its code.
      return key == NormaliseCodeText(code);
  }
  return false;
}

std::optional<BeforeColour> ShowValue(std::string_view value, const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return ShowBeforeColor(value, reach.Table());
    case ReachKind::kCss:
      return css_reach::ShowValue(value, reach);
  }
  return std::nullopt;
}

bool ShowsAsWritten(std::string_view upper, const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return ShowsAsItself(upper, reach.Table());
    case ReachKind::kCss:
      // A value shows as its colour's code, whatever its text.
      return false;
  }
  return false;
}

std::string WriteCode(std::string_view text, Selection value, std::string_view code,
                      const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // The code goes in exactly as handed over, with no hash added and no change of case;
      // WritesBareCode promises this to callers, so the two must change together.
      return std::string(code);
    case ReachKind::kCss:
      return css_reach::WriteCode(text, value, code, reach);
  }
  return std::string(code);
}

// A plain comparison, so the compiler does not ask for a new kind here. Such a kind gets false,
// the careful answer: callers then ask WriteCode for each value.
bool WritesBareCode(const Reach& reach) { return reach.Kind() == ReachKind::kColor; }

bool WriteLeavesPlainWalk(std::string_view text, Selection value, std::string_view written,
                          const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      return color_reach::ReplacementLeavesPlainWalk(text, value, written);
    case ReachKind::kCss:
      // A value written in its own form leaves the scan around it as it was.
      return false;
  }
  // True is the careful answer, as it tells the caller not to rely on a walk over the unchanged
  // text.
  return true;
}

// Written alone cannot settle it for color: "00000C" put before "OLOR" spells a new COLOR, but
// before a quote it does not. WriteLeavesPlainWalk, which sees the text, decides for each value.
bool WrittenAlwaysLeavesPlainWalk([[maybe_unused]] std::string_view written, const Reach& reach) {
  switch (reach.Kind()) {
    case ReachKind::kColor:
      // A code ending in C leaves it only where the text behind spells OLOR (see above).
      return false;
    case ReachKind::kCss:
      return false;
  }
  return true;
}

}  // namespace tintel
