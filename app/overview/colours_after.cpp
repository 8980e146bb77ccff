/*
 * Keeps the codes wanted for the rows in a map by before key; typed text is checked before it gets
 * in, while Set takes its code as given.
 */
#include "app/overview/colours_after.h"

#include <utility>

#include "colour/colour_code.h"

namespace tintel {

AfterCodes::Typed AfterCodes::Type(const std::string& key, std::string_view text, bool together) {
  std::string code = NormaliseCodeText(text);
  if (code.empty()) {
    entries_.erase(key);
    return Typed::kCleared;
  }
  if (!IsColourCode(code)) return Typed::kRejected;
  Set(key, std::move(code), together);
  return Typed::kSet;
}

void AfterCodes::Set(const std::string& key, std::string code, bool together) {
  // Replaces both code and flag of a key already there.
  entries_.insert_or_assign(key, Entry{std::move(code), together});
}

const AfterCodes::Entry* AfterCodes::Find(const std::string& key) const {
  const auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace tintel
