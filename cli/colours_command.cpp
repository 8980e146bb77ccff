#include "cli/colours_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/code_join.h"
#include "cli/colour_map.h"
#include "cli/each_document.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "colour/colour_count.h"
#include "colour/css_colour_count.h"
#include "colour/css_reach.h"
#include "colour/css_scan.h"
#include "colour/reach.h"
#include "files/document_file.h"
#include "files/text_position.h"

namespace tintel::cli {

namespace {

struct FirstPlace {
  std::size_t path = 0;  // index into the files worked on
  LineColumn at;
};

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
  // Left to the process's end (see kFreeTablesAtEnd).
  std::unique_ptr<CodeJoin> join = std::make_unique<CodeJoin>(arguments.json);
  CodeJoin& rows = *join;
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
        const std::string_view text = document.Text();
        const CssValues values(text, setup.table, kind);
        CssColourCount& count = rows.CountOfThisThread();
        values.All().ForEachRun([&](std::span<const CssValue> run) { count.Add(text, run); });
        rows.Add(p, text, count);
        return true;
      },
      [](std::size_t, bool&) {});
  if (arguments.json) {
    bool first = true;
    out.Write("[");
    rows.Write(true, files, JobsFor(arguments), [&](std::string_view item) {
      out.Write(first ? "\n" : ",\n");
      first = false;
      out.Write(item);
    });
    out.Write(first ? "]\n" : "\n]\n");
  } else {
    rows.Write(false, files, JobsFor(arguments), [&](std::string_view line) { out.Write(line); });
  }
  const int finished = FinishOutput(out, FoundStatus(status, !rows.Empty()));
  if (!kFreeTablesAtEnd) static_cast<void>(join.release());
  return finished;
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
