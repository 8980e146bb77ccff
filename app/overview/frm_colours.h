#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour/colour_count.h"

class QLabel;
class QTableView;
class QThread;
class QTimer;

namespace tintel {

class frmTool;
class FrameWatcher;

// What one count of the source text found: the count itself, its rows in the three orders the
// window offers, and the text generation it was made from.
struct ColoursSnapshot {
  ColourCount count{true};
  ColourTotals totals;
  std::vector<std::uint32_t> byCount, byCode;  // by first place is the count's own order
  std::uint64_t generation = 0;
};

// The rows of the overview, made only as the view asks for them.
class ColoursModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kSwatch, kCode, kValue, kCount, kConvertAll, kColumns };
  enum class Order { kCount, kCode, kFirst };

  using QAbstractTableModel::QAbstractTableModel;

  void SetSnapshot(std::shared_ptr<const ColoursSnapshot> snapshot);
  void SetOrder(Order order);
  Order CurrentOrder() const { return order_; }
  const ColoursSnapshot* Snapshot() const { return snapshot_.get(); }
  // The count's row number shown at a row of the view.
  std::uint32_t RowAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::shared_ptr<const ColoursSnapshot> snapshot_;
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
  ColoursModel& Model() { return model_; }

  // Shown, placed from the settings the first time.
  void ShowPlaced();
  // Counts now, without waiting for the pause after a change (on opening the window).
  void Recount();
  // True while a count is running or waiting to run.
  bool Counting() const;

 public slots:
  // A row chosen: the source selection moves onto that value's first occurrence at or after
  // the caret (the first of the page when none follows), as the next-colour search would.
  void lstColours_Choose(int row);
  // Enter or a double-click: its next occurrence after the selection.
  void lstColours_Next(int row);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TextChanged();
  void StartCount();
  void CopySlice();
  void CountCopy();
  void CountFinished();
  void ShowTotals();
  void GoTo(int row, bool after);
  void Place();

  frmTool& palette_;
  FrameWatcher* frameWatcher_ = nullptr;
  bool placed_ = false;
  ColoursModel model_;
  QTimer* pause_ = nullptr;
  QThread* worker_ = nullptr;
  std::atomic<bool> stop_ = false;
  std::shared_ptr<ColoursSnapshot> running_;
  std::shared_ptr<ColoursSnapshot> shown_;  // what the model shows
  std::shared_ptr<ColoursSnapshot> spare_;  // a count shown before, its memory kept
  std::string text_;                        // the copy of the text being made or counted
  std::uint64_t copyGeneration_ = 0;        // of the text being copied
  bool copying_ = false;
  std::uint64_t generation_ = 0;  // of the source text, one more for every change
  bool pending_ = false;          // a change came while the worker was counting
};

}  // namespace tintel
