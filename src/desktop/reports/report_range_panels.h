#pragma once
// The controls the report generator's pages share, each in a panel that
// waits hidden until a page that uses it takes it: the table (`pnlTable`),
// the display selection with "ONLY used accounts" (`pnlDisplay`), the
// number range (`pnlNumbers`), the period range (`pnlPeriods`), the voucher
// range with its criterion (`pnlVouchers`) and the level of detail
// (`pnlDetail`).
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qv::reports {
struct ReportRequest;
}

namespace qv::desktop {

class Shell;
class TfraAccount;
class TfraMonth;

class ReportRangePanels {
 public:
  // `shell` is not owned and outlives the panels.
  explicit ReportRangePanels(Shell& shell) : shell_(shell) {}

  // Makes the panels, children of `parent`, hidden.
  void SetUp(QWidget* parent);
  // As the generator opens: the register list of the levels in use, the
  // first entry of each list, "ONLY used accounts", and the periods from
  // the first to the last month with figures.
  void Reset();
  // The number range set up for the register of `level`, from its first to
  // its last key.
  void TakeNumberRange(int level);
  // The voucher range from the first to the last voucher.
  void TakeVoucherRange();
  // The ranges, display selection, criterion and level of detail as chosen.
  void FillRequest(reports::ReportRequest& request) const;

  QWidget* table_panel = nullptr;
  QComboBox* cmbSelTable = nullptr;
  QWidget* displayPanel = nullptr;
  QLabel* lbl_display = nullptr;
  QComboBox* cmbSelectAcc = nullptr;
  QCheckBox* ckUsedOnly = nullptr;
  QWidget* numbersPanel = nullptr;
  TfraAccount* fra_from_acc = nullptr;
  TfraAccount* fra_to_acc = nullptr;
  QWidget* periodsPanel = nullptr;
  TfraMonth* fra_from_period = nullptr;
  TfraMonth* fra_to_period = nullptr;
  QWidget* voucherPanel = nullptr;
  QLineEdit* ed_from_voucher = nullptr;
  QLineEdit* ed_to_voucher = nullptr;
  QComboBox* cmb_criteria = nullptr;
  QWidget* detailPanel = nullptr;
  QComboBox* cmbLevels = nullptr;

 private:
  Shell& shell_;
};

}  // namespace qv::desktop
