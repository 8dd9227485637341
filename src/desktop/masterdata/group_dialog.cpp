/*
 * Builds the group properties dialog and keeps the balance account as a number held beside its
 * text field. SetUp fills the widgets and decides what is shown and enabled, and after exec the
 * caller reads the result through fields(). The balance-account field is parsed silently on every
 * edit and again, with an error message, when editing finishes or Save is pressed. As a result,
 * balance_account_ always holds the last number that parsed. For debtor/creditor groups, Save is
 * refused while the typed account does not parse.
 */
#include "desktop/masterdata/group_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/tone.h"
#include "desktop/widgets/window_layout.h"
#include "masterdata/lookups.h"

namespace qv::desktop {

TfrmEdGroup::TfrmEdGroup(accounting::Accounting& acc, Messages& messages, bool debcred, QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages), debcred_(debcred) {
  setObjectName("frmEdGroup");
  setWindowTitle("Account group properties");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Group names:"));
  auto* grid = new QGridLayout;
  // Both name fields share this setup, and the 30-character cap bounds the names fields() can
  // return.
  auto line = [this](QLineEdit*& edit, const char* name) {
    edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(30);
  };
  line(edNative, "edNative");
  line(edForeign, "edForeign");
  grid->addWidget(new QLabel(Q(masterdata::NativeLanguageName(acc))), 0, 0);
  grid->addWidget(edNative, 0, 1);
  grid->addWidget(new QLabel(Q(masterdata::ForeignLanguageName(acc))), 1, 0);
  grid->addWidget(edForeign, 1, 1);
  btnCopyName = new QPushButton("&Copy native name to foreign", this);
  btnCopyName->setObjectName("btnCopyName");
  grid->addWidget(btnCopyName, 2, 1);
  lblGroupType = new QLabel("Group type", this);
  cmbGroupType = new QComboBox(this);
  cmbGroupType->setObjectName("cmbGroupType");
  cmbGroupType->addItems({"Debitor group", "Creditor group"});
  grid->addWidget(lblGroupType, 3, 0);
  grid->addWidget(cmbGroupType, 3, 1);
  lblBalAcc = new QLabel("Transfer to balance account", this);
  edBalAcc = new QLineEdit(this);
  edBalAcc->setObjectName("edBalAcc");
  lblBalAccName = new QLabel(this);
  lblBalAccName->setObjectName("lblBalAccName");
  grid->addWidget(lblBalAcc, 4, 0);
  grid->addWidget(edBalAcc, 4, 1);
  grid->addWidget(lblBalAccName, 4, 2);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSave = new QPushButton("&Save", this);
  btnSave->setObjectName("btnSave");
  btnSave->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnSave);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // The balance-account row is built for every dialog but is visible only for debtor/creditor
  // groups; SetUp handles the group-type row separately.
  for (QWidget* w : std::initializer_list<QWidget*>{lblBalAcc, edBalAcc, lblBalAccName}) w->setVisible(debcred_);
  connect(btnCopyName, &QPushButton::clicked, this, &TfrmEdGroup::btnCopyNameClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmEdGroup::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The same field is read in two ways. While typing, a number updates the account name silently.
  // When editing finishes, an unreadable entry is reported and replaced by the last good number.
  connect(edBalAcc, &QLineEdit::textChanged, this, [this] { ReadBalanceAccount(false); });
  connect(edBalAcc, &QLineEdit::editingFinished, this, [this] { ReadBalanceAccount(true); });
  // The placeholder comes from LengthHint applied to the length of the profile's NumberMask(0).
  edBalAcc->setPlaceholderText(Q(masterdata::LengthHint(acc.profile().NumberMask(0).size(), false)));
  RememberGeometry(this, "GroupDialog", sizeHint().expandedTo({480, 0}));
}

void TfrmEdGroup::SetUp(const masterdata::GroupFields& fields, bool adding, bool root) {
  edNative->setText(Q(fields.native_name));
  edForeign->setText(Q(fields.foreign_name));
  // The type row appears only when editing a debtor/creditor group and stays hidden while adding.
  const bool show_type = debcred_ && !adding;
  lblGroupType->setVisible(show_type);
  cmbGroupType->setVisible(show_type);
  // Only types 0 and 1 map to the two combo items. Any other stored type leaves index -1, and
  // fields() then returns -1 unless the user picks an item.
  cmbGroupType->setCurrentIndex(fields.group_type == 0 || fields.group_type == 1 ? fields.group_type : -1);
  cmbGroupType->setEnabled(root);
  balance_account_ = fields.balance_account;
  // Zero stands for no account and is shown as an empty field, which ReadBalanceAccount reads back
  // as 0.
  edBalAcc->setText(fields.balance_account == 0 ? QString() : QString::number(fields.balance_account));
  edBalAcc->setEnabled(!adding && root);
  ShowAccountName();
}

masterdata::GroupFields TfrmEdGroup::fields() const {
  masterdata::GroupFields f;
  f.native_name = edNative->text().toStdString();
  f.foreign_name = edForeign->text().toStdString();
  // The type is the combo index, so the item order (debtor first, then creditor) must match types
  // 0 and 1 as SetUp assumes.
  f.group_type = cmbGroupType->currentIndex();
  // The cached number is returned rather than the field's text, so an entry that never parsed does
  // not reach the caller.
  f.balance_account = balance_account_;
  return f;
}

void TfrmEdGroup::btnCopyNameClick() { edForeign->setText(edNative->text()); }

void TfrmEdGroup::btnSaveClick() {
  // Only debtor/creditor dialogs check the account. With report set to true, a bad entry shows an
  // error and is reset, and the dialog stays open.
  if (debcred_ && !ReadBalanceAccount(true)) return;
  Tone();
  accept();
}

bool TfrmEdGroup::ReadBalanceAccount(bool report) {
  const QString typed = edBalAcc->text().trimmed();
  // A blank or all-space entry is valid and means 0; any other text is left to TypedInteger.
  std::optional<std::int64_t> number =
      typed.isEmpty() ? std::optional<std::int64_t>(0) : masterdata::TypedInteger(typed.toStdString());
  if (number) {
    balance_account_ = *number;
    ShowAccountName();
    return true;
  }
  if (report) {
    messages_.Error("'" + typed.toStdString() + "' is not a valid integer value.");
    // Putting the last accepted number back fires textChanged, which re-reads that number silently
    // and succeeds.
    edBalAcc->setText(balance_account_ == 0 ? QString() : QString::number(balance_account_));
  }
  return false;
}

void TfrmEdGroup::ShowAccountName() {
  // The lookup is told through its third argument whether the account is 0, the empty entry.
  lblBalAccName->setText(Q(acc_.codes().LUDimName("tblAccount", balance_account_, balance_account_ == 0, true)));
}

}  // namespace qv::desktop
