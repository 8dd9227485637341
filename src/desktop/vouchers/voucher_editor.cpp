#include "desktop/vouchers/voucher_editor.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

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
using vouchers::LineEditState;
using vouchers::SaveAction;

// Rewrites a field only when its text differs, so the cursor of a field
// being typed in stays where it is.
void SetText(QLineEdit* edit, const std::string& text) {
  if (edit->text() != Q(text)) edit->setText(Q(text));
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* button = NamedButton(parent, name, caption);
  if (!hint.isEmpty()) button->setStatusTip(hint);
  return button;
}

}  // namespace

TfrmEditVoucher::TfrmEditVoucher(accounting::Accounting& acc, vouchers::PostingSession& session, Messages& messages,
                                 QWidget* parent)
    : QDialog(parent),
      acc_(acc),
      session_(session),
      messages_(messages),
      model_(std::make_unique<vouchers::VoucherModel>(acc, session, messages)) {
  setObjectName("frmEditVoucher");
  setWindowTitle("Edit accounting voucher");
  lines_ = new VoucherLinesModel(*model_, acc.state.colours[1], acc.state.colours[2], this);

  auto* layout = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  BuildHeader(header);
  layout->addWidget(header);

  DBGTrans_ = new QTableView(this);
  DBGTrans_->setObjectName("DBGTrans");
  DBGTrans_->setModel(lines_);
  DBGTrans_->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGTrans_->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGTrans_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Rows are chosen with the arrows; Tab goes on to the next control.
  DBGTrans_->setTabKeyNavigation(false);
  DBGTrans_->verticalHeader()->setSectionsMovable(true);
  for (int i = 0; i < 4; ++i)
    DBGTrans_->setColumnHidden(VoucherLinesModel::kDept + i, !model_->checker().LevelInUse(i));
  layout->addWidget(DBGTrans_, 1);

  auto* stamps = new QHBoxLayout;
  lbl_added_ = new QLabel(this);
  lbl_added_->setObjectName("lblAdded");
  lbl_modified_ = new QLabel(this);
  lbl_modified_->setObjectName("lblModified");
  stamps->addWidget(lbl_added_);
  stamps->addWidget(lbl_modified_);
  stamps->addStretch();
  layout->addLayout(stamps);

  auto* line_area = new QWidget(this);
  auto* line_layout = new QVBoxLayout(line_area);
  line_layout->setContentsMargins(0, 0, 0, 0);
  // The exchange panel stands beside the line fields, which are taller than
  // it: showing it neither takes rows from the grid nor resizes the window.
  auto* fields_row = new QHBoxLayout;
  fr_line_ = new QWidget(line_area);
  fr_line_->setObjectName("frLine");
  BuildLineFields(fr_line_);
  fields_row->addWidget(fr_line_, 1);
  pan_exchange_ = new ExchangePanelWidget(acc, messages, line_area);
  pan_exchange_->hide();
  fields_row->addWidget(pan_exchange_, 0, Qt::AlignTop);
  line_layout->addLayout(fields_row);
  lblWhatNow_ = new QLabel(line_area);
  lblWhatNow_->setObjectName("lblWhatNow");
  lblWhatNow_->setAlignment(Qt::AlignCenter);
  line_layout->addWidget(lblWhatNow_);
  auto* line_buttons = new QWidget(line_area);
  BuildLineButtons(line_buttons);
  line_layout->addWidget(line_buttons);
  layout->addWidget(line_area);

  layout->addWidget(BuildToolbar());
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("StatusBar");
  layout->addWidget(statusBar_);

  SizeGrid();
  KeepSizeOnCaptions();
  ConnectFields();
  WatchKeys();
  resize(kDefaultSize);
  move(0, 0);
}

void TfrmEditVoucher::SizeGrid() {
  // Columns fit their headings and the widest value they hold; the text
  // column takes what is left. The grid always shows a few lines.
  const QFontMetrics metrics(DBGTrans_->font());
  auto* header = DBGTrans_->horizontalHeader();
  const int padding = 2 * metrics.averageCharWidth() + 8;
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
  const int rows = DBGTrans_->verticalHeader()->defaultSectionSize() * kMinGridRows;
  DBGTrans_->setMinimumHeight(rows + header->sizeHint().height() + 2 * DBGTrans_->frameWidth());
}

void TfrmEditVoucher::KeepSizeOnCaptions() {
  // Texts that change while the window is open (names, hints, totals) are
  // cut rather than widening the window.
  for (QLabel* label : {lbl_acc_name_, lbl_dim_name_[0], lbl_dim_name_[1], lbl_dim_name_[2], lbl_dim_name_[3],
                        lblWhatNow_, lbl_added_, lbl_modified_, lbl_session_total_}) {
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    label->setSizePolicy(policy);
  }
  const QFontMetrics metrics(font());
  lbl_session_total_->setMinimumWidth(metrics.horizontalAdvance("Totals this session: 999,999,999.99"));
  for (QLabel* total : {lbl_debit_total_, lbl_credit_total_})
    total->setMinimumWidth(metrics.horizontalAdvance("999,999,999.99"));
  lbl_balance_->setMinimumWidth(metrics.horizontalAdvance("Missing amount: 999,999,999.99"));
}

TfrmEditVoucher::~TfrmEditVoucher() = default;

void TfrmEditVoucher::RememberGeometry(const std::string& settings_path) {
  RememberWindowGeometry(this, settings_path, "VoucherEditor", kDefaultSize);
}

void TfrmEditVoucher::BuildHeader(QWidget* area) {
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  lbl_voucher_no_ = new QLabel(area);
  lbl_voucher_no_->setObjectName("lblVoucherNo");
  QFont bold = lbl_voucher_no_->font();
  bold.setBold(true);
  lbl_voucher_no_->setFont(bold);
  row->addWidget(lbl_voucher_no_);

  lbl_date_ = new QLabel("Date: (" + DatePatternText() + ")", area);
  lbl_date_->setObjectName("lblDate");
  edVoucherDate_ = NamedEdit(area, "edVoucherDate", 4);
  edVoucherDate_->setFixedWidth(60);
  lbl_date_->setBuddy(edVoucherDate_);
  ud_date_ = new DateStepper(area);
  ud_date_->setFocusPolicy(Qt::ClickFocus);
  row->addWidget(lbl_date_);
  row->addWidget(edVoucherDate_);
  row->addWidget(ud_date_);
  btn_calendar_ = Button(area, "btnCalendar", "...", "<alt>Down - Select the date in a calendar");
  btn_calendar_->setFocusPolicy(Qt::ClickFocus);
  btn_calendar_->setFixedWidth(28);
  row->addWidget(btn_calendar_);

  cmbMonth_ = new QComboBox(area);
  cmbMonth_->setObjectName("cmbMonth");
  cmbMonth_->setEditable(true);
  cmbMonth_->setInsertPolicy(QComboBox::NoInsert);
  cmbMonth_->setCompleter(nullptr);
  for (int p = 1; p <= 13; ++p) cmbMonth_->addItem(Q(accounting::PeriodName(p)));
  row->addWidget(new QLabel("Period:", area));
  row->addWidget(cmbMonth_);

  cmbCurrTrans_ = new QComboBox(area);
  cmbCurrTrans_->setObjectName("cmbCurrTrans");
  for (const auto& entry : vouchers::CurrencyCodeList(acc_.profile())) cmbCurrTrans_->addItem(Q(entry));
  row->addWidget(new QLabel("Currency code", area));
  row->addWidget(cmbCurrTrans_);
  row->addStretch();

  lbl_session_total_ = new QLabel(area);
  lbl_session_total_->setObjectName("lblSessionTotal");
  row->addWidget(lbl_session_total_);
}

void TfrmEditVoucher::BuildLineFields(QWidget* area) {
  auto* grid = new QGridLayout(area);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* text_label = new QLabel("Te&xt:", area);
  ed_text_ = NamedEdit(area, "edText", 45);
  text_label->setBuddy(ed_text_);
  grid->addWidget(text_label, 0, 0);
  grid->addWidget(ed_text_, 0, 1, 1, 3);
  aids_ = new VoucherEntryAids(acc_, *model_, area);
  grid->addWidget(aids_->favourites(), 0, 4);
  grid->addWidget(aids_->list(), 1, 4, 6, 1);
  grid->setColumnStretch(4, 1);

  auto* account_label = new QLabel("&Account  no:", area);
  ed_account_ = NamedEdit(area, "edAccount", 16);
  account_label->setBuddy(ed_account_);
  lbl_acc_name_ = new QLabel(area);
  lbl_acc_name_->setObjectName("lblAccName");
  grid->addWidget(account_label, 1, 0);
  grid->addWidget(ed_account_, 1, 1);
  grid->addWidget(lbl_acc_name_, 1, 2, 1, 2);

  static const char* const kDimNames[] = {"edDept", "edDim1", "edDim2", "edDim3"};
  static const char* const kDimLabelNames[] = {"lblDeptName", "lblDim1Name", "lblDim2Name", "lblDim3Name"};
  for (int i = 0; i < 4; ++i) {
    const QString name = Q(model_->checker().LevelName(i));
    lbl_dim_[i] = new QLabel(name, area);
    ed_dim_[i] = NamedEdit(area, kDimNames[i], 16);
    lbl_dim_[i]->setBuddy(ed_dim_[i]);
    lbl_dim_name_[i] = new QLabel(area);
    lbl_dim_name_[i]->setObjectName(kDimLabelNames[i]);
    grid->addWidget(lbl_dim_[i], 2 + i, 0);
    grid->addWidget(ed_dim_[i], 2 + i, 1);
    grid->addWidget(lbl_dim_name_[i], 2 + i, 2, 1, 2);
    lines_->SetDimHeading(i, name);
    const bool in_use = model_->checker().LevelInUse(i);
    for (QWidget* w : {static_cast<QWidget*>(lbl_dim_[i]), static_cast<QWidget*>(ed_dim_[i]),
                       static_cast<QWidget*>(lbl_dim_name_[i])})
      w->setVisible(in_use);
  }

  lblSum_ = new QLabel("Debit", area);
  lblSum_->setObjectName("lblSum");
  edSum_ = NamedEdit(area, "edSum", 20);
  edSum_->setAlignment(Qt::AlignRight);
  btn_deb_cred_ = Button(area, "btnDebCred", "Deb/Cred", "<shift>F3 - Swap debit and credit");
  grid->addWidget(lblSum_, 6, 0);
  grid->addWidget(edSum_, 6, 1);
  grid->addWidget(btn_deb_cred_, 6, 2);
  sharing_ = new SharingButtons(this, edSum_, area, *model_, messages_, [this](bool shared) {
    ShowAll();
    if (shared) DBGTrans_->setFocus();
    else FocusModelField();
  });
  grid->addWidget(sharing_->button_a(), 7, 1);
  grid->addWidget(sharing_->button_b(), 7, 2);

  QWidget::setTabOrder(edVoucherDate_, cmbMonth_);
  QWidget::setTabOrder(cmbMonth_, cmbCurrTrans_);
  QWidget* previous = cmbCurrTrans_;
  for (QWidget* w :
       {static_cast<QWidget*>(ed_text_), static_cast<QWidget*>(ed_account_), static_cast<QWidget*>(ed_dim_[0]),
        static_cast<QWidget*>(ed_dim_[1]), static_cast<QWidget*>(ed_dim_[2]), static_cast<QWidget*>(ed_dim_[3]),
        static_cast<QWidget*>(edSum_), static_cast<QWidget*>(btn_deb_cred_)}) {
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

void TfrmEditVoucher::BuildLineButtons(QWidget* area) {
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  btnAdd_ = Button(area, "btnAdd", "Add &Transact.", "F4 - Add a new transaction");
  btnEdit_ = Button(area, "btnEdit", "&Edit transact.", "<Enter> - Edit the selected transaction");
  btnEdit_->setDefault(true);
  btn_keep_ = Button(area, "btnKeep", "&Keep changes", "<Enter> - Keep the changes of this transaction");
  btn_cancel_line_ = Button(area, "btnCancelLine", "Cancel changes", "<Esc> - Cancel the changes of this transaction");
  btnDelete_ = Button(area, "btnDelete", "&Delete transact.", "Delete the selected transaction");
  static const char* const kAutoNames[] = {"btnAuto1", "btnAuto2"};
  static const char* const kAutoHints[] = {"F9 - Balance the voucher on the account of this button",
                                           "F11 - Balance the voucher on the account of this button"};
  for (int i = 0; i < 2; ++i)
    btn_auto_[i] = Button(area, kAutoNames[i], QString("Autobalance #&%1").arg(i + 1), kAutoHints[i]);
  btn_bal_sum_ = Button(area, "btnBalSum", "Balance Sum", "Give this transaction the missing amount");
  btn_edit_autos_ = Button(area, "btnEditAutos", "Edit Autos", "Edit the autobalance buttons and default dimensions");
  for (QPushButton* b : {btnAdd_, btnEdit_, btn_keep_, btn_cancel_line_, btnDelete_, btn_auto_[0], btn_auto_[1],
                         btn_bal_sum_, btn_edit_autos_})
    row->addWidget(b);
  row->addStretch();
}

QWidget* TfrmEditVoucher::BuildToolbar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  btnSave_ = Button(bar, "btnSave", "&Save", "<ctrl>S / F2 - Save current record and continue with a new");
  btn_save_close_ = Button(bar, "btnSaveClose", "Save+&Close", "<ctrl>Enter - Save current record and close window");
  btnCancel_ = Button(bar, "btnCancel", " &Cancel");
  btnImport_ = Button(bar, "btnImport", "Import", "Import transactions from a file");
  lbl_debit_total_ = new QLabel(bar);
  lbl_debit_total_->setObjectName("lblDebitTotal");
  lbl_credit_total_ = new QLabel(bar);
  lbl_credit_total_->setObjectName("lblCreditTotal");
  lbl_balance_ = new QLabel(bar);
  lbl_balance_->setObjectName("lblBalance");
  QPalette red = lbl_balance_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lbl_balance_->setPalette(red);
  for (QWidget* w : {static_cast<QWidget*>(btnSave_), static_cast<QWidget*>(btn_save_close_),
                     static_cast<QWidget*>(btnCancel_), static_cast<QWidget*>(btnImport_)})
    row->addWidget(w);
  row->addStretch();
  row->addWidget(lbl_balance_);
  row->addWidget(lbl_debit_total_);
  row->addWidget(lbl_credit_total_);
  return bar;
}

void TfrmEditVoucher::ConnectFields() {
  connect(edVoucherDate_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!model_->SetDateText(text.toStdString())) FocusField(Field::kDate);
    pan_exchange_->SetDate(model_->date());
    // The period the date brought along (or the open one that replaced it) shows at once.
    cmbMonth_->setCurrentIndex(model_->period() - 1);
    cmbMonth_->setEditText(cmbMonth_->itemText(model_->period() - 1));
    lblWhatNow_->setText(Q(model_->hint()));
  });
  connect(ud_date_, &DateStepper::stepped, this, &TfrmEditVoucher::StepDate);
  connect(cmbMonth_, &QComboBox::activated, this, [this](int index) {
    if (model_->SetPeriod(index + 1)) Tone();
    ShowHeader();
  });
  connect(cmbCurrTrans_, &QComboBox::activated, this, &TfrmEditVoucher::CurrencyChosen);
  connect(ed_text_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->SetText(text.toStdString()); });
  connect(ed_account_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_->SetAccountText(text.toStdString());
    ShowLine();
  });
  for (int i = 0; i < 4; ++i) {
    connect(ed_dim_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
      const int cursor = ed_dim_[i]->cursorPosition();
      SetText(ed_dim_[i], text.toUpper().toStdString());
      ed_dim_[i]->setCursorPosition(cursor);
      model_->SetDimCode(i, text.toStdString());
      ShowLabels();
    });
  }
  connect(edSum_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (auto value = vouchers::ParseAmountText(text.toStdString())) {
      model_->SetAmount(*value);
      if (edSum_->hasFocus()) pan_exchange_->AmountChanged(*value);
    }
    ShowTotals();
  });
  for (QLineEdit* field : {ed_text_, ed_account_, ed_dim_[0], ed_dim_[1], ed_dim_[2], ed_dim_[3]})
    connect(field, &QLineEdit::textEdited, this, [this, field] { aids_->Follow(FieldOf(field)); });
  connect(aids_, &VoucherEntryAids::applied, this, &TfrmEditVoucher::LookupApplied);
  connect(btn_edit_autos_, &QPushButton::clicked, this, &TfrmEditVoucher::EditAutos);
  connect(btn_calendar_, &QPushButton::clicked, this, &TfrmEditVoucher::PickDate);
  connect(btn_deb_cred_, &QPushButton::clicked, this, &TfrmEditVoucher::SwapSide);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusMoved(now); });
  connect(pan_exchange_, &ExchangePanelWidget::amountCopied, this, [this](double native) {
    model_->SetAmount(native);
    ShowLine();
    ShowTotals();
    edSum_->setFocus();
  });
  connect(btnAdd_, &QPushButton::clicked, this, &TfrmEditVoucher::AddLine);
  connect(btnEdit_, &QPushButton::clicked, this, &TfrmEditVoucher::EditLine);
  connect(btn_keep_, &QPushButton::clicked, this, &TfrmEditVoucher::KeepLine);
  connect(btn_cancel_line_, &QPushButton::clicked, this, &TfrmEditVoucher::CancelLine);
  connect(btnDelete_, &QPushButton::clicked, this, &TfrmEditVoucher::DeleteLine);
  connect(btn_auto_[0], &QPushButton::clicked, this, [this] { Autobalance(1); });
  connect(btn_auto_[1], &QPushButton::clicked, this, [this] { Autobalance(2); });
  connect(btn_bal_sum_, &QPushButton::clicked, this, &TfrmEditVoucher::BalanceSum);
  connect(btnSave_, &QPushButton::clicked, this, [this] { Save(SaveAction::kSave); });
  connect(btn_save_close_, &QPushButton::clicked, this, [this] { Save(SaveAction::kSaveClose); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { Save(SaveAction::kCancel); });
  connect(btnImport_, &QPushButton::clicked, this, &TfrmEditVoucher::ImportLines);
  connect(DBGTrans_, &QTableView::doubleClicked, this, [this] { EditLine(); });
  connect(DBGTrans_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { GridRowChanged(current.row()); });
  connect(DBGTrans_->verticalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int from, int to) { GridRowMoved(from, to); });
}

void TfrmEditVoucher::WatchKeys() {
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

Result<void> TfrmEditVoucher::Start(accounting::TableMode mode, std::int64_t voucher_no) {
  auto prepared = model_->Prepare(mode, voucher_no);
  pan_exchange_->Prepare();
  ShowAll();
  if (!prepared) return prepared;
  FocusField(model_->is_new() ? Field::kDate : Field::kNone);
  if (!model_->is_new()) DBGTrans_->setFocus();
  return Ok();
}

void TfrmEditVoucher::ShowAll() {
  showing_ = true;
  lines_->Refresh();
  const int row = model_->active_row();
  if (row >= 0)
    DBGTrans_->selectionModel()->setCurrentIndex(lines_->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ShowHeader();
  ShowLine();
  ShowButtons();
  showing_ = false;
}

void TfrmEditVoucher::ShowHeader() {
  lbl_voucher_no_->setText(Q(model_->NumberLabel()));
  SetText(edVoucherDate_, model_->date_text());
  pan_exchange_->SetDate(model_->date());
  cmbMonth_->setCurrentIndex(model_->period() - 1);
  cmbMonth_->setEditText(cmbMonth_->itemText(model_->period() - 1));
  cmbCurrTrans_->setCurrentIndex(model_->currency_code());
  QFont font = cmbCurrTrans_->font();
  const bool only = model_->currency_code() != vouchers::kNormalHandling;
  font.setBold(only);
  cmbCurrTrans_->setFont(font);
  QPalette palette = QApplication::palette(cmbCurrTrans_);
  if (only) palette.setColor(QPalette::ButtonText, Qt::red);
  if (only) palette.setColor(QPalette::Text, Qt::red);
  cmbCurrTrans_->setPalette(palette);
  lbl_session_total_->setText("Totals this session: " +
                              Q(acc_.display_currency().FormatAmount(session_.run_voucher_total)));
  lblWhatNow_->setText(Q(model_->hint()));
  std::optional<vouchers::VoucherStamps> stamps;
  if (!model_->is_new()) stamps = vouchers::StoredVoucherStamps(acc_, model_->voucher_no());
  lbl_added_->setVisible(stamps.has_value());
  lbl_modified_->setVisible(stamps.has_value());
  if (stamps) {
    lbl_added_->setText(Q(stamps->added));
    lbl_modified_->setText(Q(stamps->modified));
  }
}

void TfrmEditVoucher::ShowLine() {
  const bool open = model_->state() != LineEditState::kNone;
  fr_line_->setVisible(open);
  if (open) {
    const auto& line = model_->buffer();
    SetText(ed_text_, line.text);
    SetText(ed_account_, line.account_text);
    for (int i = 0; i < 4; ++i) {
      SetText(ed_dim_[i], line.balance_sheet ? std::string() : line.dim_codes[i]);
      ed_dim_[i]->setEnabled(!line.balance_sheet);
      lbl_dim_name_[i]->setVisible(!line.balance_sheet && model_->checker().LevelInUse(i));
    }
    if (!edSum_->hasFocus() || vouchers::ParseAmountText(edSum_->text().toStdString()) != line.amount) {
      // An amount being edited shows the currency's decimals without
      // thousands separators; 0 shows as an empty field.
      std::string picture = acc_.display_currency().DisplayPicture();
      std::erase(picture, ',');
      SetText(edSum_, line.amount == 0.0 ? std::string() : accounting::FormatWithPicture(line.amount, picture));
    }
    lblSum_->setText(line.debit ? "Debit" : "Credit");
    const bool view_only = !model_->CanSave();
    for (QLineEdit* field : {ed_text_, ed_account_, ed_dim_[0], ed_dim_[1], ed_dim_[2], ed_dim_[3]})
      field->setReadOnly(view_only);
    const bool read_only = view_only || model_->AmountReadOnly();
    edSum_->setReadOnly(read_only);
    QPalette palette = QApplication::palette(edSum_);
    if (read_only) palette.setColor(QPalette::Text, Qt::gray);
    edSum_->setPalette(palette);
    btn_deb_cred_->setEnabled(!read_only);
    ShowLabels();
  }
  ShowTotals();
}

void TfrmEditVoucher::ShowLabels() {
  lbl_acc_name_->setText(Q(model_->AccountLabel()));
  for (int i = 0; i < 4; ++i)
    if (model_->checker().LevelInUse(i)) lbl_dim_name_[i]->setText(Q(model_->DimLabel(i)));
}

void TfrmEditVoucher::ShowTotals() {
  lbl_debit_total_->setText(Q(acc_.display_currency().FormatAmount(model_->debit_total())));
  lbl_credit_total_->setText(Q(acc_.display_currency().FormatAmount(model_->credit_total())));
  lbl_balance_->setText(Q(model_->BalanceLine()));
  ShowButtons();
}

void TfrmEditVoucher::ShowButtons() {
  const bool open = model_->state() != LineEditState::kNone;
  const auto& settings = model_->settings();
  for (int i = 0; i < 2; ++i) {
    btn_auto_[i]->setText(Q(settings.auto_name[i]));
    btn_auto_[i]->setVisible(!settings.auto_name[i].empty());
  }
  const bool can_save = model_->CanSave();
  for (int i = 0; i < 2; ++i) btn_auto_[i]->setEnabled(can_save && model_->AutobalanceEnabled());
  btn_bal_sum_->setEnabled(can_save && model_->BalanceSumEnabled());
  btnAdd_->setEnabled(can_save);
  btnDelete_->setEnabled(can_save);
  btnEdit_->setEnabled(!model_->lines().empty());
  btn_keep_->setEnabled(can_save && open);
  btn_cancel_line_->setEnabled(open);
  sharing_->RefreshEnabled();
  btnSave_->setEnabled(can_save);
  btn_save_close_->setEnabled(can_save);
  btnCancel_->setText(Q(model_->ThirdButtonCaption()));
  btnCancel_->setStatusTip(can_save ? "<Esc> - Cancel current record (do not save changes)"
                                    : "<Esc> / <ctrl>W - Close current window");
  btnImport_->setEnabled(can_save);
}

QWidget* TfrmEditVoucher::FieldWidget(Field field) const {
  switch (field) {
    case Field::kDate: return edVoucherDate_;
    case Field::kPeriod: return cmbMonth_;
    case Field::kText: return ed_text_;
    case Field::kAccount: return ed_account_;
    case Field::kDept: return ed_dim_[0];
    case Field::kDim1: return ed_dim_[1];
    case Field::kDim2: return ed_dim_[2];
    case Field::kDim3: return ed_dim_[3];
    case Field::kAmount: return edSum_;
    case Field::kEditButton: return btnEdit_;
    case Field::kAddButton: return btnAdd_;
    default: return nullptr;
  }
}

Field TfrmEditVoucher::FieldOf(const QObject* widget) const {
  for (Field f :
       {Field::kText, Field::kAccount, Field::kDept, Field::kDim1, Field::kDim2, Field::kDim3, Field::kAmount})
    if (FieldWidget(f) == widget) return f;
  return Field::kNone;
}

void TfrmEditVoucher::FocusField(Field field) {
  QWidget* widget = FieldWidget(field);
  if (!widget || !widget->isVisible() || !widget->isEnabled()) return;
  widget->setFocus();
  // A field the editor moves to is typed over, as after Tab.
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

void TfrmEditVoucher::FocusModelField() { FocusField(model_->focus()); }

void TfrmEditVoucher::CommitPeriod() {
  const QString typed = cmbMonth_->currentText();
  if (typed == cmbMonth_->itemText(model_->period() - 1)) return;
  if (model_->SetPeriodText(typed.toStdString())) Tone();
  ShowHeader();
}

bool TfrmEditVoucher::CommitAmount() {
  if (model_->state() == LineEditState::kNone) return true;
  if (!model_->SetAmountText(edSum_->text().toStdString())) {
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
  if (!Ready()) return;
  (void)model_->AddLine();
  ShowAll();
  FocusModelField();
}

void TfrmEditVoucher::EditLine() {
  if (model_->lines().empty()) return;
  if (model_->state() != LineEditState::kNone) {
    FocusField(Field::kText);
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
  if (kept) DBGTrans_->setFocus();
  else FocusModelField();
}

void TfrmEditVoucher::CancelLine() {
  model_->CancelLine();
  ShowAll();
  DBGTrans_->setFocus();
}

void TfrmEditVoucher::DeleteLine() {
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
  if (model_->state() == LineEditState::kNone || model_->AmountReadOnly()) return;
  model_->SwapSide();
  ShowLine();
}

void TfrmEditVoucher::StepDate(int delta) {
  model_->StepDate(delta);
  ShowHeader();
}

void TfrmEditVoucher::CurrencyChosen(int code) {
  model_->SetCurrencyCode(code);
  ShowAll();
}

void TfrmEditVoucher::FocusMoved(QWidget* now) {
  // Focus in another window (a message box, the rate editor) leaves the panel as it is.
  if (!now || now->window() != this) return;
  const bool amount_group = now == edSum_ || now == btn_deb_cred_ || pan_exchange_->isAncestorOf(now);
  const bool show = amount_group && model_->currency_code() == vouchers::kNormalHandling;
  if (show && !pan_exchange_->isVisible()) {
    // The panel starts from the open line's own amount, not the last line's.
    pan_exchange_->Refresh(model_->date());
    pan_exchange_->AmountChanged(model_->buffer().amount);
  }
  pan_exchange_->setVisible(show);
}

void TfrmEditVoucher::GridRowChanged(int row) {
  if (showing_ || row < 0 || row == model_->active_row()) return;
  // Leaving the row of an open line keeps it; a refused line holds the row.
  if (model_->state() != LineEditState::kNone) {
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
  model_->SetActiveRow(row);
  QMetaObject::invokeMethod(
      this, [this] { ShowAll(); }, Qt::QueuedConnection);
}

void TfrmEditVoucher::GridRowMoved(int from, int to) {
  // The header only reports the move: the records change places in the
  // model, and the header goes back to its natural order.
  auto* header = DBGTrans_->verticalHeader();
  QSignalBlocker block(header);
  header->moveSection(to, from);
  model_->SwapRows(from, to);
  ShowAll();
}

void TfrmEditVoucher::TakeValue(bool remembered, QObject* field_widget) {
  const Field field = FieldOf(field_widget);
  if (field == Field::kNone || model_->state() == LineEditState::kNone) return;
  if (remembered) model_->TakeRemembered(field);
  else model_->TakeLastKept(field);
  ShowLine();
  focusNextChild();
}

void TfrmEditVoucher::LookupApplied(Field field, bool stay) {
  ShowLine();
  FocusField(field);
  if (stay) {
    if (auto* edit = qobject_cast<QLineEdit*>(FieldWidget(field))) edit->end(false);
  } else {
    focusNextChild();
  }
}

void TfrmEditVoucher::EditAutos() {
  if (OpenAutoVoucherAid(acc_, messages_, this)) model_->checker().Reload();
  ShowButtons();
}

void TfrmEditVoucher::PickDate() {
  const int year = model_->settings().year;
  const std::uint16_t word = model_->date();
  const int month = accounting::MonthOf(word);
  const QDate start = word != 0 && month <= 12 ? QDate(year, month, accounting::DayOf(word)) : QDate();
  const auto picked = TfrmCalendar::Pick(this, start, year);
  if (!picked) return;
  const auto typed = accounting::DayMonthText(accounting::MakeDayMonth(picked->day(), picked->month()));
  (void)model_->SetDateText(typed);
  // A picked date brings its period along; a locked period is replaced as when typed.
  if (model_->SetPeriod(picked->month())) Tone();
  ShowHeader();
  FocusField(Field::kDate);
}

void TfrmEditVoucher::Save(SaveAction action) {
  if (action != SaveAction::kCancel && !Ready()) return;
  auto outcome = model_->Save(action);
  if (!outcome) {
    ShowAll();
    FocusModelField();
    return;
  }
  if (outcome->saved && outcome->posted.is_new) {
    const auto registration = vouchers::RegistrationFor(outcome->posted.voucher_no, model_->settings().voucher_delay);
    TfrmVoucherNo dialog(registration, outcome->posted.voucher_no, print_, this);
    dialog.exec();
  }
  if (outcome->close) {
    closing_ = true;
    done(outcome->saved ? Accepted : Rejected);
    return;
  }
  ShowAll();
  FocusField(Field::kDate);
}

void TfrmEditVoucher::ImportLines() {
  if (!Ready()) return;
  const QString path = QFileDialog::getOpenFileName(this, "Import", {}, "Tab separated file (*.CSV *.csv)");
  if (path.isEmpty()) return;
  auto rows = vouchers::ReadLineImportFile(path.toStdString());
  if (!rows) {
    messages_.Information(rows.error());
    return;
  }
  (void)model_->ImportLines(*rows);
  ShowAll();
  FocusModelField();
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
    if (!CommitAmount() || !model_->CloseCheck()) {
      event->ignore();
      ShowAll();
      FocusModelField();
      return;
    }
    closing_ = true;
  }
  QDialog::closeEvent(event);
}

bool TfrmEditVoucher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The date takes exactly four characters: whatever way it is entered, it is typed over.
    if (watched == edVoucherDate_) QTimer::singleShot(0, edVoucherDate_, &QLineEdit::selectAll);
    for (int i = 0; i < 4; ++i) {
      if (watched != ed_dim_[i]) continue;
      model_->EnterDimField(i);
      SetText(ed_dim_[i], model_->buffer().dim_codes[i]);
      ShowLabels();
    }
    if (const Field field = FieldOf(watched); field != Field::kNone) aids_->Follow(field);
  } else if (event->type() == QEvent::ShortcutOverride) {
    if (TakesAltLetter(static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut && watched == cmbMonth_) {
    CommitPeriod();
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (HandleKey(watched, key) || FilterFieldKey(watched, key)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

vouchers::PostingSession& ProgramPostingSession() {
  static vouchers::PostingSession session;
  return session;
}

void OpenVoucherEditor(Shell& shell, QWidget* parent, accounting::TableMode mode, std::optional<int> voucher_no,
                       VoucherPrintHook print) {
  if (!voucher_no) mode = accounting::TableMode::tmInsert;
  else if (mode == accounting::TableMode::tmInsert) mode = accounting::TableMode::tmEdit;
  auto& session = ProgramPostingSession();
  {
    TfrmEditVoucher editor(shell.acc(), session, shell.messages(), parent);
    editor.RememberGeometry(shell.settings_path());
    editor.SetPrintHook(std::move(print));
    if (auto started = editor.Start(mode, voucher_no.value_or(0)); !started) {
      shell.messages().Error(started.error());
    } else {
      editor.exec();
    }
  }
  vouchers::MarkIfWritten(shell.acc(), session);
}

}  // namespace qv::desktop
