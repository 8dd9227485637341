#pragma once
// The voucher editor's grid: a table model over the lines of the voucher
// model's working copy. Rows are read straight from the model's line list, so
// showing a row never reads a table. Odd rows (the first line is row 1) take
// the window colour, even rows the accounting's grid stripe colour; the
// account number of a balance-sheet line takes the balance colour and every
// cell of an imported or cost-shared line is grey.
#include <QAbstractTableModel>
#include <QColor>

namespace qv::vouchers {
class VoucherModel;
}

namespace qv::desktop {

class VoucherLinesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kLineNo, kAccNo, kName, kDept, kDim1, kDim2, kDim3, kText, kDebit, kCredit, kColumnCount };

  // `model` is not owned and outlives this one. The colours are 0xBBGGRR as
  // the accounting stores them.
  VoucherLinesModel(vouchers::VoucherModel& model, long long stripe_colour, long long balance_colour,
                    QObject* parent = nullptr);

  // Rereads every row after the voucher model changed its lines.
  void Refresh();
  // The heading of a dimension column (department .. Dim3).
  void SetDimHeading(int index, const QString& heading);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  vouchers::VoucherModel& model_;
  QColor stripe_;
  QColor balance_;
  QString dim_headings_[4];
};

// A colour stored as 0xBBGGRR.
QColor StoredColour(long long bgr);

}  // namespace qv::desktop
