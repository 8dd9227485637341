/*
 * A Qt form for one account record of masterdata::AccountEditor, registered as the modal editor of
 * the Accounts browse page. The constructor adds rows to RegisterEditWindow's form: key number
 * with hint, alternate number from tblCorporate, the free-text rows through texts_, group with
 * account type, opening balance, export group and code, investment flag and the two counts.
 * ShowRecord copies editor_.form and editor_.state() into the widgets, including which of them are
 * enabled and the caption texts. ReadRecord copies the widgets back into the form and reports
 * whether the opening balance could be read. A group choice makes a round trip: read, apply in the
 * editor, show again. ControlOf maps stored field names to widgets.
 */
#include "desktop/masterdata/account_window.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/browse/modal_editor.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {
namespace {

// Callers pass only field names listed in kAccountTexts; there is no not-found branch.
const masterdata::AccountTextField& TextOf(std::string_view stored) {
  return *std::find_if(std::begin(masterdata::kAccountTexts), std::end(masterdata::kAccountTexts),
                       [&](const auto& t) { return stored == t.field; });
}

// A namespace-scope object, so the binding of the Accounts page to this editor is made at static
// initialisation.
const BrowseEditorRegistrar kAccountPage(accounting::BrowsePage::kAccounts, ModalEditor<TfrmEditAccount>());

}  // namespace

TfrmEditAccount::TfrmEditAccount(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : RegisterEditWindow(acc, messages, parent) {
  setObjectName("TfrmEditAccount");
  setWindowTitle(masterdata::AccountEditor::kCaption);

  number_ = Named(new QLineEdit, "edAccNo");
  number_hint_ = AddKeyRow("Account no:", number_);
  corporate_ = Named(new QComboBox, "lucCorporate");
  // The empty first entry carries number 0, which is what ReadRecord stores when no alternate
  // number is picked.
  corporate_->addItem("", QVariant::fromValue<qlonglong>(0));
  for (const auto& entry : LookupList(acc, "tblCorporate", true))
    corporate_->addItem(Q(entry.text), QVariant::fromValue<qlonglong>(entry.no));
  fields()->addRow("Alt. number", corporate_);

  texts_.AddRow(fields(), TextOf("NativeName"));
  copy_name_ = Named(new QPushButton("C&opy name"), "btnCopyName");
  copy_name_->setAutoDefault(false);
  texts_.AddRow(fields(), TextOf("ForeignName"), copy_name_);

  group_ = Named(new QComboBox, "cmbAccGroup");
  FillNumberCombo(group_, LookupList(acc, "tblAccGrp", false));
  account_type_ = Named(new QLabel, "lblAccountType");
  auto* group_row = new QHBoxLayout;
  group_row->addWidget(group_, 1);
  group_row->addWidget(account_type_);
  fields()->addRow("Account group:", group_row);

  open_balance_ = Named(new QLineEdit, "edOpenBalance");
  open_balance_->setAlignment(Qt::AlignRight);
  accumulated_ = Named(new QLabel("(Accumulated)"), "lblAccumulated");
  auto* balance_row = new QHBoxLayout;
  balance_row->addWidget(open_balance_);
  balance_row->addWidget(accumulated_);
  fields()->addRow("Opening balance", balance_row);

  export_group_ = Named(new QComboBox, "cmbExpGroup");
  // The empty entry with an empty code is the one ShowRecord falls back to for a code that is not
  // in the list.
  export_group_->addItem("", QString());
  for (const auto& entry : LookupList(acc, "tblExpGrp", true)) export_group_->addItem(Q(entry.text), Q(entry.code));
  fields()->addRow("Export group code", export_group_);
  // Kept so that ChooseExportGroup can fill this field and ShowRecord can enable it; the cast
  // takes the row that AddRow built for ExportCodeStr to be a line edit.
  export_code_ = static_cast<QLineEdit*>(texts_.AddRow(fields(), TextOf("ExportCodeStr")));

  investment_ = Named(new QCheckBox("Investment account"), "chkInvestment");
  fields()->addRow(investment_);
  texts_.AddRow(fields(), TextOf("Description"));
  texts_.AddRow(fields(), TextOf("GroupingCategory"));
  texts_.AddRow(fields(), TextOf("GroupingCode"));
  trans_count_ = Named(new QLabel, "lblTransCount");
  fields()->addRow("Number of transactions", trans_count_);
  bud_count_ = Named(new QLabel, "lblBudCount");
  fields()->addRow("Budget entries:", bud_count_);

  // Reads the widgets quietly first, so edits not yet in the form survive CopyName; only the text
  // rows are then shown again.
  connect(copy_name_, &QPushButton::clicked, this, [this] {
    ReadRecord(true);
    editor_.CopyName();
    texts_.Show(editor_.form);
  });
  // activated fires only on a user's choice, not when ShowRecord sets the index, so showing a
  // record never calls ChooseGroup.
  connect(group_, &QComboBox::activated, this, &TfrmEditAccount::ChooseGroup);
  RememberGeometry(this, "AccountEditor", {600, 640});
  connect(export_group_, &QComboBox::activated, this, &TfrmEditAccount::ChooseExportGroup);
}

TfrmEditAccount::~TfrmEditAccount() = default;

void TfrmEditAccount::ShowRecord() {
  const auto& form = editor_.form;
  const auto& state = editor_.state();
  number_->setText(Q(form.number));
  number_->setEnabled(state.number_enabled);
  ShowKeyHint(number_, number_hint_, state.number_hint);
  SelectNumber(corporate_, form.corporate_no);
  texts_.Show(form);
  texts_.SetCaption("NativeName", state.native_label);
  texts_.SetCaption("ForeignName", state.foreign_label);
  SelectNumber(group_, form.group_no);
  group_->setEnabled(state.group_enabled);
  account_type_->setText(Q(state.account_type));
  // The balance text as shown is kept and handed to ReadOpenBalance together with the typed text
  // when the form is read back.
  shown_balance_ = AmountText(acc_, form.open_balance);
  open_balance_->setText(Q(shown_balance_));
  open_balance_->setEnabled(state.open_balance_enabled);
  accumulated_->setVisible(state.accumulated);
  // findData gives -1 for a code that is not in the list, and max with 0 turns that into the empty
  // entry.
  export_group_->setCurrentIndex(std::max(0, export_group_->findData(Q(form.export_code))));
  // The export group and export code rows are enabled together with the account group.
  export_group_->setEnabled(state.group_enabled);
  export_code_->setEnabled(state.group_enabled);
  investment_->setChecked(form.investment);
  trans_count_->setText(QString::number(state.trans_count));
  bud_count_->setText(QString::number(state.bud_count));
}

bool TfrmEditAccount::ReadRecord(bool quiet) {
  auto& form = editor_.form;
  form.number = number_->text().toStdString();
  form.corporate_no = corporate_->currentData().toLongLong();
  texts_.Read(form);
  // With no current item (index -1) the form's group_no keeps its value.
  if (group_->currentIndex() >= 0) form.group_no = group_->currentData().toLongLong();
  form.investment = investment_->isChecked();
  // Every other field has been read by now; the result tells only whether the opening balance
  // could be read.
  return ReadOpenBalance(open_balance_->text(), shown_balance_, form.open_balance, quiet);
}

QWidget* TfrmEditAccount::ControlOf(const std::string& field) const {
  if (field == "No") return number_;
  if (field == "GroupNo") return group_;
  // The alternate-number combo stands for the ExportCodeInt field.
  if (field == "ExportCodeInt") return corporate_;
  if (field == "OpenBalance") return open_balance_;
  // Any other name goes to the text rows.
  return texts_.ControlOf(field);
}

void TfrmEditAccount::ChooseGroup(int index) {
  // Ignored outside editing and for index -1.
  if (!editing() || index < 0) return;
  const std::int64_t chosen = group_->itemData(index).toLongLong();
  const QString typed_balance = open_balance_->text();
  // The widgets are read before the editor applies the group, so the choice works on what is on
  // screen; the readability is needed below.
  const bool readable = ReadRecord(true);
  // On a refused choice a warning is shown, and ShowRecord then puts the editor's group back in
  // the list.
  if (auto applied = editor_.ChooseGroup(chosen); !applied) messages_.Warning(applied.error());
  // The list shows the group the editor kept; an amount not yet readable stays as typed.
  ShowRecord();
  // ShowRecord rewrites the balance from the form; an amount that could not be read is put back,
  // if its field is still enabled, so the typing is not lost.
  if (!readable && open_balance_->isEnabled()) open_balance_->setText(typed_balance);
}

void TfrmEditAccount::ChooseExportGroup(int index) {
  if (!editing() || index < 0) return;
  // Copies the chosen group's code into the export code field; the empty entry clears it.
  export_code_->setText(export_group_->itemData(index).toString());
}

}  // namespace qv::desktop
