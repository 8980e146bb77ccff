/*
 * Counts colour values on two levels: a form is one colour in one spelling, a row is one colour
 * with its forms. Both sit in vectors in the order first met, each under a hash table whose slots
 * hold an entry's index plus one. Add hashes the values and hands them to Count, which asks RowOf
 * only when a form is new. Counts are kept on the forms alone, so the listings first group the
 * forms by row with FormsByRow and add them up. Clear must empty vectors and tables together, as
 * the slots point into the vectors.
 */
#include "colour/css_colour_count.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tintel {

namespace {

// A power of two, as masking with size - 1 needs; growth doubles, which keeps it so.
constexpr std::size_t kFirstSlots = std::size_t{1} << 10;

// Takes the bits from 7 up, so with up to 2^25 slots the place shares no bit with the half that
// Tag keeps.
std::size_t SlotOf(std::uint64_t hash, std::size_t mask) {
  return static_cast<std::size_t>(hash >> 7) & mask;
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return x * 0x9E3779B97F4A7C15ull;
}

// The same bytes of another colour are another form. Most forms are short: their bytes are
// read as two words.
std::uint64_t FormHash(std::uint32_t rgb, std::string_view written) {
  if (written.size() > 16) return Mix(std::hash<std::string_view>{}(written) ^ rgb);
  // Shorter text leaves zero bytes behind it, so its length is hashed too; at most 16, it fits in
  // the 8 bits below the colour.
  std::uint64_t words[2] = {0, 0};
  std::memcpy(words, written.data(), written.size());
  return Mix(words[0] ^ Mix(words[1] ^ (std::uint64_t{rgb} << 8 | written.size())));
}

std::uint64_t RowHash(std::uint32_t rgb) { return (rgb + 1) * 0x9E3779B97F4A7C15ull; }

std::uint64_t Tag(std::uint64_t hash) { return hash & 0xFFFFFFFF00000000ull; }

// Filled up to three quarters.
bool Full(std::size_t used, std::size_t slots) { return used * 4 >= slots * 3; }

template <int kForWriting = 1>
void Prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, kForWriting);
#endif
}

}  // namespace

// The values are random as far as the tables go, so each one's slot is fetched from memory a
// few values ahead, and its form once the slot is there.
void CssColourCount::Add(std::string_view text, std::span<const CssValue> values) {
  constexpr std::size_t kSlotAhead = 8;
  constexpr std::size_t kFormAhead = 4;
  std::array<std::uint64_t, kSlotAhead> hashes{};
  const auto written = [&](std::size_t i) {
    return text.substr(values[i].start, values[i].length);
  };
  // The hash does not depend on the table's size, so it still holds if the table grows before
  // value i is counted; only the prefetch is then wasted.
  const auto fetchSlot = [&](std::size_t i) {
    const std::uint64_t hash = FormHash(values[i].colour.Rgb(), written(i));
    hashes[i % kSlotAhead] = hash;
    if (!formSlots_.empty()) Prefetch<0>(&formSlots_[SlotOf(hash, formSlots_.size() - 1)]);
  };
  const auto fetchForm = [&](std::size_t i) {
    if (formSlots_.empty()) return;
    const std::uint64_t slot = formSlots_[SlotOf(hashes[i % kSlotAhead], formSlots_.size() - 1)];
    if (slot == 0) {
      // Most likely a new form, whose row is looked for too.
      if (!rowSlots_.empty())
        Prefetch<0>(&rowSlots_[SlotOf(RowHash(values[i].colour.Rgb()), rowSlots_.size() - 1)]);
      return;
    }
    const Form& form = forms_[(slot & 0xFFFFFFFF) - 1];
    Prefetch(&form);
    Prefetch<0>(text_.data() + form.bytes);
  };
  for (std::size_t i = 0; i < values.size() && i < kSlotAhead; ++i) fetchSlot(i);
  for (std::size_t i = 0; i < values.size() && i < kFormAhead; ++i) fetchForm(i);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint64_t hash = hashes[i % kSlotAhead];
    if (i + kFormAhead < values.size()) fetchForm(i + kFormAhead);
    Count(values[i], written(i), hash);
    // Value i + 8 takes over value i's place in hashes, so this must come after that hash was
    // read.
    if (i + kSlotAhead < values.size()) fetchSlot(i + kSlotAhead);
  }
}

void CssColourCount::Count(const CssValue& value, std::string_view written, std::uint64_t hash) {
  if (formSlots_.empty()) formSlots_.resize(kFirstSlots);
  const std::uint32_t rgb = value.colour.Rgb();
  const std::size_t mask = formSlots_.size() - 1;
  for (std::size_t i = SlotOf(hash, mask);; i = (i + 1) & mask) {
    const std::uint64_t slot = formSlots_[i];
    if (slot != 0) {
      // A different upper half rules the form out without loading it; an equal one may be chance,
      // so colour and bytes are compared next.
      if (Tag(slot) != Tag(hash)) continue;
      Form& form = forms_[(slot & 0xFFFFFFFF) - 1];
      if (form.rgb != rgb || TextOf(form) != written) continue;
      ++form.count;
      form.clipped = form.clipped || value.colour.clipped;
      return;
    }
    // This may grow rowSlots_ but leaves formSlots_ alone, so i is still the empty place found.
    const std::uint32_t row = RowOf(value);
    forms_.push_back({text_.size(), 1, row, rgb, static_cast<std::uint32_t>(written.size()),
                      value.colour.clipped});
    text_.append(written);
    // forms_.size() is by now the new index plus one, so a used slot is never 0, even with a tag
    // of 0. Of 1024 slots, the 768th form triggers growth, and the empty ones left end every
    // probe.
    formSlots_[i] = Tag(hash) | forms_.size();
    if (Full(forms_.size(), formSlots_.size())) GrowForms();
    return;
  }
}

std::uint32_t CssColourCount::RowOf(const CssValue& value) {
  if (rowSlots_.empty()) rowSlots_.resize(kFirstSlots);
  const std::uint32_t rgb = value.colour.Rgb();
  // Black is 0, so 1 is added to tell its key, 1 << 32, from an empty slot. The key holds the
  // whole colour, so a match needs no look at rows_.
  const std::uint64_t key = std::uint64_t{rgb + 1} << 32;
  const std::size_t mask = rowSlots_.size() - 1;
  for (std::size_t i = SlotOf(RowHash(rgb), mask);; i = (i + 1) & mask) {
    const std::uint64_t slot = rowSlots_[i];
    if (Tag(slot) == key) return static_cast<std::uint32_t>(slot) - 1;
    if (slot != 0) continue;
    // Alpha is not in the key: rgb(255 0 0 / 50%) met after red joins red's row, which keeps alpha
    // 1.
    rows_.push_back({value.start, value.colour.alpha, rgb});
    rowSlots_[i] = key | rows_.size();
    if (Full(rows_.size(), rowSlots_.size())) GrowRows();
    return static_cast<std::uint32_t>(rows_.size() - 1);
  }
}

void CssColourCount::GrowRows() {
  std::vector<std::uint64_t> slots(rowSlots_.size() * 2);
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t slot : rowSlots_) {
    if (slot == 0) continue;
    // The slot's upper half is rgb + 1, enough to hash the row again without reading rows_.
    std::size_t i = SlotOf(RowHash(static_cast<std::uint32_t>(slot >> 32) - 1), mask);
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  rowSlots_.swap(slots);
}

void CssColourCount::GrowForms() {
  std::vector<std::uint64_t> slots(formSlots_.size() * 2);
  const std::size_t mask = slots.size() - 1;
  for (const std::uint64_t slot : formSlots_) {
    if (slot == 0) continue;
    const Form& form = forms_[(slot & 0xFFFFFFFF) - 1];
    // The slot lacks the hash's lower bits, which the place needs, so the hash is taken again from
    // colour and bytes, just as Add took it.
    std::size_t i = SlotOf(FormHash(form.rgb, TextOf(form)), mask);
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  formSlots_.swap(slots);
}

void CssColourCount::FormsByRow(std::vector<std::uint32_t>& forms,
                                std::vector<std::uint32_t>& starts) const {
  // Counted out by row, each row's in the order they were first met.
  starts.assign(rows_.size() + 1, 0);
  // Counted one place to the right, so that the running sum gives starts: rows with 2 and 1 forms
  // make 0, 2, 1, then 0, 2, 3.
  for (const Form& form : forms_) ++starts[form.row + 1];
  for (std::size_t r = 0; r < rows_.size(); ++r) starts[r + 1] += starts[r];
  forms.resize(forms_.size());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::size_t f = 0; f < forms_.size(); ++f)
    forms[next[forms_[f].row]++] = static_cast<std::uint32_t>(f);
}

CssColourRow CssColourCount::MakeRow(std::size_t i, std::span<const std::uint32_t> forms) const {
  const Row& r = rows_[i];
  CssColour colour;
  colour.r = static_cast<std::uint8_t>(r.rgb >> 16);
  colour.g = static_cast<std::uint8_t>(r.rgb >> 8);
  colour.b = static_cast<std::uint8_t>(r.rgb);
  CssColourRow row{colour.Code(), 0, {}, r.first, false, r.alpha};
  row.forms.reserve(forms.size());
  for (const std::uint32_t f : forms) {
    row.forms.push_back({std::string(TextOf(forms_[f])), forms_[f].count});
    row.count += forms_[f].count;
    row.clipped = row.clipped || forms_[f].clipped;
  }
  std::stable_sort(
      row.forms.begin(), row.forms.end(),
      [](const CssColourForm& a, const CssColourForm& b) { return a.count > b.count; });
  return row;
}

void CssColourCount::ListByCount(
    const std::function<void(std::size_t row, const CssColourRow&)>& take) const {
  std::vector<std::uint32_t> forms, starts;
  FormsByRow(forms, starts);
  std::vector<std::size_t> counts(rows_.size());
  for (const Form& form : forms_) counts[form.row] += form.count;
  // Most counted first, then by row number: one key sorted as a number.
  std::vector<std::pair<std::size_t, std::uint32_t>> order(rows_.size());
  // Inverting the bits reverses the order: ~5 < ~3, so a count of 5 sorts before 3, and equal
  // counts fall back to the row number.
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = {~counts[i], static_cast<std::uint32_t>(i)};
  counts = {};
  std::sort(order.begin(), order.end());
  const std::span<const std::uint32_t> all(forms);
  for (const auto& [ignored, i] : order)
    take(i, MakeRow(i, all.subspan(starts[i], starts[i + 1] - starts[i])));
}

// The forms are views into text_, listed in a buffer refilled for the next row, so take must copy
// what it keeps beyond its call.
void CssColourCount::ForEachRow(const RowTaker& take) {
  FormsByRow(byRow_, starts_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    formCounts_.clear();
    for (std::uint32_t k = starts_[i]; k < starts_[i + 1]; ++k) {
      const Form& form = forms_[byRow_[k]];
      formCounts_.push_back({TextOf(form), form.count, form.clipped});
    }
    // Most first, then in the order first met, as MakeRow has them.
    std::stable_sort(formCounts_.begin(), formCounts_.end(),
                     [](const FormCount& a, const FormCount& b) { return a.count > b.count; });
    take(i, rows_[i].rgb, rows_[i].first, formCounts_);
  }
}

void CssColourCount::Clear() {
  rows_.clear();
  forms_.clear();
  text_.clear();
  // A table grown for a large text is let go; a small one is wiped.
  for (std::vector<std::uint64_t>* slots : {&rowSlots_, &formSlots_}) {
    // Above 16384 slots the swap frees the memory, which clear() would keep; Count and RowOf then
    // start again at kFirstSlots.
    if (slots->size() > kFirstSlots * 16) {
      std::vector<std::uint64_t>().swap(*slots);
    } else {
      std::fill(slots->begin(), slots->end(), 0);
    }
  }
}

std::vector<CssColourRow> CssColourCount::Rows() const {
  std::vector<std::uint32_t> forms, starts;
  FormsByRow(forms, starts);
  const std::span<const std::uint32_t> all(forms);
  std::vector<CssColourRow> rows;
  rows.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i)
    rows.push_back(MakeRow(i, all.subspan(starts[i], starts[i + 1] - starts[i])));
  return rows;
}

}  // namespace tintel
