/*
 * Builds the voucher editor's controls inside a dialog and refreshes them from the voucher model.
 * SetUp runs the Build* helpers in screen order: header, lines grid, stamps, line fields beside
 * the exchange panel, line buttons, toolbar and status bar. It then sizes the grid and fixes
 * caption widths, so it must run before any Show* call, because those dereference the widget
 * pointers it fills. The Show* methods read model_, acc_ and session_ and write into the widgets;
 * ShowLine ends in ShowTotals, which ends in ShowButtons. FieldWidget and FieldOf map between
 * vouchers::Field values and controls, and FocusField and the key handling rely on that map.
 */
#include "desktop/vouchers/voucher_editor_form.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "desktop/aids/lookup_list.h"
#include "desktop/aids/voucher_aids.h"
#include "desktop/currency/exchange_panel.h"
#include "desktop/vouchers/sharing_buttons.h"
#include "desktop/vouchers/voucher_lines_model.h"
#include "desktop/widgets/date_stepper.h"
#include "desktop/widgets/form_widgets.h"
#include "vouchers/currency.h"
#include "vouchers/editor_support.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop {
namespace {

using vouchers::Field;

// Rewrites a field only when its text differs, so the cursor of a field
// being typed in stays where it is.
void SetText(QLineEdit* edit, const std::string& text) {
  if (edit->text() != Q(text)) edit->setText(Q(text));
}

// Wraps NamedButton. An empty hint leaves the status tip unset, as for the toolbar's Cancel
// button; ShowButtons later sets that tip itself.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* button = NamedButton(parent, name, caption);
  if (!hint.isEmpty()) button->setStatusTip(hint);
  return button;
}

}  // namespace

// Only stores the references; no widget exists until SetUp runs, and every widget pointer stays
// null until then.
VoucherEditorForm::VoucherEditorForm(accounting::Accounting& acc, vouchers::PostingSession& session,
                                     vouchers::VoucherModel& model, Messages& messages)
    : acc_(acc), session_(session), model_(model), messages_(messages) {}

void VoucherEditorForm::SetUp(QDialog* window, VoucherLinesModel* lines, std::function<void(bool shared)> after_share) {
  // lines_ must be set before anything else, because BuildLineFields writes dimension headings
  // into it and SizeGrid reads its header texts; both would dereference null otherwise.
  lines_ = lines;
  auto* layout = new QVBoxLayout(window);
  auto* header = new QWidget(window);
  BuildHeader(header);
  layout->addWidget(header);

  // The grid is read-only and selects one whole row at a time; a line is changed through the
  // fields below it, not in the cells.
  DBGTrans = new QTableView(window);
  DBGTrans->setObjectName("DBGTrans");
  DBGTrans->setModel(lines_);
  DBGTrans->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGTrans->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGTrans->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are chosen with the arrows; Tab goes on to the next control.
  DBGTrans->setTabKeyNavigation(false);
  // Dragging rows in the vertical header changes only the order the view shows; the model's rows
  // keep their order.
  DBGTrans->verticalHeader()->setSectionsMovable(true);
  // Dimension columns are taken to be contiguous from kDept. With only level 0 in use, columns
  // kDept+1 to kDept+3 are hidden.
  for (int i = 0; i < 4; ++i) DBGTrans->setColumnHidden(VoucherLinesModel::kDept + i, !model_.checker().LevelInUse(i));
  layout->addWidget(DBGTrans, 1);

  auto* stamps = new QHBoxLayout;
  lbl_added = new QLabel(window);
  lbl_added->setObjectName("lblAdded");
  lbl_modified = new QLabel(window);
  lbl_modified->setObjectName("lblModified");
  stamps->addWidget(lbl_added);
  stamps->addWidget(lbl_modified);
  stamps->addStretch();
  layout->addLayout(stamps);

  auto* line_area = new QWidget(window);
  auto* line_layout = new QVBoxLayout(line_area);
  line_layout->setContentsMargins(0, 0, 0, 0);
  // The exchange panel stands beside the line fields, which are taller than
  // it: showing it neither takes rows from the grid nor resizes the window.
  auto* fields_row = new QHBoxLayout;
  fr_line = new QWidget(line_area);
  fr_line->setObjectName("frLine");
  BuildLineFields(window, fr_line, std::move(after_share));
  fields_row->addWidget(fr_line, 1);
  // The panel is created hidden; stretch 0 and AlignTop keep it at its own size at the top of the
  // row, and fr_line takes the spare width.
  pan_exchange = new ExchangePanelWidget(acc_, messages_, line_area);
  pan_exchange->hide();
  fields_row->addWidget(pan_exchange, 0, Qt::AlignTop);
  line_layout->addLayout(fields_row);
  lblWhatNow = new QLabel(line_area);
  lblWhatNow->setObjectName("lblWhatNow");
  lblWhatNow->setAlignment(Qt::AlignCenter);
  line_layout->addWidget(lblWhatNow);
  auto* line_buttons = new QWidget(line_area);
  BuildLineButtons(line_buttons);
  line_layout->addWidget(line_buttons);
  layout->addWidget(line_area);

  layout->addWidget(BuildToolbar(window));
  statusBar = new QStatusBar(window);
  statusBar->setObjectName("StatusBar");
  layout->addWidget(statusBar);

  // These run last because they touch labels made by every Build* step, such as lbl_session_total
  // in the header and lbl_debit_total in the toolbar.
  SizeGrid();
  KeepSizeOnCaptions(window);
}

void VoucherEditorForm::SizeGrid() {
  // Columns fit their headings and the widest value they hold; the text
  // column takes what is left. The grid always shows a few lines.
  const QFontMetrics metrics(DBGTrans->font());
  auto* header = DBGTrans->horizontalHeader();
  // Example: with an average character width of 7 pixels, each column gets 2*7+8 = 22 pixels
  // beyond its text.
  const int padding = 2 * metrics.averageCharWidth() + 8;
  // A column's width is the wider of its sample text and its heading, plus padding. The samples
  // are fixed strings, so widths do not follow the actual lines.
  auto fit = [&](int column, const QString& widest) {
    const QString heading = lines_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    header->resizeSection(column,
                          std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(heading)) + padding);
  };
  fit(VoucherLinesModel::kLineNo, "999");
  fit(VoucherLinesModel::kAccNo, "*99999");
  fit(VoucherLinesModel::kName, QString(22, 'n'));
  for (int i = 0; i < 4; ++i) fit(VoucherLinesModel::kDept + i, "WWWW");
  fit(VoucherLinesModel::kDebit, "999,999,999.99");
  fit(VoucherLinesModel::kCredit, "999,999,999.99");
  header->setSectionResizeMode(VoucherLinesModel::kText, QHeaderView::Stretch);
  header->setMinimumSectionSize(metrics.averageCharWidth() * 3);
  // Example: rows 30 pixels high give 6*30 = 180, plus the header height and the frame on both
  // sides.
  const int rows = DBGTrans->verticalHeader()->defaultSectionSize() * kMinGridRows;
  DBGTrans->setMinimumHeight(rows + header->sizeHint().height() + 2 * DBGTrans->frameWidth());
}

// An Ignored horizontal policy makes the layout disregard the label's text width, so a long name
// is cut instead of widening the window. The totals and the balance get fixed minimum widths from
// sample texts, so typical amounts still fit.
void VoucherEditorForm::KeepSizeOnCaptions(const QWidget* window) {
  // Texts that change while the window is open (names, hints, totals) are
  // cut rather than widening the window.
  for (QLabel* label : {lbl_acc_name, lbl_dim_name[0], lbl_dim_name[1], lbl_dim_name[2], lbl_dim_name[3], lblWhatNow,
                        lbl_added, lbl_modified, lbl_session_total}) {
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
  }
  const QFontMetrics metrics(window->font());
  lbl_session_total->setMinimumWidth(metrics.horizontalAdvance("Totals this session: 999,999,999.99"));
  for (QLabel* total : {lbl_debit_total, lbl_credit_total})
    total->setMinimumWidth(metrics.horizontalAdvance("999,999,999.99"));
  lbl_balance->setMinimumWidth(metrics.horizontalAdvance("Missing amount: 999,999,999.99"));
}

void VoucherEditorForm::BuildHeader(QWidget* area) {
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  lbl_voucher_no = new QLabel(area);
  lbl_voucher_no->setObjectName("lblVoucherNo");
  QFont bold = lbl_voucher_no->font();
  bold.setBold(true);
  lbl_voucher_no->setFont(bold);
  row->addWidget(lbl_voucher_no);

  // The date label shows the expected date pattern and, as the buddy, moves focus to the date
  // field.
  lbl_date = new QLabel("Date: (" + DatePatternText() + ")", area);
  lbl_date->setObjectName("lblDate");
  edVoucherDate = NamedEdit(area, "edVoucherDate", 4);
  edVoucherDate->setFixedWidth(60);
  lbl_date->setBuddy(edVoucherDate);
  ud_date = new DateStepper(area);
  // Click focus keeps the stepper and the calendar button out of the Tab chain, so Tab goes from
  // the date straight to the period.
  ud_date->setFocusPolicy(Qt::ClickFocus);
  row->addWidget(lbl_date);
  row->addWidget(edVoucherDate);
  row->addWidget(ud_date);
  btn_calendar = Button(area, "btnCalendar", "...", "<alt>Down - Select the date in a calendar");
  btn_calendar->setFocusPolicy(Qt::ClickFocus);
  btn_calendar->setFixedWidth(28);
  row->addWidget(btn_calendar);

  cmbMonth = new QComboBox(area);
  cmbMonth->setObjectName("cmbMonth");
  // The period is typed into an editable combo. NoInsert and no completer keep typed text from
  // being added as an item or completed; the key filter lets only digits through.
  cmbMonth->setEditable(true);
  cmbMonth->setInsertPolicy(QComboBox::NoInsert);
  cmbMonth->setCompleter(nullptr);
  // Periods 1 to 13 take item indexes 0 to 12; ShowHeader relies on this when it selects period -
  // 1.
  for (int p = 1; p <= 13; ++p) cmbMonth->addItem(Q(accounting::PeriodName(p)));
  row->addWidget(new QLabel("Period:", area));
  row->addWidget(cmbMonth);

  cmbCurrTrans = new QComboBox(area);
  cmbCurrTrans->setObjectName("cmbCurrTrans");
  // ShowHeader selects the item whose index equals header().currency_code, so the order of this
  // list must follow those codes.
  for (const auto& entry : vouchers::CurrencyCodeList(acc_.profile())) cmbCurrTrans->addItem(Q(entry));
  row->addWidget(new QLabel("Currency code", area));
  row->addWidget(cmbCurrTrans);
  row->addStretch();

  lbl_session_total = new QLabel(area);
  lbl_session_total->setObjectName("lblSessionTotal");
  row->addWidget(lbl_session_total);
}

// Grid columns: 0 holds labels, 1 the entry fields, 2 and 3 the looked-up names and Deb/Cred, and
// 4 the entry aids. Favourites sit in row 0 and the list spans rows 1 to 6; column 4 takes all
// spare width.
void VoucherEditorForm::BuildLineFields(QDialog* window, QWidget* area, std::function<void(bool shared)> after_share) {
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* text_label = new QLabel("Te&xt:", area);
  ed_text = NamedEdit(area, "edText", 45);
  text_label->setBuddy(ed_text);
  grid->addWidget(text_label, 0, 0);
  grid->addWidget(ed_text, 0, 1, 1, 3);
  aids = new VoucherEntryAids(acc_, model_, area);
  grid->addWidget(aids->favourites(), 0, 4);
  grid->addWidget(aids->list(), 1, 4, 6, 1);
  grid->setColumnStretch(4, 1);

  auto* account_label = new QLabel("&Account  no:", area);
  ed_account = NamedEdit(area, "edAccount", 16);
  account_label->setBuddy(ed_account);
  lbl_acc_name = new QLabel(area);
  lbl_acc_name->setObjectName("lblAccName");
  grid->addWidget(account_label, 1, 0);
  grid->addWidget(ed_account, 1, 1);
  grid->addWidget(lbl_acc_name, 1, 2, 1, 2);

  static const char* const kDimNames[] = {"edDept", "edDim1", "edDim2", "edDim3"};
  static const char* const kDimLabelNames[] = {"lblDeptName", "lblDim1Name", "lblDim2Name", "lblDim3Name"};
  // Each dimension level i uses grid row 2 + i. The grid column heading uses the same level name
  // as the field label.
  for (int i = 0; i < 4; ++i) {
    const QString name = Q(model_.checker().LevelName(i));
    lbl_dim[i] = new QLabel(name, area);
    ed_dim[i] = NamedEdit(area, kDimNames[i], 16);
    lbl_dim[i]->setBuddy(ed_dim[i]);
    lbl_dim_name[i] = new QLabel(area);
    lbl_dim_name[i]->setObjectName(kDimLabelNames[i]);
    grid->addWidget(lbl_dim[i], 2 + i, 0);
    grid->addWidget(ed_dim[i], 2 + i, 1);
    grid->addWidget(lbl_dim_name[i], 2 + i, 2, 1, 2);
    lines_->SetDimHeading(i, name);
    const bool in_use = model_.checker().LevelInUse(i);
    // Rows of unused levels are hidden entirely. ShowLine later sets the name label's visibility
    // again for each line.
    for (QWidget* w :
         {static_cast<QWidget*>(lbl_dim[i]), static_cast<QWidget*>(ed_dim[i]), static_cast<QWidget*>(lbl_dim_name[i])})
      w->setVisible(in_use);
  }

  lblSum = new QLabel("Debit", area);
  lblSum->setObjectName("lblSum");
  edSum = NamedEdit(area, "edSum", 20);
  edSum->setAlignment(Qt::AlignRight);
  btn_deb_cred = Button(area, "btnDebCred", "Deb/Cred", "<shift>F3 - Swap debit and credit");
  grid->addWidget(lblSum, 6, 0);
  grid->addWidget(edSum, 6, 1);
  grid->addWidget(btn_deb_cred, 6, 2);
  // The sharing buttons work on edSum and the dialog, and call after_share when they finish.
  sharing = new SharingButtons(window, edSum, area, model_, messages_, std::move(after_share));
  grid->addWidget(sharing->button_a(), 7, 1);
  grid->addWidget(sharing->button_b(), 7, 2);

  // Tab chain: date, period, currency, text, account, the four dimensions, amount, Deb/Cred.
  // Hidden or disabled dimension fields cannot take focus, so Tab passes over them.
  QWidget::setTabOrder(edVoucherDate, cmbMonth);
  QWidget::setTabOrder(cmbMonth, cmbCurrTrans);
  QWidget* previous = cmbCurrTrans;
  for (QWidget* w :
       {static_cast<QWidget*>(ed_text), static_cast<QWidget*>(ed_account), static_cast<QWidget*>(ed_dim[0]),
        static_cast<QWidget*>(ed_dim[1]), static_cast<QWidget*>(ed_dim[2]), static_cast<QWidget*>(ed_dim[3]),
        static_cast<QWidget*>(edSum), static_cast<QWidget*>(btn_deb_cred)}) {
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

void VoucherEditorForm::BuildLineButtons(QWidget* area) {
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  btnAdd = Button(area, "btnAdd", "Add &Transact.", "F4 - Add a new transaction");
  btnEdit = Button(area, "btnEdit", "&Edit transact.", "<Enter> - Edit the selected transaction");
  btnEdit->setDefault(true);
  btn_keep = Button(area, "btnKeep", "&Keep changes", "<Enter> - Keep the changes of this transaction");
  btn_cancel_line = Button(area, "btnCancelLine", "Cancel changes", "<Esc> - Cancel the changes of this transaction");
  btnDelete = Button(area, "btnDelete", "&Delete transact.", "Delete the selected transaction");
  static const char* const kAutoNames[] = {"btnAuto1", "btnAuto2"};
  static const char* const kAutoHints[] = {"F9 - Balance the voucher on the account of this button",
                                           "F11 - Balance the voucher on the account of this button"};
  for (int i = 0; i < 2; ++i)
    btn_auto[i] = Button(area, kAutoNames[i], QString("Autobalance #&%1").arg(i + 1), kAutoHints[i]);
  btn_bal_sum = Button(area, "btnBalSum", "Balance Sum", "Give this transaction the missing amount");
  btn_edit_autos = Button(area, "btnEditAutos", "Edit Autos", "Edit the autobalance buttons and default dimensions");
  for (QPushButton* b :
       {btnAdd, btnEdit, btn_keep, btn_cancel_line, btnDelete, btn_auto[0], btn_auto[1], btn_bal_sum, btn_edit_autos})
    row->addWidget(b);
  row->addStretch();
}

QWidget* VoucherEditorForm::BuildToolbar(QWidget* window) {
  auto* bar = new QWidget(window);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  btnSave = Button(bar, "btnSave", "&Save", "<ctrl>S / F2 - Save current record and continue with a new");
  btn_save_close = Button(bar, "btnSaveClose", "Save+&Close", "<ctrl>Enter - Save current record and close window");
  btnCancel = Button(bar, "btnCancel", " &Cancel");
  btnImport = Button(bar, "btnImport", "Import", "Import transactions from a file");
  lbl_debit_total = new QLabel(bar);
  lbl_debit_total->setObjectName("lblDebitTotal");
  lbl_credit_total = new QLabel(bar);
  lbl_credit_total->setObjectName("lblCreditTotal");
  lbl_balance = new QLabel(bar);
  lbl_balance->setObjectName("lblBalance");
  // The balance label is drawn in red; BalanceLine decides its text.
  QPalette red = lbl_balance->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lbl_balance->setPalette(red);
  for (QWidget* w : {static_cast<QWidget*>(btnSave), static_cast<QWidget*>(btn_save_close),
                     static_cast<QWidget*>(btnCancel), static_cast<QWidget*>(btnImport)})
    row->addWidget(w);
  row->addStretch();
  row->addWidget(lbl_balance);
  row->addWidget(lbl_debit_total);
  row->addWidget(lbl_credit_total);
  return bar;
}

void VoucherEditorForm::ShowHeader() {
  lbl_voucher_no->setText(Q(model_.header().NumberLabel()));
  SetText(edVoucherDate, model_.header().date_text);
  pan_exchange->SetDate(model_.header().date);
  // Period p selects item p - 1, e.g. period 3 selects index 2. The edit text is set as well
  // because the editable combo can still hold text typed earlier.
  cmbMonth->setCurrentIndex(model_.header().period - 1);
  cmbMonth->setEditText(cmbMonth->itemText(model_.header().period - 1));
  cmbCurrTrans->setCurrentIndex(model_.header().currency_code);
  QFont font = cmbCurrTrans->font();
  // A currency code other than kNormalHandling shows the combo in bold red. The palette is rebuilt
  // from the application palette each time, so going back to normal handling removes the red.
  const bool only = model_.header().currency_code != vouchers::kNormalHandling;
  font.setBold(only);
  cmbCurrTrans->setFont(font);
  QPalette palette = QApplication::palette(cmbCurrTrans);
  if (only) palette.setColor(QPalette::ButtonText, Qt::red);
  if (only) palette.setColor(QPalette::Text, Qt::red);
  cmbCurrTrans->setPalette(palette);
  lbl_session_total->setText("Totals this session: " +
                             Q(acc_.display_currency().FormatAmount(session_.run_voucher_total)));
  lblWhatNow->setText(Q(model_.header().hint));
  std::optional<vouchers::VoucherStamps> stamps;
  // Only a stored voucher has added and modified stamps; for a new voucher both labels are hidden.
  if (!model_.header().is_new()) stamps = vouchers::StoredVoucherStamps(acc_, model_.header().voucher_no);
  lbl_added->setVisible(stamps.has_value());
  lbl_modified->setVisible(stamps.has_value());
  if (stamps) {
    lbl_added->setText(Q(stamps->added));
    lbl_modified->setText(Q(stamps->modified));
  }
}

void VoucherEditorForm::ShowLine() {
  // With no open line the line fields are hidden, but the totals and buttons are still refreshed
  // below.
  const bool open = model_.current().is_open();
  fr_line->setVisible(open);
  if (open) {
    const auto& line = model_.current().fields;
    SetText(ed_text, line.text);
    SetText(ed_account, line.account_text);
    for (int i = 0; i < 4; ++i) {
      // A balance-sheet line shows empty, disabled dimension fields, and their names are hidden.
      SetText(ed_dim[i], line.balance_sheet ? std::string() : line.dim_codes[i]);
      ed_dim[i]->setEnabled(!line.balance_sheet);
      lbl_dim_name[i]->setVisible(!line.balance_sheet && model_.checker().LevelInUse(i));
    }
    // The amount is left as typed while the user edits it and the text already parses to the
    // model's amount. Otherwise a half-typed value would be reformatted under the cursor.
    if (!edSum->hasFocus() || vouchers::ParseAmountText(edSum->text().toStdString()) != line.amount) {
      // An amount being edited shows the currency's decimals without
      // thousands separators; 0 shows as an empty field.
      std::string picture = acc_.display_currency().DisplayPicture();
      // Removing every comma from the picture drops the thousands separators but keeps the
      // currency's decimals.
      std::erase(picture, ',');
      SetText(edSum, line.amount == 0.0 ? std::string() : accounting::FormatWithPicture(line.amount, picture));
    }
    lblSum->setText(line.debit ? "Debit" : "Credit");
    // A voucher that cannot be saved makes every field read-only. The amount is also read-only
    // when the model says so; it is then greyed, and Deb/Cred is disabled.
    const bool view_only = !model_.CanSave();
    for (QLineEdit* field : {ed_text, ed_account, ed_dim[0], ed_dim[1], ed_dim[2], ed_dim[3]})
      field->setReadOnly(view_only);
    const bool read_only = view_only || model_.AmountReadOnly();
    edSum->setReadOnly(read_only);
    QPalette palette = QApplication::palette(edSum);
    if (read_only) palette.setColor(QPalette::Text, Qt::gray);
    edSum->setPalette(palette);
    btn_deb_cred->setEnabled(!read_only);
    ShowLabels();
  }
  ShowTotals();
}

// Names are fetched only for levels in use; labels of unused levels keep whatever text they had.
void VoucherEditorForm::ShowLabels() {
  lbl_acc_name->setText(Q(model_.NameLabel(Field::kAccount)));
  for (int i = 0; i < 4; ++i)
    if (model_.checker().LevelInUse(i)) lbl_dim_name[i]->setText(Q(model_.NameLabel(vouchers::DimField(i))));
}

void VoucherEditorForm::ShowTotals() {
  lbl_debit_total->setText(Q(acc_.display_currency().FormatAmount(model_.totals().debit)));
  lbl_credit_total->setText(Q(acc_.display_currency().FormatAmount(model_.totals().credit)));
  lbl_balance->setText(Q(model_.totals().BalanceLine()));
  ShowButtons();
}

void VoucherEditorForm::ShowButtons() {
  const bool open = model_.current().is_open();
  const auto& settings = model_.settings();
  for (int i = 0; i < 2; ++i) {
    btn_auto[i]->setText(Q(settings.auto_name[i]));
    // An autobalance button with an empty name is hidden. The keys handler checks visibility and
    // enabled state before acting on F9 or F11.
    btn_auto[i]->setVisible(!settings.auto_name[i].empty());
  }
  const bool can_save = model_.CanSave();
  // Autobalancing needs a savable voucher with a nonzero balance; a balanced voucher disables both
  // buttons.
  for (int i = 0; i < 2; ++i) btn_auto[i]->setEnabled(can_save && model_.totals().balance != 0.0);
  btn_bal_sum->setEnabled(can_save && model_.BalanceSumEnabled());
  btnAdd->setEnabled(can_save);
  btnDelete->setEnabled(can_save);
  // Editing stays enabled whenever there are lines, even in a voucher that cannot be saved, so its
  // lines can still be opened and viewed.
  btnEdit->setEnabled(!model_.lines().empty());
  btn_keep->setEnabled(can_save && open);
  btn_cancel_line->setEnabled(open);
  sharing->RefreshEnabled();
  btnSave->setEnabled(can_save);
  btn_save_close->setEnabled(can_save);
  // The third button cancels a voucher that may be saved and closes one only looked at.
  btnCancel->setText(can_save ? "Cancel" : "Close");
  btnCancel->setStatusTip(can_save ? "<Esc> - Cancel current record (do not save changes)"
                                   : "<Esc> / <ctrl>W - Close current window");
  btnImport->setEnabled(can_save);
}

// kNone and any field not listed give nullptr, which FocusField and TakesAltLetter treat as
// nothing to act on.
QWidget* VoucherEditorForm::FieldWidget(Field field) const {
  switch (field) {
    case Field::kDate: return edVoucherDate;
    case Field::kPeriod: return cmbMonth;
    case Field::kText: return ed_text;
    case Field::kAccount: return ed_account;
    case Field::kDept: return ed_dim[0];
    case Field::kDim1: return ed_dim[1];
    case Field::kDim2: return ed_dim[2];
    case Field::kDim3: return ed_dim[3];
    case Field::kAmount: return edSum;
    case Field::kEditButton: return btnEdit;
    case Field::kAddButton: return btnAdd;
    default: return nullptr;
  }
}

// Only the seven line fields are searched, so the date, the period and the buttons map to kNone;
// the keys handler uses this to tell line fields apart.
Field VoucherEditorForm::FieldOf(const QObject* widget) const {
  for (Field f :
       {Field::kText, Field::kAccount, Field::kDept, Field::kDim1, Field::kDim2, Field::kDim3, Field::kAmount})
    if (FieldWidget(f) == widget) return f;
  return Field::kNone;
}

void VoucherEditorForm::FocusField(Field field) const {
  QWidget* widget = FieldWidget(field);
  // This keeps focus off a hidden dimension of an unused level and off a disabled balance-sheet
  // dimension field.
  if (!widget || !widget->isVisible() || !widget->isEnabled()) return;
  widget->setFocus();
  // A field the editor moves to is typed over, as after Tab.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

}  // namespace qv::desktop
