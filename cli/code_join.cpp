/*
 * Counts colour codes from many documents on several threads and prints them as one ordered list.
 * Add folds a document's rows into the calling thread's own table, where the code's hash chooses
 * the shard. Write has threads take one shard number at a time, join it across the tables, sort it
 * and print it to a string; the calling thread then merges the sorted strings. Write and Empty
 * read the tables' rows without a lock on them, so the last Add must have ended before either.
 */
#include "cli/code_join.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <span>
#include <thread>
#include <utility>

namespace tintel::cli {

namespace {

// The product wraps at 32 bits and its top six bits are the shard: rgb 1 gives 0x9E3779B1, so
// shard 39. It depends on rgb alone, so a code has the same shard in every table.
std::size_t ShardOf(std::uint32_t rgb) {
  return (rgb * 0x9E3779B1u) >> (32 - CodeJoin::kShardBits);
}

// Bits of the hash other than the shard's.
std::size_t SlotOf(std::uint32_t rgb, std::size_t mask) {
  // mask must be a power of two less one; Find keeps to that by starting at 64 slots and only
  // doubling.
  return static_cast<std::size_t>(((std::uint64_t{rgb} + 1) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

// Compared as numbers, these order by path first, then by index: path 2, index 5 gives
// 0x200000005, above any index of path 1. An index must fit in 32 bits.
std::uint64_t MetAt(std::size_t path, std::size_t index) {
  return static_cast<std::uint64_t>(path) << 32 | static_cast<std::uint32_t>(index);
}

constexpr std::uint64_t kRowBits = 0xFFFFFFFFull;

// The row of rgb among rows, made when missing (true).
std::pair<CodeJoin::Row*, bool> Find(std::vector<std::uint64_t>& slots,
                                     std::vector<CodeJoin::Row>& rows, std::uint32_t rgb) {
  if (slots.empty()) slots.resize(64);
  // One is added so that black, rgb 0, has a tag other than 0, the mark of an empty slot.
  const std::uint64_t tag = (std::uint64_t{rgb} + 1) << 32;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = SlotOf(rgb, mask);; i = (i + 1) & mask) {
    const std::uint64_t slot = slots[i];
    if ((slot & ~kRowBits) == tag) return {&rows[(slot & kRowBits) - 1], false};
    if (slot != 0) continue;
    // Pushed before the slot is written, so that rows.size() is the row's index plus one. The push
    // may move the rows: a Row pointer from an earlier call on this vector must not be used
    // afterwards.
    rows.push_back({});
    rows.back().rgb = rgb;
    slots[i] = tag | rows.size();
    // Filled up to three quarters.
    if (rows.size() * 4 >= slots.size() * 3) {
      // At 64 slots the 48th row doubles the table to 128. The slots left empty are what ends the
      // probing for a code that is not there.
      std::vector<std::uint64_t> larger(slots.size() * 2);
      const std::size_t larger_mask = larger.size() - 1;
      for (const std::uint64_t kept : slots) {
        if (kept == 0) continue;
        std::size_t k = SlotOf(rows[(kept & kRowBits) - 1].rgb, larger_mask);
        while (larger[k] != 0) k = (k + 1) & larger_mask;
        larger[k] = kept;
      }
      slots.swap(larger);
    }
    return {&rows.back(), true};
  }
}

// A written form once the tables are joined: its bytes stay in the table that met it.
struct JoinedForm {
  // A view into a table's text, which must neither grow nor go while this is in use.
  std::string_view value;
  std::uint32_t next = 0;
  std::size_t count = 0;
  std::uint64_t met = 0;
};

// Where a row's text ends in its shard's output, and what orders it.
struct Printed {
  std::size_t count;
  std::uint64_t met;
  std::size_t end;
};

// The higher count first, then the earlier met: 7 goes before 5, and of two 3s the one from path 0
// before the one from path 1. While each path is added once, no two rows tie, so std::sort gives
// one order.
bool Before(std::size_t countA, std::uint64_t metA, std::size_t countB, std::uint64_t metB) {
  return countA != countB ? countA > countB : metA < metB;
}

void AppendNumber(std::string& out, std::size_t n) {
  char digits[24];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr);
}

void AppendCode(std::string& out, std::uint32_t rgb) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Six digits from the top one down, leading zeros kept: 255 becomes 0000FF.
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(rgb >> shift) & 15];
}

// One shard of every table joined, its rows sorted and printed.
class JoinedShard {
 public:
  void Join(const std::vector<std::unique_ptr<CodeJoin::Table>>& tables, std::size_t s) {
    for (const std::unique_ptr<CodeJoin::Table>& table : tables) {
      const CodeJoin::Shard& shard = table->shards[s];
      for (const CodeJoin::Row& row : shard.rows) {
        auto [joined, added] = Find(slots_, rows_, row.rgb);
        if (added) {
          *joined = row;
          // The copied links are positions in the table's forms, not in forms_, so they are reset
          // and AddForm builds the chain anew.
          joined->forms = joined->last = 0;
        } else {
          joined->count += row.count;
          joined->clipped = joined->clipped || row.clipped;
          if (row.met < joined->met) {
            joined->met = row.met;
            joined->first = row.first;
          }
        }
        for (std::uint32_t f = row.forms; f != 0; f = shard.forms[f - 1].next) {
          const CodeJoin::Form& form = shard.forms[f - 1];
          AddForm(*joined, std::string_view(table->text).substr(form.text, form.length), form.count,
                  form.met);
        }
      }
    }
  }

  // Sorts indexes and pointers, leaving rows and forms in place because the links are positions in
  // forms_. Runs after Join, as the pointers hold only while forms_ does not grow.
  void Print(bool json, const std::vector<std::string>& paths) {
    std::vector<std::uint32_t> order(rows_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return Before(rows_[a].count, rows_[a].met, rows_[b].count, rows_[b].met);
    });
    printed_.reserve(rows_.size());
    std::vector<const JoinedForm*> forms;
    for (const std::uint32_t i : order) {
      const CodeJoin::Row& row = rows_[i];
      forms.clear();
      for (std::uint32_t f = row.forms; f != 0; f = forms_[f - 1].next)
        forms.push_back(&forms_[f - 1]);
      std::sort(forms.begin(), forms.end(), [](const JoinedForm* a, const JoinedForm* b) {
        return Before(a->count, a->met, b->count, b->met);
      });
      if (json) {
        PrintJson(row, forms, paths);
      } else {
        PrintPlain(row, forms);
      }
      printed_.push_back({row.count, row.met, text_.size()});
    }
  }

  bool Empty() const { return rows_.empty(); }
  std::span<const Printed> Rows() const { return printed_; }
  std::string_view Text() const { return text_; }

 private:
  void AddForm(CodeJoin::Row& row, std::string_view value, std::size_t count, std::uint64_t met) {
    for (std::uint32_t f = row.forms; f != 0; f = forms_[f - 1].next) {
      JoinedForm& kept = forms_[f - 1];
      if (kept.value != value) continue;
      kept.count += count;
      kept.met = std::min(kept.met, met);
      return;
    }
    forms_.push_back({value, 0, count, met});
    // Links are an index plus one, not pointers, because the push may move forms_.
    const auto added = static_cast<std::uint32_t>(forms_.size());
    if (row.last != 0) {
      forms_[row.last - 1].next = added;
    } else {
      row.forms = added;
    }
    row.last = added;
  }

  // count, code, then each written form with its count: "12	FF0000	#f00 7, red 5", and
  // "clipped" where a value lies outside sRGB.
  void PrintPlain(const CodeJoin::Row& row, std::span<const JoinedForm* const> forms) {
    AppendNumber(text_, row.count);
    text_ += '\t';
    AppendCode(text_, row.rgb);
    text_ += '\t';
    bool firstForm = true;
    for (const JoinedForm* form : forms) {
      if (!firstForm) text_ += ", ";
      firstForm = false;
      text_ += form->value;
      text_ += ' ';
      AppendNumber(text_, form->count);
    }
    if (row.clipped) text_ += "\tclipped";
    text_ += '\n';
  }

  void PrintJson(const CodeJoin::Row& row, std::span<const JoinedForm* const> forms,
                 const std::vector<std::string>& paths) {
    text_ += "  {\"code\": \"";
    AppendCode(text_, row.rgb);
    text_ += "\", \"count\": ";
    AppendNumber(text_, row.count);
    text_ += ", \"forms\": [";
    bool firstForm = true;
    for (const JoinedForm* form : forms) {
      text_ += firstForm ? "{\"value\": " : ", {\"value\": ";
      firstForm = false;
      AppendJsonString(text_, form->value);
      text_ += ", \"count\": ";
      AppendNumber(text_, form->count);
      text_ += '}';
    }
    text_ += "], \"clipped\": ";
    text_ += row.clipped ? "true" : "false";
    text_ += ", \"first\": {\"path\": ";
    AppendJsonString(text_, paths[row.met >> 32]);
    text_ += ", \"line\": ";
    AppendNumber(text_, row.first.line);
    text_ += ", \"column\": ";
    AppendNumber(text_, row.first.column);
    text_ += "}}";
  }

  std::vector<std::uint64_t> slots_;
  std::vector<CodeJoin::Row> rows_;
  std::vector<JoinedForm> forms_;
  std::vector<Printed> printed_;
  std::string text_;
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

CodeJoin::~CodeJoin() = default;

CodeJoin::Table& CodeJoin::Mine() {
  // Found by the thread itself after its first document; a join made later has another id.
  thread_local std::pair<std::uint64_t, Table*> mine{0, nullptr};
  // Ids start at 1, so the initial 0 matches no join. The lock is taken only when a table is made,
  // and the address kept here stays good when tables_ grows, as each table is held by pointer.
  if (mine.first != id_) {
    const std::lock_guard lock(mutex_);
    tables_.push_back(std::make_unique<Table>());
    mine = {id_, tables_.back().get()};
  }
  return *mine.second;
}

CssColourCount& CodeJoin::CountOfThisThread() { return Mine().count; }

void CodeJoin::Add(std::size_t path, std::string_view text, CssColourCount& count) {
  Table& table = Mine();
  LineColumnCounter counter(text);
  count.ForEachRow([&](std::size_t i, std::uint32_t rgb, std::size_t first,
                       std::span<const CssColourCount::FormCount> forms) {
    Shard& shard = table.shards[ShardOf(rgb)];
    auto [row, added] = Find(shard.slots, shard.rows, rgb);
    const std::uint64_t met = MetAt(path, i);
    // Rows come in the order of their first values, so the places are found in one pass.
    const LineColumn place = places_ ? counter.At(first) : LineColumn{};
    // A fresh row has met 0, which nothing is below, so added must be tested too. The comparison
    // lets a thread add its documents in any order of their paths.
    if (added || met < row->met) {
      row->met = met;
      row->first = place;
    }
    for (std::size_t f = 0; f < forms.size(); ++f) {
      const CssColourCount::FormCount& form = forms[f];
      row->count += form.count;
      row->clipped = row->clipped || form.clipped;
      const std::uint64_t formMet = MetAt(path, f);
      std::uint32_t k = row->forms;
      for (; k != 0; k = shard.forms[k - 1].next) {
        Form& kept = shard.forms[k - 1];
        if (std::string_view(table.text).substr(kept.text, kept.length) != form.value) continue;
        kept.count += form.count;
        kept.met = std::min(kept.met, formMet);
        break;
      }
      if (k != 0) continue;
      // The text's size is read before the bytes are appended, so it is where they begin.
      shard.forms.push_back({table.text.size(), static_cast<std::uint32_t>(form.value.size()), 0,
                             form.count, formMet});
      table.text += form.value;
      const auto added_form = static_cast<std::uint32_t>(shard.forms.size());
      if (row->last != 0) {
        shard.forms[row->last - 1].next = added_form;
      } else {
        row->forms = added_form;
      }
      row->last = added_form;
    }
  });
  count.Clear();
}

bool CodeJoin::Empty() const {
  const std::lock_guard lock(mutex_);
  return std::all_of(tables_.begin(), tables_.end(), [](const std::unique_ptr<Table>& table) {
    return std::all_of(table->shards.begin(), table->shards.end(),
                       [](const Shard& shard) { return shard.rows.empty(); });
  });
}

void CodeJoin::Write(bool json, const std::vector<std::string>& paths, unsigned jobs,
                     const Writer& write) {
  // Each shard joined, sorted and printed on whichever thread takes it next.
  const auto shards = std::make_shared<std::vector<JoinedShard>>(kShards);
  // Keeps the shards after Write returns. joined_ is declared after tables_, so it is destroyed
  // first, before the text its views point into.
  joined_ = shards;
  std::vector<JoinedShard>& joined = *shards;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    // An exception leaving a helper would end the process, so the first one is kept and thrown
    // again on the calling thread after every helper is joined.
    try {
      for (std::size_t s; (s = next.fetch_add(1)) < kShards;) {
        joined[s].Join(tables_, s);
        joined[s].Print(json, paths);
      }
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  // The calling thread works too, so 4 jobs start 3 helpers; 0 jobs counts as 1, and more than 64
  // as 64.
  for (unsigned t = 1; t < std::min<std::size_t>(std::max(1u, jobs), kShards); ++t)
    helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);

  // The shards' rows merged in order, the first row of each shard waiting in a heap with what
  // orders it.
  struct Head {
    std::size_t count;
    std::uint64_t met;
    std::size_t shard;
    std::size_t row;
  };
  // The standard heap keeps its greatest element in front, so the order is turned round to have
  // the next row to print there.
  const auto later = [](const Head& a, const Head& b) {
    return Before(b.count, b.met, a.count, a.met);
  };
  std::vector<Head> heads;
  const auto push = [&](std::size_t s, std::size_t row) {
    const Printed& printed = joined[s].Rows()[row];
    heads.push_back({printed.count, printed.met, s, row});
    std::push_heap(heads.begin(), heads.end(), later);
  };
  for (std::size_t s = 0; s < kShards; ++s)
    if (!joined[s].Empty()) push(s, 0);
  // A code lies in one shard only, so rows are picked here but not combined. A shard's next row
  // enters the heap once the one before it is written.
  while (!heads.empty()) {
    std::pop_heap(heads.begin(), heads.end(), later);
    const Head head = heads.back();
    heads.pop_back();
    const std::span<const Printed> rows = joined[head.shard].Rows();
    // With ends 20 and 35, row 0 is bytes 0 to 20 and row 1 bytes 20 to 35.
    const std::size_t begin = head.row == 0 ? 0 : rows[head.row - 1].end;
    write(joined[head.shard].Text().substr(begin, rows[head.row].end - begin));
    if (head.row + 1 < rows.size()) push(head.shard, head.row + 1);
  }
}

}  // namespace tintel::cli
