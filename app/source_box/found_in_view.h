#pragma once

namespace tintel {

class TxtSrc;

// Brings the box's selection (a value found, converted or chosen) into plain view: every row it
// takes on screen, with at least one row of the text above and below it where the text and the
// box have room. Rows are the rows shown, so a value on a long wrapped line counts by the rows
// of that line. Made before the selection moves, it keeps the view where it was then when that
// view shows the new selection so (however the box scrolled meanwhile); otherwise the view moves
// from there as little as it must. A selection taller than the box shows from its first row.
class PlainView {
 public:
  explicit PlainView(TxtSrc& box);
  void Show();

 private:
  // Moves the view from reference as the selection needs; the first row shown afterwards.
  long Place(long reference);

  TxtSrc& box_;
  long top_;  // the first row shown when made
};

}  // namespace tintel
