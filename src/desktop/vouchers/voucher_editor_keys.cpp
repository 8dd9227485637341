/*
 * Keyboard handling for the voucher editor, called through Filter for events sent to its controls.
 * For a ShortcutOverride it claims Alt+letters that map to a visible, enabled line field, so they
 * arrive as key presses instead of firing a button mnemonic. A KeyPress first goes to HandleKey
 * (Enter, Esc, function keys, Ctrl combinations, Alt letters), then to FilterFieldKey, which
 * swallows characters the account, period and amount fields do not accept. It reads the form's
 * widgets and the model, and runs actions through the editor.
 */
#include "desktop/vouchers/voucher_editor_keys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "desktop/aids/voucher_aids.h"
#include "desktop/vouchers/voucher_editor.h"
#include "desktop/vouchers/voucher_editor_form.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop {
namespace {

using vouchers::Field;
using vouchers::SaveAction;

// Shift is allowed, so upper-case letters count, but any Ctrl or Alt combination does not.
bool IsPrintable(const QKeyEvent* key) {
  return !key->text().isEmpty() && key->text().at(0).isPrint() &&
         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

// The editor's model pointer is dereferenced here, so the model must exist before the keys object
// is made.
VoucherEditorKeys::VoucherEditorKeys(TfrmEditVoucher& editor)
    : editor_(editor), form_(editor.form_), model_(*editor.model_) {}

// Returning true consumes the event. Accepting a ShortcutOverride makes Qt deliver the key as a
// KeyPress instead of running a shortcut.
bool VoucherEditorKeys::Filter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    if (!TakesAltLetter(static_cast<QKeyEvent*>(event))) return false;
    event->accept();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  return HandleKey(watched, key) || FilterFieldKey(watched, key);
}

bool VoucherEditorKeys::HandleKey(QObject* watched, QKeyEvent* key) {
  // Masking drops the keypad and meta flags, so Ctrl with the keypad Enter still counts as plain
  // Ctrl.
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool open = model_.current().is_open();
  const bool in_line_field = form_.FieldOf(watched) != Field::kNone;
  // Hotkeys of the entry aids win in the text field before any other key handling.
  if (watched == form_.ed_text && form_.aids->ApplyHotkey(key)) return true;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter is tried in this order: Ctrl+Enter saves and closes; the aids pick their current
      // entry; the grid opens the selected line; the date and period fields commit; an open line
      // is kept. A focused button gets the key back and handles it itself; any other Enter is
      // consumed.
      if (mods == Qt::ControlModifier) {
        if (form_.btn_save_close->isEnabled()) editor_.Save(SaveAction::kSaveClose);
      } else if (form_.aids->Owns(watched)) {
        form_.aids->PickCurrent();
      } else if (watched == form_.DBGTrans || watched == form_.DBGTrans->viewport()) {
        editor_.EditLine();
      } else if (qobject_cast<QPushButton*>(watched)) {
        return false;
      } else if (watched == form_.edVoucherDate) {
        // The date is checked and the period is next, as with Tab.
        if (editor_.LeaveDate()) form_.cmbMonth->setFocus();
      } else if (watched == form_.cmbMonth || watched == form_.cmbMonth->lineEdit()) {
        editor_.CommitPeriod();
        if (open) form_.FocusField(Field::kText);
        else form_.DBGTrans->setFocus();
      } else if (open) {
        editor_.KeepLine();
      } else if (watched == form_.cmbMonth) {
        editor_.CommitPeriod();
      }
      return true;
    case Qt::Key_Escape:
      // Esc first cancels an open line; only with no line open does it cancel the whole voucher.
      if (open) editor_.CancelLine();
      else editor_.Save(SaveAction::kCancel);
      return true;
    case Qt::Key_F2: editor_.Save(SaveAction::kSave); return true;
    case Qt::Key_F3:
      if (mods == Qt::ShiftModifier) editor_.SwapSide();
      else if (open) form_.FocusField(Field::kAmount);
      return true;
    case Qt::Key_F4: editor_.AddLine(); return true;
    case Qt::Key_F5:
      if (open) form_.aids->FocusList();
      return true;
    case Qt::Key_F6: form_.DBGTrans->setFocus(); return true;
    case Qt::Key_F7:
    case Qt::Key_F8:
      // F7 and F8 work only in a line field; F7 passes true and F8 false.
      if (in_line_field) editor_.TakeValue(key->key() == Qt::Key_F7, watched);
      return true;
    case Qt::Key_F9:
    case Qt::Key_F11: {
      // F9 uses button 0 and autobalance 1; F11 uses button 1 and autobalance 2. Each acts only
      // when its button is visible and enabled, as ShowButtons left it.
      QPushButton* button = form_.btn_auto[key->key() == Qt::Key_F9 ? 0 : 1];
      if (button->isVisible() && button->isEnabled()) editor_.Autobalance(key->key() == Qt::Key_F9 ? 1 : 2);
      return true;
    }
    case Qt::Key_F12: form_.FocusField(Field::kDate); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // A date that is not the one set is told about again, each time the field is left.
      if (watched != form_.edVoucherDate || mods & (Qt::ControlModifier | Qt::AltModifier)) break;
      // Returning true when LeaveDate fails swallows the Tab, so focus stays in the date field; on
      // success Qt moves focus as usual.
      return !editor_.LeaveDate();
    case Qt::Key_Down:
      // Only Alt+Down or Ctrl+Down in the date field opens the date picker; any other Down falls
      // through to normal handling.
      if (watched != form_.edVoucherDate || (mods != Qt::AltModifier && mods != Qt::ControlModifier)) break;
      editor_.PickDate();
      return true;
    case Qt::Key_S:
      if (mods != Qt::ControlModifier) break;
      if (form_.btnSave->isEnabled()) editor_.Save(SaveAction::kSave);
      return true;
    case Qt::Key_W:
      if (mods != Qt::ControlModifier) break;
      editor_.close();
      return true;
    default: break;
  }
  // A key not handled above is tried as an Alt letter only when Alt is the sole modifier.
  return mods == Qt::AltModifier && HandleAltLetter(key);
}

Field VoucherEditorKeys::AltLetterField(const QKeyEvent* key) const {
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Letters map to fields only with exactly Alt held and a line open; otherwise they stay free for
  // the buttons' mnemonics.
  if (mods != Qt::AltModifier || !model_.current().is_open()) return Field::kNone;
  switch (key->key()) {
    case Qt::Key_A: return Field::kAccount;
    case Qt::Key_B: return Field::kAmount;
    case Qt::Key_E: return Field::kDept;
    case Qt::Key_P: return Field::kDim1;
    case Qt::Key_Y: return Field::kDim2;
    case Qt::Key_G: return Field::kDim3;
    case Qt::Key_X: return Field::kText;
    default: return Field::kNone;
  }
}

bool VoucherEditorKeys::TakesAltLetter(const QKeyEvent* key) const {
  // While a line is open its field letters outrank the buttons' (Alt+E is
  // also "&Edit transact."): the key must not become a shortcut.
  const QWidget* field = form_.FieldWidget(AltLetterField(key));
  return field && field->isVisible() && field->isEnabled();
}

bool VoucherEditorKeys::HandleAltLetter(QKeyEvent* key) {
  const Field field = AltLetterField(key);
  if (field == Field::kNone) return false;
  form_.FocusField(field);
  return true;
}

// Returning true swallows the character. The account field takes digits and '*', the period takes
// digits, and the amount takes digits, '-', '.' and ','.
bool VoucherEditorKeys::FilterFieldKey(QObject* watched, QKeyEvent* key) {
  if (!IsPrintable(key)) return false;
  const QChar c = key->text().at(0);
  if (watched == form_.ed_account) return !(c.isDigit() || c == '*');
  if (watched == form_.cmbMonth || watched == form_.cmbMonth->lineEdit()) return !c.isDigit();
  if (watched != form_.edSum) return false;
  if (c.isDigit() || c == '-' || c == '.' || c == ',') return false;
  const QChar upper = c.toUpper();
  // In the amount, 'd' or 'D' makes the line debit and 'c' or 'C' credit, then the line is shown
  // again. The letter itself is always swallowed, even when the amount is read-only.
  if ((upper == 'C' || upper == 'D') && !model_.AmountReadOnly()) {
    model_.SetDebit(upper == 'D');
    form_.ShowLine();
  }
  return true;
}

}  // namespace qv::desktop
