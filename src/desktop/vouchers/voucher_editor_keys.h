#pragma once
// The voucher editor's keyboard. The editor sees every key before its
// controls and hands it here: F2 save, F3 amount, Shift+F3 side, F4 add, F5
// the lookup list, F6 grid, F7/F8 remembered values, F9/F11 autobalance,
// F12 date, Enter, Esc, Tab out of the date, Alt+Down / Ctrl+Down the date
// picker, Ctrl+S/W/Enter, the Alt letters of the line fields (which outrank
// the buttons' while a line is open), and the characters each field accepts.
class QEvent;
class QKeyEvent;
class QObject;

namespace qv::vouchers {
class VoucherModel;
enum class Field;
}  // namespace qv::vouchers

namespace qv::desktop {

class TfrmEditVoucher;
class VoucherEditorForm;

class VoucherEditorKeys {
 public:
  // `editor` is not owned and outlives the handler.
  explicit VoucherEditorKeys(TfrmEditVoucher& editor);

  // A key press or shortcut override `event` for `watched` (the editor or
  // one of its controls); true when it was handled and goes no further.
  bool Filter(QObject* watched, QEvent* event);

 private:
  bool HandleKey(QObject* watched, QKeyEvent* key);
  // Swallows the characters a field does not take; 'C' and 'D' in the
  // amount set the side.
  bool FilterFieldKey(QObject* watched, QKeyEvent* key);
  bool HandleAltLetter(QKeyEvent* key);
  // The line field an Alt letter moves to while a line is open; kNone otherwise.
  vouchers::Field AltLetterField(const QKeyEvent* key) const;
  bool TakesAltLetter(const QKeyEvent* key) const;

  TfrmEditVoucher& editor_;
  VoucherEditorForm& form_;
  vouchers::VoucherModel& model_;
};

}  // namespace qv::desktop
