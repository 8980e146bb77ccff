#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "colour/css_colour_count.h"
#include "files/text_position.h"

namespace tintel::cli {

// text as a JSON string, quoted and escaped, onto out.
void AppendJsonString(std::string& out, std::string_view text);

// The CSS reach's rows of many documents joined into one count by colour code, as `colours`
// prints them over a site. Each thread that counts documents joins them into a table of its
// own, without a lock; the tables are joined once at the end, a share of the codes on each
// thread, and the rows come out most counted first, then in the order they were first met (the
// order of the paths, then of the rows in the document), each row's forms the same way: the
// order a join of the documents one after the other in the order of the paths gives.
class CodeJoin {
 public:
  explicit CodeJoin(bool places) : places_(places) {}
  CodeJoin(const CodeJoin&) = delete;
  CodeJoin& operator=(const CodeJoin&) = delete;
  ~CodeJoin();

  // The rows of the document numbered path (its place in the order of the paths), counted from
  // the scan of text by count (which this clears for the next document: a count reused is a
  // table not made again). Safe to call from several threads at once; each thread's documents
  // go into its own table.
  void Add(std::size_t path, std::string_view text, CssColourCount& count);
  // The count that the calling thread's documents may be counted in before they are added.
  CssColourCount& CountOfThisThread();

  bool Empty() const;

  // Joins the tables on up to jobs threads and hands write the output, a row's text at a time
  // in order: "count<TAB>code<TAB>form count, form count[<TAB>clipped]" and a newline, or with
  // json, the row as an object of the JSON list (without the comma between rows), its first
  // value's place named by paths.
  using Writer = std::function<void(std::string_view)>;
  void Write(bool json, const std::vector<std::string>& paths, unsigned jobs, const Writer& write);

  // Codes are spread over shards by the bits of their hash, so that the join at the end can
  // take a shard on each thread.
  static constexpr unsigned kShardBits = 6;
  static constexpr std::size_t kShards = std::size_t{1} << kShardBits;

  struct Form {
    std::uint64_t text = 0;  // where its bytes begin in its table's text
    std::uint32_t length = 0;
    std::uint32_t next = 0;  // the row's next form + 1; 0 for none
    std::size_t count = 0;
    std::uint64_t met = 0;
  };
  struct Row {
    std::uint32_t rgb = 0;
    bool clipped = false;
    std::uint32_t forms = 0;  // the first form + 1
    std::uint32_t last = 0;   // the last form + 1
    std::size_t count = 0;
    std::uint64_t met = 0;  // the document's place above the row's place among its rows
    LineColumn first;       // of the first value, where it is printed
  };
  struct Shard {
    std::vector<std::uint64_t> slots;  // open addressing: rgb + 1 above row + 1; 0 empty
    std::vector<Row> rows;
    std::vector<Form> forms;
  };
  // What one thread counted.
  struct Table {
    CssColourCount count;
    std::array<Shard, kShards> shards;
    std::string text;  // every form's bytes
  };

 private:
  Table& Mine();

  const bool places_;
  const std::uint64_t id_ = nextId_.fetch_add(1);
  static inline std::atomic<std::uint64_t> nextId_{1};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::shared_ptr<void> joined_;  // the shards joined by Write, held as long as the tables
};

}  // namespace tintel::cli
