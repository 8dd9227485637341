/*
 * Edits one favourite voucher text, with its hotkey and jump flag, in a dialog that can store
 * several records in a row. Start sets the mode, applies the rights check, and loads either an
 * empty record or the current favourite. ShowForm keeps a copy in shown_, Form lays the widget
 * values over that copy, and Modified compares the two to decide whether closing must ask. Store
 * writes through vouchers::StoreFavourite and sets written_; Save then clears the form for a new
 * insert, while SaveAndClose accepts. The leaving_ flag lets reject and closeEvent skip the
 * discard question once a close has been decided.
 */
#include "desktop/aids/fav_text_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "base/text.h"
#include "desktop/aids/shortcut_keys.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "users/users.h"

namespace qv::desktop {

HotkeyEdit::HotkeyEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName("edHotkey");
  // Read-only, so typed characters never enter the text; keyPressEvent sets the shown text itself.
  setReadOnly(true);
}

void HotkeyEdit::SetShortCut(int shortcut) {
  shortcut_ = shortcut;
  setText(ShortCutText(shortcut));
}

bool HotkeyEdit::event(QEvent* event) {
  // Every key is the field's own: neither the dialog's keys nor shortcuts
  // of the application may take it first.
  if (event->type() == QEvent::ShortcutOverride) {
    // Accepting the override makes Qt deliver the key here as a KeyPress instead of triggering a
    // matching shortcut.
    event->accept();
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // Only plain Tab and Shift+Tab (which may arrive as Backtab) go to the base class, so focus
    // can still move; Ctrl+Tab and Alt+Tab become shortcuts.
    const bool tab = key->key() == Qt::Key_Tab && (mods == Qt::NoModifier || mods == Qt::ShiftModifier);
    if (tab || key->key() == Qt::Key_Backtab) return QLineEdit::event(event);
    // Every other key, Enter and Esc included, is taken as the shortcut and never reaches the
    // dialog.
    keyPressEvent(key);
    return true;
  }
  return QLineEdit::event(event);
}

void HotkeyEdit::keyPressEvent(QKeyEvent* key) {
  key->accept();
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Only Backspace or Delete without modifiers clears; Ctrl+Delete is recorded as a shortcut.
  if (mods == Qt::NoModifier && (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)) {
    SetShortCut(0);
    emit shortcutChanged(0);
    return;
  }
  const int code = ShortCutOf(key);
  if (code == 0) return;  // a modifier key alone
  SetShortCut(code);
  emit shortcutChanged(code);
}

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = NamedButton(parent, name, caption);
  button->setStatusTip(hint);
  return button;
}

}  // namespace

TfrmEditFavText::TfrmEditFavText(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages) {
  setObjectName("frmEditFavText");
  setWindowTitle("Edit 'favorite' voucher texts");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btnSave_ = Button(this, "btnSave", "&Save", "<ctrl>S / F2 - Save current record and continue with a new");
  btn_save_close_ = Button(this, "btnSaveClose", "Save+&Close", "<ctrl>Enter - Save current record and close window");
  btnCancel_ = Button(this, "btnCancel", " &Cancel", "<Esc> - Cancel current record (do not save changes)");
  bar->addWidget(btnSave_);
  bar->addWidget(btn_save_close_);
  bar->addWidget(btnCancel_);
  bar->addStretch();
  layout->addLayout(bar);

  auto* form = new QFormLayout;
  ed_text_ = new QLineEdit(this);
  ed_text_->setObjectName("edText");
  // The minimum width set below is derived from this 45-character limit.
  ed_text_->setMaxLength(45);
  ed_hotkey_ = new HotkeyEdit(this);
  chk_dont_jump_ = new QCheckBox("Don't jump to next field", this);
  chk_dont_jump_->setObjectName("chkDontJump");
  form->addRow("Transaction text", ed_text_);
  form->addRow("Hotkey (if any)", ed_hotkey_);
  form->addRow(QString(), chk_dont_jump_);
  layout->addLayout(form);

  connect(btnSave_, &QPushButton::clicked, this, &TfrmEditFavText::Save);
  connect(btn_save_close_, &QPushButton::clicked, this, &TfrmEditFavText::SaveAndClose);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmEditFavText::close);
  // The whole text of a favourite is in view.
  ed_text_->setMinimumWidth(ed_text_->fontMetrics().averageCharWidth() * (ed_text_->maxLength() + 2));
  RememberGeometry(this, "FavTextEditor", sizeHint());
}

Result<void> TfrmEditFavText::Start(accounting::TableMode mode) {
  mode_ = mode;
  if (mode != accounting::TableMode::tmBrowse)
    accounting::EnforceRights(mode_, accounting::kManageAccounts, acc_.login.rights_level, messages_);
  // Cleared before loading, so an insert never updates the record from an earlier Start.
  editing_no_.reset();
  vouchers::Favourite favourite;
  if (mode != accounting::TableMode::tmInsert) {
    const auto current = vouchers::CurrentFavourite(acc_);
    // Edit and browse need a current favourite; without one Start fails, and OpenFavTextEditor
    // shows this text instead of the dialog.
    if (!current) return Error{"There is no favourite text to show."};
    favourite = *current;
    // Kept so that Store updates this record instead of adding a new one.
    editing_no_ = current->no;
  }
  ShowForm(favourite);
  // Follows mode_ after the rights call above, so the mode left there decides whether saving is
  // offered.
  const bool may_save = mode_ != accounting::TableMode::tmBrowse;
  btnSave_->setEnabled(may_save);
  btn_save_close_->setEnabled(may_save);
  btnCancel_->setText(may_save ? " &Cancel" : "Close");
  // Read-only rather than disabled, which keeps the text selectable in browse mode.
  ed_text_->setReadOnly(!may_save);
  ed_hotkey_->setEnabled(may_save);
  chk_dont_jump_->setEnabled(may_save);
  ed_text_->setFocus();
  return Ok();
}

vouchers::Favourite TfrmEditFavText::Form() const {
  // Starts from shown_, so members the form does not show, such as no, keep their loaded values.
  vouchers::Favourite f = shown_;
  f.text = ed_text_->text().toStdString();
  f.shortcut = ed_hotkey_->shortcut();
  f.dont_jump = chk_dont_jump_->isChecked();
  return f;
}

void TfrmEditFavText::ShowForm(const vouchers::Favourite& favourite) {
  shown_ = favourite;
  ed_text_->setText(QString::fromStdString(favourite.text));
  ed_hotkey_->SetShortCut(favourite.shortcut);
  chk_dont_jump_->setChecked(favourite.dont_jump);
}

bool TfrmEditFavText::Modified() const {
  const vouchers::Favourite now = Form();
  // Spaces at the ends of the text do not count as a change, so adding only a trailing space
  // closes without the question.
  return text::Trim(now.text) != text::Trim(shown_.text) || now.shortcut != shown_.shortcut ||
         now.dont_jump != shown_.dont_jump;
}

bool TfrmEditFavText::MayDiscard() {
  // Browse mode never asks, because its fields cannot be changed.
  if (mode_ == accounting::TableMode::tmBrowse || !Modified()) return true;
  return messages_.Confirm("Fav. text data has been modified\ndo you really want to cancel the changes??");
}

bool TfrmEditFavText::Store() {
  if (mode_ == accounting::TableMode::tmBrowse) return false;
  // An empty editing_no_ adds a new record; a set one names the record being edited.
  auto stored = vouchers::StoreFavourite(acc_, Form(), editing_no_);
  if (!stored) {
    messages_.Warning(stored.error());
    return false;
  }
  // A successful call without a value means nothing was stored; focus goes back to the text, and
  // no warning is shown.
  if (!stored->has_value()) {
    ed_text_->setFocus();
    return false;
  }
  written_ = true;
  return true;
}

void TfrmEditFavText::Save() {
  if (!Store()) return;
  // After a store the form switches to a fresh insert, so the next Save adds another record even
  // if this one was an edit.
  mode_ = accounting::TableMode::tmInsert;
  editing_no_.reset();
  ShowForm({});
  ed_text_->setFocus();
}

void TfrmEditFavText::SaveAndClose() {
  if (mode_ != accounting::TableMode::tmBrowse && !Store()) return;
  // Marks the close as decided, so the discard check in reject and closeEvent is skipped.
  leaving_ = true;
  accept();
}

void TfrmEditFavText::keyPressEvent(QKeyEvent* key) {
  const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrl = mods == Qt::ControlModifier;
  // Ctrl must be the only modifier, so Ctrl+Shift+S does nothing; both keys check that the button
  // is enabled, so browse mode ignores them just like the disabled buttons.
  if (key->key() == Qt::Key_F2 || (ctrl && key->key() == Qt::Key_S)) {
    if (btnSave_->isEnabled()) Save();
  } else if (ctrl && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    if (btn_save_close_->isEnabled()) SaveAndClose();
  } else if (ctrl && key->key() == Qt::Key_W) {
    // close() goes through closeEvent and so through the discard question.
    close();
  } else {
    QDialog::keyPressEvent(key);
  }
}

void TfrmEditFavText::reject() {
  // Esc and Cancel arrive here; declining the question keeps the dialog open.
  if (!leaving_ && !MayDiscard()) return;
  leaving_ = true;
  QDialog::reject();
}

void TfrmEditFavText::closeEvent(QCloseEvent* event) {
  if (!leaving_ && !MayDiscard()) {
    // Ignoring the event keeps the window open when the user declines to discard.
    event->ignore();
    return;
  }
  leaving_ = true;
  QDialog::closeEvent(event);
}

bool OpenFavTextEditor(accounting::Accounting& acc, Messages& messages, QWidget* parent, accounting::TableMode mode) {
  TfrmEditFavText editor(acc, messages, parent);
  bool written = false;
  // A failed Start shows its error and never opens the dialog, so written stays false.
  if (auto started = editor.Start(mode); !started) {
    messages.Warning(started.error());
  } else {
    editor.exec();
    // Reports any store during the session, even if the dialog was cancelled afterwards, because
    // Save keeps the dialog open.
    written = editor.written();
  }
  return written;
}

}  // namespace qv::desktop
