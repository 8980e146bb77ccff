#include "cli/colours_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/colour_map.h"
#include "cli/each_document.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "colour/colour_count.h"
#include "colour/css_colour_count.h"
#include "colour/css_reach.h"
#include "colour/css_scan.h"
#include "colour/hex_digit.h"
#include "colour/reach.h"
#include "files/document_file.h"
#include "files/text_position.h"

namespace tintel::cli {

namespace {

struct FirstPlace {
  std::size_t path = 0;  // index into the files worked on
  LineColumn at;
};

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

void WritePlain(const ColourCount& count, Output& out) {
  std::string line;
  char digits[24];
  count.ListByCount(
      [&](std::uint32_t, std::size_t n, std::string_view value, std::string_view code) {
        const auto [end, ignored] = std::to_chars(std::begin(digits), std::end(digits), n);
        line.assign(digits, end);
        line += '\t';
        line += code;
        line += '\t';
        line += value;
        line += '\n';
        out.Write(line);
      });
}

void WriteJson(const ColourCount& count, const std::vector<FirstPlace>& firsts,
               const std::vector<std::string>& paths, Output& out) {
  out.Write("[");
  std::string item;
  bool first = true;
  count.ListByCount(
      [&](std::uint32_t i, std::size_t n, std::string_view value, std::string_view code) {
        item.assign(first ? "\n" : ",\n");
        first = false;
        item += "  {\"value\": ";
        AppendJsonString(item, value);
        item += ", \"code\": ";
        AppendJsonString(item, code);
        item += ", \"count\": " + std::to_string(n) + ", \"first\": {\"path\": ";
        AppendJsonString(item, paths[firsts[i].path]);
        item += ", \"line\": " + std::to_string(firsts[i].at.line) +
                ", \"column\": " + std::to_string(firsts[i].at.column) + "}}";
        out.Write(item);
      });
  out.Write(first ? "]\n" : "\n]\n");
}

// Where a row or a written form was first met: the document (by its place in the order of the
// paths) and its place among that document's rows or the row's forms.
using Met = std::pair<std::size_t, std::size_t>;

// The CSS reach's rows: one per colour code, with the written forms of its values.
struct CodeRow {
  CssColourRow row;
  FirstPlace first;
  Met met;
  std::vector<Met> formsMet;  // beside row.forms
};

// One document's rows, counted on a worker thread, with the place of each row's first value
// where it is printed (--json).
struct CountedRows {
  std::vector<CssColourRow> rows;
  std::vector<LineColumn> firsts;
};

CountedRows CountRows(std::string_view text, CssDocument document, const ColorTable& table,
                      bool places) {
  const CssValues values(text, table, document);
  CountedRows counted{CountCssColours(text, values), {}};
  if (places) {
    LineColumnCounter counter(text);
    counted.firsts.reserve(counted.rows.size());
    for (const CssColourRow& row : counted.rows) counted.firsts.push_back(counter.At(row.first));
  }
  return counted;
}

// The rows of every document, joined on the worker threads as each document is counted: the
// codes are spread over shards with a lock each. The order is kept by where each row and form
// was first met, so ties come out as a join in the order of the paths would give them.
class CodeRows {
 public:
  CodeRows() = default;
  CodeRows(const CodeRows&) = delete;
  CodeRows& operator=(const CodeRows&) = delete;
  // The rows are freed on several threads: hundreds of thousands of them freed one by one held
  // up the end of a run.
  ~CodeRows() {
    std::vector<std::thread> freeing;
    for (std::size_t first = 0; first < kShards; first += kShards / 8) {
      freeing.emplace_back([this, first] {
        for (std::size_t i = first; i < first + kShards / 8; ++i) {
          std::vector<CodeRow>().swap(shards_[i].rows);
          std::unordered_map<std::uint64_t, std::size_t>().swap(shards_[i].index);
        }
      });
    }
    for (std::thread& thread : freeing) thread.join();
  }

  // The rows of the document path; safe to call from several threads at once.
  void Add(CountedRows& counted, std::size_t path) {
    for (std::size_t i = 0; i < counted.rows.size(); ++i) {
      CssColourRow& row = counted.rows[i];
      const Met met{path, i};
      const FirstPlace place{path, i < counted.firsts.size() ? counted.firsts[i] : LineColumn{}};
      const std::uint64_t key = KeyOf(row.code);
      Shard& shard = shards_[(key * 0x9E3779B97F4A7C15ull) >> 58];
      const std::lock_guard lock(shard.mutex);
      const auto it = shard.index.find(key);
      if (it == shard.index.end()) {
        std::vector<Met> formsMet;
        formsMet.reserve(row.forms.size());
        for (std::size_t f = 0; f < row.forms.size(); ++f) formsMet.emplace_back(path, f);
        shard.index.emplace(key, shard.rows.size());
        shard.rows.push_back({std::move(row), place, met, std::move(formsMet)});
        continue;
      }
      CodeRow& kept = shard.rows[it->second];
      kept.row.count += row.count;
      kept.row.clipped = kept.row.clipped || row.clipped;
      if (met < kept.met) {
        kept.met = met;
        kept.first = place;
      }
      for (std::size_t f = 0; f < row.forms.size(); ++f) {
        CssColourForm& form = row.forms[f];
        const auto same =
            std::find_if(kept.row.forms.begin(), kept.row.forms.end(),
                         [&](const CssColourForm& k) { return k.value == form.value; });
        if (same == kept.row.forms.end()) {
          kept.row.forms.push_back(std::move(form));
          kept.formsMet.emplace_back(path, f);
          continue;
        }
        same->count += form.count;
        Met& formMet = kept.formsMet[static_cast<std::size_t>(same - kept.row.forms.begin())];
        formMet = std::min(formMet, Met{path, f});
      }
    }
  }

  bool Empty() const {
    return std::all_of(std::begin(shards_), std::end(shards_),
                       [](const Shard& shard) { return shard.rows.empty(); });
  }

  // Most values first; among equals, the first met first. Once every document is added.
  std::vector<const CodeRow*> ByCount() {
    std::vector<const CodeRow*> order;
    std::size_t count = 0;
    for (const Shard& shard : shards_) count += shard.rows.size();
    order.reserve(count);
    for (Shard& shard : shards_) {
      for (CodeRow& r : shard.rows) {
        SortForms(r);
        order.push_back(&r);
      }
    }
    std::sort(order.begin(), order.end(), [](const CodeRow* a, const CodeRow* b) {
      return a->row.count != b->row.count ? a->row.count > b->row.count : a->met < b->met;
    });
    return order;
  }

 private:
  // Most values first, then the first met; rows have few forms, so they are sorted in place.
  static void SortForms(CodeRow& r) {
    std::vector<CssColourForm>& forms = r.row.forms;
    const auto before = [&](std::size_t a, std::size_t b) {
      return forms[a].count != forms[b].count ? forms[a].count > forms[b].count
                                              : r.formsMet[a] < r.formsMet[b];
    };
    for (std::size_t i = 1; i < forms.size(); ++i) {
      for (std::size_t j = i; j > 0 && before(j, j - 1); --j) {
        std::swap(forms[j], forms[j - 1]);
        std::swap(r.formsMet[j], r.formsMet[j - 1]);
      }
    }
  }

  // A code's six hexadecimal digits as a number, which is quicker to hash and compare than the
  // text; any other code by its bytes, above the numbers' range.
  std::uint64_t KeyOf(const std::string& code) {
    std::uint32_t value = 0;
    if (code.size() == 6 && std::all_of(code.begin(), code.end(), [&](char c) {
          const int digit = HexDigitValue(c);
          value = value << 4 | static_cast<std::uint32_t>(digit);
          return digit >= 0;
        }))
      return value;
    const std::lock_guard lock(othersMutex_);
    const auto [it, added] = others_.emplace(code, (std::uint64_t{1} << 32) + others_.size());
    return it->second;
  }

  static constexpr std::size_t kShards = 64;  // the top six bits of a key's hash
  struct Shard {
    std::mutex mutex;
    std::vector<CodeRow> rows;
    std::unordered_map<std::uint64_t, std::size_t> index;
  };
  std::mutex othersMutex_;
  std::unordered_map<std::string, std::uint64_t> others_;
  std::array<Shard, kShards> shards_;
};

// count, code, then each written form with its count: "12	FF0000	#f00 7, red 5", and
// "clipped" where a value lies outside sRGB.
void WriteCodesPlain(CodeRows& rows, Output& out) {
  std::string line;
  char digits[24];
  const auto number = [&](std::size_t n) {
    line.append(digits, std::to_chars(std::begin(digits), std::end(digits), n).ptr);
  };
  for (const CodeRow* r : rows.ByCount()) {
    line.clear();
    number(r->row.count);
    line += '\t';
    line += r->row.code;
    line += '\t';
    bool firstForm = true;
    for (const CssColourForm& form : r->row.forms) {
      if (!firstForm) line += ", ";
      firstForm = false;
      line += form.value;
      line += ' ';
      number(form.count);
    }
    if (r->row.clipped) line += "\tclipped";
    line += '\n';
    out.Write(line);
  }
}

void WriteCodesJson(CodeRows& rows, const std::vector<std::string>& paths, Output& out) {
  out.Write("[");
  std::string item;
  bool first = true;
  for (const CodeRow* r : rows.ByCount()) {
    item.assign(first ? "\n" : ",\n");
    first = false;
    item += "  {\"code\": ";
    AppendJsonString(item, r->row.code);
    item += ", \"count\": " + std::to_string(r->row.count) + ", \"forms\": [";
    bool firstForm = true;
    for (const CssColourForm& form : r->row.forms) {
      item += firstForm ? "{\"value\": " : ", {\"value\": ";
      firstForm = false;
      AppendJsonString(item, form.value);
      item += ", \"count\": " + std::to_string(form.count) + "}";
    }
    item += "], \"clipped\": ";
    item += r->row.clipped ? "true" : "false";
    item += ", \"first\": {\"path\": ";
    AppendJsonString(item, paths[r->first.path]);
    item += ", \"line\": " + std::to_string(r->first.at.line) +
            ", \"column\": " + std::to_string(r->first.at.column) + "}}";
    out.Write(item);
  }
  out.Write(first ? "]\n" : "\n]\n");
}

// count, code, then each written form with its count: "12	FF0000	#f00 7, red 5", and
// "clipped" where a value lies outside sRGB.
void WriteCountPlain(const CssColourCount& count, Output& out) {
  std::string line;
  count.ListByCount([&](std::size_t, const CssColourRow& row) {
    line.assign(std::to_string(row.count));
    line += '\t';
    line += row.code;
    line += '\t';
    bool firstForm = true;
    for (const CssColourForm& form : row.forms) {
      if (!firstForm) line += ", ";
      firstForm = false;
      line += form.value;
      line += ' ';
      line += std::to_string(form.count);
    }
    if (row.clipped) line += "\tclipped";
    line += '\n';
    out.Write(line);
  });
}

void WriteCountJson(const CssColourCount& count, const std::vector<FirstPlace>& firsts,
                    const std::vector<std::string>& paths, Output& out) {
  out.Write("[");
  std::string item;
  bool first = true;
  count.ListByCount([&](std::size_t i, const CssColourRow& row) {
    item.assign(first ? "\n" : ",\n");
    first = false;
    item += "  {\"code\": ";
    AppendJsonString(item, row.code);
    item += ", \"count\": " + std::to_string(row.count) + ", \"forms\": [";
    bool firstForm = true;
    for (const CssColourForm& form : row.forms) {
      item += firstForm ? "{\"value\": " : ", {\"value\": ";
      firstForm = false;
      AppendJsonString(item, form.value);
      item += ", \"count\": " + std::to_string(form.count) + "}";
    }
    item += "], \"clipped\": ";
    item += row.clipped ? "true" : "false";
    item += ", \"first\": {\"path\": ";
    AppendJsonString(item, paths[firsts[i].path]);
    item += ", \"line\": " + std::to_string(firsts[i].at.line) +
            ", \"column\": " + std::to_string(firsts[i].at.column) + "}}";
    out.Write(item);
  });
  out.Write(first ? "]\n" : "\n]\n");
}

// The stretch of a page each thread scans: small enough that a part of the scan, a stretch for
// each thread, holds few values, large enough that the threads seldom wait for each other.
constexpr std::size_t kStretchBytes = std::size_t{512} << 10;

// One large page, or a map: the rows counted on this thread in the order of the text, a part of
// the scan at a time, the scan on every core.
int CountCodeColours(const Arguments& arguments, const Setup& setup,
                     const std::vector<std::string>& files, int status) {
  const unsigned jobs = JobsFor(arguments);
  CssColourCount count;
  std::vector<FirstPlace> firsts;  // by row, for --json only
  Output out(stdout);
  ForEachDocument(files, arguments, setup, out, &status, [&](std::size_t p, DecodedDocument& read) {
    const std::string_view text = read.Text();
    // A style sheet by its name; any other file by its text.
    const CssDocument document = CssDocumentOf(files[p]) == CssDocument::kStyleSheet
                                     ? CssDocument::kStyleSheet
                                     : CssDocument::kAuto;
    LineColumnCounter counter(text);
    // Counted a part of the scan at a time: a large page's values are never held together, nor
    // its bytes behind the part being counted.
    ScanCssInParts(
        text, setup.table, document, jobs,
        [&](std::span<const CssValue> values) {
          if (values.empty()) return;
          read.ReleaseBefore(values.front().start);
          const std::size_t before = count.RowCount();
          count.Add(text, values);
          if (!arguments.json) return;
          for (std::size_t i = before; i < count.RowCount(); ++i)
            firsts.push_back({p, counter.At(count.FirstOf(i))});
        },
        kStretchBytes);
  });
  if (arguments.mapTemplate) {
    out.Write(MapTemplate(count));
  } else if (arguments.json) {
    WriteCountJson(count, firsts, files, out);
  } else {
    WriteCountPlain(count, out);
  }
  return FinishOutput(out, FoundStatus(status, count.RowCount() > 0));
}

int RunCodeColours(const Arguments& arguments, const Setup& setup) {
  int status = kSuccess;
  const std::vector<std::string> files = FilesToWork(arguments, &status);
  // One document is counted on this thread, its scan on every core; many are counted each on a
  // worker and joined. Both give the rows in the same order.
  if (files.size() <= 1 || arguments.mapTemplate)
    return CountCodeColours(arguments, setup, files, status);
  CodeRows rows;
  Output out(stdout);
  // Each document is scanned, counted and joined to the others on a worker; the order of the
  // paths still decides the first place of each code, so the output is the same at every run.
  ForEachDocumentOf<bool>(
      files, arguments, setup, out, &status,
      [&](std::size_t p, DecodedDocument& document) {
        // A style sheet by its name; any other file by its text.
        const CssDocument kind = CssDocumentOf(files[p]) == CssDocument::kStyleSheet
                                     ? CssDocument::kStyleSheet
                                     : CssDocument::kAuto;
        CountedRows counted = CountRows(document.Text(), kind, setup.table, arguments.json);
        rows.Add(counted, p);
        return true;
      },
      [](std::size_t, bool&) {});
  if (arguments.json) {
    WriteCodesJson(rows, files, out);
  } else {
    WriteCodesPlain(rows, out);
  }
  return FinishOutput(out, FoundStatus(status, !rows.Empty()));
}

}  // namespace

int RunColours(const Arguments& arguments, const Setup& setup) {
  if (setup.reachKind == ReachKind::kCss) return RunCodeColours(arguments, setup);
  int status = kSuccess;
  const std::vector<std::string> files = FilesToWork(arguments, &status);
  ColourCount count;
  count.WalkOn(JobsFor(arguments));
  std::vector<FirstPlace> firsts;  // by row, for --json only
  Output out(stdout);
  // Documents are read and decoded in parallel and counted in the order of their paths, so the
  // first place of each value is the same at every run.
  ForEachDocument(files, arguments, setup, out, &status, [&](std::size_t p, DecodedDocument& read) {
    const std::string_view text = read.Text();
    // The rows new in this document have their first occurrence here, in the order of the
    // text: they are placed as the count goes, and the bytes behind it given back.
    LineColumnCounter counter(text);
    const auto place = [&] {
      if (!arguments.json) return;
      for (std::size_t i = firsts.size(); i < count.RowCount(); ++i)
        firsts.push_back({p, counter.At(count.Row(i).first.offset)});
    };
    count.TellCounted([&](std::size_t offset) {
      place();
      read.ReleaseBefore(offset);
    });
    count.Add(text, setup.ColourReach(), p);
    count.TellCounted({});
    place();
  });
  if (arguments.mapTemplate) {
    out.Write(MapTemplate(count, setup.ColourReach()));
  } else if (arguments.json) {
    WriteJson(count, firsts, files, out);
  } else {
    WritePlain(count, out);
  }
  return FinishOutput(out, FoundStatus(status, count.RowCount() > 0));
}

}  // namespace tintel::cli
