/*
 * Builds the shared record edit window and the helpers its derived forms use: lookup lists read
 * into combo boxes, amounts formatted and read back, and the toolbar row. Every toolbar button,
 * shortcut, Escape and Ctrl+W ends in Act, which reads the controls into the editor, presses the
 * editor's button and then closes, focuses the first problem's field, stays put on a store error,
 * or runs Refresh. Bind must have run before Start, Act or Refresh, because each of them
 * dereferences the editor.
 */
#include "desktop/masterdata/master_edit_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "base/text.h"
#include "desktop/widgets/form_widgets.h"

namespace qv::desktop {

using masterdata::EditAction;

std::vector<LookupEntry> LookupList(accounting::Accounting& acc, const std::string& component, bool with_number) {
  // The loop walks a separate cursor built from the table's database, name and definition, so
  // stepping it does not move `table` itself.
  auto& table = acc.table(component);
  db::Table cursor(acc.database(), table.name(), table.def());
  cursor.Open();
  cursor.SetIndex("idxNo");
  std::vector<LookupEntry> entries;
  for (cursor.First(); !cursor.Eof(); cursor.Next()) {
    const auto& record = cursor.record();
    LookupEntry entry;
    entry.no = record.AsInt("No");
    // Tables without a "Code" field leave the entry's code empty.
    if (cursor.HasField("Code")) entry.code = text::Trim(record.AsString("Code"));
    // `with_number` chooses between the text with the number in front and the name alone.
    entry.text = with_number ? acc.display_texts().NoNameText(component, record)
                             : acc.display_texts().NameText(component, record);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void FillNumberCombo(QComboBox* combo, const std::vector<LookupEntry>& entries) {
  combo->clear();
  for (const auto& entry : entries)
    combo->addItem(QString::fromStdString(entry.text), QVariant::fromValue<qlonglong>(entry.no));
}

void SelectNumber(QComboBox* combo, std::int64_t no) {
  // findData gives -1 when no item holds `no`, and setCurrentIndex(-1) leaves the box blank.
  combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(no)));
}

std::string AmountText(accounting::Accounting& acc, double value) {
  // Zero shows as an empty field, and ReadAmount turns an empty field back into 0, so an unused
  // amount stays blank.
  return value == 0.0 ? "" : text::Trim(acc.display_currency().FormatAmount(value));
}

std::optional<double> ReadAmount(const QString& typed, const std::string& shown, double value) {
  const std::string raw = typed.toStdString();
  // An untouched field returns the stored value exactly, even when the displayed text was rounded.
  if (text::Trim(raw) == text::Trim(shown)) return value;
  std::string plain;
  // Only commas and blanks are dropped, so typed " 1,250.5 " becomes "1250.5" and parses to
  // 1250.5.
  for (char c : raw)
    if (c != ',' && c != ' ') plain += c;
  // A field holding only separators or blanks counts as 0.
  if (plain.empty()) return 0.0;
  return text::ParseDouble(plain);
}

bool MasterEditWindow::ReadOpenBalance(const QString& typed, const std::string& shown, double& value, bool quiet) {
  const auto balance = ReadAmount(typed, shown, value);
  if (!balance) {
    if (!quiet) {
      messages_.Warning("The opening balance is not a valid amount!");
      Focus("OpenBalance");
    }
    return false;
  }
  // `value` changes only on success; after a failed read it keeps what it held.
  value = *balance;
  return true;
}

void AddEditToolbar(QWidget* owner, QBoxLayout* layout, std::span<QPushButton*> buttons,
                    std::span<const char* const> names, const std::function<void(EditAction)>& act) {
  auto* toolbar = new QHBoxLayout;
  // Button i runs EditAction i, so `names` must follow EditAction order, and the loop stops at the
  // shorter of the two spans.
  for (size_t i = 0; i < buttons.size() && i < names.size(); ++i) {
    buttons[i] = NamedButton(owner, names[i], {});
    buttons[i]->setFocusPolicy(Qt::NoFocus);
    const auto action = static_cast<EditAction>(i);
    // The action is captured by value, so each button keeps its own action after the loop ends.
    QObject::connect(buttons[i], &QPushButton::clicked, owner, [act, action] { act(action); });
    toolbar->addWidget(buttons[i]);
  }
  toolbar->addStretch();
  layout->addLayout(toolbar);
}

MasterEditWindow::MasterEditWindow(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages) {
  setModal(true);
  auto* layout = new QVBoxLayout(this);

  // The five slots of buttons_ are, in order, save, save and close, cancel, prior and next.
  static const char* const kNames[5] = {"btnSave", "btnSaveClose", "btnCancel", "btnPrior", "btnNext"};
  AddEditToolbar(this, layout, buttons_, kNames, [this](EditAction action) { Act(action); });

  form_area_ = new QWidget(this);
  fields_ = new QFormLayout(form_area_);
  layout->addWidget(form_area_);

  added_ = new QLabel(this);
  added_->setObjectName("lblAdded");
  modified_ = new QLabel(this);
  modified_->setObjectName("lblModified");
  auto* stamps = new QHBoxLayout;
  stamps->addWidget(added_);
  stamps->addStretch();
  stamps->addWidget(modified_);
  layout->addLayout(stamps);

  // Both the main Return key and the keypad Enter save and close, but only while Save is also
  // enabled.
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), EditAction::kSaveClose, true);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), EditAction::kSaveClose, true);
  AddShortcut(QKeySequence(Qt::Key_F2), EditAction::kSave, false);
  AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), EditAction::kSave, false);
  AddShortcut(QKeySequence(Qt::Key_PageUp), EditAction::kPrior, false);
  AddShortcut(QKeySequence(Qt::Key_PageDown), EditAction::kNext, false);
  auto* close_keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  // QDialog::close goes through reject, so Ctrl+W runs the same cancel check as Escape.
  connect(close_keys, &QShortcut::activated, this, &QDialog::close);
}

MasterEditWindow::~MasterEditWindow() = default;

QLabel* MasterEditWindow::AddKeyRow(const QString& caption, QLineEdit* edit) {
  auto* hint = new QLabel;
  hint->setObjectName("lblKeyHint");
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(hint);
  row->addStretch();
  fields_->addRow(caption, row);
  return hint;
}

void MasterEditWindow::ShowKeyHint(QLineEdit* edit, QLabel* hint, const std::string& text) {
  edit->setPlaceholderText(QString::fromStdString(text));
  // An empty text clears the label instead of showing "()".
  hint->setText(text.empty() ? QString() : "(" + QString::fromStdString(text) + ")");
}

void MasterEditWindow::AddShortcut(const QKeySequence& keys, EditAction action, bool only_while_save_enabled) {
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, this, [this, action, only_while_save_enabled] {
    const int index = static_cast<int>(action);
    // A shortcut does nothing while its button is disabled, so keys can never do more than a click
    // could.
    if (!buttons_[index]->isEnabled()) return;
    if (only_while_save_enabled && !buttons_[static_cast<int>(EditAction::kSave)]->isEnabled()) return;
    Act(action);
  });
}

void MasterEditWindow::Start(accounting::TableMode mode) {
  // The editor chooses the record and state for `mode`, and Refresh then shows them.
  editor_->Open(mode);
  Refresh();
}

void MasterEditWindow::Act(EditAction action) {
  // A cancelled record needs no readable controls: what cannot be read is dropped with it.
  if (editing() && !ReadRecord(action == EditAction::kCancel) && action != EditAction::kCancel) return;
  // The outcome is checked in a fixed order: a close wins over problems, and problems win over a
  // store error.
  const auto outcome = editor_->Press(action);
  if (outcome.close) {
    done(QDialog::Accepted);
    return;
  }
  if (!outcome.problems.empty()) {
    Focus(outcome.problems.front().focus);
    return;
  }
  // After a store error Refresh is skipped, so the controls keep what the user typed.
  if (!outcome.store_error.empty()) return;
  Refresh();
}

// Escape never closes the window directly; the window closes only when the editor's cancel outcome
// asks for it.
void MasterEditWindow::reject() { Act(EditAction::kCancel); }

void MasterEditWindow::Refresh() {
  // ApplyMode runs before ShowRecord, so the derived window can still disable what its state
  // locks.
  ApplyMode();
  ShowRecord();
  ShowToolbar();
  added_->setText(QString::fromStdString(AddedText()));
  modified_->setText(QString::fromStdString(ModifiedText()));
  // Focus comes last, after the controls have their final enabled state.
  Focus(FocusField());
}

void MasterEditWindow::Focus(const std::string& field) {
  if (QWidget* control = ControlOf(field)) control->setFocus(Qt::OtherFocusReason);
}

void MasterEditWindow::ApplyMode() {
  const bool on = editing();
  for (auto* edit : form_area_->findChildren<QLineEdit*>()) {
    // A combo box's own line edit follows its box.
    if (!qobject_cast<QComboBox*>(edit->parentWidget())) edit->setReadOnly(!on);
    // Line edits are only made read-only, never disabled, so view mode keeps their text readable.
    // This also re-enables edits that a previous ShowRecord disabled.
    edit->setEnabled(true);
  }
  for (auto* memo : form_area_->findChildren<QPlainTextEdit*>()) memo->setReadOnly(!on);
  for (auto* combo : form_area_->findChildren<QComboBox*>()) combo->setEnabled(on);
  for (auto* check : form_area_->findChildren<QCheckBox*>()) check->setEnabled(on);
  for (auto* button : form_area_->findChildren<QPushButton*>()) button->setEnabled(on);
}

void MasterEditWindow::ShowToolbar() {
  // The edit cycle's captions with the window's accelerators.
  static const struct {
    const char* caption;
    const char* shown;
  } kAccelerators[] = {{"Save", "&Save"},    {"Save+Close", "Save+&Close"}, {"Cancel", " &Cancel"},
                       {"Close", " &Close"}, {"Prior", "&Prior"},           {"Next", "&Next"}};
  const auto& toolbar = editor_->toolbar();
  for (int i = 0; i < 5; ++i) {
    const auto& button = toolbar.buttons[i];
    QString shown = QString::fromStdString(button.caption);
    // A caption with no entry here is shown as the editor gives it.
    for (const auto& a : kAccelerators)
      if (button.caption == a.caption) shown = a.shown;
    buttons_[i]->setText(shown);
    buttons_[i]->setToolTip(QString::fromStdString(button.hint));
    buttons_[i]->setEnabled(button.enabled);
  }
}

}  // namespace qv::desktop
