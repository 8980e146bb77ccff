// The overview's 変更後 column and its one-step conversion: a code typed into a row's cell or
// picked on its swatch, kept by the row's before key while the page is open, and the button
// that converts every row with a code at once.

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/overview/frm_colours.h"
#include "app/palette/colour_dialog.h"
#include "app/palette/frm_tool.h"
#include "app/palette/palette_fields.h"
#include "app/palette/swatch.h"
#include "app/source_box/txt_src.h"
#include "app/windows/desktop.h"
#include "colour/colour_changes.h"
#include "colour/colour_code.h"
#include "colour/conversion.h"
#include "messages/messages.h"

namespace tintel {

namespace {

constexpr std::size_t kNoChange = static_cast<std::size_t>(-1);

// The 変更後 cell: a swatch, which a double-click opens the colour dialog on, and the code,
// which a double-click, F2 or a typed key edits in place.
class AfterCellDelegate : public QStyledItemDelegate {
 public:
  AfterCellDelegate(QObject* parent, std::function<void(int row)> swatchDoubleClicked)
      : QStyledItemDelegate(parent), swatchDoubleClicked_(std::move(swatchDoubleClicked)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    ++editors_;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    --editors_;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  bool Editing() const { return editors_ > 0; }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton &&
          SwatchRect(option, index).contains(mouse->position().toPoint())) {
        swatchDoubleClicked_(index.row());
        return true;
      }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }

 private:
  // From the cell's left edge to just past its decoration, the cell's height.
  QRect SwatchRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    const QRect decoration =
        style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, item.widget);
    return QRect(QPoint(option.rect.left(), option.rect.top()),
                 QPoint(decoration.right() + 2, option.rect.bottom()));
  }

  std::function<void(int row)> swatchDoubleClicked_;
  mutable int editors_ = 0;  // open; Qt makes and ends them through the const calls above
};

}  // namespace

QVariant ColoursModel::AfterData(const ColourRow& row, int role) const {
  const AfterCodes::Entry* entry = after_.Find(BeforeKey(row));
  const bool left = entry && !Together(row);
  switch (role) {
    case Qt::DisplayRole:
      if (!entry) return {};
      return left ? Qt8(entry->code) + QStringLiteral("  ") + Qt8(messages::kColoursNotTogether)
                  : Qt8(entry->code);
    case Qt::EditRole:
      return entry ? Qt8(entry->code) : QString();
    case Qt::DecorationRole:
      // An empty cell shows a swatch of the button face, as cPicA does, to double-click.
      if (!entry) return QApplication::palette().color(QPalette::Button);
      return FromScreenColour(PaintColor(entry->code));
    case Qt::ToolTipRole:
      if (left) return Qt8(messages::kColoursNotTogether);
      return {};
    case Qt::ForegroundRole:
      if (left) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags ColoursModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kAfter) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ColoursModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!snapshot_ || !index.isValid() || index.column() != kAfter || role != Qt::EditRole)
    return false;
  const ColourRow row = CountedRow(RowAt(index.row()));
  const QString typed = value.toString();
  if (after_.Type(BeforeKey(row), typed.toStdString(), Together(row)) ==
      AfterCodes::Typed::kRejected) {
    emit afterRejected(typed);
    return false;
  }
  emit dataChanged(index, index);
  return true;
}

void ColoursModel::SetAfter(int row, std::string code) {
  if (!snapshot_ || row < 0 || row >= rowCount()) return;
  const ColourRow counted = CountedRow(RowAt(row));
  after_.Set(BeforeKey(counted), std::move(code), Together(counted));
  emit dataChanged(index(row, kAfter), index(row, kAfter));
}

void ColoursModel::AfterChanged() {
  if (rowCount() > 0) emit dataChanged(index(0, kAfter), index(rowCount() - 1, kAfter));
}

void frmColours::BuildAfterColumn() {
  auto* delegate =
      new AfterCellDelegate(lstColours, [this](int row) { lstColours_AfterDblClick(row); });
  lstColours->setItemDelegateForColumn(ColoursModel::kAfter, delegate);
  // A count that ended during the edit is shown once the view has taken what was typed.
  connect(
      delegate, &QAbstractItemDelegate::closeEditor, this,
      [this] {
        if (deferred_ && !EditingAfter()) ShowSnapshot(std::move(deferred_));
      },
      Qt::QueuedConnection);
  // Only the 変更後 cells are editable (ColoursModel::flags).
  lstColours->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
  lstColours->setColumnWidth(ColoursModel::kConvertAll, 100);
  cmdApplyAfter = new QPushButton(Qt8(messages::kColoursApplyAfter), this);
  cmdApplyAfter->setObjectName(QStringLiteral("cmdApplyAfter"));
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setWordWrap(true);
  connect(cmdApplyAfter, &QPushButton::clicked, this, &frmColours::cmdApplyAfter_Click);
  connect(&model_, &ColoursModel::afterRejected, this, [this](const QString& typed) {
    lblStatus->setText(QString::fromStdString(messages::ColoursWrongAfter(typed.toStdString())));
  });
  connect(&palette_, &frmTool::documentOpened, this, &frmColours::DocumentOpened);
}

bool frmColours::EditingAfter() const {
  const auto* delegate = static_cast<const AfterCellDelegate*>(
      lstColours->itemDelegateForColumn(ColoursModel::kAfter));
  return delegate->Editing();
}

void frmColours::DocumentOpened() {
  model_.After().Clear();
  model_.AfterChanged();
  lblStatus->clear();
}

void frmColours::lstColours_AfterDblClick(int row) {
  const ColoursSnapshot* snapshot = model_.Snapshot();
  if (!snapshot || row < 0 || row >= model_.rowCount()) return;
  const ColourRow counted = model_.CountedRow(model_.RowAt(row));
  const std::string key = ColoursModel::BeforeKey(counted);
  const AfterCodes::Entry* entry = model_.After().Find(key);
  const ScreenColour initial = entry ? PaintColor(entry->code) : counted.colour;
  // A count may end while the dialog is open and order the rows anew: the row is held by its
  // key, not its place.
  const qint64 chosen = palette_.Desktop().PickColor(this, initial);
  if (chosen == -1) return;
  model_.After().Set(key, AfterCodeOf(static_cast<quint32>(chosen)).toStdString(),
                     ColoursModel::Together(counted));
  model_.AfterChanged();
}

void frmColours::cmdApplyAfter_Click() {
  if (palette_.NoDocument()) return;
  const AfterCodes& after = model_.After();
  if (after.Empty()) {
    lblStatus->setText(Qt8(messages::kColoursNoAfter));
    return;
  }
  // Every row with a code, also one whose values have left the page, in the order of their keys:
  // the keys differ, so no value has two rows and the order changes nothing but the report. A
  // row that the step cannot reach is told, not converted.
  std::vector<std::string> keys;
  for (const auto& [key, entry] : after.Entries()) keys.push_back(key);
  ColourChanges changes;
  std::vector<std::size_t> changeOf(keys.size(), kNoChange);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const AfterCodes::Entry& entry = *after.Find(keys[i]);
    if (!entry.together) continue;
    changeOf[i] = changes.size();
    changes.push_back({keys[i], entry.code});
  }

  // On the palette, as a convert-all: one step of 変更前に戻す and of the box's undo.
  const PaletteEffects effects =
      changes.empty() ? PaletteEffects{} : palette_.ConvertChanges(changes);
  // Nothing converted where no document was open after all (the palette said so).
  if (!changes.empty() && effects.replacedBy.size() != changes.size()) return;

  std::vector<messages::ColoursChanged> report;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const AfterCodes::Entry& entry = *after.Find(keys[i]);
    messages::ColoursChanged row{keys[i], entry.code};
    row.together = changeOf[i] != kNoChange;
    if (row.together) row.values = effects.replacedBy.at(changeOf[i]);
    report.push_back(row);
  }
  lblStatus->setText(QString::fromStdString(messages::ColoursStepReport(report)));
  // The converted rows now show their 変更後 codes as their own; the rows left keep theirs.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (changeOf[i] != kNoChange) model_.After().Forget(keys[i]);
  }
  model_.AfterChanged();
}

}  // namespace tintel
