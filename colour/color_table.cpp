#include "colour/color_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view name = NameOf(i);
    if (name.empty()) continue;  // also every line without a colon
    index->Add(name, i);
    index->firstByName.emplace(name, i);  // keeps the earliest of equal names
  }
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
