#pragma once

#include <cstring>
#include <string_view>

namespace tintel {

// The first of the bytes a and b in [begin, end), else end: a memchr for each, the second only
// up to what the first found (find_first_of tried both on every byte, 40 ms over a 16 MB line).
// A short stretch is looked through byte by byte: a convert-all asks of each of its values, and
// two calls of memchr on each of the 3 million values of a 300 MiB page took 30 ms.
inline const char* FirstOfIn(const char* begin, const char* end, char a, char b) {
  constexpr std::ptrdiff_t kShort = 32;
  if (end - begin <= kShort) {
    for (const char* at = begin; at < end; ++at) {
      if (*at == a || *at == b) return at;
    }
    return end;
  }
  const auto* first = static_cast<const char*>(std::memchr(begin, a, end - begin));
  const char* stop = first != nullptr ? first : end;
  const auto* second = static_cast<const char*>(std::memchr(begin, b, stop - begin));
  return second != nullptr ? second : stop;
}

// The first line end in [begin, end), else end. Lines are cut at CR too, as Scintilla does.
inline const char* LineEndIn(const char* begin, const char* end) {
  return FirstOfIn(begin, end, '\n', '\r');
}

inline bool HasLineEnd(std::string_view bytes) {
  const char* const end = bytes.data() + bytes.size();
  return LineEndIn(bytes.data(), end) != end;
}

}  // namespace tintel
