#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintel {

// The colour name table: one entry per line, "code:name". The code is the text before the
// first colon, the name everything after it, both exactly as written.
class ColorTable {
 public:
  ColorTable() = default;
  explicit ColorTable(std::vector<std::string> lines);

  // Splits a file's text into entries. Lines end at CR LF, LF or a lone CR; a final line
  // end makes no extra entry; a last line without a line end is an entry.
  static ColorTable FromFileText(std::string_view text);

  // The entries as read, in file order, without line ends.
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }

  // Code and name of entry i (a line without a colon has neither, and an empty name).
  std::string_view CodeOf(std::size_t i) const;
  std::string_view NameOf(std::size_t i) const;

  // A name found in the document: the entry it belongs to and how many bytes of the
  // document text it covers.
  struct NameMatch {
    std::size_t entry = 0;
    std::size_t length = 0;
  };

  // The earliest entry (in table order) whose name equals the upper-cased document text
  // starting at byte pos, compared character by character; lines without a colon and empty
  // names never match. Costs time in proportion to the name length, not the table size.
  std::optional<NameMatch> MatchNameAt(std::string_view text, std::size_t pos) const;

  // False when no name can match at a document character that begins with this byte.
  bool MayBeginName(unsigned char firstByte) const { return nameStartBytes_[firstByte]; }

  // False when no name can match at byte pos of text, told from its first two bytes where both
  // are ASCII (each is then a character of its own); true wherever that cannot be told. Most
  // places a name could begin are rejected here without a walk of the names.
  bool MayBeginNameAt(std::string_view text, std::size_t pos) const {
    const auto first = static_cast<unsigned char>(text[pos]);
    if (!nameStartBytes_[first]) return false;
    if (pos + 1 >= text.size()) return true;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if ((first | second) >= 0x80) return true;
    return MayBeginNameWithAscii(first, second);
  }

  // MayBeginNameAt where the byte there and the next are both ASCII.
  bool MayBeginNameWithAscii(unsigned char first, unsigned char second) const {
    const unsigned pair = (unsigned{first} << 7) | second;
    return (namePairs_[pair / 64] >> (pair % 64)) & 1u;
  }

  // The earliest entry whose name is exactly name; lines without a colon and empty names are
  // never found.
  std::optional<std::size_t> FindName(std::string_view name) const;

 private:
  struct Index;
  std::vector<std::string> lines_;
  std::shared_ptr<const Index> index_;
  std::array<bool, 256> nameStartBytes_{};
  // Bit (first << 7 | second) for two ASCII bytes that can begin a match.
  std::array<std::uint64_t, 128 * 128 / 64> namePairs_{};
};

// Replaces name by its upper-cased form and returns the code of the first entry whose
// name equals it, or the empty text.
std::string ColorNameToCode(std::string& name, const ColorTable& table);

}  // namespace tintel
