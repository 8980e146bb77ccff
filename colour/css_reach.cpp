#include "colour/css_reach.h"

#include <algorithm>
#include <unordered_map>

#include "colour/color_table.h"

namespace tintel {

const CssValue* CssValues::NextAfter(Selection from) const {
  const std::size_t after = from.length > 0 ? from.start + 1 : from.start;
  const auto it = std::lower_bound(values_.begin(), values_.end(), after,
                                   [](const CssValue& v, std::size_t p) { return v.start < p; });
  return it == values_.end() ? nullptr : &*it;
}

const CssValue* CssValues::PreviousBefore(Selection from) const {
  const auto it = std::lower_bound(values_.begin(), values_.end(), from.start,
                                   [](const CssValue& v, std::size_t p) { return v.start < p; });
  return it == values_.begin() ? nullptr : &*(it - 1);
}

const CssValue* CssValues::At(std::size_t start) const {
  const auto it = std::lower_bound(values_.begin(), values_.end(), start,
                                   [](const CssValue& v, std::size_t p) { return v.start < p; });
  return it != values_.end() && it->start == start ? &*it : nullptr;
}

std::pair<std::size_t, std::size_t> CssValues::Overlapping(std::size_t start,
                                                           std::size_t end) const {
  // Values do not overlap one another, so their ends are in order too.
  const auto first = std::upper_bound(values_.begin(), values_.end(), start,
                                      [](std::size_t p, const CssValue& v) { return p < v.End(); });
  const auto last = std::lower_bound(first, values_.end(), end,
                                     [](const CssValue& v, std::size_t p) { return v.start < p; });
  return {static_cast<std::size_t>(first - values_.begin()),
          static_cast<std::size_t>(last - values_.begin())};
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

std::vector<CssColourRow> CountCssColours(std::string_view text, const CssValues& values) {
  std::vector<CssColourRow> rows;
  std::unordered_map<std::uint32_t, std::size_t> rowOf;
  std::vector<std::unordered_map<std::string_view, std::size_t>> formOf;
  for (const CssValue& value : values.All()) {
    const auto [it, added] = rowOf.emplace(value.colour.Rgb(), rows.size());
    if (added) {
      rows.push_back({value.colour.Code(), 0, {}, value.start, false, value.colour.alpha});
      formOf.emplace_back();
    }
    CssColourRow& row = rows[it->second];
    ++row.count;
    row.clipped = row.clipped || value.colour.clipped;
    const std::string_view written = text.substr(value.start, value.length);
    const auto [form, newForm] = formOf[it->second].emplace(written, row.forms.size());
    if (newForm) row.forms.push_back({std::string(written), 0});
    ++row.forms[form->second].count;
  }
  for (CssColourRow& row : rows) {
    std::stable_sort(
        row.forms.begin(), row.forms.end(),
        [](const CssColourForm& a, const CssColourForm& b) { return a.count > b.count; });
  }
  return rows;
}

}  // namespace tintel
