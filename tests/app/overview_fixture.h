#pragma once

// What the tests of the colour overview share: opening it from the palette and finding its rows.

#include <QString>
#include <QTest>

#include "app/overview/frm_colours.h"
#include "tests/app/app_fixture.h"

namespace tintel::testing {

// The overview opened from the palette's menu, with its first count finished.
inline frmColours& OpenOverview(AppWindows& w) {
  w.Palette().mColoursUsed->trigger();
  frmColours* overview = w.Palette().Colours();
  if (overview) [[maybe_unused]]
    const bool counted = QTest::qWaitFor([&] { return !overview->Counting(); }, 5000);
  return *overview;
}

// Waits until the count after a change has been shown.
inline void Settle(frmColours& overview) { QTRY_VERIFY_WITH_TIMEOUT(!overview.Counting(), 5000); }

// The view's row of a written value, -1 where none shows it.
inline int RowOf(frmColours& overview, const QString& value) {
  const ColoursModel& model = overview.Model();
  for (int r = 0; r < model.rowCount(); ++r) {
    if (model.index(r, ColoursModel::kValue).data().toString() == value) return r;
  }
  return -1;
}

}  // namespace tintel::testing
