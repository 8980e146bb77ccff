#include "colour/css_reach.h"

#include <algorithm>
#include <unordered_map>

#include "colour/color_table.h"
#include "colour/parallel_walk.h"
#include "colour/reach.h"
#include "colour/work_crew.h"

namespace tintel {

namespace {

// The values of a part converted together on one thread, at least (a part of a small page is
// converted on the calling thread alone).
constexpr std::size_t kConvertStretchValues = 8192;

}  // namespace

std::optional<CssValue> CssValues::NextAfter(Selection from) const {
  const std::size_t after = from.length > 0 ? from.start + 1 : from.start;
  const std::size_t i = scan_.values.FirstStartingAt(after);
  if (i == scan_.values.size()) return std::nullopt;
  return scan_.values[i];
}

std::optional<CssValue> CssValues::PreviousBefore(Selection from) const {
  const std::size_t i = scan_.values.FirstStartingAt(from.start);
  if (i == 0) return std::nullopt;
  return scan_.values[i - 1];
}

std::optional<CssValue> CssValues::At(std::size_t start) const {
  const std::size_t i = scan_.values.FirstStartingAt(start);
  if (i == scan_.values.size()) return std::nullopt;
  CssValue v = scan_.values[i];
  if (v.start != start) return std::nullopt;
  return v;
}

std::pair<std::size_t, std::size_t> CssValues::Overlapping(std::size_t start,
                                                           std::size_t end) const {
  // Values do not overlap one another, so their ends are in order too.
  const std::size_t first = scan_.values.FirstEndingAfter(start);
  return {first, std::max(first, scan_.values.FirstStartingAt(end))};
}

std::optional<std::string> WriteCssValue(std::string_view text, const CssValue& value,
                                         std::string_view to) {
  const auto colour = ColourOfCode(to);
  if (!colour || value.End() > text.size()) return std::nullopt;
  const CssFormRow& form = value.Form();
  return form.write(text.substr(value.start, value.length), form, value.place,
                    CssTarget{*colour, to});
}

std::vector<Replacement> PlanCssChanges(std::string_view text, const CssValues& values,
                                        const std::vector<CssColourChange>& changes) {
  std::unordered_map<std::uint32_t, const CssColourChange*> byCode;
  for (const CssColourChange& change : changes) {
    const auto from = ColourOfCode(change.from);
    if (from && ColourOfCode(change.to)) byCode.emplace(from->Rgb(), &change);
  }
  std::vector<Replacement> out;
  if (byCode.empty()) return out;
  for (const CssValue& value : values.All()) {
    const auto it = byCode.find(value.colour.Rgb());
    if (it == byCode.end()) continue;
    auto written = WriteCssValue(text, value, it->second->to);
    if (!written || *written == text.substr(value.start, value.length)) continue;
    out.push_back({value.start, value.length, std::move(*written)});
  }
  return out;
}

int ConvertCssInParts(std::string_view text, const ColourChanges& changes, const Reach& reach,
                      unsigned jobs, const CssConvertedSink& take, std::size_t stretchBytes) {
  // A value's key is its colour's code; a change's before key is a code too, or a text that no
  // value's key equals. The first change of a key converts its values, as ChangeMatcher has it.
  std::unordered_map<std::uint32_t, std::uint32_t> byColour;
  // Each change's new colour, read once rather than at every value.
  std::vector<std::optional<CssColour>> targets(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!IsColourCode(changes[i].after)) continue;
    targets[i] = ColourOfCode(changes[i].after);
    const std::string key = BeforeKey(changes[i].before, reach);
    const auto colour = ColourOfCode(key);
    if (!colour || colour->Code() != key) continue;
    byColour.emplace(colour->Rgb(), static_cast<std::uint32_t>(i));
  }
  if (byColour.empty()) return 0;
  const bool one = byColour.size() == 1;
  const std::uint32_t oneRgb = byColour.begin()->first;
  const std::uint32_t oneChange = byColour.begin()->second;
  // The values [first, last) of a part that a change converts, with their new texts, into out.
  const auto convert = [&](const CssValueList& values, std::size_t first, std::size_t last,
                           std::vector<CssConvertedValue>& out) {
    std::vector<std::pair<CssValue, std::uint32_t>> found;
    auto it = values.IteratorAt(first);
    for (std::size_t i = first; i < last; ++i, ++it) {
      const CssValue value = *it;
      std::uint32_t change = oneChange;
      if (one) {
        if (value.colour.Rgb() != oneRgb) continue;
      } else {
        const auto match = byColour.find(value.colour.Rgb());
        if (match == byColour.end()) continue;
        change = match->second;
      }
      found.emplace_back(value, change);
      // Each value's bytes are read again to be written anew, from a place of the text the
      // scan left long ago: asked for now, they arrive while the others are found.
      __builtin_prefetch(text.data() + value.start);
    }
    out.reserve(found.size());
    for (const auto& [value, change] : found) {
      const std::string_view code = changes[change].after;
      // As WriteCssValue writes it, with the change's colour read already.
      std::optional<std::string> written;
      if (targets[change]) {
        const CssFormRow& form = value.Form();
        written = form.write(text.substr(value.start, value.length), form, value.place,
                             CssTarget{*targets[change], code});
      }
      out.push_back(
          {{value.start, value.length}, change, written ? std::move(*written) : std::string(code)});
    }
  };
  int stopped = 0;
  std::vector<std::vector<CssConvertedValue>> converted;
  ScanCssInPartsWhile(
      text, reach.Table(), reach.Document(), jobs,
      [&](const CssValueList& values) {
        // A part's values are converted in stretches on every core, then handed on in order:
        // on the one thread that hands them on, the values' bytes (read last by the cores that
        // scanned them) and their new texts cost more than the scan of the next part.
        const std::size_t stretches =
            jobs <= 1 ? 1
                      : std::clamp<std::size_t>(values.size() / kConvertStretchValues, 1,
                                                std::size_t{4} * jobs);
        converted.assign(stretches, {});
        const std::size_t each = values.size() / stretches;
        const auto bound = [&](std::size_t k) { return k == stretches ? values.size() : k * each; };
        WorkCrew::Shared().Run(stretches, jobs, [&](std::size_t k) {
          convert(values, bound(k), bound(k + 1), converted[k]);
        });
        for (std::vector<CssConvertedValue>& stretch : converted) {
          if (stretch.empty()) continue;
          stopped = take(stretch);
          if (stopped != 0) return false;
        }
        return true;
      },
      stretchBytes);
  return stopped;
}

std::vector<CssColourRow> CountCssColours(std::string_view text, const CssValues& values) {
  CssColourCount count;
  values.All().ForEachRun([&](std::span<const CssValue> run) { count.Add(text, run); });
  return count.Rows();
}

}  // namespace tintel

namespace tintel {

std::optional<CssLiteral> ReadCssLiteral(std::string_view text, const ColorTable& table) {
  if (text.empty()) return std::nullopt;
  std::optional<std::size_t> row;
  if (text[0] == '#') {
    row = CssFormOf(CssFormKind::kHex);
  } else if (text.back() == ')') {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    row = CssFunctionRow(text.substr(0, open));
  } else if (text.size() == 6 && ColourOfCode(text)) {
    row = CssFormOf(CssFormKind::kBareHex);
  } else {
    row = CssFormOf(CssFormKind::kName);
  }
  if (!row) return std::nullopt;
  const CssFormRow& form = kCssForms[*row];
  const auto colour = form.read(text, form, table);
  if (!colour) return std::nullopt;
  return CssLiteral{*row, *colour};
}

namespace {

std::atomic<std::uint64_t> nextStamp{1};

std::uint64_t NewStamp() { return nextStamp.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

CssScanCache::CssScanCache() : stamp_(NewStamp()) {}

const CssValues& CssScanCache::ValuesHere(std::string_view text, const ColorTable& table,
                                          CssDocument document, std::uint64_t generation) {
  struct Asked {
    std::uint64_t stamp = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint64_t generation = 0;
    CssDocument document = CssDocument::kPage;
    std::shared_ptr<const CssValues> values;
  };
  thread_local Asked last;
  // A stamp unchanged since the last question means the same entries: the same answer.
  if (last.values && last.stamp == stamp_.load(std::memory_order_acquire) &&
      last.size == text.size() && last.generation == generation && last.document == document &&
      (generation != 0 || last.data == text.data()))
    return *last.values;
  std::shared_ptr<const CssValues> values = ValuesOf(text, table, document, generation);
  std::uint64_t stamp = 0;
  {
    std::lock_guard lock(mutex_);
    stamp = stamp_.load(std::memory_order_relaxed);
  }
  last = {stamp, text.data(), text.size(), generation, document, std::move(values)};
  return *last.values;
}

std::shared_ptr<const CssValues> CssScanCache::ValuesOf(std::string_view text,
                                                        const ColorTable& table,
                                                        CssDocument document,
                                                        std::uint64_t generation) {
  const CssTextReader read = [text](std::size_t from, std::size_t length) {
    return text.substr(std::min(from, text.size()), length);
  };
  return Lookup(text, text.size(), read, table, document, generation);
}

std::shared_ptr<const CssValues> CssScanCache::ValuesOf(std::size_t length,
                                                        const CssTextReader& read,
                                                        const ColorTable& table,
                                                        CssDocument document,
                                                        std::uint64_t generation) {
  // A text that never changes is told by where its bytes are, which a reader does not say.
  if (generation == 0) return Lookup(read(0, length), length, read, table, document, generation);
  return Lookup(std::nullopt, length, read, table, document, generation);
}

std::shared_ptr<const CssValues> CssScanCache::Lookup(std::optional<std::string_view> text,
                                                      std::size_t length, const CssTextReader& read,
                                                      const ColorTable& table, CssDocument document,
                                                      std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  // A text that never changes (generation 0) is told by its place too; a box's text, of
  // which copies are counted elsewhere, by its generation.
  const char* data = text ? text->data() : nullptr;
  auto same = [&](const Entry& e) {
    return e.values && e.size == length && e.generation == generation && e.document == document &&
           (generation != 0 || e.data == data);
  };
  for (const Entry& e : entries_) {
    if (same(e)) return e.values;
  }
  std::shared_ptr<const CssValues> values;
  if (edit_ && edit_->to == generation) {
    for (const Entry& e : entries_) {
      if (e.values && e.generation == edit_->base && e.document == document &&
          e.size - (edit_->oldEnd - edit_->start) + (edit_->newEnd - edit_->start) == length) {
        values = std::make_shared<const CssValues>(
            text ? RescanCss(*text, table, document, e.values->Scan(), edit_->start, edit_->oldEnd,
                             edit_->newEnd)
                 : RescanCssReading(read, length, table, document, e.values->Scan(), edit_->start,
                                    edit_->oldEnd, edit_->newEnd));
        break;
      }
    }
  }
  if (!values) {
    if (!text) text = read(0, length);
    values =
        std::make_shared<const CssValues>(ScanCssOnThreads(*text, table, document, WalkThreads()));
  }
  if (edit_ && edit_->to == generation) edit_.reset();
  Entry& e = entries_[next_];
  next_ = (next_ + 1) % entries_.size();
  e = {data, length, generation, document, values};
  stamp_.store(NewStamp(), std::memory_order_release);
  return values;
}

void CssScanCache::Edited(std::uint64_t generation, std::size_t position, std::size_t removed,
                          std::size_t inserted) {
  std::lock_guard lock(mutex_);
  stamp_.store(NewStamp(), std::memory_order_release);
  if (!edit_ || edit_->to + 1 != generation) {
    edit_ = Edit{generation - 1, generation, position, position + removed, position + inserted};
    return;
  }
  // One more change of the text edit_ ends in: the merged stretch grows to cover it.
  Edit& e = *edit_;
  const std::size_t end = std::max(e.newEnd, position + removed);
  e.oldEnd += end - e.newEnd;
  e.newEnd = end + inserted - removed;
  e.start = std::min(e.start, position);
  e.to = generation;
}

namespace css_reach {

namespace {

const CssValues& ValuesOf(std::string_view text, const Reach& reach) {
  return reach.Cache().ValuesHere(text, reach.Table(), reach.Document(), reach.Generation());
}

Selection AsSelection(const CssValue& value) { return {value.start, value.length}; }

}  // namespace

std::optional<Selection> FindNext(std::string_view text, Selection from, const Reach& reach) {
  const CssValues* values = &ValuesOf(text, reach);
  const std::optional<CssValue> next = values->NextAfter(from);
  if (!next) return std::nullopt;
  return AsSelection(*next);
}

std::optional<Selection> FindPrev(std::string_view text, Selection from, const Reach& reach) {
  const CssValues* values = &ValuesOf(text, reach);
  const std::optional<CssValue> previous = values->PreviousBefore(from);
  if (!previous) return std::nullopt;
  return AsSelection(*previous);
}

WalkValues FindWalkValues(std::string_view text, std::optional<Selection> after, const Reach& reach,
                          std::span<Selection> out, std::string_view wanted, std::size_t until) {
  const CssValues* values = &ValuesOf(text, reach);
  const CssValueList& all = values->All();
  std::size_t index = after ? all.FirstStartingAt(after->start + 1) : 0;
  auto it = all.IteratorAt(index);
  WalkValues walked;
  if (wanted.empty()) {
    // Every value: only their places are read, the walk of the whole page hands out each.
    for (; it != all.end() && walked.count < out.size(); ++it, ++index)
      out[walked.count++] = {it.Start(), it.Length()};
    if (walked.count > 0) walked.last = out[walked.count - 1];
    all.Expect(index);
    walked.ended = it == all.end();
    return walked;
  }
  const std::optional<CssColour> want = ColourOfCode(wanted);
  for (; it != all.end() && walked.count < out.size(); ++it, ++index) {
    const CssValue value = *it;
    walked.last = AsSelection(value);
    if (want && value.colour.Rgb() == want->Rgb()) {
      out[walked.count++] = AsSelection(value);
      // The values searched for are read next (to be written again), each in a place of the
      // text not read for long: asked for now, they arrive while the others are found.
      if (value.start < text.size()) __builtin_prefetch(text.data() + value.start);
    }
    if (value.start >= until) {
      ++it;
      ++index;
      break;
    }
  }
  // The walk asks next about the value behind the last one it was given.
  all.Expect(index);
  walked.ended = it == all.end();
  return walked;
}

std::vector<Selection> WalkValuesIn(std::string_view text, const Reach& reach, std::size_t begin,
                                    std::size_t end) {
  const CssValues* values = &ValuesOf(text, reach);
  const auto [first, last] = values->Overlapping(begin, end);
  std::vector<Selection> out;
  out.reserve(last - first);
  auto it = values->All().IteratorAt(first);
  for (std::size_t i = first; i < last; ++i, ++it) out.push_back(AsSelection(*it));
  return out;
}

std::string ValueKey(std::string_view text, Selection value, const Reach& reach) {
  if (value.start + value.length > text.size()) return {};
  // A value of the scan has its colour read already.
  if (const auto at = ValuesOf(text, reach).At(value.start); at && at->length == value.length)
    return at->colour.Code();
  const auto literal = ReadCssLiteral(text.substr(value.start, value.length), reach.Table());
  return literal ? literal->colour.Code() : std::string();
}

namespace {

ScreenColour ScreenColourOf(const CssColour& c) {
  return ScreenColour{c.r} | ScreenColour{c.g} << 8 | ScreenColour{c.b} << 16;
}

}  // namespace

std::vector<ShownValue> ShownValuesReading(std::size_t length, const CssTextReader& read,
                                           const Reach& reach, std::size_t begin, std::size_t end) {
  const auto values =
      reach.Cache().ValuesOf(length, read, reach.Table(), reach.Document(), reach.Generation());
  const auto [first, last] = values->Overlapping(begin, end);
  std::vector<ShownValue> out;
  out.reserve(last - first);
  auto it = values->All().IteratorAt(first);
  for (std::size_t i = first; i < last; ++i, ++it) {
    const CssValue value = *it;
    out.push_back({AsSelection(value), ScreenColourOf(value.colour), value.colour.alpha});
  }
  return out;
}

std::optional<BeforeColour> ShowValue(std::string_view value, const Reach& reach) {
  if (value.empty()) return std::nullopt;
  const auto literal = ReadCssLiteral(value, reach.Table());
  if (!literal) return BeforeColour{std::string(), PaintColor("")};
  const CssColour& c = literal->colour;
  return BeforeColour{c.Code(), ScreenColourOf(c), c.alpha};
}

std::string WriteCode(std::string_view text, Selection value, std::string_view code,
                      const Reach& reach) {
  const std::string_view written =
      value.start + value.length <= text.size() ? text.substr(value.start, value.length) : "";
  // Where the scan found it tells how a name is written back; a value it did not find (a
  // selection of the user's) is taken as written in a style sheet.
  CssValue found;
  const CssValues* values = &ValuesOf(text, reach);
  if (const auto at = values->At(value.start); at && at->length == value.length) {
    found = *at;
  } else if (const auto literal = ReadCssLiteral(written, reach.Table())) {
    found = {value.start, static_cast<std::uint32_t>(value.length),
             static_cast<std::uint8_t>(literal->row), CssPlace::kStyleSheet, literal->colour};
  } else {
    return std::string(code);
  }
  if (auto out = WriteCssValue(text, found, code)) return std::move(*out);
  return std::string(code);
}

std::optional<std::string> ChangeKeyOf(std::string_view before, const Reach& reach) {
  const auto literal = ReadCssLiteral(before, reach.Table());
  if (!literal) return std::nullopt;
  return literal->colour.Code();
}

}  // namespace css_reach

}  // namespace tintel
