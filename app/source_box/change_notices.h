#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <optional>

namespace tintel {

// A change of the text: from position, removed bytes of the text as it was became inserted ones.
struct TextChange {
  std::size_t position = 0;
  std::size_t removed = 0;
  std::size_t inserted = 0;
};

// What the source box gathers of the insertions and deletions of one change, until the change
// is whole and the box reports it once (TxtSrc::changed).
//
// A change is whole as its outermost Scope ends; a change made outside any scope (through
// QScintilla's own calls from outside the box) is whole once control is back in the event loop.
// begins is called as the outermost scope opens, ends as a change is whole: ends reads what was
// gathered and takes it (Take). Also the length the text has after every insertion and deletion
// gathered, for the box's check that Scintilla holds as many bytes as it was told of.
class ChangeNotices : public QObject {
 public:
  ChangeNotices(std::function<void()> begins, std::function<void()> ends)
      : begins_(std::move(begins)), ends_(std::move(ends)) {}

  class Scope {
   public:
    explicit Scope(ChangeNotices& notices) : notices_(notices) {
      if (notices_.scopes_++ == 0) notices_.begins_();
    }
    ~Scope() {
      if (--notices_.scopes_ == 0) notices_.ends_();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ChangeNotices& notices_;
  };

  // Adds one insertion or deletion, in positions of the text as it is now.
  void Gather(std::size_t position, std::size_t removed, std::size_t inserted);
  // The stretch gathered so far, one change of the text as it was when the change began.
  const std::optional<TextChange>& Gathered() const { return gathered_; }
  // Ends the change: what was gathered, now forgotten.
  std::optional<TextChange> Take();

  // The lines of the change so far need no look for long lines; forgotten at the next Gather.
  void LinesSettled() { linesSettled_ = true; }
  bool AreLinesSettled() const { return linesSettled_; }

  // The length of the text after every insertion and deletion gathered; length at a new text.
  std::size_t Length() const { return length_; }

 private:
  std::function<void()> begins_;
  std::function<void()> ends_;
  std::optional<TextChange> gathered_;
  int scopes_ = 0;
  bool endQueued_ = false;
  bool linesSettled_ = false;
  std::size_t length_ = 0;
};

}  // namespace tintel
