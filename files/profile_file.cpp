#include "files/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "files/document_file.h"

namespace tintel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

enum class LineKind { kOther, kHeader, kKey };

// One line of a profile text; offsets index the whole text.
struct ProfileLine {
  std::size_t begin = 0;
  std::size_t contentEnd = 0;  // before the line end
  std::size_t end = 0;         // after the line end
  LineKind kind = LineKind::kOther;
  bool blank = true;       // nothing but blanks
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key lines: the value, trimmed
};

ProfileLine ClassifyLine(std::string_view text, std::size_t begin, std::size_t contentEnd,
                         std::size_t end) {
  ProfileLine line;
  line.begin = begin;
  line.contentEnd = contentEnd;
  line.end = end;
  const std::string_view content = text.substr(begin, contentEnd - begin);
  std::size_t first = 0;
  while (first < content.size() && IsBlank(content[first])) ++first;
  if (first == content.size()) return line;
  line.blank = false;
  if (content[first] == ';') return line;
  if (content[first] == '[') {
    const std::size_t close = content.find(']', first + 1);
    if (close == std::string_view::npos) return line;
    line.kind = LineKind::kHeader;
    line.name = TrimBlanks(content.substr(first + 1, close - first - 1));
    return line;
  }
  const std::size_t equals = content.find('=', first);
  if (equals == std::string_view::npos) return line;
  line.name = TrimBlanks(content.substr(first, equals - first));
  if (line.name.empty()) return line;
  line.kind = LineKind::kKey;
  line.value = TrimBlanks(content.substr(equals + 1));
  return line;
}

std::vector<ProfileLine> ParseLines(std::string_view text) {
  std::vector<ProfileLine> lines;
  std::size_t begin = text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
  while (begin < text.size()) {
    const std::size_t newline = text.find('\n', begin);
    std::size_t contentEnd = text.size();
    std::size_t end = text.size();
    if (newline != std::string_view::npos) {
      end = newline + 1;
      contentEnd = (newline > begin && text[newline - 1] == '\r') ? newline - 1 : newline;
    }
    lines.push_back(ClassifyLine(text, begin, contentEnd, end));
    begin = end;
  }
  return lines;
}

struct KeyMatch {
  const ProfileLine* header = nullptr;  // the first section of the name
  const ProfileLine* key = nullptr;     // the first key of the name in it
  const ProfileLine* last = nullptr;    // the line after which a new key goes
};

KeyMatch FindKey(const std::vector<ProfileLine>& lines, std::string_view section,
                 std::string_view key) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  KeyMatch match;
  const ProfileLine* lastKey = nullptr;
  const ProfileLine* lastNonBlank = nullptr;
  for (const ProfileLine& line : lines) {
    if (line.kind == LineKind::kHeader) {
      if (match.header != nullptr) break;
      if (EqualsIgnoringAsciiCase(line.name, section)) match.header = lastNonBlank = &line;
      continue;
    }
    if (match.header == nullptr) continue;
    if (!line.blank) lastNonBlank = &line;
    if (line.kind != LineKind::kKey) continue;
    lastKey = &line;
    if (EqualsIgnoringAsciiCase(line.name, key)) {
      match.key = &line;
      break;
    }
  }
  match.last = lastKey != nullptr ? lastKey : lastNonBlank;
  return match;
}

std::string_view WithoutEnclosingQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The first `limit` bytes of value, or fewer so that no UTF-8 character is split.
std::string_view CutToBytes(std::string_view value, std::size_t limit) {
  if (value.size() <= limit) return value;
  std::size_t lead = limit;
  for (int back = 0; lead > 0 && back < 3; ++back) {
    if ((static_cast<unsigned char>(value[lead]) & 0xC0) != 0x80) break;
    --lead;
  }
  if (lead != limit) {
    const auto byte = static_cast<unsigned char>(value[lead]);
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (byte >= 0xC0 && lead + length > limit) limit = lead;
  }
  return value.substr(0, limit);
}

std::string_view FirstLineEnd(std::string_view text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return "\r\n";
  return (newline > 0 && text[newline - 1] == '\r') ? "\r\n" : "\n";
}

bool HasAny(std::string_view s, std::string_view chars) {
  return s.find_first_of(chars) != std::string_view::npos;
}

constexpr std::string_view kLineBreakOrNul("\r\n\0", 3);

}  // namespace

std::string GetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::size_t size) {
  if (size == 0) return {};
  const std::vector<ProfileLine> lines = ParseLines(text);
  const KeyMatch match = FindKey(lines, section, key);
  if (match.key == nullptr) return {};
  return std::string(CutToBytes(WithoutEnclosingQuotes(match.key->value), size - 1));
}

std::optional<std::string> SetProfileValue(std::string_view text, std::string_view section,
                                           std::string_view key, std::string_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (section.empty() || key.empty() || HasAny(section, kLineBreakOrNul) ||
      HasAny(key, kLineBreakOrNul) || HasAny(value, kLineBreakOrNul) || HasAny(section, "]") ||
      HasAny(key, "=") || key.front() == '[' || key.front() == ';') {
    return std::nullopt;
  }
  const std::vector<ProfileLine> lines = ParseLines(text);
  const KeyMatch match = FindKey(lines, section, key);
  const std::string_view lineEnd = FirstLineEnd(text);
  std::string result;
  result.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (match.key != nullptr) {
    // A line whose value changes is written anew as the profile functions write it: the
    // key as the file spells it, "=", the value; blanks and stray text around them go.
    if (match.key->value == value) return std::string(text);
    result.append(text.substr(0, match.key->begin));
    result.append(match.key->name);
    result.push_back('=');
    result.append(value);
    result.append(text.substr(match.key->contentEnd));
    return result;
  }
  const auto appendKeyLine = [&] {
    result.append(key);
    result.push_back('=');
    result.append(value);
    result.append(lineEnd);
  };
  if (match.header != nullptr) {
    const std::size_t at = match.last->end;
    result.append(text.substr(0, at));
    if (match.last->contentEnd == at) result.append(lineEnd);  // the last line had no end
    appendKeyLine();
    result.append(text.substr(at));
    return result;
  }
  result.append(text);
  const bool blank = text.empty() || text == kUtf8Bom;
  if (!blank && text.back() != '\n') result.append(lineEnd);
  result.push_back('[');
  result.append(section);
  result.push_back(']');
  result.append(lineEnd);
  appendKeyLine();
  return result;
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::size_t size) {
  std::string text;
  if (!ReadWholeFile(file, text).ok) return {};
  return GetProfileValue(text, section, key, size);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
  struct stat info{};
  const bool exists = ::stat(file.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return false;
  std::string old;
  if (exists) {
    // A file without write permission is one the user has locked; replacing it through the
    // folder would override that (and root passes every access test).
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(file.c_str(), W_OK) != 0 || !ReadWholeFile(file, old).ok) {
      return false;
    }
  }
  const std::optional<std::string> updated = SetProfileValue(old, section, key, value);
  if (!updated) return false;
  if (exists && *updated == old) return true;
  // The document writer follows symbolic links, keeps the permission bits and lets the umask
  // decide a new file's; its message is of no use to a write nobody is told about.
  return WriteWholeFile(file, *updated).ok;
}

}  // namespace tintel
