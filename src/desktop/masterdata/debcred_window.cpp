/*
 * Builds the debtor/creditor edit window's widgets and moves data between them and the editor's
 * form. ShowRecord pushes editor_.form and editor_.state() into the widgets, and ReadRecord pulls
 * the widgets back into the form; the base window decides when each runs. Choosing a group reads
 * the form quietly, lets the editor apply the group, then shows the record again while keeping a
 * half-typed opening balance. The registrar at namespace scope ties the payables browse page to a
 * modal run of this window.
 */
#include "desktop/masterdata/debcred_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/browse/modal_editor.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {
namespace {

// A static registrar runs at load time, so the payables browse page opens this window through
// ModalEditor without any browse code naming the class.
const BrowseEditorRegistrar kPayablesPage(accounting::BrowsePage::kPayables, ModalEditor<TfrmEditDebCred>());

}  // namespace

TfrmEditDebCred::TfrmEditDebCred(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : RegisterEditWindow(acc, messages, parent) {
  setObjectName("TfrmEditDebCred");
  setWindowTitle(masterdata::DebCredEditor::kCaption);

  number_ = new QLineEdit;
  number_->setObjectName("edLedgNo");
  number_hint_ = AddKeyRow("Number:", number_);
  // The text rows are added in two calls: the one with false places its rows above the group, and
  // the one with true places them below the opening balance.
  texts_.AddRows(fields(), masterdata::kDebCredTexts, false);

  group_ = new QComboBox;
  group_->setObjectName("cmbDebCrdGrp");
  FillNumberCombo(group_, LookupList(acc, "tblDebCrdGrp", false));
  fields()->addRow("Group", group_);
  balance_account_ = new QLabel;
  balance_account_->setObjectName("lblBalanceAccount");
  fields()->addRow("Balance account:", balance_account_);
  open_balance_ = new QLineEdit;
  open_balance_->setObjectName("edOpenBalance");
  open_balance_->setAlignment(Qt::AlignRight);
  fields()->addRow("Opening balance", open_balance_);
  texts_.AddRows(fields(), masterdata::kDebCredTexts, true);
  trans_count_ = new QLabel;
  trans_count_->setObjectName("lblTransCount");
  fields()->addRow("Number of transactions", trans_count_);

  connect(group_, &QComboBox::activated, this, &TfrmEditDebCred::ChooseGroup);
  RememberGeometry(this, "DebCredEditor", {560, 660});
}

TfrmEditDebCred::~TfrmEditDebCred() = default;

void TfrmEditDebCred::ShowRecord() {
  auto& form = editor_.form;
  const auto& state = editor_.state();
  number_->setText(Q(form.number));
  number_->setEnabled(state.number_enabled);
  ShowKeyHint(number_, number_hint_, state.number_hint);
  texts_.Show(form);
  SelectNumber(group_, form.group_no);
  group_->setEnabled(state.group_enabled);
  balance_account_->setText(Q(state.balance_account_text));
  // The formatted text is kept and handed to ReadOpenBalance alongside whatever is typed later.
  shown_balance_ = AmountText(acc_, form.open_balance);
  open_balance_->setText(Q(shown_balance_));
  open_balance_->setEnabled(state.open_balance_enabled);
  trans_count_->setText(QString::number(state.trans_count));
}

bool TfrmEditDebCred::ReadRecord(bool quiet) {
  auto& form = editor_.form;
  form.number = number_->text().toStdString();
  texts_.Read(form);
  // An index of -1 means no group is selected, and the form then keeps its previous group_no.
  if (group_->currentIndex() >= 0) form.group_no = group_->currentData().toLongLong();
  // The opening balance is the only read that can fail here, so its result is the method's result,
  // and `quiet` is passed through.
  return ReadOpenBalance(open_balance_->text(), shown_balance_, form.open_balance, quiet);
}

QWidget* TfrmEditDebCred::ControlOf(const std::string& field) const {
  if (field == "No") return number_;
  if (field == "GroupNo") return group_;
  if (field == "OpenBalance") return open_balance_;
  return texts_.ControlOf(field);
}

// Runs when the user picks a group while editing. The form is read first so the editor gets the
// other typed values, and ShowRecord then redraws everything from the editor. ShowRecord would
// replace an unreadable balance such as '12,,5' with the stored amount, so the typed text is put
// back while the field stays enabled.
void TfrmEditDebCred::ChooseGroup(int index) {
  if (!editing() || index < 0) return;
  const std::int64_t chosen = group_->itemData(index).toLongLong();
  const QString typed_balance = open_balance_->text();
  const bool readable = ReadRecord(true);
  // A refused choice only raises a warning, and the window still redraws from the form.
  if (auto applied = editor_.ChooseGroup(chosen); !applied) messages_.Warning(applied.error());
  ShowRecord();
  if (!readable && open_balance_->isEnabled()) open_balance_->setText(typed_balance);
}

}  // namespace qv::desktop
