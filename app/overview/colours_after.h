#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tintel {

// The overview's 変更後 codes, kept while a page is open: for each row, named by its before key
// (the written value its values are matched by), the code its values are to become, and
// whether the one-step conversion can reach them (a name shown as its code it cannot).
class AfterCodes {
 public:
  struct Entry {
    std::string code;
    bool together = true;
  };
  enum class Typed { kSet, kCleared, kRejected };

  // A text typed into a row's cell, normalised as txtA's is (NormaliseCodeText): a colour
  // code is kept, an empty text clears the row, anything else is refused and changes nothing.
  Typed Type(const std::string& key, std::string_view text, bool together);
  // A code picked in the colour dialog.
  void Set(const std::string& key, std::string code, bool together);
  void Forget(const std::string& key) { entries_.erase(key); }
  void Clear() { entries_.clear(); }

  // The row's entry, or nullptr while its cell is empty.
  const Entry* Find(const std::string& key) const;
  bool Empty() const { return entries_.empty(); }
  const std::map<std::string, Entry, std::less<>>& Entries() const { return entries_; }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tintel
