/*
 * Lists the open page's colours in a table and leads from a row to its places in the source. A
 * change of the text restarts a timer; then StartCount copies the text in slices on the window's
 * thread, CountCopy hands the copy to a worker thread, and CountFinished shows the snapshot, holds
 * it back while a cell is edited, or counts again. generation_ goes up with each change and tells
 * whether a copy or count still fits the text. One worker runs at a time, and StartCount leaves
 * the copy alone until it has finished.
 */
#include "app/overview/frm_colours.h"

#include <QCloseEvent>
#include <QColor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/palette/frm_tool.h"
#include "app/palette/palette_fields.h"
#include "app/shell/frame_watcher.h"
#include "app/shell/primary_screen.h"
#include "app/shell/program_icon.h"
#include "app/shell/window_frame.h"
#include "app/source_box/found_in_view.h"
#include "app/source_box/translucent_swatch.h"
#include "app/source_box/txt_src.h"
#include "app/windows/frm_www.h"
#include "colour/reach.h"
#include "colour/upper_case.h"
#include "files/settings.h"
#include "messages/messages.h"

namespace tintel {

namespace {

// Long enough to let a burst of keys pass, short enough to feel at once.
constexpr int kPauseAfterChangeMs = 250;

constexpr std::string_view kColoursSection = "Colours";

// A slice of the copy is a few milliseconds of copying at most.
constexpr std::size_t kCopySlice = std::size_t{4} << 20;

// Red is in the low byte and blue in the third: 0x0080FF gives red 255, green 128, blue 0.
QColor ToQColor(ScreenColour colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A swatch inside a thin grey frame, so that white and pale colours show on a white row.
QPixmap FramedSwatch(const QColor& colour) {
  constexpr int kSide = 16;
  QPixmap swatch(kSide, kSide);
  swatch.fill(colour);
  QPainter painter(&swatch);
  painter.setPen(QColor(0x8C, 0x8C, 0x8C));
  painter.drawRect(0, 0, kSide - 1, kSide - 1);
  return swatch;
}

}  // namespace

void ColoursModel::SetSnapshot(std::shared_ptr<const ColoursSnapshot> snapshot) {
  beginResetModel();
  snapshot_ = std::move(snapshot);
  endResetModel();
}

void ColoursModel::SetOrder(Order order) {
  beginResetModel();
  order_ = order;
  endResetModel();
}

// Turns a position in the view into the row's index in the snapshot, the number that its
// occurrences name rows by. With byCount {2, 0, 1}, view row 0 is index 2; in the order of kFirst
// both are the same. Needs a snapshot and a row below rowCount().
std::uint32_t ColoursModel::RowAt(int row) const {
  const auto i = static_cast<std::size_t>(row);
  switch (order_) {
    case Order::kCount:
      return snapshot_->byCount[i];
    case Order::kCode:
      return snapshot_->byCode[i];
    case Order::kFirst:
      break;
  }
  return static_cast<std::uint32_t>(i);
}

int ColoursModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !snapshot_) return 0;
  if (snapshot_->css) return static_cast<int>(snapshot_->cssRows.size());
  return static_cast<int>(snapshot_->count.RowCount());
}

namespace {

// A colour with alpha below 1 drawn over a checker pattern.
QPixmap TranslucentSwatch(QColor colour, double alpha) {
  constexpr int kSize = 16;
  QPixmap swatch(kSize, kSize);
  QPainter painter(&swatch);
  PaintTranslucent(painter, QRect(0, 0, kSize, kSize), colour, alpha, 4);
  return swatch;
}

// A CSS row's written forms with their counts: "#f00 ×3、red ×2".
QString FormsOf(const CssColourRow& row) {
  std::string forms;
  for (const CssColourForm& form : row.forms) {
    if (!forms.empty()) forms += "、";
    forms += form.value;
    forms += " ×";
    forms += std::to_string(form.count);
  }
  if (row.clipped) forms += messages::kColoursClipped;
  return Qt8(forms);
}

QVariant CssData(const CssColourRow& row, int column, int role) {
  switch (column) {
    case ColoursModel::kSwatch:
      if (role == Qt::DecorationRole) {
        if (row.alpha >= 1) return ToQColor(PaintColor(row.code));
        return TranslucentSwatch(ToQColor(PaintColor(row.code)), row.alpha);
      }
      return {};
    case ColoursModel::kCode:
      if (role == Qt::DisplayRole) return Qt8(row.code);
      return {};
    case ColoursModel::kValue:
      if (role == Qt::DisplayRole) return FormsOf(row);
      return {};
    case ColoursModel::kCount:
      if (role == Qt::DisplayRole) return QVariant::fromValue<qulonglong>(row.count);
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case ColoursModel::kConvertAll:
      // Convert-all takes every written form of the code.
      if (role == Qt::DisplayRole) return Qt8(messages::kColoursReached);
      return {};
    default:
      return {};
  }
}

// The CSS reach's count of a text: rows by code, and the orders the window offers.
void CountCss(ColoursSnapshot& snapshot, std::string_view text, const Reach& reach) {
  snapshot.css = true;
  const CssValues values(text, reach.Table(), reach.Document());
  snapshot.cssRows = CountCssColours(text, values);
  std::unordered_map<std::string, std::uint32_t> rowOf;
  std::size_t forms = 0;
  for (std::size_t i = 0; i < snapshot.cssRows.size(); ++i) {
    rowOf.emplace(snapshot.cssRows[i].code, static_cast<std::uint32_t>(i));
    forms += snapshot.cssRows[i].forms.size();
  }
  snapshot.cssOccurrences.clear();
  snapshot.cssOccurrences.reserve(values.All().size());
  for (const CssValue& v : values.All())
    snapshot.cssOccurrences.push_back({v.start, v.length, rowOf[v.colour.Code()]});
  // A row written as #f00 three times and red twice, and one written as blue once, make 2 rows, 3
  // forms and 6 occurrences.
  snapshot.cssTotals = {snapshot.cssRows.size(), forms, values.All().size()};
  const auto n = static_cast<std::uint32_t>(snapshot.cssRows.size());
  snapshot.byCount.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) snapshot.byCount[i] = i;
  snapshot.byCode = snapshot.byCount;
  const auto& rows = snapshot.cssRows;
  // Stable, so that rows with equal counts keep the order of cssRows: counts 2, 5, 2 give the
  // indices 1, 0, 2.
  std::stable_sort(snapshot.byCount.begin(), snapshot.byCount.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return rows[a].count > rows[b].count; });
  std::stable_sort(snapshot.byCode.begin(), snapshot.byCode.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return rows[a].code < rows[b].code; });
}

}  // namespace

// Gives the rows of both counts one type, which is what AfterData takes. A CSS row gathers several
// written forms, so its code stands for the value too. i is an index from RowAt, not a position in
// the view.
ColourRow ColoursModel::CountedRow(std::uint32_t i) const {
  if (!snapshot_->css) return snapshot_->count.Row(i);
  const CssColourRow& row = snapshot_->cssRows[i];
  ColourRow counted;
  counted.value = row.code;
  counted.code = row.code;
  counted.colour = PaintColor(row.code);
  counted.count = row.count;
  counted.first = {0, row.first};
  counted.convertAllReaches = true;
  return counted;
}

int ColoursModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ColoursModel::data(const QModelIndex& index, int role) const {
  if (!snapshot_ || !index.isValid()) return {};
  // Comes before the filter of roles, as this column answers for its own: AfterData gets the roles
  // that are turned away below too.
  if (index.column() == kAfter) return AfterData(CountedRow(RowAt(index.row())), role);
  if (role != Qt::DisplayRole && role != Qt::DecorationRole && role != Qt::TextAlignmentRole)
    return {};
  if (snapshot_->css) return CssData(snapshot_->cssRows[RowAt(index.row())], index.column(), role);
  const ColourRow row = CountedRow(RowAt(index.row()));
  switch (index.column()) {
    case kSwatch:
      if (role == Qt::DecorationRole) return FramedSwatch(ToQColor(row.colour));
      return {};
    case kCode:
      if (role == Qt::DisplayRole) return Qt8(row.code);
      return {};
    case kValue:
      if (role == Qt::DisplayRole) return Qt8(row.value);
      return {};
    case kCount:
      if (role == Qt::DisplayRole) return QVariant::fromValue<qulonglong>(row.count);
      if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case kConvertAll:
      if (role == Qt::DisplayRole)
        return Qt8(row.convertAllReaches ? messages::kColoursReached : messages::kColoursOneByOne);
      return {};
    default:
      return {};
  }
}

QVariant ColoursModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kSwatch:
      return Qt8(messages::kColoursSwatchHeader);
    case kCode:
      return Qt8(messages::kColoursCodeHeader);
    case kValue:
      return Qt8(messages::kColoursValueHeader);
    case kCount:
      return Qt8(messages::kColoursCountHeader);
    case kConvertAll:
      return Qt8(messages::kColoursConvertAllHeader);
    case kAfter:
      return Qt8(messages::kColoursAfterHeader);
    default:
      return {};
  }
}

frmColours::frmColours(frmTool& palette) : QWidget(nullptr), palette_(palette) {
  setObjectName(QStringLiteral("frmColours"));
  setWindowTitle(Qt8(messages::kColoursTitle));
  setWindowIcon(ProgramIcon());
  setAttribute(Qt::WA_DeleteOnClose, false);

  lstColours = new QTableView(this);
  lstColours->setObjectName(QStringLiteral("lstColours"));
  lstColours->setModel(&model_);
  lstColours->setSelectionBehavior(QAbstractItemView::SelectRows);
  lstColours->setSelectionMode(QAbstractItemView::SingleSelection);
  lstColours->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lstColours->verticalHeader()->hide();
  // Fixed row heights and column widths: nothing is measured over all the rows.
  lstColours->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lstColours->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  lstColours->horizontalHeader()->setStretchLastSection(true);
  lstColours->horizontalHeader()->setSectionsClickable(true);
  // The column the rows are sorted by, most counted first at the start.
  lstColours->horizontalHeader()->setSortIndicatorShown(true);
  // Only draws the arrow: the view's own sorting is not enabled, so the model's starting order has
  // to agree with what is set here.
  lstColours->horizontalHeader()->setSortIndicator(ColoursModel::kCount, Qt::DescendingOrder);
  lstColours->setColumnWidth(ColoursModel::kSwatch, 36);
  lstColours->setColumnWidth(ColoursModel::kCode, 70);
  lstColours->setColumnWidth(ColoursModel::kValue, 130);
  lstColours->setColumnWidth(ColoursModel::kCount, 60);
  lblTotals = new QLabel(this);
  lblTotals->setObjectName(QStringLiteral("lblTotals"));
  BuildAfterColumn();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(lstColours);
  layout->addWidget(lblTotals);
  layout->addWidget(cmdApplyAfter, 0, Qt::AlignLeft);
  layout->addWidget(lblStatus);

  pause_ = new QTimer(this);
  // Each change starts the wait anew: keys at 0, 100 and 200 ms lead to one count, at 450 ms.
  pause_->setSingleShot(true);
  pause_->setInterval(kPauseAfterChangeMs);
  connect(pause_, &QTimer::timeout, this, &frmColours::StartCount);
  connect(&palette_.txtSRC(), &TxtSrc::changed, this, &frmColours::TextChanged);
  // Qt moves or turns the arrow itself at a click, before this is called, so each branch sets it
  // again to match the model. A second click on a column therefore does not reverse the rows, and
  // the swatch column orders by code.
  connect(lstColours->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    QHeaderView* header = lstColours->horizontalHeader();
    if (section == ColoursModel::kCode || section == ColoursModel::kSwatch) {
      model_.SetOrder(ColoursModel::Order::kCode);
      header->setSortIndicator(ColoursModel::kCode, Qt::AscendingOrder);
    } else if (section == ColoursModel::kValue) {
      model_.SetOrder(ColoursModel::Order::kFirst);
      header->setSortIndicator(ColoursModel::kValue, Qt::AscendingOrder);
    } else if (section == ColoursModel::kCount) {
      model_.SetOrder(ColoursModel::Order::kCount);
      header->setSortIndicator(ColoursModel::kCount, Qt::DescendingOrder);
    } else {
      // Not a column the rows are sorted by: the indicator stays where the order is.
      const int sorted = model_.CurrentOrder() == ColoursModel::Order::kCode ? ColoursModel::kCode
                         : model_.CurrentOrder() == ColoursModel::Order::kFirst
                             ? ColoursModel::kValue
                             : ColoursModel::kCount;
      header->setSortIndicator(
          sorted, sorted == ColoursModel::kCount ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
  });
  connect(lstColours, &QTableView::clicked, this,
          [this](const QModelIndex& index) { lstColours_Choose(index.row()); });
  // The first click of the two has chosen a place already, so this goes on to the row's next one.
  connect(lstColours, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // On the 変更後 cell a double-click edits or picks (BuildAfterColumn).
    if (index.column() != ColoursModel::kAfter) lstColours_Next(index.row());
  });
  connect(lstColours->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Moves made with the arrow keys choose too; a click has chosen already.
            if (current.isValid() && lstColours->hasFocus() &&
                !(QGuiApplication::mouseButtons() & Qt::LeftButton))
              lstColours_Choose(current.row());
          });
  frameWatcher_ = new FrameWatcher(*this, [this] { Place(); });
  ShowTotals();
}

// Place comes before show, so that the window appears where it belongs, and Check after it, as it
// does nothing for a hidden window. Both belong to the first showing; opened again, the window
// stays where it was closed.
void frmColours::ShowPlaced() {
  if (!placed_) frameWatcher_->Place();
  show();
  if (!placed_) frameWatcher_->Check();
  placed_ = true;
}

frmColours::~frmColours() {
  // The worker reads text_ and stop_ through this, so they must live until wait returns. stop_
  // lets Add end early; a CSS count does not look at it and runs to its end.
  stop_ = true;
  if (worker_) worker_->wait();
}

void frmColours::Place() {
  const PrimaryScreen screen;
  const Settings& settings = palette_.Settings();
  const std::string left = settings.ReadSetting(kColoursSection, "Left");
  const std::string top = settings.ReadSetting(kColoursSection, "Top");
  const std::string width = settings.ReadSetting(kColoursSection, "Width");
  const std::string height = settings.ReadSetting(kColoursSection, "Height");
  // 660 by 440 is the inside; the kept sizes include the frame, so its margins are added. With 4
  // pixels at the left, right and bottom and 30 on top, the outer size is 668 by 474.
  const SizeTwips designed = screen.ToTwips(QSize(660, 440).grownBy(FrameMargins(*this)));
  SizeTwips outer = designed;
  if (!width.empty() && !height.empty()) {
    outer = {ReadNumber(width), ReadNumber(height)};
    if (!(outer.width > 0 && outer.height > 0)) outer = designed;
  }
  SetOuterSize(*this, screen.ToPixels(outer));
  if (!left.empty() && !top.empty()) {
    const PointTwips at =
        ClampToScreen({ReadNumber(left), ReadNumber(top)}, screen.Size(), screen.OuterSize(*this));
    MoveOuter(*this, screen.ToDesktop(at));
  }
}

void frmColours::closeEvent(QCloseEvent* event) {
  event->accept();
  // Measured while the window is still up, since Qt hides it after this returns; with the frame
  // and in twips, as Place reads them back.
  const PrimaryScreen screen;
  const PointTwips at = screen.OuterPosition(*this);
  const SizeTwips outer = screen.OuterSize(*this);
  const Settings& settings = palette_.Settings();
  settings.WriteSetting(kColoursSection, "Left", FormatNumber(static_cast<float>(at.left)));
  settings.WriteSetting(kColoursSection, "Top", FormatNumber(static_cast<float>(at.top)));
  settings.WriteSetting(kColoursSection, "Width", FormatNumber(static_cast<float>(outer.width)));
  settings.WriteSetting(kColoursSection, "Height", FormatNumber(static_cast<float>(outer.height)));
}

void frmColours::keyPressEvent(QKeyEvent* event) {
  // The table leaves these two keys to the window. Pressed again and again, they walk through the
  // row's places and round to the first.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      lstColours->currentIndex().isValid()) {
    lstColours_Next(lstColours->currentIndex().row());
    return;
  }
  QWidget::keyPressEvent(event);
}

// True from a change in the open window until its result is shown: the pause, the copying, the
// worker and a finished list held back by an editor all count as unfinished.
bool frmColours::Counting() const {
  return worker_ != nullptr || pause_->isActive() || copying_ || deferred_ != nullptr;
}

void frmColours::TextChanged() {
  ++generation_;
  // Restarting a timer is all a key costs; the count waits for a pause. A closed window
  // counts again when it is opened.
  if (isVisible()) pause_->start();
}

void frmColours::ReachChanged() {
  if (isVisible()) Recount();
}

void frmColours::Recount() {
  pause_->stop();
  StartCount();
}

void frmColours::StartCount() {
  if (worker_) {
    // One count at a time: the running one is stopped and the next starts when it has ended.
    pending_ = true;
    stop_ = true;
    return;
  }
  if (palette_.Source().windowTitle() == QStringLiteral("tintel")) {
    model_.SetSnapshot(nullptr);
    if (shown_) spare_ = std::move(shown_);
    ShowTotals();
    return;
  }
  copying_ = true;
  copyGeneration_ = generation_;
  text_.clear();
  text_.reserve(static_cast<std::size_t>(palette_.txtSRC().SendScintilla(TxtSrc::SCI_GETLENGTH)));
  CopySlice();
  if (lblTotals->text().isEmpty()) lblTotals->setText(Qt8(messages::kColoursCounting));
}

// The copy is the only work on this thread: the count reads it while typing goes on. Each
// slice is read on its side of the box's gap, which is thus never moved: moving it would cost
// a copy of the text behind the caret now and again at the next key.
void frmColours::CopySlice() {
  // A call queued by an earlier copy can come after the copying has ended. If a new copy has begun
  // instead, the call just adds the next slice: each one goes on from text_.size(), the one mark
  // of how far the copy is.
  if (!copying_) return;
  if (copyGeneration_ != generation_ || !isVisible()) {
    // Changed in the meantime: the pause after the change starts a new copy.
    copying_ = false;
    return;
  }
  TxtSrc& source = palette_.txtSRC();
  const auto length = static_cast<std::size_t>(source.SendScintilla(TxtSrc::SCI_GETLENGTH));
  const auto gap = source.Gap();
  const std::size_t end = std::min(length, text_.size() + kCopySlice);
  while (text_.size() < end) {
    const std::size_t from = text_.size();
    // One piece may not reach across the gap. With the gap at 3 MiB and the slice ending at 4 MiB,
    // the first round reads 3 MiB and the second the last 1 MiB.
    const std::size_t to = from < gap ? std::min(end, gap) : end;
    const std::string_view characters = source.TextAt(from, to - from);
    if (characters.size() != to - from) break;
    text_.append(characters);
  }
  if (text_.size() < length) {
    // Goes back to the event loop between slices, so keys and painting get their turn; a key
    // raises generation_, which ends this copy.
    QTimer::singleShot(0, this, &frmColours::CopySlice);
    return;
  }
  copying_ = false;
  CountCopy();
}

void frmColours::CountCopy() {
  if (spare_) {
    running_ = std::move(spare_);
    running_->count.Clear();
  } else {
    running_ = std::make_shared<ColoursSnapshot>();
  }
  running_->generation = generation_;
  // Both speak of the run about to start; a stop_ left over from the last one would end it at
  // once.
  stop_ = false;
  pending_ = false;
  std::shared_ptr<ColoursSnapshot> snapshot = running_;
  const Reach reach = palette_.ColourReach();
  // The lambda holds the snapshot and the reach itself, but text_ and stop_ through this:
  // StartCount leaves text_ alone while worker_ is set, and the destructor waits.
  worker_ = QThread::create([snapshot, reach, this] {
    snapshot->css = false;
    if (reach.Kind() == ReachKind::kCss) {
      CountCss(*snapshot, text_, reach);
      return;
    }
    // A count broken off has no totals or orders of its own; stop_ is still set then, so
    // CountFinished does not show it.
    if (!snapshot->count.Add(text_, reach, 0, &stop_)) return;
    snapshot->totals = snapshot->count.Totals();
    snapshot->byCount = snapshot->count.OrderByCount();
    snapshot->byCode = snapshot->count.OrderByCode();
  });
  // finished comes from the worker's thread and this lives on the window's, so CountFinished is
  // queued and runs there. Connected before start, or a short count could end unheard.
  connect(worker_, &QThread::finished, this, &frmColours::CountFinished);
  worker_->start();
}

void frmColours::CountFinished() {
  worker_->deleteLater();
  worker_ = nullptr;
  const bool stopped = stop_;
  std::shared_ptr<ColoursSnapshot> done = std::move(running_);
  // Out of date if another count was asked for, this one was broken off or the text has changed: a
  // key during a count stamped 7 makes generation_ 8.
  const bool again = pending_ || stopped || done->generation != generation_;
  if (!again && EditingAfter()) {
    // A new list would close the 変更後 editor and lose what is typed: shown when it closes.
    if (deferred_) spare_ = std::move(deferred_);
    deferred_ = std::move(done);
  } else if (!again) {
    ShowSnapshot(std::move(done));
  } else {
    spare_ = std::move(done);
  }
  // If the window has been closed meanwhile, CopySlice ends the new copy at once and nothing is
  // counted.
  if (again) StartCount();
}

void frmColours::ShowSnapshot(std::shared_ptr<ColoursSnapshot> done) {
  // The model changes over first: the old snapshot becomes the spare, which the next count clears
  // and fills on the worker's thread.
  model_.SetSnapshot(done);
  // The count shown before is no longer read by the model: its memory serves the next one.
  spare_ = std::exchange(shown_, std::move(done));
  ShowTotals();
}

void frmColours::ShowTotals() {
  const ColoursSnapshot* snapshot = model_.Snapshot();
  if (!snapshot) {
    lblTotals->setText(Qt8(messages::kColoursNoDocument));
    return;
  }
  // A snapshot filled again can still hold totals of the other kind, so css tells which ones are
  // current.
  const ColourTotals& totals = snapshot->css ? snapshot->cssTotals : snapshot->totals;
  lblTotals->setText(QString::fromStdString(
      messages::ColoursTotals(totals.codes, totals.values, totals.occurrences)));
}

void frmColours::lstColours_Choose(int row) { GoTo(row, false); }

void frmColours::lstColours_Next(int row) { GoTo(row, true); }

// Selects the row's nearest place from the caret on and goes round to the start of the text when
// there is none. With places at 10, 50 and 90 and the caret at 50, after false stays at 50 and
// after true goes to 90, and from there to 10.
void frmColours::GoTo(int row, bool after) {
  const ColoursSnapshot* snapshot = model_.Snapshot();
  if (!snapshot || row < 0 || row >= model_.rowCount()) return;
  const std::uint32_t wanted = model_.RowAt(row);
  const std::vector<ValueOccurrence>& all =
      snapshot->css ? snapshot->cssOccurrences : snapshot->count.Occurrences();
  TxtSrc& source = palette_.txtSRC();
  const std::size_t caret = source.SelStart();
  // A binary search, so both lists of occurrences have to be in rising order of offset.
  const auto from = std::partition_point(all.begin(), all.end(), [&](const ValueOccurrence& o) {
    return after ? o.offset <= caret : o.offset < caret;
  });
  auto found =
      std::find_if(from, all.end(), [&](const ValueOccurrence& o) { return o.row == wanted; });
  if (found == all.end()) {
    found =
        std::find_if(all.begin(), from, [&](const ValueOccurrence& o) { return o.row == wanted; });
    // from is the end of this second search, so getting it back means that the row has no place at
    // all.
    if (found == from) return;
  }
  // The text may have changed since the count: only a place that still holds the value is
  // taken; the next count follows within a moment.
  const std::string_view held = source.TextAt(found->offset, found->length);
  if (held.size() != found->length) return;
  if (snapshot->css) {
    // Compared by colour and not by letters, as a CSS row gathers several forms: red may stand
    // where #f00 was counted. The other count compares the text in upper case, the form its values
    // have.
    const auto literal = ReadCssLiteral(held, palette_.ColorTable());
    if (!literal || literal->colour.Code() != snapshot->cssRows[wanted].code) return;
  } else if (UpperCase(held) != snapshot->count.Row(wanted).value) {
    return;
  }
  PlainView view(source);
  source.SetSelStart(found->offset);
  source.SetSelLength(found->length);
  view.Show();
  ShowBeforeColorOnPalette(palette_, source.SelText());
}

}  // namespace tintel
