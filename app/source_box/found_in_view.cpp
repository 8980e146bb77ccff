#include "app/source_box/found_in_view.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/source_box/txt_src.h"

namespace tintel {

namespace {

// The row shown (counted from the first row of the text) that position lies on: the first row
// of its line, and as many more as the line wraps before it.
long RowOf(TxtSrc& box, long position, long rowHeight) {
  const auto at = static_cast<unsigned long>(position);
  const long line = box.SendScintilla(TxtSrc::SCI_LINEFROMPOSITION, at);
  const long firstRow =
      box.SendScintilla(TxtSrc::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line));
  const long lineStart =
      box.SendScintilla(TxtSrc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const auto yOf = [&box](long at) {
    return box.SendScintilla(TxtSrc::SCI_POINTYFROMPOSITION, 0UL, at);
  };
  const long y = yOf(position);
  const long lineY = yOf(lineStart);
  return firstRow + std::max(0L, (y - lineY) / rowHeight);
}

}  // namespace

PlainView::PlainView(TxtSrc& box)
    : box_(box), top_(box.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE)) {}

void PlainView::Show() {
  const long top = Place(top_);
  // Text laid out before it was styled may wrap again once it is (see TxtSrc), which moves the
  // rows: looked at again for a few turns of the event loop.
  QPointer<TxtSrc> box(&box_);
  auto again = std::make_shared<std::function<void(long, int)>>();
  // From the view as placed here: the box's own scrolling to its caret may have moved it since.
  *again = [box, again](long placedBefore, int turns) {
    if (box.isNull() || turns == 0) return;
    PlainView view(*box);
    const long placed = view.Place(placedBefore);
    QTimer::singleShot(0, box.data(), [again, placed, turns] { (*again)(placed, turns - 1); });
  };
  QTimer::singleShot(0, &box_, [again, top] { (*again)(top, 8); });
}

long PlainView::Place(long reference) {
  // Rows not wrapped yet count as one each until painted: a move is painted and looked at
  // again, so the rows it shows are the ones measured.
  for (int pass = 0; pass < 4; ++pass) {
    const long rowHeight = box_.SendScintilla(TxtSrc::SCI_TEXTHEIGHT, 0UL);
    const long shown = box_.SendScintilla(TxtSrc::SCI_LINESONSCREEN);
    if (rowHeight <= 0 || shown <= 0) break;
    const auto start = static_cast<long>(box_.SelStart());
    const auto length = static_cast<long>(box_.SelLength());
    const long first = RowOf(box_, start, rowHeight);
    // The row of the value's last character: its end may stand at the start of the next row.
    const long last = length > 0 ? RowOf(box_, start + length - 1, rowHeight) : first;
    const long rows = box_.SendScintilla(TxtSrc::SCI_VISIBLEFROMDOCLINE,
                                         box_.SendScintilla(TxtSrc::SCI_GETLINECOUNT));
    // The rows to be shown: the value's, and one each side where the text has one.
    const long from = std::max(0L, first - 1);
    const long to = std::min(std::max(rows - 1, last), last + 1);
    long wanted = reference;
    if (to - from + 1 > shown) {
      // No room for the context: the value from its first row, with the row above it where the
      // whole value still fits.
      wanted = last - first + 1 < shown ? from : first;
    } else if (from < reference) {
      wanted = from;
    } else if (to >= reference + shown) {
      wanted = to - shown + 1;
    }
    if (wanted == box_.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE)) break;
    box_.SendScintilla(TxtSrc::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(wanted));
    box_.viewport()->repaint();
    reference = box_.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
  }
  return box_.SendScintilla(TxtSrc::SCI_GETFIRSTVISIBLELINE);
}

}  // namespace tintel
