#pragma once
// The favourite text editor (`TfrmEditFavText`, "Edit 'favorite' voucher
// texts"): one `tblFavText` record with "Transaction text", "Hotkey (if
// any)" and "Don't jump to next field". "&Save" (F2, Ctrl+S) stores and
// continues with a new record, "Save+&Close" (Ctrl+Enter) stores and closes,
// " &Cancel" (Esc) and Ctrl+W close after the close check ("Fav. text data
// has been modified ..."). A record without text is not stored: saving then
// does nothing. Each store numbers the record above the highest No.
#include <optional>

#include <QDialog>
#include <QLineEdit>

#include "base/messages.h"
#include "db/table.h"
#include "users/table_mode.h"
#include "vouchers/entry_aids.h"

class QCheckBox;
class QPushButton;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

// A field that cannot be typed into: any key pressed in it with its
// modifiers becomes the shortcut, shown in key sequence notation. Tab and
// Shift+Tab still leave the field; Backspace and Delete alone clear it.
class HotkeyEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit HotkeyEdit(QWidget* parent = nullptr);
  int shortcut() const { return shortcut_; }
  void SetShortCut(int shortcut);

 signals:
  void shortcutChanged(int shortcut);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* key) override;

 private:
  int shortcut_ = 0;
};

class TfrmEditFavText : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmEditFavText(accounting::Accounting& acc, Messages& messages, QWidget* parent = nullptr);

  // tmInsert starts a new record; tmEdit and tmBrowse show the record under
  // the data module's `tblFavText` cursor. A user below the rights to manage
  // accounts gets the browse-only warning and view mode.
  Result<void> Start(accounting::TableMode mode);
  bool written() const { return written_; }

 protected:
  void keyPressEvent(QKeyEvent* key) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  vouchers::Favourite Form() const;
  void ShowForm(const vouchers::Favourite& favourite);
  bool Modified() const;
  bool MayDiscard();
  // Stores the form; false when nothing was stored.
  bool Store();
  void Save();
  void SaveAndClose();

  accounting::Accounting& acc_;
  Messages& messages_;
  accounting::TableMode mode_ = accounting::TableMode::tmInsert;
  std::optional<std::int64_t> editing_no_;
  vouchers::Favourite shown_;
  bool written_ = false;
  bool leaving_ = false;

  QLineEdit* ed_text_ = nullptr;
  HotkeyEdit* ed_hotkey_ = nullptr;
  QCheckBox* chk_dont_jump_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QPushButton* btn_save_close_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

// Opens the editor modally; returns whether a record was stored.
bool OpenFavTextEditor(accounting::Accounting& acc, Messages& messages, QWidget* parent, accounting::TableMode mode);

}  // namespace qv::desktop
