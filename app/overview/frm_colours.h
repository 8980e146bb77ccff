#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/overview/colours_after.h"
#include "colour/colour_count.h"
#include "colour/css_reach.h"

class QLabel;
class QPushButton;
class QTableView;
class QThread;
class QTimer;

namespace tintel {

class frmTool;
class FrameWatcher;

// A text of the engine or of messages/ (UTF-8) as the overview's widgets take it.
inline QString Qt8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What one count of the source text found: the count itself, its rows in the three orders the
// window offers, and the text generation it was made from.
struct ColoursSnapshot {
  ColourCount count{true};
  ColourTotals totals;
  std::vector<std::uint32_t> byCount, byCode;  // by first place is the count's own order
  std::uint64_t generation = 0;
  // In the CSS reach: one row per colour code with its written forms, and every value with
  // its row, in place of the count's rows.
  bool css = false;
  std::vector<CssColourRow> cssRows;
  std::vector<ValueOccurrence> cssOccurrences;
  ColourTotals cssTotals;
};

// The rows of the overview, made only as the view asks for them, with the 変更後 code typed or
// picked for each (kept across counts, by the row's before key).
class ColoursModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kSwatch, kCode, kValue, kCount, kConvertAll, kAfter, kColumns };
  enum class Order { kCount, kCode, kFirst };

  using QAbstractTableModel::QAbstractTableModel;

  void SetSnapshot(std::shared_ptr<const ColoursSnapshot> snapshot);
  void SetOrder(Order order);
  Order CurrentOrder() const { return order_; }
  const ColoursSnapshot* Snapshot() const { return snapshot_.get(); }
  // The count's row number shown at a row of the view.
  std::uint32_t RowAt(int row) const;

  // The 変更後 codes (frm_colours_after.cpp).
  AfterCodes& After() { return after_; }
  const AfterCodes& After() const { return after_; }
  // What a count's row is matched by in the step, and whether the step can reach its values.
  static std::string BeforeKey(const ColourRow& row) { return row.value; }
  // The count's row i as the 変更後 column and the choosing of rows read it: in the CSS reach a
  // row of a code, its key the code, converted together.
  ColourRow CountedRow(std::uint32_t i) const;
  static bool Together(const ColourRow& row) { return row.convertAllReaches; }
  // A row's 変更後 code from the colour dialog.
  void SetAfter(int row, std::string code);
  // Every 変更後 cell shown again (after the codes changed as a whole).
  void AfterChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // A typed 変更後 text that is no colour code; the cell kept what it held.
  void afterRejected(const QString& typed);

 private:
  QVariant AfterData(const ColourRow& row, int role) const;

  std::shared_ptr<const ColoursSnapshot> snapshot_;
  AfterCodes after_;
  Order order_ = Order::kCount;
};

// The colour overview "使用色一覧": every value of the page with how often it is written.
// A top-level window without an owner. The count runs on a worker thread on a copy of the
// text, a short moment after the last change; the list shows the last finished count. The
// copy is made in slices, one event each, so that no event of a large page waits for all of
// it; the copy and the count's memory are kept for the next count.
class frmColours : public QWidget {
  Q_OBJECT

 public:
  explicit frmColours(frmTool& palette);
  ~frmColours() override;

  QTableView* lstColours = nullptr;
  QLabel* lblTotals = nullptr;
  QPushButton* cmdApplyAfter = nullptr;
  QLabel* lblStatus = nullptr;  // what the step did, or why a typed code was refused
  ColoursModel& Model() { return model_; }

  // Shown, placed from the settings the first time.
  void ShowPlaced();
  // Counts now, without waiting for the pause after a change (on opening the window).
  void Recount();
  // True while a count is running, waiting to run or, finished, waiting to be shown.
  bool Counting() const;
  // The palette's reach changed: an open window counts again.
  void ReachChanged();

 public slots:
  // A row chosen: the source selection moves onto that value's first occurrence at or after
  // the caret (the first of the page when none follows), as the next-colour search would.
  void lstColours_Choose(int row);
  // Enter or a double-click: its next occurrence after the selection.
  void lstColours_Next(int row);
  // A double-click on the swatch of a row's 変更後 cell: the colour dialog, on the row's 変更後
  // colour or, while it has none, its own; the colour chosen becomes its 変更後 code.
  void lstColours_AfterDblClick(int row);
  // 「一覧の変更後で一括変換」: every row with a 変更後 code converted in one step, all at
  // the same time, undone as one by 変更前に戻す (frm_colours_after.cpp).
  void cmdApplyAfter_Click();
  // A page opened: the 変更後 codes of the last one go.
  void DocumentOpened();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TextChanged();
  void StartCount();
  void CopySlice();
  void CountCopy();
  void CountFinished();
  void ShowSnapshot(std::shared_ptr<ColoursSnapshot> done);
  // Whether a 変更後 cell is being edited (frm_colours_after.cpp).
  bool EditingAfter() const;
  void ShowTotals();
  void GoTo(int row, bool after);
  void Place();
  void BuildAfterColumn();

  frmTool& palette_;
  FrameWatcher* frameWatcher_ = nullptr;
  bool placed_ = false;
  ColoursModel model_;
  QTimer* pause_ = nullptr;
  QThread* worker_ = nullptr;
  std::atomic<bool> stop_ = false;
  std::shared_ptr<ColoursSnapshot> running_;
  std::shared_ptr<ColoursSnapshot> shown_;     // what the model shows
  std::shared_ptr<ColoursSnapshot> spare_;     // a count shown before, its memory kept
  std::shared_ptr<ColoursSnapshot> deferred_;  // finished while a 変更後 cell was edited
  std::string text_;                           // the copy of the text being made or counted
  std::uint64_t copyGeneration_ = 0;           // of the text being copied
  bool copying_ = false;
  std::uint64_t generation_ = 0;  // of the source text, one more for every change
  bool pending_ = false;          // a change came while the worker was counting
};

}  // namespace tintel
