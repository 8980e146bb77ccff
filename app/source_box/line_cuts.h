#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "app/source_box/line_ends.h"

namespace tintel {

// Where the source box cuts its long lines (see txt_src_cuts.cpp): a line longer than
// kLongLine is cut into lines of kCutEvery bytes or a little more, each ended at the first space
// or tab past that length. A stretch with no space or tab stays whole, and the byte before a
// line end is never cut. Lines end at CR and at LF.
constexpr std::size_t kLongLine = 8 * 1024;
constexpr std::size_t kCutEvery = 4 * 1024;

using LineCut = std::pair<std::size_t, char>;  // a cut's position and the byte it stands for

namespace line_cuts {

// The first space or tab in [begin, end), else end.
inline const char* BlankIn(const char* begin, const char* end) {
  return FirstOfIn(begin, end, ' ', '\t');
}

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Whether removed bytes becoming inserted ones may leave a line to cut: a line that grows (more
// bytes, or a line end removed), or a blank coming into a long line that had none to cut at.
inline bool MayNeedCuts(std::string_view removed, std::string_view inserted) {
  const char* const blanks = inserted.data() + inserted.size();
  return inserted.size() > removed.size() || HasLineEnd(removed) ||
         BlankIn(inserted.data(), blanks) != blanks;
}

}  // namespace line_cuts

// The cuts in the whole lines `bytes`, which begin at position `offset` of the text.
inline std::vector<LineCut> LongLineCuts(std::string_view bytes, std::size_t offset) {
  std::vector<LineCut> cuts;
  const char* const begin = bytes.data();
  const char* const stop = begin + bytes.size();
  // One search a line for LF; only a long stretch between two is looked at for CRs.
  for (const char* stretch = begin; stretch < stop;) {
    const auto* lf = static_cast<const char*>(std::memchr(stretch, '\n', stop - stretch));
    const char* const stretchEnd = lf != nullptr ? lf : stop;
    if (stretchEnd - stretch <= static_cast<std::ptrdiff_t>(kLongLine)) {
      stretch = stretchEnd + 1;
      continue;
    }
    for (const char* line = stretch; line < stretchEnd;) {
      const char* lineEnd = LineEndIn(line, stretchEnd);
      for (const char* at = line; lineEnd - at > static_cast<std::ptrdiff_t>(kLongLine);) {
        const char* blank = line_cuts::BlankIn(at + kCutEvery, lineEnd - 1);
        if (blank == lineEnd - 1) break;
        cuts.emplace_back(offset + static_cast<std::size_t>(blank - begin), *blank);
        at = blank + 1;
      }
      line = lineEnd + 1;
    }
    stretch = stretchEnd + 1;
  }
  return cuts;
}

// The same cuts found in a text given a part at a time, as it is read. Each call takes the bytes
// from position `base` on: those it left undecided last time (from the position it returned),
// then new ones. It returns the position before which every byte is decided, and so may be
// handed on; what it leaves undecided is never more than kLongLine + 1 bytes.
class LongLineCutter {
 public:
  std::size_t Feed(std::string_view bytes, std::size_t base, bool last,
                   std::vector<LineCut>& cuts) {
    const std::size_t stop = base + bytes.size();
    const auto at = [&](std::size_t position) { return bytes.data() + (position - base); };
    for (;;) {
      if (!searching_) {
        // The stretch from start_ is cut only where its line runs on past kLongLine bytes. An LF
        // within that reach ends it and any line before it (each shorter still), so one search
        // for LF a line will do; CRs are looked for only where none is found (as LongLineCuts
        // does: two searches a line were a fifth of opening a page of 3 million lines).
        const std::size_t needed = start_ + kLongLine + 1;
        const std::size_t have = std::min(stop, needed);
        // (memchr takes no null pointer, which an empty stretch may have.)
        const char* end =
            have > start_ ? static_cast<const char*>(std::memchr(at(start_), '\n', have - start_))
                          : nullptr;
        if (end == nullptr) end = LineEndIn(at(start_), at(have));
        if (end != at(have)) {
          start_ = static_cast<std::size_t>(end - bytes.data()) + base + 1;
          continue;
        }
        if (have < needed) return last ? stop : start_;
        searching_ = true;
        from_ = start_ + kCutEvery;
      }
      // The first blank or line end from from_.
      const char* found = LineEndIn(at(from_), line_cuts::BlankIn(at(from_), at(stop)));
      if (found == at(stop)) {
        from_ = stop;
        return stop;
      }
      const std::size_t position = static_cast<std::size_t>(found - bytes.data()) + base;
      searching_ = false;
      if (line_cuts::IsLineEnd(*found)) {
        start_ = position + 1;
        continue;
      }
      if (position + 1 == stop) {
        // Whether the blank is the last byte of its line shows with the next byte.
        searching_ = !last;
        from_ = position;
        return last ? stop : position;
      }
      if (line_cuts::IsLineEnd(found[1])) {
        start_ = position + 2;
        continue;
      }
      cuts.emplace_back(position, *found);
      start_ = position + 1;
    }
  }

 private:
  std::size_t start_ =
      0;  // where the stretch being looked at begins: a line's start or a cut's end
  bool searching_ = false;  // its line is long: the next blank from from_ is sought
  std::size_t from_ = 0;
};

}  // namespace tintel
