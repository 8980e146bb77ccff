#include "colour/color_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <utility>

#include "colour/upper_case.h"

namespace tintel {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Position of the colon that ends the code, or npos for a line without one.
std::size_t ColonOf(std::string_view line) { return line.find(':'); }

}  // namespace

namespace {

// Names made of ASCII bytes only, matched against ASCII text without the trie: the text's next
// bytes are upper-cased a word at a time, and the names that begin with its first two characters
// are compared with them in table order, a word at a time, so the first that matches is the
// earliest entry. Where a non-ASCII character in the text stops the comparison of a name that
// agreed so far (it may upper-case to an ASCII letter), the trie decides.
struct AsciiNames {
  static constexpr std::size_t kMostBytes = 32;
  static constexpr std::size_t kWords = kMostBytes / 8;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080;

  struct Candidate {
    std::uint32_t entry;
    std::uint32_t length;  // bytes
    std::uint32_t words;   // where its bytes begin in pool, in words
  };

  enum class Outcome { kFound, kNone, kUndecided };

  bool usable = false;
  std::size_t longest = 0;
  // The column of a byte's upper case among the first two characters of the names; 0 for none.
  std::array<std::uint8_t, 128> column{};
  std::size_t columns = 1;
  // The candidates of each first two columns: [bucketStart[b], bucketStart[b + 1]).
  std::vector<std::uint32_t> bucketStart;
  std::vector<Candidate> candidates;      // by bucket, then in table order
  std::vector<std::uint64_t> pool;        // the names' bytes, each padded with zeros to whole words
  std::array<std::size_t, 128> single{};  // the earliest one-character name of each character

  // Every name by its whole text, with the earliest entry among the names that begin it (itself
  // included). Where the text's run of bytes that names can hold is itself a name, no longer
  // name can match and every shorter one that matches begins it: one look-up settles it.
  struct Whole {
    std::uint64_t words[kWords];  // the name, padded with zeros
    std::uint32_t length;
    std::uint32_t bestEntry;
    std::uint32_t bestLength;
  };
  std::vector<Whole> wholes;
  std::vector<std::uint32_t> slots;  // index into wholes + 1, 0 for an empty slot
  unsigned slotBits = 0;
  std::array<bool, 128> nameByte{};  // bytes whose upper case some name holds
  bool lettersOnly = true;           // every name is made of the letters A to Z

  // Builds the matcher when every name that can match is ASCII and short enough; names holding
  // a lower-case letter can never match upper-cased text and are left out.
  void Build(const std::vector<std::pair<std::string_view, std::size_t>>& names) {
    single.fill(kNone);
    std::vector<std::pair<std::string_view, std::size_t>> kept;
    for (const auto& [name, entry] : names) {
      bool lower = false;
      for (const char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || name.size() > kMostBytes) return;
        lower = lower || (b >= 'a' && b <= 'z');
      }
      if (lower) continue;
      longest = std::max(longest, name.size());
      if (name.size() == 1) {
        single[static_cast<unsigned char>(name[0])] =
            std::min(single[static_cast<unsigned char>(name[0])], entry);
        continue;
      }
      kept.emplace_back(name, entry);
    }
    BuildWholes(names);
    for (const auto& [name, entry] : kept) {
      for (std::size_t i = 0; i < 2; ++i) {
        auto& col = column[static_cast<unsigned char>(name[i])];
        if (col == 0) col = static_cast<std::uint8_t>(columns++);
      }
    }
    // A lower-case byte stands for its upper case.
    for (unsigned b = 'a'; b <= 'z'; ++b) column[b] = column[b - ('a' - 'A')];
    std::vector<std::vector<std::size_t>> buckets(columns * columns);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const std::string_view name = kept[i].first;
      buckets[column[static_cast<unsigned char>(name[0])] * columns +
              column[static_cast<unsigned char>(name[1])]]
          .push_back(i);
    }
    bucketStart.push_back(0);
    for (auto& bucket : buckets) {
      std::stable_sort(bucket.begin(), bucket.end(), [&](std::size_t a, std::size_t b) {
        return kept[a].second < kept[b].second;
      });
      for (const std::size_t i : bucket) {
        const auto& [name, entry] = kept[i];
        candidates.push_back({static_cast<std::uint32_t>(entry),
                              static_cast<std::uint32_t>(name.size()),
                              static_cast<std::uint32_t>(pool.size())});
        for (std::size_t at = 0; at < name.size(); at += 8) {
          char word[8] = {};
          name.copy(word, 8, at);
          pool.push_back(Load(word));
        }
      }
      bucketStart.push_back(static_cast<std::uint32_t>(candidates.size()));
    }
    usable = true;
  }

  void BuildWholes(const std::vector<std::pair<std::string_view, std::size_t>>& names) {
    std::map<std::string_view, std::size_t> earliest;
    for (const auto& [name, entry] : names) {
      bool lower = false;
      for (const char ch : name) lower = lower || (ch >= 'a' && ch <= 'z');
      if (lower) continue;
      auto [it, added] = earliest.emplace(name, entry);
      if (!added) it->second = std::min(it->second, entry);
      for (const char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        nameByte[b] = true;
        if (b >= 'A' && b <= 'Z') nameByte[b + ('a' - 'A')] = true;
        lettersOnly = lettersOnly && b >= 'A' && b <= 'Z';
      }
    }
    slotBits = 4;
    while ((std::size_t{1} << slotBits) < 2 * earliest.size()) ++slotBits;
    slots.assign(std::size_t{1} << slotBits, 0);
    for (const auto& [name, entry] : earliest) {
      Whole whole{};
      name.copy(reinterpret_cast<char*>(whole.words), kMostBytes);
      whole.length = static_cast<std::uint32_t>(name.size());
      whole.bestEntry = static_cast<std::uint32_t>(entry);
      whole.bestLength = whole.length;
      for (std::size_t n = 1; n < name.size(); ++n) {
        const auto shorter = earliest.find(name.substr(0, n));
        if (shorter != earliest.end() && shorter->second < whole.bestEntry) {
          whole.bestEntry = static_cast<std::uint32_t>(shorter->second);
          whole.bestLength = static_cast<std::uint32_t>(n);
        }
      }
      std::size_t slot = SlotOf(whole.words, whole.length);
      while (slots[slot] != 0) slot = (slot + 1) & (slots.size() - 1);
      wholes.push_back(whole);
      slots[slot] = static_cast<std::uint32_t>(wholes.size());
    }
  }

  std::size_t SlotOf(const std::uint64_t (&words)[kWords], std::size_t length) const {
    // Products side by side rather than one chain of them: this runs for every name found.
    const std::uint64_t h = (words[0] * 0x9E3779B97F4A7C15u) ^ (words[1] * 0xFF51AFD7ED558CCDu) ^
                            (words[2] * 0xC4CEB9FE1A85EC53u) ^ (words[3] * 0xD6E8FEB86659FD93u) ^
                            length;
    return static_cast<std::size_t>((h ^ (h >> 29)) * 0x9E3779B97F4A7C15u >> (64 - slotBits));
  }

  // The first length bytes of the upper-cased window as a whole name, or nullptr.
  const Whole* FindWhole(const std::uint64_t (&window)[kWords], std::size_t length) const {
    std::uint64_t words[kWords];
    for (std::size_t w = 0; w < kWords; ++w) {
      const std::size_t keep = length > w * 8 ? std::min<std::size_t>(length - w * 8, 8) : 0;
      words[w] = window[w] & FirstBytesMask(keep);
    }
    for (std::size_t slot = SlotOf(words, length);; slot = (slot + 1) & (slots.size() - 1)) {
      if (slots[slot] == 0) return nullptr;
      const Whole& whole = wholes[slots[slot] - 1];
      if (whole.length == length && whole.words[0] == words[0] && whole.words[1] == words[1] &&
          whole.words[2] == words[2] && whole.words[3] == words[3])
        return &whole;
    }
  }

  // A word whose first n bytes (in memory order) are all ones, the others zero.
  static std::uint64_t FirstBytesMask(std::size_t n) {
    if (n >= 8) return ~std::uint64_t{0};
    if constexpr (std::endian::native == std::endian::little) {
      return (std::uint64_t{1} << (8 * n)) - 1;
    } else {
      return n == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * n);
    }
  }

  // How many bytes from the start of the upper-cased window a name could cover: up to the
  // first ASCII byte that no name holds, the first non-ASCII byte (ascii) or avail.
  std::size_t RunOfNameBytes(const std::uint64_t (&window)[kWords], std::size_t ascii) const {
    if (lettersOnly) {
      for (std::size_t w = 0; w * 8 < ascii; ++w) {
        const std::uint64_t other = ~AsciiBytesBetween(window[w], 'A', 'Z') & kHighBits;
        if (other != 0) return std::min(ascii, w * 8 + FirstByte(other));
      }
      return ascii;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(window);
    std::size_t run = 0;
    while (run < ascii && nameByte[bytes[run]]) ++run;
    return run;
  }

  static std::uint64_t Load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  }

  // The index of the first byte of word whose high bit is set in bits (bits != 0).
  static std::size_t FirstByte(std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little) {
      return static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    } else {
      return static_cast<std::size_t>(std::countl_zero(bits)) / 8;
    }
  }

  // The earliest entry whose name is a prefix of the upper-cased text at pos, as long as the
  // ASCII bytes there settle it.
  Outcome Match(std::string_view text, std::size_t pos, ColorTable::NameMatch& found) const {
    const std::size_t avail = std::min(text.size() - pos, longest);
    if (lettersOnly && text.size() - pos >= 16 && MatchShortRun(text.data() + pos, avail, found))
      return Outcome::kFound;
    std::uint64_t window[kWords];
    if (text.size() - pos >= kMostBytes) {
      std::memcpy(window, text.data() + pos, kMostBytes);
    } else {
      char bytes[kMostBytes] = {};
      text.copy(bytes, kMostBytes, pos);
      std::memcpy(window, bytes, kMostBytes);
    }
    // Upper-case the ASCII bytes; from the first non-ASCII byte or the end of what may match
    // on, every byte is 0x80, which equals no byte of a name.
    std::size_t ascii = avail;  // bytes before the first non-ASCII one, within avail
    for (std::size_t w = 0; w < kWords; ++w) {
      const std::uint64_t word = window[w];
      window[w] = UpperAsciiLetters(word);
      if (const std::uint64_t high = word & kHighBits; high != 0 && ascii == avail)
        ascii = std::min(avail, w * 8 + FirstByte(high));
    }
    if (const std::size_t run = RunOfNameBytes(window, ascii); run < ascii || ascii == avail) {
      // The run ends at a byte no name holds or where no name reaches: nothing longer matches.
      if (run == 0) return Outcome::kNone;
      if (const Whole* whole = FindWhole(window, run)) {
        found = {whole->bestEntry, whole->bestLength};
        return Outcome::kFound;
      }
    }
    char* bytes = reinterpret_cast<char*>(window);
    std::memset(bytes + ascii, 0x80, kMostBytes - ascii);
    std::size_t best = kNone;
    if (ascii >= 1)
      best = single[static_cast<unsigned char>(bytes[0])];
    else if (avail >= 1)
      return Outcome::kUndecided;
    if (ascii < 2) {
      if (avail >= 2) return Outcome::kUndecided;  // a longer name may still match
    } else {
      const std::size_t bucket = column[static_cast<unsigned char>(bytes[0])] * columns +
                                 column[static_cast<unsigned char>(bytes[1])];
      const Candidate* c = candidates.data() + bucketStart[bucket];
      const Candidate* end = candidates.data() + bucketStart[bucket + 1];
      for (; c != end && c->entry < best; ++c) {
        const std::uint64_t* name = pool.data() + c->words;
        std::size_t same = 0;  // bytes that agree
        for (std::size_t w = 0; same == w * 8 && w * 8 < c->length; ++w) {
          const std::uint64_t diff = window[w] ^ name[w];
          same = diff == 0 ? w * 8 + 8 : w * 8 + FirstNonZeroByte(diff);
        }
        if (same >= c->length) {
          found = {c->entry, c->length};
          return Outcome::kFound;
        }
        if (same == ascii && ascii < avail) return Outcome::kUndecided;
      }
    }
    if (best == kNone) return Outcome::kNone;
    found = {best, 1};
    return Outcome::kFound;
  }

  // Match's look-up of the whole run where it ends within 16 plain ASCII bytes at p, as most
  // names on a page do: two words upper-cased and hashed rather than a copy of 32 bytes and four
  // words (a third fewer instructions in the matches of a page's walk). True when the run is a
  // name; false where Match must decide, which then looks again the long way.
  bool MatchShortRun(const char* p, std::size_t avail, ColorTable::NameMatch& found) const {
    const std::uint64_t first = Load(p);
    const std::uint64_t second = Load(p + 8);
    if (((first | second) & kHighBits) != 0) return false;
    auto others = [](std::uint64_t word) {  // 0x80 in the bytes that are no letter A to Z
      return ~AsciiBytesBetween(word, 'A', 'Z') & kHighBits;
    };
    std::uint64_t words[kWords] = {UpperAsciiLetters(first), UpperAsciiLetters(second), 0, 0};
    const std::uint64_t firstOthers = others(words[0]);
    const std::uint64_t secondOthers = others(words[1]);
    std::size_t run;
    if (firstOthers != 0) {
      run = FirstByte(firstOthers);
    } else if (secondOthers != 0) {
      run = 8 + FirstByte(secondOthers);
    } else {
      return false;
    }
    run = std::min(run, avail);
    if (run == 0) return false;
    words[0] &= FirstBytesMask(run);
    words[1] &= FirstBytesMask(run > 8 ? run - 8 : 0);
    for (std::size_t slot = SlotOf(words, run);; slot = (slot + 1) & (slots.size() - 1)) {
      if (slots[slot] == 0) return false;
      const Whole& whole = wholes[slots[slot] - 1];
      if (whole.length == run && whole.words[0] == words[0] && whole.words[1] == words[1]) {
        found = {whole.bestEntry, whole.bestLength};
        return true;
      }
    }
  }

  static std::size_t FirstNonZeroByte(std::uint64_t diff) {
    // A byte is non-zero when any of its bits is; gather them into its high bit.
    const std::uint64_t any = ((diff & ~kHighBits) + ~kHighBits) | diff;
    return FirstByte(any & kHighBits);
  }
};

}  // namespace

// A trie over the characters of the names. Each node knows the earliest entry whose name ends
// there and the earliest entry whose name ends further down, so a walk stops as soon as no
// longer name can beat what it has found. Built node by node, then laid out flat, every node's
// edges side by side, for the walks.
struct ColorTable::Index {
  struct Node {
    std::vector<std::pair<char32_t, std::uint32_t>> edges;  // sorted; target node + 1
    std::size_t endsHere = kNone;
    std::size_t endsBelow = kNone;
  };

  // Most nodes have one edge: the first is held in the node itself, the rest in flatEdges.
  struct FlatNode {
    std::size_t endsHere = kNone;
    std::size_t endsBelow = kNone;
    char32_t firstValue = 0;
    std::uint32_t firstTarget = 0;  // 0 for a node without edges
    std::uint32_t moreEdges = 0;    // where the others begin in flatEdges
    std::uint32_t moreCount = 0;
  };
  struct FlatEdge {
    char32_t value;
    std::uint32_t target;  // node + 1
  };

  std::vector<Node> nodes = std::vector<Node>(1);
  std::array<std::uint32_t, 128> rootAscii{};  // the hot first step, without a search
  std::array<bool, 256> startBytes{};
  std::array<std::uint64_t, 128 * 128 / 64> startPairs{};
  std::map<std::string, std::size_t, std::less<>> firstByName;

  std::vector<FlatNode> flatNodes;
  std::vector<FlatEdge> flatEdges;
  AsciiNames ascii;

  // The children of every node for ASCII document bytes, one row per node: asciiSlot maps a
  // byte (its upper-cased character) to a column, 0 for a character no name holds. The walk
  // of an ASCII name then costs two loads a character. Left empty for a huge table.
  std::array<std::uint8_t, 128> asciiSlot{};
  std::size_t asciiColumns = 0;
  std::vector<std::uint32_t> asciiChildren;

  static auto EdgeAt(std::vector<std::pair<char32_t, std::uint32_t>>& edges, char32_t c) {
    return std::lower_bound(edges.begin(), edges.end(), c,
                            [](const auto& edge, char32_t v) { return edge.first < v; });
  }

  std::uint32_t Child(std::uint32_t node, char32_t c) const {
    if (node == 0 && c < 0x80) return rootAscii[c];
    for (const auto& [value, target] : nodes[node].edges) {
      if (value == c) return target;
      if (value > c) break;
    }
    return 0;
  }

  std::uint32_t AddChild(std::uint32_t node, char32_t c) {
    if (std::uint32_t existing = Child(node, c)) return existing - 1;
    nodes.emplace_back();
    const auto created = static_cast<std::uint32_t>(nodes.size() - 1);
    if (node == 0 && c < 0x80) {
      rootAscii[c] = created + 1;
    } else {
      auto& edges = nodes[node].edges;
      edges.insert(EdgeAt(edges, c), {c, created + 1});
    }
    return created;
  }

  void Add(std::string_view name, std::size_t entry) {
    std::uint32_t node = 0;
    for (std::size_t pos = 0; pos < name.size();) {
      nodes[node].endsBelow = std::min(nodes[node].endsBelow, entry);
      const TextChar c = DecodeCharAt(name, pos);
      node = AddChild(node, c.value);
      pos += c.length;
    }
    nodes[node].endsHere = std::min(nodes[node].endsHere, entry);
  }

  // Which first bytes of a document character can lead into the trie.
  void FillStartBytes() {
    bool anyAscii = false;
    for (unsigned b = 0; b < 0x80; ++b) {
      anyAscii = anyAscii || rootAscii[b] != 0;
      startBytes[b] = rootAscii[UpperCaseOf(b)] != 0;
    }
    const bool anyOther = !nodes[0].edges.empty();
    for (unsigned b = 0x80; b < 0x100; ++b) {
      startBytes[b] =
          anyOther || (anyAscii && LeadByteMayUpperToAscii(static_cast<unsigned char>(b)));
    }
  }

  // Which two ASCII bytes can begin a match: a one-character name matches whatever follows.
  void FillStartPairs() {
    for (unsigned first = 0; first < 0x80; ++first) {
      const std::uint32_t node = rootAscii[UpperCaseOf(first)];
      if (node == 0) continue;
      const bool anySecond = nodes[node - 1].endsHere != kNone;
      for (unsigned second = 0; second < 0x80; ++second) {
        if (!anySecond && Child(node - 1, UpperCaseOf(second)) == 0) continue;
        const unsigned pair = (first << 7) | second;
        startPairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
      }
    }
  }

  void Flatten() {
    flatNodes.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      FlatNode& flat = flatNodes[i];
      flat.endsHere = nodes[i].endsHere;
      flat.endsBelow = nodes[i].endsBelow;
      const auto& edges = nodes[i].edges;
      if (!edges.empty()) {
        flat.firstValue = edges.front().first;
        flat.firstTarget = edges.front().second;
      }
      flat.moreEdges = static_cast<std::uint32_t>(flatEdges.size());
      flat.moreCount = edges.empty() ? 0 : static_cast<std::uint32_t>(edges.size() - 1);
      for (std::size_t e = 1; e < edges.size(); ++e)
        flatEdges.push_back({edges[e].first, edges[e].second});
    }
    FillAsciiChildren();
    nodes.clear();
    nodes.shrink_to_fit();
  }

  void FillAsciiChildren() {
    constexpr std::size_t kMostCells = std::size_t{1} << 22;
    std::array<std::uint8_t, 128> columnOf{};  // by character
    std::size_t columns = 1;
    auto use = [&](char32_t c) {
      if (c < 0x80 && columnOf[c] == 0) columnOf[c] = static_cast<std::uint8_t>(columns++);
    };
    for (char32_t c = 0; c < 0x80; ++c) {
      if (rootAscii[c] != 0) use(c);
    }
    for (const Node& node : nodes) {
      for (const auto& edge : node.edges) use(edge.first);
    }
    if (nodes.size() * columns > kMostCells) return;
    for (unsigned b = 0; b < 0x80; ++b) asciiSlot[b] = columnOf[UpperCaseOf(b)];
    asciiColumns = columns;
    asciiChildren.assign(nodes.size() * columns, 0);
    for (char32_t c = 0; c < 0x80; ++c) {
      if (rootAscii[c] != 0) asciiChildren[columnOf[c]] = rootAscii[c];
    }
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      for (const auto& [c, target] : nodes[n].edges) {
        if (c < 0x80) asciiChildren[n * columns + columnOf[c]] = target;
      }
    }
  }

  // The child of node for the character c, plus one; 0 when there is none.
  std::uint32_t FlatChild(std::uint32_t node, char32_t c) const {
    if (node == 0 && c < 0x80) return rootAscii[c];
    const FlatNode& flat = flatNodes[node];
    if (flat.firstValue >= c) return flat.firstValue == c ? flat.firstTarget : 0;
    const FlatEdge* edge = flatEdges.data() + flat.moreEdges;
    for (const FlatEdge* end = edge + flat.moreCount; edge != end; ++edge) {
      if (edge->value == c) return edge->target;
      if (edge->value > c) break;
    }
    return 0;
  }
};

ColorTable::ColorTable(std::vector<std::string> lines) : lines_(std::move(lines)) {
  auto index = std::make_shared<Index>();
  std::vector<std::pair<std::string_view, std::size_t>> names;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view name = NameOf(i);
    if (name.empty()) continue;  // also every line without a colon
    index->Add(name, i);
    index->firstByName.emplace(name, i);  // keeps the earliest of equal names
    names.emplace_back(name, i);
  }
  index->ascii.Build(names);
  index->FillStartBytes();
  index->FillStartPairs();
  index->Flatten();
  nameStartBytes_ = index->startBytes;
  namePairs_ = index->startPairs;
  index_ = std::move(index);
}

ColorTable ColorTable::FromFileText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return ColorTable(std::move(lines));
}

std::string_view ColorTable::CodeOf(std::size_t i) const {
  const std::string_view line = lines_[i];
  const std::size_t colon = ColonOf(line);
  return colon == std::string_view::npos ? std::string_view{} : line.substr(0, colon);
}

std::string_view ColorTable::NameOf(std::size_t i) const {
  const std::string_view line = lines_[i];
  const std::size_t colon = ColonOf(line);
  return colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
}

std::optional<ColorTable::NameMatch> ColorTable::MatchNameAt(std::string_view text,
                                                             std::size_t pos) const {
  if (!index_) return std::nullopt;
  const Index& index = *index_;
  if (index.ascii.usable) {
    NameMatch found;
    switch (index.ascii.Match(text, pos, found)) {
      case AsciiNames::Outcome::kFound:
        return found;
      case AsciiNames::Outcome::kNone:
        return std::nullopt;
      case AsciiNames::Outcome::kUndecided:
        break;
    }
  }
  std::size_t bestEntry = kNone;
  std::size_t bestEnd = pos;
  std::uint32_t node = 0;
  std::size_t at = pos;
  while (at < text.size()) {
    if (index.flatNodes[node].endsBelow >= bestEntry) break;  // nothing further down can win
    const auto byte = static_cast<unsigned char>(text[at]);
    std::uint32_t child;
    if (byte < 0x80 && index.asciiColumns != 0) {
      child = index.asciiChildren[node * index.asciiColumns + index.asciiSlot[byte]];
      ++at;
    } else {
      const TextChar c = UpperCharAt(text, at);
      child = index.FlatChild(node, c.value);
      at += c.length;
    }
    if (child == 0) break;
    node = child - 1;
    if (index.flatNodes[node].endsHere < bestEntry) {
      bestEntry = index.flatNodes[node].endsHere;
      bestEnd = at;
    }
  }
  if (bestEntry == kNone) return std::nullopt;
  return NameMatch{bestEntry, bestEnd - pos};
}

std::optional<std::size_t> ColorTable::FindName(std::string_view name) const {
  if (!index_) return std::nullopt;
  const auto it = index_->firstByName.find(name);
  if (it == index_->firstByName.end()) return std::nullopt;
  return it->second;
}

std::string ColorNameToCode(std::string& name, const ColorTable& table) {
  name = UpperCase(name);
  if (std::optional<std::size_t> entry = table.FindName(name))
    return std::string(table.CodeOf(*entry));
  return {};
}

}  // namespace tintel
