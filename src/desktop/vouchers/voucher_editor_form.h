#pragma once
// The voucher editor's controls: their layout (header, lines grid, line
// fields with the entry aids and the exchange panel, line buttons, toolbar
// and totals) and how they show the voucher model. The editor window owns
// one and wires its controls to the model's operations; the form itself
// changes nothing in the model.
#include <array>
#include <functional>

#include <QSize>

#include "base/messages.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_checks.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QStatusBar;
class QTableView;
class QWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {
class VoucherModel;
}

namespace qv::desktop {

class DateStepper;
class ExchangePanelWidget;
class SharingButtons;
class VoucherEntryAids;
class VoucherLinesModel;

class VoucherEditorForm {
 public:
  // `acc`, `session`, `model` and `messages` are not owned and outlive the form.
  VoucherEditorForm(accounting::Accounting& acc, vouchers::PostingSession& session, vouchers::VoucherModel& model,
                    Messages& messages);

  // Lays the controls out in `window`, every one a child of it; `lines` is
  // the grid's model. `after_share` is what the share buttons call back.
  void SetUp(QDialog* window, VoucherLinesModel* lines, std::function<void(bool shared)> after_share);

  // Show what the model holds. ShowLine also shows the labels and totals,
  // ShowTotals also the buttons.
  void ShowHeader();
  void ShowLine();
  void ShowLabels();
  void ShowTotals();
  void ShowButtons();

  // The control of an editor field, nullptr for kNone; and back, for the
  // line fields only (kNone for any other object).
  QWidget* FieldWidget(vouchers::Field field) const;
  vouchers::Field FieldOf(const QObject* widget) const;
  // Focuses the field when it is shown and enabled; a line edit is selected
  // whole, to be typed over as after Tab.
  void FocusField(vouchers::Field field) const;

  QLabel* lbl_voucher_no = nullptr;
  QLabel* lbl_date = nullptr;
  QLineEdit* edVoucherDate = nullptr;
  DateStepper* ud_date = nullptr;
  QPushButton* btn_calendar = nullptr;
  VoucherEntryAids* aids = nullptr;
  SharingButtons* sharing = nullptr;
  QPushButton* btn_edit_autos = nullptr;
  QComboBox* cmbMonth = nullptr;
  QComboBox* cmbCurrTrans = nullptr;
  QLabel* lbl_session_total = nullptr;
  QTableView* DBGTrans = nullptr;
  QLabel* lbl_added = nullptr;
  QLabel* lbl_modified = nullptr;
  QWidget* fr_line = nullptr;
  QLineEdit* ed_text = nullptr;
  QLineEdit* ed_account = nullptr;
  QLabel* lbl_acc_name = nullptr;
  std::array<QLabel*, 4> lbl_dim{};
  std::array<QLineEdit*, 4> ed_dim{};
  std::array<QLabel*, 4> lbl_dim_name{};
  QLabel* lblSum = nullptr;
  QLineEdit* edSum = nullptr;
  QPushButton* btn_deb_cred = nullptr;
  ExchangePanelWidget* pan_exchange = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btn_keep = nullptr;
  QPushButton* btn_cancel_line = nullptr;
  QPushButton* btnDelete = nullptr;
  std::array<QPushButton*, 2> btn_auto{};
  QPushButton* btn_bal_sum = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btn_save_close = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnImport = nullptr;
  QLabel* lbl_debit_total = nullptr;
  QLabel* lbl_credit_total = nullptr;
  QLabel* lbl_balance = nullptr;
  QLabel* lblWhatNow = nullptr;
  QStatusBar* statusBar = nullptr;

 private:
  static constexpr int kMinGridRows = 6;

  void BuildHeader(QWidget* area);
  void BuildLineFields(QDialog* window, QWidget* area, std::function<void(bool shared)> after_share);
  void BuildLineButtons(QWidget* area);
  QWidget* BuildToolbar(QWidget* window);
  void SizeGrid();
  void KeepSizeOnCaptions(const QWidget* window);

  accounting::Accounting& acc_;
  vouchers::PostingSession& session_;
  vouchers::VoucherModel& model_;
  Messages& messages_;
  VoucherLinesModel* lines_ = nullptr;
};

}  // namespace qv::desktop
