#include "desktop/vouchers/voucher_editor.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>

#include "desktop/aids/voucher_aids.h"
#include "desktop/widgets/date_stepper.h"
#include "desktop/widgets/tone.h"
#include "vouchers/voucher_model.h"

// The editor's keyboard: the form sees every key before its controls.
namespace qv::desktop {
namespace {

using vouchers::Field;
using vouchers::LineEditState;
using vouchers::SaveAction;

bool IsPrintable(const QKeyEvent* key) {
  return !key->text().isEmpty() && key->text().at(0).isPrint() &&
         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

}  // namespace

bool TfrmEditVoucher::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    statusBar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QDialog::event(event);
}

bool TfrmEditVoucher::LeaveDate() {
  const bool taken = model_->LeaveDate().ok();
  ShowHeader();
  if (!taken) FocusField(Field::kDate);
  return taken;
}

bool TfrmEditVoucher::HandleKey(QObject* watched, QKeyEvent* key) {
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool open = model_->state() != LineEditState::kNone;
  const bool in_line_field = FieldOf(watched) != Field::kNone;
  if (watched == ed_text_ && aids_->ApplyHotkey(key)) return true;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods == Qt::ControlModifier) {
        if (btn_save_close_->isEnabled()) Save(SaveAction::kSaveClose);
      } else if (aids_->Owns(watched)) {
        aids_->PickCurrent();
      } else if (watched == DBGTrans_ || watched == DBGTrans_->viewport()) {
        EditLine();
      } else if (qobject_cast<QPushButton*>(watched)) {
        return false;
      } else if (watched == edVoucherDate_) {
        // The date is checked and the period is next, as with Tab.
        if (LeaveDate()) cmbMonth_->setFocus();
      } else if (watched == cmbMonth_ || watched == cmbMonth_->lineEdit()) {
        CommitPeriod();
        if (open) FocusField(Field::kText);
        else DBGTrans_->setFocus();
      } else if (open) {
        KeepLine();
      } else if (watched == cmbMonth_) {
        CommitPeriod();
      }
      return true;
    case Qt::Key_Escape:
      if (open) CancelLine();
      else Save(SaveAction::kCancel);
      return true;
    case Qt::Key_F2: Save(SaveAction::kSave); return true;
    case Qt::Key_F3:
      if (mods == Qt::ShiftModifier) SwapSide();
      else if (open) FocusField(Field::kAmount);
      return true;
    case Qt::Key_F4: AddLine(); return true;
    case Qt::Key_F5:
      if (open) aids_->FocusList();
      return true;
    case Qt::Key_F6: DBGTrans_->setFocus(); return true;
    case Qt::Key_F7:
    case Qt::Key_F8:
      if (in_line_field) TakeValue(key->key() == Qt::Key_F7, watched);
      return true;
    case Qt::Key_F9:
    case Qt::Key_F11: {
      QPushButton* button = btn_auto_[key->key() == Qt::Key_F9 ? 0 : 1];
      if (button->isVisible() && button->isEnabled()) Autobalance(key->key() == Qt::Key_F9 ? 1 : 2);
      return true;
    }
    case Qt::Key_F12: FocusField(Field::kDate); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // A date that is not the one set is told about again, each time the field is left.
      if (watched != edVoucherDate_ || mods & (Qt::ControlModifier | Qt::AltModifier)) break;
      return !LeaveDate();
    case Qt::Key_Down:
      if (watched != edVoucherDate_ || (mods != Qt::AltModifier && mods != Qt::ControlModifier)) break;
      PickDate();
      return true;
    case Qt::Key_S:
      if (mods != Qt::ControlModifier) break;
      if (btnSave_->isEnabled()) Save(SaveAction::kSave);
      return true;
    case Qt::Key_W:
      if (mods != Qt::ControlModifier) break;
      close();
      return true;
    default: break;
  }
  return mods == Qt::AltModifier && HandleAltLetter(key);
}

Field TfrmEditVoucher::AltLetterField(const QKeyEvent* key) const {
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods != Qt::AltModifier || model_->state() == LineEditState::kNone) return Field::kNone;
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

bool TfrmEditVoucher::TakesAltLetter(const QKeyEvent* key) const {
  // While a line is open its field letters outrank the buttons' (Alt+E is
  // also "&Edit transact."): the key must not become a shortcut.
  const QWidget* field = FieldWidget(AltLetterField(key));
  return field && field->isVisible() && field->isEnabled();
}

bool TfrmEditVoucher::HandleAltLetter(QKeyEvent* key) {
  const Field field = AltLetterField(key);
  if (field == Field::kNone) return false;
  FocusField(field);
  return true;
}

bool TfrmEditVoucher::FilterFieldKey(QObject* watched, QKeyEvent* key) {
  if (!IsPrintable(key)) return false;
  const QChar c = key->text().at(0);
  if (watched == ed_account_) return !(c.isDigit() || c == '*');
  if (watched == cmbMonth_ || watched == cmbMonth_->lineEdit()) return !c.isDigit();
  if (watched != edSum_) return false;
  if (c.isDigit() || c == '-' || c == '.' || c == ',') return false;
  const QChar upper = c.toUpper();
  if ((upper == 'C' || upper == 'D') && !model_->AmountReadOnly()) {
    model_->SetDebit(upper == 'D');
    ShowLine();
  }
  return true;
}

}  // namespace qv::desktop
