#pragma once
// What the account, debtor/creditor and dimension windows share: the five
// toolbar buttons of the record edit cycle with their keys (Ctrl+Enter,
// Esc, PgUp, PgDn, F2, Ctrl+S, Ctrl+W), the added/modified stamps and the
// view mode that makes every control read-only. The window is a thin skin
// over one masterdata::MasterEditor: each action reads the controls into
// the editor's form, presses the editor's button and shows what it holds.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QDialog>

#include "base/messages.h"
#include "masterdata/master_editor.h"

class QBoxLayout;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

// One entry of a lookup list: the key (number or code) and the text shown.
struct LookupEntry {
  std::int64_t no = 0;
  std::string code;
  std::string text;
};

// Every record of `component` in the order of its "idxNo" index, read through
// a cursor of its own, with the data module's `_Name` (or `_NoName` when
// `with_number`) text.
std::vector<LookupEntry> LookupList(accounting::Accounting& acc, const std::string& component, bool with_number);

// Fills a combo box with the entries, the number as item data.
void FillNumberCombo(QComboBox* combo, const std::vector<LookupEntry>& entries);
// Selects the item whose data is `no`; none (a blank box) when there is none.
void SelectNumber(QComboBox* combo, std::int64_t no);

// The text an amount field shows, and its reading back: a text equal to
// `shown` keeps `value`; otherwise the typed amount (thousands separators
// and blanks ignored, empty = 0); nullopt for a text that is no amount.
std::string AmountText(accounting::Accounting& acc, double value);
std::optional<double> ReadAmount(const QString& typed, const std::string& shown, double value);

// The edit cycle's toolbar as a row added to `layout`: one button of `owner`
// per name, in EditAction order, that never takes the focus, so Enter in a
// field presses none of them; a press runs `act` with the button's action.
void AddEditToolbar(QWidget* owner, QBoxLayout* layout, std::span<QPushButton*> buttons,
                    std::span<const char* const> names, const std::function<void(masterdata::EditAction)>& act);

class MasterEditWindow : public QDialog {
  Q_OBJECT

 public:
  ~MasterEditWindow() override;

  // Opens the editor on the current record of its table in `mode` and shows it.
  void Start(accounting::TableMode mode);
  // Runs one toolbar action, as its button and its keys do.
  void Act(masterdata::EditAction action);
  // Something was stored since Start: the accounting needs recalculation.
  bool data_written() const { return editor_->data_written(); }
  accounting::TableMode mode() const { return editor_->mode(); }

 protected:
  // `acc` and `messages` are not owned and outlive the window.
  MasterEditWindow(accounting::Accounting& acc, Messages& messages, QWidget* parent);

  // The derived window's editor; called once from its constructor.
  void Bind(masterdata::MasterEditor& editor) { editor_ = &editor; }
  // The form's rows; the derived window adds its controls here.
  QFormLayout* fields() const { return fields_; }
  // A row of a key field with a label beside it that tells what the field
  // expects; ShowKeyHint fills the label and the field's placeholder text.
  QLabel* AddKeyRow(const QString& caption, QLineEdit* edit);
  static void ShowKeyHint(QLineEdit* edit, QLabel* hint, const std::string& text);

  // The editor's form and state into the controls.
  virtual void ShowRecord() = 0;
  // The controls into the editor's form; false (after a warning unless
  // `quiet`) when a control holds something that cannot be read.
  virtual bool ReadRecord(bool quiet) = 0;
  // The control of a stored field named by a problem or a state's focus.
  virtual QWidget* ControlOf(const std::string& field) const = 0;
  // The field the state wants focused.
  virtual std::string FocusField() const = 0;
  virtual std::string AddedText() const = 0;
  virtual std::string ModifiedText() const = 0;

  // Shows the record, the mode and the toolbar, and focuses the state's field.
  void Refresh();
  void Focus(const std::string& field);
  // Reads a typed opening balance into `value`; an unreadable text warns
  // (unless `quiet`), focuses the field and answers false.
  bool ReadOpenBalance(const QString& typed, const std::string& shown, double& value, bool quiet);
  bool editing() const { return editor_->mode() != accounting::TableMode::tmBrowse; }

  // Escape and the window's close box run " &Cancel" (the close check).
  void reject() override;

  accounting::Accounting& acc_;
  Messages& messages_;

 private:
  void ShowToolbar();
  // Every control editable outside view mode and read-only in it; the
  // derived window then disables what its state locks.
  void ApplyMode();
  void AddShortcut(const QKeySequence& keys, masterdata::EditAction action, bool only_while_save_enabled);

  masterdata::MasterEditor* editor_ = nullptr;
  QFormLayout* fields_;
  QWidget* form_area_;
  QLabel* added_;
  QLabel* modified_;
  QPushButton* buttons_[5];
};

}  // namespace qv::desktop
