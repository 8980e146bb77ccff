#pragma once

#include <cstring>

namespace tintel {

// The first line end in [begin, end), else end. Lines are cut at CR too, as Scintilla does.
inline const char* LineEndIn(const char* begin, const char* end) {
  const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
  const char* stop = lf != nullptr ? lf : end;
  const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', stop - begin));
  return cr != nullptr ? cr : stop;
}

}  // namespace tintel
