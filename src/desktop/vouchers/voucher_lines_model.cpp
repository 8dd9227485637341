/*
 * Shows the voucher model's working lines as a flat table for the editor's grid. The model keeps
 * no copy of its own: every rowCount and data call reads the voucher model's line list, so after
 * that list changes Refresh must run to make the view ask again. Colours arrive as stored integers
 * and are split into channels once, in the constructor. The four dimension headings start as fixed
 * defaults and can be replaced column by column, each change notifying the view's header.
 */
#include "desktop/vouchers/voucher_lines_model.h"

#include <QApplication>
#include <QPalette>

#include "vouchers/voucher_model.h"

namespace qv::desktop {

// The low byte is red, the next green, the third blue, and anything above 24 bits is dropped. For
// example, 0x00FF00 gives red 0, green 255, blue 0, and 0x0000FF gives pure red, not blue.
QColor StoredColour(long long bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The dimension headings stay at these defaults until SetDimHeading replaces them.
VoucherLinesModel::VoucherLinesModel(vouchers::VoucherModel& model, long long stripe_colour, long long balance_colour,
                                     QObject* parent)
    : QAbstractTableModel(parent),
      model_(model),
      stripe_(StoredColour(stripe_colour)),
      balance_(StoredColour(balance_colour)),
      dim_headings_{"Dept", "Dim1", "Dim2", "Dim3"} {}

// An empty reset still makes attached views discard their cached rows and re-query rowCount and
// data. Those reread the voucher model's current lines, so nothing has to happen between the two
// calls.
void VoucherLinesModel::Refresh() {
  beginResetModel();
  endResetModel();
}

// Index 0 is the department column and 3 is Dim3, so index 2 updates column kDept + 2 = kDim2. Any
// other index is ignored and emits nothing.
void VoucherLinesModel::SetDimHeading(int index, const QString& heading) {
  if (index < 0 || index > 3) return;
  dim_headings_[index] = heading;
  emit headerDataChanged(Qt::Horizontal, kDept + index, kDept + index);
}

// A flat table: no index has children.
int VoucherLinesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(model_.lines().size());
}

int VoucherLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant VoucherLinesModel::data(const QModelIndex& index, int role) const {
  // Guards against a view asking for a row that vanished from the line list before Refresh ran.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& line = model_.lines()[static_cast<size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case kLineNo: return line.line_no;
        case kAccNo: return QString::fromStdString(line.account_text);
        case kName: return QString::fromStdString(line.account_name);
        case kDept:
        case kDim1:
        case kDim2:
        // Maps the four dimension columns onto the line's codes 0..3; for example, kDim2 reads
        // dim_codes[2].
        case kDim3: return QString::fromStdString(line.dim_codes[static_cast<size_t>(column - kDept)]);
        case kText: return QString::fromStdString(line.text);
        case kDebit: return QString::fromStdString(line.debit_text);
        case kCredit: return QString::fromStdString(line.credit_text);
        default: return {};
      }
    case Qt::TextAlignmentRole:
      // Money columns and the line number are right aligned; every other column keeps the view's
      // default.
      if (column == kDebit || column == kCredit || column == kLineNo)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::BackgroundRole:
      // Row 0 shows line 1, an odd line.
      return index.row() % 2 == 0 ? QApplication::palette().color(QPalette::Base) : stripe_;
    case Qt::ForegroundRole:
      // Grey is tested first, so an imported or cost-shared balance-sheet line shows its account
      // number grey, not in the balance colour.
      if (line.imported || line.cost_shared) return QColor(Qt::gray);
      if (column == kAccNo && line.balance_sheet) return balance_;
      return {};
    default: return {};
  }
}

QVariant VoucherLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1: section 0 shows 1.
  if (orientation == Qt::Vertical) return section + 1;
  switch (section) {
    case kLineNo: return QString("#");
    case kAccNo: return QString("AccNo");
    case kName: return QString("Name");
    case kDept:
    case kDim1:
    case kDim2:
    case kDim3: return dim_headings_[section - kDept];
    case kText: return QString("Voucher text");
    case kDebit: return QString("Debit");
    case kCredit: return QString("Credit");
    default: return {};
  }
}

}  // namespace qv::desktop
