/*
 * Turns two texts into a unified diff by trimming the lines they share at both ends and treating
 * what is left as changed. UnifiedDiff splits both texts into views, finds the changed stretches,
 * groups near ones into hunks and passes each output line to a Writer, which builds the string.
 * The views point into the caller's texts, which must stay alive and unchanged during the call.
 * Line indexes count from 0 and ends are exclusive until Range formats them.
 */
#include "cli/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tintel::cli {

namespace {

constexpr std::size_t kContext = 3;

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kReset = "\x1b[m";
constexpr std::string_view kNoNewline = "\\ No newline at end of file\n";

// The lines of a text, each with its LF where it has one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // An empty text gives no lines, and a final LF starts no extra empty one: "a\nb" gives "a\n" and
  // "b".
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

class Writer {
 public:
  explicit Writer(bool colour) : colour_(colour) {}

  // Takes the line with its LF, if any, so that the colour reset lands before the line break. A
  // mark of 0 writes no mark. A line without LF still gets one, followed by the no-newline notice.
  void Line(std::string_view colour, char mark, std::string_view line) {
    const bool ended = line.ends_with('\n');
    if (ended) line.remove_suffix(1);
    if (colour_ && !colour.empty()) out_ += colour;
    if (mark) out_ += mark;
    out_ += line;
    if (colour_ && !colour.empty()) out_ += kReset;
    out_ += '\n';
    if (!ended) out_ += kNoNewline;
  }
  std::string& Text() { return out_; }

 private:
  bool colour_;
  std::string out_;
};

// A hunk's start as unified diffs write it: the first line, or the line before when empty.
std::string Range(std::size_t first, std::size_t count) {
  // With count 0, first is already the 1-based number of the line before: an empty text gives
  // "0,0", while first 4 and count 3 give "5,3".
  return std::to_string(count == 0 ? first : first + 1) + ',' + std::to_string(count);
}

}  // namespace

std::string DiffName(std::string_view path) {
  const auto needsQuotes = [](unsigned char c) {
    return c <= ' ' || c >= 0x7F || c == '"' || c == '\\';
  };
  if (std::none_of(path.begin(), path.end(),
                   [&](char c) { return needsQuotes(static_cast<unsigned char>(c)); }))
    return std::string(path);
  std::string quoted = "\"";
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    const char* named = nullptr;
    switch (c) {
      case '\a':
        named = "\\a";
        break;
      case '\b':
        named = "\\b";
        break;
      case '\t':
        named = "\\t";
        break;
      case '\n':
        named = "\\n";
        break;
      case '\v':
        named = "\\v";
        break;
      case '\f':
        named = "\\f";
        break;
      case '\r':
        named = "\\r";
        break;
      case '"':
        named = "\\\"";
        break;
      case '\\':
        named = "\\\\";
        break;
      default:
        break;
    }
    if (named) {
      quoted += named;
    } else if (b < ' ' || b >= 0x7F) {
      // Three digits are written each time, so a digit that follows in the name can't be read as
      // part of the escape. Byte 0xE9 (233) gives 3, 5, 1: \351.
      quoted += '\\';
      quoted += static_cast<char>('0' + (b >> 6));
      quoted += static_cast<char>('0' + ((b >> 3) & 7));
      quoted += static_cast<char>('0' + (b & 7));
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after,
                        bool colour) {
  if (before == after) return {};
  const std::vector<std::string_view> a = Lines(before), b = Lines(after);
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Counting only lines behind the prefix keeps a line from being in both. For "x\n" against
  // "x\nx\n" the prefix is 1 and the suffix 0, leaving one added line.
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;

  // The changed stretches as [start, end) in both, which are offset alike. A recolouring keeps
  // the lines where they were, so the middle pairs up line by line; where it does not, the
  // whole middle is one stretch.
  struct Stretch {
    std::size_t aStart, aEnd, bStart, bEnd;
  };
  std::vector<Stretch> stretches;
  const std::size_t aMiddle = a.size() - suffix, bMiddle = b.size() - suffix;
  if (aMiddle - prefix == bMiddle - prefix) {
    for (std::size_t i = prefix; i < aMiddle; ++i) {
      if (a[i] == b[i]) continue;
      if (!stretches.empty() && stretches.back().aEnd == i) {
        stretches.back().aEnd = stretches.back().bEnd = i + 1;
      } else {
        stretches.push_back({i, i + 1, i, i + 1});
      }
    }
  } else {
    stretches.push_back({prefix, aMiddle, prefix, bMiddle});
  }

  Writer out(colour);
  const std::string name = DiffName(path);
  out.Line(kBold, 0, "--- " + name + '\n');
  out.Line(kBold, 0, "+++ " + name + '\n');
  for (std::size_t s = 0; s < stretches.size();) {
    // Stretches closer than twice the context share one hunk.
    std::size_t last = s;
    // With a gap of 6 lines the two contexts just meet and the hunks merge; with 7 a line lies
    // between them and they stay apart.
    while (last + 1 < stretches.size() &&
           stretches[last + 1].aStart - stretches[last].aEnd <= 2 * kContext)
      ++last;
    // The min keeps the unsigned subtraction from wrapping when fewer than three lines precede the
    // change.
    const std::size_t aFrom = stretches[s].aStart - std::min(stretches[s].aStart, kContext);
    const std::size_t bFrom = stretches[s].bStart - (stretches[s].aStart - aFrom);
    const std::size_t aTo = std::min(a.size(), stretches[last].aEnd + kContext);
    // Both sides take the same number of trailing lines, which are equal in both texts, so bTo
    // can't pass the end of b.
    const std::size_t bTo = stretches[last].bEnd + (aTo - stretches[last].aEnd);
    out.Line(kCyan, 0,
             "@@ -" + Range(aFrom, aTo - aFrom) + " +" + Range(bFrom, bTo - bFrom) + " @@\n");
    std::size_t at = aFrom;
    for (std::size_t k = s; k <= last; ++k) {
      for (; at < stretches[k].aStart; ++at) out.Line({}, ' ', a[at]);
      for (std::size_t i = stretches[k].aStart; i < stretches[k].aEnd; ++i)
        out.Line(kRed, '-', a[i]);
      for (std::size_t i = stretches[k].bStart; i < stretches[k].bEnd; ++i)
        out.Line(kGreen, '+', b[i]);
      at = stretches[k].aEnd;
    }
    for (; at < aTo; ++at) out.Line({}, ' ', a[at]);
    s = last + 1;
  }
  return std::move(out.Text());
}

}  // namespace tintel::cli
