/*
 * Wires the voucher editor dialog's widgets to the voucher model. Each signal or key runs one
 * model operation and then repaints from the model, through ShowAll or a narrower Show method of
 * the form. When an operation is refused, focus goes to the field the model names. Operations that
 * keep the open line first run Ready, which commits the typed period and amount. Closing goes
 * through closeEvent's check once, recorded in closing_. OpenVoucherEditor builds the dialog on
 * the stack with the program-wide posting session and marks the accounting afterwards.
 */
#include "desktop/vouchers/voucher_editor.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "desktop/aids/auto_voucher_aid.h"
#include "desktop/aids/calendar.h"
#include "desktop/aids/lookup_list.h"
#include "desktop/aids/voucher_aids.h"
#include "desktop/app/shell.h"
#include "desktop/currency/exchange_panel.h"
#include "desktop/vouchers/sharing_buttons.h"
#include "desktop/vouchers/voucher_editor_keys.h"
#include "desktop/vouchers/voucher_lines_model.h"
#include "desktop/widgets/date_stepper.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/tone.h"
#include "desktop/widgets/window_geometry.h"
#include "vouchers/currency.h"
#include "vouchers/editor_support.h"
#include "vouchers/line_import.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop {
namespace {

using vouchers::Field;
using vouchers::SaveAction;

// Rewrites a field only when its text differs, so the cursor of a field
// being typed in stays where it is.
void SetText(QLineEdit* edit, const std::string& text) {
  if (edit->text() != Q(text)) edit->setText(Q(text));
}

}  // namespace

// form_ and keys_ take *model_ and *this in the initializer list, which relies on model_ being
// declared before form_.
TfrmEditVoucher::TfrmEditVoucher(accounting::Accounting& acc, vouchers::PostingSession& session, Messages& messages,
                                 QWidget* parent)
    : QDialog(parent),
      acc_(acc),
      session_(session),
      messages_(messages),
      model_(std::make_unique<vouchers::VoucherModel>(acc, session, messages)),
      form_(acc, session, *model_, messages),
      keys_(std::make_unique<VoucherEditorKeys>(*this)) {
  setObjectName("frmEditVoucher");
  setWindowTitle("Edit accounting voucher");
  // lines_ is owned through its Qt parent, the dialog.
  lines_ = new VoucherLinesModel(*model_, acc.state.colours[1], acc.state.colours[2], this);

  form_.SetUp(this, lines_, [this](bool shared) {
    ShowAll();
    if (shared) form_.DBGTrans->setFocus();
    else FocusModelField();
  });
  // WatchKeys must follow form_.SetUp: it filters only the children that exist when it runs.
  ConnectFields();
  WatchKeys();
  resize(kDefaultSize);
  move(0, 0);
}

TfrmEditVoucher::~TfrmEditVoucher() = default;

void TfrmEditVoucher::RememberGeometry(const std::string& settings_path) {
  RememberWindowGeometry(this, settings_path, "VoucherEditor", kDefaultSize);
}

void TfrmEditVoucher::ConnectFields() {
  connect(form_.edVoucherDate, &QLineEdit::textEdited, this, [this](const QString& text) {
    // A refused date puts focus back on the date field. The panel, period and hint are still shown
    // from the model's header.
    if (!model_->SetDateText(text.toStdString())) form_.FocusField(Field::kDate);
    form_.pan_exchange->SetDate(model_->header().date);
    // The period the date brought along (or the open one that replaced it) shows at once.
    form_.cmbMonth->setCurrentIndex(model_->header().period - 1);
    form_.cmbMonth->setEditText(form_.cmbMonth->itemText(model_->header().period - 1));
    form_.lblWhatNow->setText(Q(model_->header().hint));
  });
  connect(form_.ud_date, &DateStepper::stepped, this, &TfrmEditVoucher::StepDate);
  connect(form_.cmbMonth, &QComboBox::activated, this, [this](int index) {
    // Combo indexes start at 0 and periods at 1, so index 2 is period 3. A true result beeps, as
    // CommitPeriod does.
    if (model_->SetPeriod(index + 1)) Tone();
    form_.ShowHeader();
  });
  connect(form_.cmbCurrTrans, &QComboBox::activated, this, &TfrmEditVoucher::CurrencyChosen);
  connect(form_.ed_text, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_->SetField(Field::kText, text.toStdString()); });
  connect(form_.ed_account, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_->SetField(Field::kAccount, text.toStdString());
    form_.ShowLine();
  });
  for (int i = 0; i < 4; ++i) {
    connect(form_.ed_dim[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
      // Upper-casing rewrites the text and would move the cursor, so its position is saved and put
      // back.
      const int cursor = form_.ed_dim[i]->cursorPosition();
      SetText(form_.ed_dim[i], text.toUpper().toStdString());
      form_.ed_dim[i]->setCursorPosition(cursor);
      model_->SetField(vouchers::DimField(i), text.toStdString());
      form_.ShowLabels();
    });
  }
  connect(form_.edSum, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that does not parse leaves the model's amount as it was; the totals are shown either
    // way.
    if (auto value = vouchers::ParseAmountText(text.toStdString())) {
      model_->SetAmount(*value);
      if (form_.edSum->hasFocus()) form_.pan_exchange->AmountChanged(*value);
    }
    form_.ShowTotals();
  });
  // This second textEdited connection runs after the field's own handler above, so the aids follow
  // a field the model already holds.
  for (QLineEdit* field :
       {form_.ed_text, form_.ed_account, form_.ed_dim[0], form_.ed_dim[1], form_.ed_dim[2], form_.ed_dim[3]})
    connect(field, &QLineEdit::textEdited, this, [this, field] { form_.aids->Follow(form_.FieldOf(field)); });
  connect(form_.aids, &VoucherEntryAids::applied, this, &TfrmEditVoucher::LookupApplied);
  connect(form_.btn_edit_autos, &QPushButton::clicked, this, &TfrmEditVoucher::EditAutos);
  connect(form_.btn_calendar, &QPushButton::clicked, this, &TfrmEditVoucher::PickDate);
  connect(form_.btn_deb_cred, &QPushButton::clicked, this, &TfrmEditVoucher::SwapSide);
  // FocusMoved itself ignores focus that lands in other windows.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusMoved(now); });
  // Returning focus to the amount field keeps it inside the amount group, so FocusMoved leaves the
  // panel showing.
  connect(form_.pan_exchange, &ExchangePanelWidget::amountCopied, this, [this](double native) {
    model_->SetAmount(native);
    form_.ShowLine();
    form_.ShowTotals();
    form_.edSum->setFocus();
  });
  connect(form_.btnAdd, &QPushButton::clicked, this, &TfrmEditVoucher::AddLine);
  connect(form_.btnEdit, &QPushButton::clicked, this, &TfrmEditVoucher::EditLine);
  connect(form_.btn_keep, &QPushButton::clicked, this, &TfrmEditVoucher::KeepLine);
  connect(form_.btn_cancel_line, &QPushButton::clicked, this, &TfrmEditVoucher::CancelLine);
  connect(form_.btnDelete, &QPushButton::clicked, this, &TfrmEditVoucher::DeleteLine);
  connect(form_.btn_auto[0], &QPushButton::clicked, this, [this] { Autobalance(1); });
  connect(form_.btn_auto[1], &QPushButton::clicked, this, [this] { Autobalance(2); });
  connect(form_.btn_bal_sum, &QPushButton::clicked, this, &TfrmEditVoucher::BalanceSum);
  connect(form_.btnSave, &QPushButton::clicked, this, [this] { Save(SaveAction::kSave); });
  connect(form_.btn_save_close, &QPushButton::clicked, this, [this] { Save(SaveAction::kSaveClose); });
  connect(form_.btnCancel, &QPushButton::clicked, this, [this] { Save(SaveAction::kCancel); });
  connect(form_.btnImport, &QPushButton::clicked, this, &TfrmEditVoucher::ImportLines);
  // A double click on the grid acts like the Edit button.
  connect(form_.DBGTrans, &QTableView::doubleClicked, this, [this] { EditLine(); });
  connect(form_.DBGTrans->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { GridRowChanged(current.row()); });
  connect(form_.DBGTrans->verticalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int from, int to) { GridRowMoved(from, to); });
}

void TfrmEditVoucher::WatchKeys() {
  installEventFilter(this);
  // Widgets created after this call get no filter.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

Result<void> TfrmEditVoucher::Start(accounting::TableMode mode, std::int64_t voucher_no) {
  auto prepared = model_->Prepare(mode, voucher_no);
  form_.pan_exchange->Prepare();
  // The window shows the model's state even when Prepare fails; only the focus step is skipped.
  ShowAll();
  if (!prepared) return prepared;
  // A new voucher starts in the date field; a stored one in the grid.
  form_.FocusField(model_->header().is_new() ? Field::kDate : Field::kNone);
  if (!model_->header().is_new()) form_.DBGTrans->setFocus();
  return Ok();
}

void TfrmEditVoucher::ShowAll() {
  // While showing_ is set, the row change that setCurrentIndex raises is ignored by
  // GridRowChanged. Without it, a repaint would look like a user's move and keep or switch lines.
  showing_ = true;
  lines_->Refresh();
  const int row = model_->active_row();
  // With no active row (-1) the grid's selection is left as it is.
  if (row >= 0)
    form_.DBGTrans->selectionModel()->setCurrentIndex(lines_->index(row, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  form_.ShowHeader();
  form_.ShowLine();
  form_.ShowButtons();
  showing_ = false;
}

void TfrmEditVoucher::FocusModelField() { form_.FocusField(model_->focus()); }

void TfrmEditVoucher::CommitPeriod() {
  const QString typed = form_.cmbMonth->currentText();
  // An unchanged text is skipped. Example: period 3 shows item 2's text, and that text is not
  // committed again.
  if (typed == form_.cmbMonth->itemText(model_->header().period - 1)) return;
  if (model_->SetPeriodText(typed.toStdString())) Tone();
  form_.ShowHeader();
}

bool TfrmEditVoucher::CommitAmount() {
  // With no open line there is no amount to commit, and callers go on.
  if (!model_->current().is_open()) return true;
  if (!model_->SetAmountText(form_.edSum->text().toStdString())) {
    FocusModelField();
    return false;
  }
  return true;
}

bool TfrmEditVoucher::Ready() {
  CommitPeriod();
  return CommitAmount();
}

void TfrmEditVoucher::AddLine() {
  // Whether the model added a line or refused, focus goes to the field it names.
  if (!Ready()) return;
  (void)model_->AddLine();
  ShowAll();
  FocusModelField();
}

void TfrmEditVoucher::EditLine() {
  // An empty voucher has no line to open. On an already open line, Edit only moves to the text
  // field.
  if (model_->lines().empty()) return;
  if (model_->current().is_open()) {
    form_.FocusField(Field::kText);
    return;
  }
  (void)model_->OpenLine();
  ShowAll();
  FocusModelField();
}

void TfrmEditVoucher::KeepLine() {
  if (!Ready()) return;
  const bool kept = static_cast<bool>(model_->KeepLine());
  ShowAll();
  if (kept) form_.DBGTrans->setFocus();
  else FocusModelField();
}

void TfrmEditVoucher::CancelLine() {
  model_->CancelLine();
  ShowAll();
  form_.DBGTrans->setFocus();
}

void TfrmEditVoucher::DeleteLine() {
  // Unlike Ready, the period is not committed before a delete.
  if (!CommitAmount()) return;
  const bool deleted = static_cast<bool>(model_->DeleteLine());
  ShowAll();
  if (!deleted) FocusModelField();
}

void TfrmEditVoucher::Autobalance(int which) {
  if (!Ready()) return;
  (void)model_->Autobalance(which);
  ShowAll();
  FocusModelField();
}

void TfrmEditVoucher::BalanceSum() {
  if (!Ready()) return;
  (void)model_->BalanceSum();
  ShowAll();
  FocusModelField();
}

void TfrmEditVoucher::SwapSide() {
  // There is nothing to swap without an open line or on a read-only amount.
  if (!model_->current().is_open() || model_->AmountReadOnly()) return;
  model_->SetDebit(!model_->current().fields.debit);
  form_.ShowLine();
}

void TfrmEditVoucher::StepDate(int delta) {
  model_->StepDate(delta);
  form_.ShowHeader();
}

void TfrmEditVoucher::CurrencyChosen(int code) {
  model_->SetCurrencyCode(code);
  ShowAll();
}

void TfrmEditVoucher::FocusMoved(QWidget* now) {
  // Focus in another window (a message box, the rate editor) leaves the panel as it is.
  if (!now || now->window() != this) return;
  // Focus inside the panel counts as the amount group, so working in the panel does not hide it.
  const bool amount_group = now == form_.edSum || now == form_.btn_deb_cred || form_.pan_exchange->isAncestorOf(now);
  const bool show = amount_group && model_->header().currency_code == vouchers::kNormalHandling;
  // The panel is set up only as it appears, so moves within the group keep what it holds.
  if (show && !form_.pan_exchange->isVisible()) {
    // The panel starts from the open line's own amount, not the last line's.
    form_.pan_exchange->Refresh(model_->header().date);
    form_.pan_exchange->AmountChanged(model_->current().fields.amount);
  }
  form_.pan_exchange->setVisible(show);
}

void TfrmEditVoucher::GridRowChanged(int row) {
  // Repaints, an empty row and the row already active are ignored.
  if (showing_ || row < 0 || row == model_->active_row()) return;
  // Leaving the row of an open line keeps it; a refused line holds the row.
  if (model_->current().is_open()) {
    // If the open line cannot be kept, the repaint is queued so the view finishes the selection
    // change it is signalling before ShowAll puts the model's row back.
    if (!Ready() || !model_->KeepLine()) {
      QMetaObject::invokeMethod(
          this,
          [this] {
            ShowAll();
            FocusModelField();
          },
          Qt::QueuedConnection);
      return;
    }
  }
  // Otherwise the model's active row follows the grid, and the repaint is queued for the same
  // reason.
  model_->SetActiveRow(row);
  QMetaObject::invokeMethod(
      this, [this] { ShowAll(); }, Qt::QueuedConnection);
}

void TfrmEditVoucher::GridRowMoved(int from, int to) {
  // The header only reports the move: the records change places in the
  // model, and the header goes back to its natural order.
  auto* header = form_.DBGTrans->verticalHeader();
  // The blocker stops moveSection from raising sectionMoved again and re-entering here. Example:
  // dragging row 0 to 2 puts the header back and swaps model rows 0 and 2.
  QSignalBlocker block(header);
  header->moveSection(to, from);
  model_->SwapRows(from, to);
  ShowAll();
}

void TfrmEditVoucher::TakeValue(bool remembered, QObject* field_widget) {
  const Field field = form_.FieldOf(field_widget);
  // Widgets that are not line fields, and a voucher with no open line, are ignored.
  if (field == Field::kNone || !model_->current().is_open()) return;
  model_->Take(field, remembered ? vouchers::ValueSource::kRemembered : vouchers::ValueSource::kLastKept);
  form_.ShowLine();
  // After the value is taken, focus advances as with Tab.
  focusNextChild();
}

void TfrmEditVoucher::LookupApplied(Field field, bool stay) {
  form_.ShowLine();
  form_.FocusField(field);
  if (stay) {
    // Staying moves the cursor to the end without a selection.
    if (auto* edit = qobject_cast<QLineEdit*>(form_.FieldWidget(field))) edit->end(false);
  } else {
    focusNextChild();
  }
}

void TfrmEditVoucher::EditAutos() {
  // The checker reloads only when the aid reports true; the buttons repaint either way.
  if (OpenAutoVoucherAid(acc_, messages_, this)) model_->checker().Reload();
  form_.ShowButtons();
}

void TfrmEditVoucher::PickDate() {
  const int year = model_->settings().year;
  const std::uint16_t word = model_->header().date;
  const int month = accounting::MonthOf(word);
  // A zero date word or a month above 12 gives the picker no start date.
  const QDate start = word != 0 && month <= 12 ? QDate(year, month, accounting::DayOf(word)) : QDate();
  const auto picked = TfrmCalendar::Pick(this, start, year);
  if (!picked) return;
  // The picked date goes through the same SetDateText path as typing; its result is not checked
  // here.
  const auto typed = accounting::DayMonthText(accounting::MakeDayMonth(picked->day(), picked->month()));
  (void)model_->SetDateText(typed);
  // A picked date brings its period along; a locked period is replaced as when typed.
  if (model_->SetPeriod(picked->month())) Tone();
  form_.ShowHeader();
  form_.FocusField(Field::kDate);
}

void TfrmEditVoucher::Save(SaveAction action) {
  // Cancelling skips Ready, so a bad typed amount cannot block it.
  if (action != SaveAction::kCancel && !Ready()) return;
  auto outcome = model_->Save(action);
  if (!outcome) {
    ShowAll();
    FocusModelField();
    return;
  }
  // The registration dialog for a newly posted voucher runs modally before any close.
  if (outcome->saved && outcome->posted.is_new) {
    const auto registration = vouchers::RegistrationFor(outcome->posted.voucher_no, model_->settings().voucher_delay);
    TfrmVoucherNo dialog(registration, outcome->posted.voucher_no, print_, this);
    dialog.exec();
  }
  if (outcome->close) {
    // closing_ is set before done, so any close that follows skips the close check.
    closing_ = true;
    done(outcome->saved ? Accepted : Rejected);
    return;
  }
  ShowAll();
  form_.FocusField(Field::kDate);
}

void TfrmEditVoucher::ImportLines() {
  if (!Ready()) return;
  // A cancelled file dialog gives an empty path.
  const QString path = QFileDialog::getOpenFileName(this, "Import", {}, "Tab separated file (*.CSV *.csv)");
  if (path.isEmpty()) return;
  auto rows = vouchers::ReadLineImportFile(path.toStdString());
  if (!rows) {
    // An unreadable file is reported as information, and the model is left untouched.
    messages_.Information(rows.error());
    return;
  }
  (void)model_->ImportLines(*rows);
  ShowAll();
  FocusModelField();
}

bool TfrmEditVoucher::event(QEvent* event) {
  // Status tips from the child widgets go to the form's status bar. Returning true ends their
  // handling here.
  if (event->type() == QEvent::StatusTip) {
    form_.statusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QDialog::event(event);
}

bool TfrmEditVoucher::LeaveDate() {
  const bool taken = model_->LeaveDate().ok();
  form_.ShowHeader();
  // The header repaints either way; only a refused date keeps the focus.
  if (!taken) form_.FocusField(Field::kDate);
  return taken;
}

void TfrmEditVoucher::reject() {
  // Dismissing the dialog goes through the close check; once it has passed,
  // the dialog's own closing ends in here again.
  if (closing_) QDialog::reject();
  else close();
}

void TfrmEditVoucher::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    CommitPeriod();
    // The period is committed even when the amount fails. Either failure ignores the event and the
    // window stays open.
    if (!CommitAmount() || !model_->CloseCheck()) {
      event->ignore();
      ShowAll();
      FocusModelField();
      return;
    }
    // From here the base closeEvent's reject passes straight to QDialog::reject.
    closing_ = true;
  }
  QDialog::closeEvent(event);
}

bool TfrmEditVoucher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The date takes exactly four characters: whatever way it is entered, it is typed over.
    if (watched == form_.edVoucherDate) QTimer::singleShot(0, form_.edVoucherDate, &QLineEdit::selectAll);
    for (int i = 0; i < 4; ++i) {
      if (watched != form_.ed_dim[i]) continue;
      // Entering a dimension field tells the model, and the field shows the code the model then
      // holds.
      model_->EnterDimField(i);
      SetText(form_.ed_dim[i], model_->current().fields.dim_codes[i]);
      form_.ShowLabels();
    }
    if (const Field field = form_.FieldOf(watched); field != Field::kNone) form_.aids->Follow(field);
  } else if (event->type() == QEvent::FocusOut && watched == form_.cmbMonth) {
    CommitPeriod();
  }
  // The key handler sees each filtered event after the focus handling above; a true result
  // consumes it.
  if (keys_->Filter(watched, event)) return true;
  return QDialog::eventFilter(watched, event);
}

vouchers::PostingSession& ProgramPostingSession() {
  // Created on first call and kept for the program's run, so one session serves every editor
  // opened.
  static vouchers::PostingSession session;
  return session;
}

void OpenVoucherEditor(Shell& shell, QWidget* parent, accounting::TableMode mode, std::optional<int> voucher_no,
                       VoucherPrintHook print) {
  // Example: no number opens a new voucher. Number 42 with tmInsert opens in tmEdit, and tmBrowse
  // is kept.
  if (!voucher_no) mode = accounting::TableMode::tmInsert;
  else if (mode == accounting::TableMode::tmInsert) mode = accounting::TableMode::tmEdit;
  auto& session = ProgramPostingSession();
  {
    TfrmEditVoucher editor(shell.acc(), session, shell.messages(), parent);
    editor.RememberGeometry(shell.settings_path());
    editor.SetPrintHook(std::move(print));
    // A new voucher is started with number 0.
    if (auto started = editor.Start(mode, voucher_no.value_or(0)); !started) {
      shell.messages().Error(started.error());
    } else {
      editor.exec();
    }
  }
  // This runs whether or not the editor started.
  vouchers::MarkIfWritten(shell.acc(), session);
}

}  // namespace qv::desktop
