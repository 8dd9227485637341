#pragma once
// The voucher editor (`TfrmEditVoucher`, "Edit accounting voucher"): a thin
// window over the headless voucher model. Every key and button calls one
// model operation and then shows what the model holds; the model shows its
// own messages through the Messages given. Its controls and how they show
// the model are the form's (voucher_editor_form.h), its keyboard the key
// handler's (voucher_editor_keys.h). Beside the line fields stand the entry
// aids: the lookup list (F5 moves into it, Enter or a double click picks),
// "Favorites" (Alt+V) with the favourite hotkeys of the text field, "Edit
// Autos", and the date picker ("..." beside the date, or Alt+Down /
// Ctrl+Down in the date field).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "base/error.h"
#include "base/messages.h"
#include "db/table.h"
#include "desktop/vouchers/voucher_editor_form.h"
#include "desktop/vouchers/voucher_registration.h"
#include "vouchers/posting.h"
#include "vouchers/voucher_checks.h"

class QWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {
class VoucherModel;
enum class SaveAction;
}  // namespace qv::vouchers

namespace qv::desktop {

class Shell;
class VoucherEditorKeys;
class VoucherLinesModel;

class TfrmEditVoucher : public QDialog {
  Q_OBJECT

 public:
  // `acc`, `session` and `messages` are not owned and outlive the window.
  TfrmEditVoucher(accounting::Accounting& acc, vouchers::PostingSession& session, Messages& messages,
                  QWidget* parent = nullptr);
  ~TfrmEditVoucher() override;

  // Prepares the voucher to show: a new one for `voucher_no` 0, else the
  // stored voucher in `mode` (tmEdit or tmBrowse). The error names a voucher
  // that cannot be read.
  Result<void> Start(accounting::TableMode mode, std::int64_t voucher_no);
  // What the "Voucher" button of the registration dialog prints.
  void SetPrintHook(VoucherPrintHook hook) { print_ = std::move(hook); }
  vouchers::VoucherModel& model() { return *model_; }

  // The size the editor opens at when none is remembered: every column of
  // the grid shows, the text column taking the spare width.
  static constexpr QSize kDefaultSize{1180, 720};
  // Restores the size and place remembered in the settings file (else the
  // default size, kept on the screen) and remembers them on closing.
  void RememberGeometry(const std::string& settings_path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  friend class VoucherEditorKeys;

  void ConnectFields();
  void WatchKeys();

  // Shows the model: grid, header, line fields, buttons and totals.
  void ShowAll();
  void FocusModelField();

  // The period list's typed text becomes the period; beeps when a locked
  // period was replaced.
  void CommitPeriod();
  // The amount as typed goes to the open line; false after "Invalid floating point value!".
  bool CommitAmount();
  bool Ready();  // both of the above, before an operation that keeps the line

  void AddLine();
  void EditLine();
  void KeepLine();
  void CancelLine();
  void DeleteLine();
  void Autobalance(int which);
  void BalanceSum();
  void SwapSide();
  void Save(vouchers::SaveAction action);
  void ImportLines();
  void StepDate(int delta);
  void CurrencyChosen(int code);
  void GridRowChanged(int row);
  void GridRowMoved(int from, int to);
  void TakeValue(bool remembered, QObject* field);
  // A lookup pick or favourite hotkey changed the open line's `field`.
  void LookupApplied(vouchers::Field field, bool stay);
  void EditAutos();
  void PickDate();
  // The exchange panel shows while the amount group has the focus on a
  // voucher of normal handling.
  void FocusMoved(QWidget* now);
  // Tab, Shift+Tab or Return out of the date field: the typed date is taken
  // or its problem told again. False when the date field keeps the focus.
  bool LeaveDate();

  accounting::Accounting& acc_;
  vouchers::PostingSession& session_;
  Messages& messages_;
  std::unique_ptr<vouchers::VoucherModel> model_;
  VoucherEditorForm form_;
  std::unique_ptr<VoucherEditorKeys> keys_;
  VoucherLinesModel* lines_ = nullptr;
  VoucherPrintHook print_;
  bool closing_ = false;  // the close check has passed
  bool showing_ = false;  // fields are being filled from the model
};

// What the desktop program remembers between vouchers for its whole run.
vouchers::PostingSession& ProgramPostingSession();

// Opens the editor modally: a new voucher without `voucher_no`, else that
// voucher in `mode` (tmEdit when it is tmInsert). When the editor has closed,
// the accounting is marked for recalculation if a save wrote anything.
// `print` is what the "Voucher registration" dialog's "Voucher" runs.
void OpenVoucherEditor(Shell& shell, QWidget* parent, accounting::TableMode mode, std::optional<int> voucher_no,
                       VoucherPrintHook print = {});

}  // namespace qv::desktop
