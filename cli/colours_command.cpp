#include "cli/colours_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/colour_map.h"
#include "cli/each_document.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "colour/colour_count.h"
#include "colour/css_reach.h"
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

// The CSS reach's rows: one per colour code, with the written forms of its values.
struct CodeRow {
  CssColourRow row;
  FirstPlace first;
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

class CodeRows {
 public:
  // The rows of the document path, added in the order of the paths.
  void Add(CountedRows& counted, std::size_t path) {
    for (std::size_t i = 0; i < counted.rows.size(); ++i) {
      CssColourRow& row = counted.rows[i];
      // Looked up before it is added: most codes are met again, and a new key costs a node.
      const auto it = index_.find(row.code);
      if (it == index_.end()) {
        const FirstPlace place{path, i < counted.firsts.size() ? counted.firsts[i] : LineColumn{}};
        index_.emplace(row.code, rows_.size());
        rows_.push_back({std::move(row), place});
        continue;
      }
      CssColourRow& kept = rows_[it->second].row;
      kept.count += row.count;
      kept.clipped = kept.clipped || row.clipped;
      for (CssColourForm& form : row.forms) {
        const auto same =
            std::find_if(kept.forms.begin(), kept.forms.end(),
                         [&](const CssColourForm& f) { return f.value == form.value; });
        if (same == kept.forms.end()) {
          kept.forms.push_back(std::move(form));
        } else {
          same->count += form.count;
        }
      }
    }
  }

  // Most values first; among equals, the first seen first.
  std::vector<const CodeRow*> ByCount() {
    std::vector<const CodeRow*> order;
    order.reserve(rows_.size());
    for (CodeRow& r : rows_) {
      if (r.row.forms.size() > 1)
        std::stable_sort(
            r.row.forms.begin(), r.row.forms.end(),
            [](const CssColourForm& a, const CssColourForm& b) { return a.count > b.count; });
      order.push_back(&r);
    }
    std::stable_sort(order.begin(), order.end(), [](const CodeRow* a, const CodeRow* b) {
      return a->row.count > b->row.count;
    });
    return order;
  }

 private:
  std::vector<CodeRow> rows_;
  std::unordered_map<std::string, std::size_t> index_;
};

// count, code, then each written form with its count: "12	FF0000	#f00 7, red 5", and
// "clipped" where a value lies outside sRGB.
void WriteCodesPlain(CodeRows& rows, Output& out) {
  std::string line;
  for (const CodeRow* r : rows.ByCount()) {
    line.assign(std::to_string(r->row.count));
    line += '\t';
    line += r->row.code;
    line += '\t';
    bool firstForm = true;
    for (const CssColourForm& form : r->row.forms) {
      if (!firstForm) line += ", ";
      firstForm = false;
      line += form.value;
      line += ' ';
      line += std::to_string(form.count);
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

int RunCodeColours(const Arguments& arguments, const Setup& setup) {
  int status = kSuccess;
  const std::vector<std::string> files = FilesToWork(arguments, &status);
  CodeRows rows;
  Output out(stdout);
  // Each document is scanned and counted on a worker; its rows join the others' in the order of
  // the paths, so the first place of each code is the same at every run.
  ForEachDocumentOf<CountedRows>(
      files, arguments, setup, out, &status,
      [&](std::size_t p, DecodedDocument& document) {
        // A style sheet by its name; any other file by its text.
        const CssDocument kind = CssDocumentOf(files[p]) == CssDocument::kStyleSheet
                                     ? CssDocument::kStyleSheet
                                     : CssDocument::kAuto;
        return CountRows(document.text, kind, setup.table, arguments.json);
      },
      [&](std::size_t p, CountedRows& counted) { rows.Add(counted, p); });
  if (arguments.json) {
    WriteCodesJson(rows, files, out);
  } else {
    WriteCodesPlain(rows, out);
  }
  return FinishOutput(out, status);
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
  ForEachDocument(
      files, arguments, setup, out, &status,
      [](std::size_t, DecodedDocument& document) { return std::move(document.text); },
      [&](std::size_t p, std::string& text) {
        const std::size_t before = count.RowCount();
        count.Add(text, setup.ColourReach(), p);
        if (!arguments.json) return;
        // The rows new in this document have their first occurrence here, in the order of the
        // text.
        LineColumnCounter counter(text);
        for (std::size_t i = before; i < count.RowCount(); ++i) {
          firsts.push_back({p, counter.At(count.Row(i).first.offset)});
        }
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
