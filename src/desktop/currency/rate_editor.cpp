/*
 * A dialog that shows, edits or adds one row of tblCurrency: date, currency, rate, voucher number
 * and exchanged sum. `Start` sets the mode and fills the form, either from a preset for a new row
 * or from the table's current record. `shown_` keeps the form as last shown, and `Modified`
 * compares the fields against it to decide whether leaving needs a confirmation. `Save` parses
 * with `ReadForm`, checks with `ValidateRate` and stores with `StoreRate`. After storing, insert
 * mode prepares a fresh form and edit mode treats the stored values as shown. `leaving_` marks a
 * close that has already been approved, so `reject` and `closeEvent` do not ask again.
 * `OpenRateEditor` runs the dialog modally, and a registrar binds it to the currencies browse
 * page.
 */
#include "desktop/currency/rate_editor.h"

#include <limits>

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "base/text.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/widgets/date_stepper.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "users/users.h"
#include "vouchers/voucher_checks.h"

namespace qv::desktop {
namespace {

const char kConversionError[] = "Conversion error.  Please enter a decimal value!";

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = NamedButton(parent, name, caption);
  button->setToolTip(hint);
  return button;
}

// Optional fields compare equal when both are empty. A NaN from unparsable text never equals
// anything, so such text always counts as a change.
bool SameForm(const vouchers::RateForm& a, const vouchers::RateForm& b) {
  return a.date == b.date && a.currency == b.currency && a.rate == b.rate && a.voucher_no == b.voucher_no &&
         a.exchanged_sum == b.exchanged_sum;
}

}  // namespace

TfrmEditCurrency::TfrmEditCurrency(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages) {
  setObjectName("frmEditCurrency");
  setWindowTitle("Edit / Add currency exchange rate");
  BuildFields();
  BuildButtons();
  ConnectKeys();
  // The remembered default size is the layout's size hint, widened to at least 440 pixels.
  RememberGeometry(this, "RateEditor", sizeHint().expandedTo({440, 0}));
}

void TfrmEditCurrency::BuildFields() {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  lbl_date_ = new QLabel("Date: " + DatePatternText(), this);
  lbl_date_->setObjectName("lblDate");
  ed_date_ = NamedEdit(this, "edDate", 4);
  lbl_date_->setBuddy(ed_date_);
  form->addRow(lbl_date_, ed_date_);

  cmbCurrency_ = new QComboBox(this);
  cmbCurrency_->setObjectName("cmbCurrency");
  const auto& currencies = acc_.profile().currencies;
  // Currency 0 is not listed, so combo index i stands for currency i + 1. For example, index 0 is
  // currency 1.
  for (size_t i = 1; i < currencies.size(); ++i) cmbCurrency_->addItem(Q(currencies[i].code));
  form->addRow("Select currency", cmbCurrency_);

  auto* rate_row = new QHBoxLayout;
  ed_rate_ = NamedEdit(this, "edRate", 24);
  btn_inverse_ = Button(this, "btnInverse", "...", "Enter the rate as native units for one unit of the currency");
  rate_row->addWidget(ed_rate_);
  rate_row->addWidget(btn_inverse_);
  form->addRow("New exchange rate", rate_row);

  ed_voucher_no_ = NamedEdit(this, "edVoucherNo", 10);
  // Keeps the voucher number to whole numbers from 0 to the largest 32-bit int.
  ed_voucher_no_->setValidator(new QIntValidator(0, 2147483647, ed_voucher_no_));
  form->addRow("Voucher number", ed_voucher_no_);

  edSum_ = NamedEdit(this, "edSum", 24);
  form->addRow("Transaction sum", edSum_);

  lbl_rate_line_ = new QLabel(this);
  lbl_rate_line_->setObjectName("lblRateLine");
  layout->addWidget(lbl_rate_line_);
  lbl_hint_ = new QLabel(this);
  lbl_hint_->setObjectName("lblHint");
  layout->addWidget(lbl_hint_);

  connect(ed_rate_, &QLineEdit::textEdited, this, &TfrmEditCurrency::ShowRateLine);
  // The rate line is rebuilt when the rate text or the currency changes, so it always names the
  // currency that is chosen.
  connect(cmbCurrency_, &QComboBox::currentIndexChanged, this, &TfrmEditCurrency::ShowRateLine);
  connect(btn_inverse_, &QPushButton::clicked, this, &TfrmEditCurrency::AskInverse);
}

void TfrmEditCurrency::BuildButtons() {
  auto* row = new QHBoxLayout;
  btnSave_ = Button(this, "btnSave", "Save", "<ctrl>S / F2 - Save current record and continue with a new");
  btn_save_close_ = Button(this, "btnSaveClose", "Save+Close", "<ctrl>Enter - Save current record and close window");
  btnCancel_ = Button(this, "btnCancel", "Cancel", "<Esc> - Cancel current record (do not save changes)");
  row->addWidget(btnSave_);
  row->addWidget(btn_save_close_);
  row->addWidget(btnCancel_);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  connect(btnSave_, &QPushButton::clicked, this, [this] { Save(); });
  connect(btn_save_close_, &QPushButton::clicked, this, &TfrmEditCurrency::SaveAndClose);
  // The Cancel button goes through `reject`, which asks before discarding changes.
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmEditCurrency::reject);
}

void TfrmEditCurrency::ConnectKeys() {
  auto key = [this](QKeySequence sequence, auto slot) {
    auto* shortcut = new QShortcut(sequence, this);
    connect(shortcut, &QShortcut::activated, this, slot);
  };
  // The shortcuts check `MaySave` themselves, because a disabled button does not stop its key
  // sequence.
  key(QKeySequence(Qt::Key_F2), [this] {
    if (MaySave()) Save();
  });
  key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
    if (MaySave()) Save();
  });
  key(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] {
    if (MaySave()) SaveAndClose();
  });
  key(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] {
    if (MaySave()) SaveAndClose();
  });
  // Ctrl+W closes with `accept` after the discard check, so the dialog result is Accepted even
  // without a save.
  key(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { CloseWindow(); });
  // Page Up and Page Down step through tblCurrency in edit and browse mode. `Move` ignores them
  // when inserting.
  key(QKeySequence(Qt::Key_PageUp), [this] { Move(false); });
  key(QKeySequence(Qt::Key_PageDown), [this] { Move(true); });
}

Result<void> TfrmEditCurrency::Start(accounting::TableMode mode, const RatePreset& preset) {
  mode_ = mode;
  if (mode == accounting::TableMode::tmInsert) {
    PrepareNew(preset);
  } else {
    auto& rates = acc_.table("tblCurrency");
    // Edit and browse need an open, non-empty table positioned on a record. Otherwise `Start`
    // fails and `OpenRateEditor` never shows the dialog.
    if (!rates.active() || rates.IsEmpty()) return Error{"There is no exchange rate record to show."};
    // The currency with Idx 0 can still be browsed, but not edited.
    if (rates.AsInt("Idx") == 0 && mode == accounting::TableMode::tmEdit)
      return Error{"You are not supposed to edit the transaction currency!"};
    LoadCurrent();
  }
  ShowButtons();
  // The currency choice is locked only in browse mode.
  cmbCurrency_->setEnabled(mode != accounting::TableMode::tmBrowse);
  ed_date_->setFocus();
  return Ok();
}

void TfrmEditCurrency::ShowButtons() {
  const bool may_save = MaySave();
  btnSave_->setEnabled(may_save);
  btn_save_close_->setEnabled(may_save);
  btnCancel_->setText(may_save ? "Cancel" : "Close");
  btnCancel_->setToolTip(may_save ? "<Esc> - Cancel current record (do not save changes)"
                                  : "<Esc> / <ctrl>W - Close current window");
  // The hint appears in browse mode or for a user whose rights level is below `kManageAccounts`.
  const bool restricted =
      mode_ == accounting::TableMode::tmBrowse || acc_.login.rights_level < accounting::kManageAccounts;
  lbl_hint_->setText(restricted ? "User restricted from saving changes" : "");
}

bool TfrmEditCurrency::MaySave() const {
  return mode_ != accounting::TableMode::tmBrowse && acc_.login.rights_level >= accounting::kManageAccounts &&
         cmbCurrency_->currentIndex() >= 0;
}

void TfrmEditCurrency::PrepareNew(const RatePreset& preset) {
  int currency = preset.currency;
  // With no preset currency, the currency of the table's current record is used.
  if (currency <= 0) {
    auto& rates = acc_.table("tblCurrency");
    if (rates.active() && !rates.IsEmpty()) currency = static_cast<int>(rates.AsInt("Idx"));
  }
  // Out-of-range indexes become currency 1. For example, with three listed currencies, 5 or a
  // record's Idx 0 both give 1.
  if (currency <= 0 || currency > cmbCurrency_->count()) currency = 1;
  // Without a record number, `StoreRate` writes a new row.
  editing_no_.reset();
  auto form = vouchers::NewRateForm(acc_, preset.date, currency, preset.rate, preset.voucher_no, preset.exchanged_sum);
  ShowForm(form);
  shown_ = form;
}

void TfrmEditCurrency::LoadCurrent() {
  auto& rates = acc_.table("tblCurrency");
  vouchers::RateForm form;
  form.date = static_cast<std::uint16_t>(rates.AsInt("Date"));
  form.currency = static_cast<int>(rates.AsInt("Idx"));
  // Null fields leave the form's optionals empty. A voucher number of 0 or less also shows as
  // empty.
  if (!rates.IsNull("Rate")) form.rate = rates.AsFloat("Rate");
  if (!rates.IsNull("VoucherNo") && rates.AsInt("VoucherNo") > 0) form.voucher_no = rates.AsInt("VoucherNo");
  if (!rates.IsNull("ExchangedSum")) form.exchanged_sum = rates.AsFloat("ExchangedSum");
  // The record number lets `Save` update this row rather than add one.
  editing_no_ = rates.AsInt("No");
  ShowForm(form);
  shown_ = form;
}

void TfrmEditCurrency::ShowForm(const vouchers::RateForm& form) {
  ed_date_->setText(Q(accounting::DayMonthText(form.date)));
  // Currency index 0 maps to combo index -1, which leaves nothing selected.
  cmbCurrency_->setCurrentIndex(form.currency - 1);
  ed_rate_->setText(form.rate ? Q(vouchers::RateNumberText(*form.rate)) : QString());
  ed_voucher_no_->setText(form.voucher_no ? QString::number(*form.voucher_no) : QString());
  edSum_->setText(form.exchanged_sum ? Q(vouchers::RateNumberText(*form.exchanged_sum)) : QString());
  ShowRateLine();
}

void TfrmEditCurrency::ShowRateLine() {
  const auto rate = vouchers::ParseAmountText(text::Trim(ed_rate_->text().toStdString()));
  const std::string code = acc_.display_currency().CurrencyCode(cmbCurrency_->currentIndex() + 1);
  // A rate that does not parse shows in the rate line as 0.
  lbl_rate_line_->setText(Q(vouchers::RateLine(rate.value_or(0.0), code, acc_.display_currency().CurrencyCode(0))));
}

std::optional<vouchers::RateForm> TfrmEditCurrency::ReadForm() {
  vouchers::RateForm form;
  // A typed day and month are placed in the current year. `Modified` treats a result of 0 as text
  // that did not parse.
  form.date = accounting::DayMonthFromText(text::Trim(ed_date_->text().toStdString()), acc_.state.year);
  form.currency = cmbCurrency_->currentIndex() + 1;
  struct NumberField {
    QLineEdit* edit;
    std::optional<double>* value;
  };
  std::optional<double> voucher_no;
  // Empty fields are skipped and stay empty. The first field that fails to parse, checked in the
  // order rate, sum, voucher number, gets the error and the focus.
  for (NumberField field : {NumberField{ed_rate_, &form.rate}, NumberField{edSum_, &form.exchanged_sum},
                            NumberField{ed_voucher_no_, &voucher_no}}) {
    const std::string typed = text::Trim(field.edit->text().toStdString());
    if (typed.empty()) continue;
    const auto value = vouchers::ParseAmountText(typed);
    if (!value) {
      messages_.Error(kConversionError);
      field.edit->setFocus();
      return std::nullopt;
    }
    *field.value = *value;
  }
  // The voucher number is parsed like an amount and truncated to an integer. A value of 0 or less
  // means no voucher number.
  if (voucher_no && *voucher_no > 0) form.voucher_no = static_cast<long long>(*voucher_no);
  return form;
}

bool TfrmEditCurrency::Modified() {
  // Nothing counts as modified in browse mode, or before any form has been shown.
  if (mode_ == accounting::TableMode::tmBrowse || !shown_) return false;
  vouchers::RateForm form;
  form.date = accounting::DayMonthFromText(text::Trim(ed_date_->text().toStdString()), acc_.state.year);
  form.currency = cmbCurrency_->currentIndex() + 1;
  auto number = [](QLineEdit* edit) -> std::optional<double> {
    const std::string typed = text::Trim(edit->text().toStdString());
    if (typed.empty()) return std::nullopt;
    // Text that is no number is a change too: NaN never equals the shown value.
    return vouchers::ParseAmountText(typed).value_or(std::numeric_limits<double>::quiet_NaN());
  };
  form.rate = number(ed_rate_);
  form.exchanged_sum = number(edSum_);
  // The same rule as in `ReadForm`: only a positive voucher number is set.
  if (auto no = number(ed_voucher_no_); no && *no > 0) form.voucher_no = static_cast<long long>(*no);
  // The date text of a shown record may be a date of another year; compare the text when it does not parse.
  if (form.date == 0 && ed_date_->text() != Q(accounting::DayMonthText(shown_->date))) return true;
  // An unparsable date whose text still matches the shown date compares as the shown date, so it
  // does not count as a change.
  if (form.date == 0) form.date = shown_->date;
  return !SameForm(form, *shown_);
}

bool TfrmEditCurrency::MayDiscard() {
  if (!Modified()) return true;
  return messages_.Confirm("Exchange rates data has been modified\ndo you really want to cancel the changes??");
}

void TfrmEditCurrency::FocusProblemField(vouchers::RateField field) {
  switch (field) {
    case vouchers::RateField::kDate: ed_date_->setFocus(); break;
    case vouchers::RateField::kRate: ed_rate_->setFocus(); break;
    case vouchers::RateField::kExchangedSum: edSum_->setFocus(); break;
    case vouchers::RateField::kCurrency: cmbCurrency_->setFocus(); break;
  }
}

bool TfrmEditCurrency::Save() {
  if (!MaySave()) return false;
  const auto form = ReadForm();
  if (!form) return false;
  std::optional<vouchers::RateOriginal> original;
  // Only when an existing record is being edited does `ValidateRate` get that record's shown date
  // and currency. A new record gets none.
  if (editing_no_ && shown_) original = vouchers::RateOriginal{shown_->date, shown_->currency};
  // The checks run here first so that the refused field gets the focus.
  if (auto problem = vouchers::ValidateRate(acc_, *form, original)) {
    messages_.Error(problem->message);
    FocusProblemField(problem->focus);
    return false;
  }
  // `editing_no_` chooses between updating that record and adding a new one.
  auto stored = vouchers::StoreRate(acc_, *form, editing_no_);
  if (!stored) {
    messages_.Error(stored.error());
    return false;
  }
  // Once any save succeeds, `written_` stays true, even if the dialog is later cancelled.
  written_ = true;
  if (mode_ == accounting::TableMode::tmInsert) {
    // The fresh form keeps only the saved currency. The zero date, rate, voucher number and sum
    // are passed to `NewRateForm`.
    PrepareNew(RatePreset{0, form->currency, 0.0, 0, 0.0});
  } else {
    // Treating the stored values as shown means a later `Modified` check compares against them.
    shown_ = *form;
    ShowForm(*form);
  }
  ed_date_->setFocus();
  return true;
}

void TfrmEditCurrency::SaveAndClose() {
  if (!Save()) return;
  // Marks the close as approved, so a following reject or close event does not ask again.
  leaving_ = true;
  accept();
}

void TfrmEditCurrency::CloseWindow() {
  if (!MayDiscard()) return;
  leaving_ = true;
  accept();
}

void TfrmEditCurrency::reject() {
  // Reached by Esc and the Cancel button. An approved leave skips the question.
  if (!leaving_ && !MayDiscard()) return;
  leaving_ = true;
  QDialog::reject();
}

void TfrmEditCurrency::closeEvent(QCloseEvent* event) {
  if (!leaving_ && !MayDiscard()) {
    event->ignore();
    return;
  }
  leaving_ = true;
  QDialog::closeEvent(event);
}

void TfrmEditCurrency::Move(bool next) {
  // There is no stepping in insert mode, and unsaved changes are confirmed before moving.
  if (mode_ == accounting::TableMode::tmInsert || !MayDiscard()) return;
  auto& rates = acc_.table("tblCurrency");
  if (!rates.active()) return;
  if (next) {
    rates.Next();
    // At either end of the table nothing is reloaded, and the form keeps showing its record.
    if (rates.Eof()) return;
  } else {
    rates.Prior();
    if (rates.Bof()) return;
  }
  // Loading resets `shown_`, so the record just reached counts as unmodified.
  LoadCurrent();
  ShowButtons();
}

void TfrmEditCurrency::AskInverse() {
  const std::string code = acc_.display_currency().CurrencyCode(cmbCurrency_->currentIndex() + 1);
  // A rate that is empty or does not parse gives 0, and the prompt then starts empty instead of
  // dividing by zero.
  const auto rate = vouchers::ParseAmountText(text::Trim(ed_rate_->text().toStdString())).value_or(0.0);
  const auto typed =
      messages_.Input("Input exchange rate", vouchers::InverseRatePrompt(code, acc_.display_currency().CurrencyCode(0)),
                      rate != 0.0 ? vouchers::RateNumberText(1.0 / rate) : std::string());
  if (!typed) return;
  // The typed text is converted back into a rate. A conversion error is shown and the rate field
  // is left unchanged.
  auto inverse = vouchers::RateFromInverseText(*typed);
  if (!inverse) {
    messages_.Error(inverse.error());
    return;
  }
  ed_rate_->setText(Q(vouchers::RateNumberText(*inverse)));
  ShowRateLine();
}

bool OpenRateEditor(accounting::Accounting& acc, Messages& messages, QWidget* parent, accounting::TableMode mode,
                    const RatePreset& preset, bool* written) {
  TfrmEditCurrency editor(acc, messages, parent);
  // If `Start` fails, the message is shown as a warning and the dialog never opens.
  if (auto started = editor.Start(mode, preset); !started) {
    messages.Warning(started.error());
    return false;
  }
  // True for Save+Close and Ctrl+W, which accept. False for Cancel, Esc and the close box, which
  // reject.
  const bool ok = editor.exec() == QDialog::Accepted;
  if (written) *written = editor.written();
  return ok;
}

namespace {

// The browse page's answer is whether anything was stored, not how the dialog was closed.
const BrowseEditorRegistrar kRatesPage(accounting::BrowsePage::kCurrencies,
                                       [](Shell& shell, QWidget* parent, accounting::TableMode mode) {
                                         bool written = false;
                                         OpenRateEditor(shell.acc(), shell.messages(), parent, mode, {}, &written);
                                         return written;
                                       });

}  // namespace
}  // namespace qv::desktop
