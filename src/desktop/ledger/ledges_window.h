#pragma once
// The monthly balance view (`TfrmLedges`, "Monthly balances"): a small modal
// window listing the opening balance and the balance at the end of every
// period up to the last period with transactions, for the current record of
// one ledger table, in the display currency. The list is owner-drawn: the
// label on the left in black, the amount right-aligned in red when negative,
// else in blue. Nothing is written.
#include <string>

#include <QDialog>
#include <QStyledItemDelegate>

class QLabel;
class QListWidget;
class QPushButton;

namespace qv::desktop {

class Shell;

// Item roles of the list: the label and the amount text of a line. The
// amount's colour is the item's Qt::ForegroundRole.
inline constexpr int kLedgerLabelRole = Qt::UserRole + 1;
inline constexpr int kLedgerAmountRole = Qt::UserRole + 2;

// Draws a line of the list from its roles.
class LedgerLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TfrmLedges : public QDialog {
  Q_OBJECT

 public:
  // `shell` outlives the window. `component` is the ledger table whose
  // current record is shown ("tblAccount", "tblDebCrd", "tblDept",
  // "tblDim1".."tblDim3"); "" or any other shows an empty list.
  TfrmLedges(Shell& shell, std::string component, QWidget* parent = nullptr);

  // Fills the list and sizes the window; run on every showing.
  void FormShow();
  int item_height() const { return item_height_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Shell& shell_;
  std::string component_;
  int item_height_ = 0;

  QLabel* lblCurrency = nullptr;
  QListWidget* lbLedges = nullptr;
  QPushButton* btnClose = nullptr;
};

// "Month's balances": the window for the current record of `component`, modal.
void ShowMonthlyBalances(Shell& shell, QWidget* parent, const std::string& component);

}  // namespace qv::desktop
