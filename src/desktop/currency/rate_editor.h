#pragma once
// The exchange-rate editor (`TfrmEditCurrency`, "Edit / Add currency exchange
// rate"): one `tblCurrency` record at a time over the core's rate form. Save
// (F2, Ctrl+S) stores and continues, Save+Close (Ctrl+Enter) stores and
// closes, the third button (Esc) cancels, Ctrl+W closes, PgUp/PgDn move to
// the previous/next record of `tblCurrency`. The dialog is accepted when it
// is left by any way other than cancel.
#include <cstdint>
#include <optional>

#include <QDialog>

#include "base/error.h"
#include "base/messages.h"
#include "db/table.h"
#include "users/table_mode.h"
#include "vouchers/currency.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class Shell;

// What the opener fills into a new record; 0 means "not preset".
struct RatePreset {
  std::uint16_t date = 0;
  int currency = 0;
  double rate = 0.0;
  long long voucher_no = 0;
  double exchanged_sum = 0.0;
};

class TfrmEditCurrency : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditCurrency(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);

  // tmInsert prepares a new record from `preset` (the currency of the record
  // under the `tblCurrency` cursor when none is preset); tmEdit and tmBrowse
  // show the record under that cursor. The error tells why nothing can be shown.
  Result<void> Start(accounting::TableMode mode, const RatePreset& preset = {});
  // True once a save has stored a record.
  bool written() const { return written_; }

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildFields();
  void BuildButtons();
  void ConnectKeys();

  void ShowForm(const vouchers::RateForm& form);
  void ShowRateLine();
  // The fields as a rate form; nullopt (after the message) for a rate, sum or
  // voucher number that is not a number.
  std::optional<vouchers::RateForm> ReadForm();
  bool Modified();
  // Asks before dropping changes; true when the window may leave the record.
  bool MayDiscard();
  bool Save();
  void SaveAndClose();
  void CloseWindow();
  void Move(bool next);
  void AskInverse();
  void LoadCurrent();
  void PrepareNew(const RatePreset& preset);
  // Saving needs a mode that allows changes, the rights to manage accounts
  // and a foreign currency (the native one's rate is fixed at 1).
  bool MaySave() const;
  void ShowButtons();
  void FocusProblemField(vouchers::RateField field);

  accounting::Accounting& acc_;
  Messages& messages_;
  accounting::TableMode mode_ = accounting::TableMode::tmBrowse;
  std::optional<long long> editing_no_;
  std::optional<vouchers::RateForm> shown_;  // the record as shown, for the change check
  bool written_ = false;
  bool leaving_ = false;

  QLabel* lbl_date_ = nullptr;
  QLineEdit* ed_date_ = nullptr;
  QComboBox* cmbCurrency_ = nullptr;
  QLineEdit* ed_rate_ = nullptr;
  QPushButton* btn_inverse_ = nullptr;
  QLineEdit* ed_voucher_no_ = nullptr;
  QLineEdit* edSum_ = nullptr;
  QLabel* lbl_rate_line_ = nullptr;
  QLabel* lbl_hint_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QPushButton* btn_save_close_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

// Opens the editor modally; true when it was left by any way other than
// cancel (`written` tells whether a record was stored).
bool OpenRateEditor(accounting::Accounting& acc, Messages& messages, QWidget* parent, accounting::TableMode mode,
                    const RatePreset& preset, bool* written = nullptr);

}  // namespace qv::desktop
