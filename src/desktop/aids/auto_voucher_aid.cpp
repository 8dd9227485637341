#include "desktop/aids/auto_voucher_aid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/data_services.h"
#include "desktop/aids/account_entry.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "vouchers/entry_aids.h"

namespace qv::desktop {
namespace {

constexpr const char* kDimTables[] = {"tblDept", "tblDim1", "tblDim2", "tblDim3"};

}  // namespace

TfrmAutoVoucherAid::TfrmAutoVoucherAid(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent), acc_(acc), messages_(messages) {
  setObjectName("frmAutoVoucherAid");
  setWindowTitle("Edit voucher entry shortcuts");
  const auto shortcuts = vouchers::ReadEntryShortcuts(acc);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  static const char* const kNameFields[] = {"edAutoName1", "edAutoName2"};
  static const char* const kAccFields[] = {"fraAutoAcc1", "fraAutoAcc2"};
  for (int i = 0; i < 2; ++i) {
    edAutoName_[i] = new QLineEdit(Q(shortcuts.auto_name[i]), this);
    edAutoName_[i]->setObjectName(kNameFields[i]);
    edAutoName_[i]->setMaxLength(static_cast<int>(vouchers::kAutoNameWidth));
    fraAutoAcc_[i] = new TfraAccount(this);
    fraAutoAcc_[i]->setObjectName(kAccFields[i]);
    fraAutoAcc_[i]->Setup("Account:", acc.table("tblAccount"), false, {},
                          [&acc](const db::Record& r) { return Q(acc.display_texts().NoNameText("tblAccount", r)); });
    if (shortcuts.auto_bal[i] != 0) fraAutoAcc_[i]->SetText(QString::number(shortcuts.auto_bal[i]));
    form->addRow(QString("Autobalance %1 Name:").arg(i + 1), edAutoName_[i]);
    form->addRow(QString(), fraAutoAcc_[i]);
  }
  static const char* const kDimFields[] = {"fraDefDept", "fraDefDim1", "fraDefDim2", "fraDefDim3"};
  for (int i = 0; i < 4; ++i) {
    const int level = i + 2;
    const std::string component = kDimTables[i];
    const bool packed = acc.codes().IsAlphaLevelNo(level);
    fraDefDim_[i] = new TfraAccount(this);
    fraDefDim_[i]->setObjectName(kDimFields[i]);
    fraDefDim_[i]->setVisible(acc.codes().ShowLevelControls(i));
    form->addRow(fraDefDim_[i]);
    // The registers of levels not in use need not exist.
    if (!acc.codes().ShowLevelControls(i)) continue;
    fraDefDim_[i]->Setup(
        Q("Default " + acc.codes().LevelCaption(acc.state.prog_lang, level, false)), acc.table(component), packed, {},
        [&acc, component](const db::Record& r) { return Q(acc.display_texts().NoNameText(component, r)); });
    if (shortcuts.def_dims[i] != 0)
      fraDefDim_[i]->SetText(Q(acc.codes().NumberToKeyText(level, shortcuts.def_dims[i])));
  }
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btnOK_ = new QPushButton("OK/Save", this);
  btnOK_->setObjectName("btnOK");
  btnCancel_ = new QPushButton("Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  btnOK_->setAutoDefault(false);
  btnCancel_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);
  connect(btnOK_, &QPushButton::clicked, this, &TfrmAutoVoucherAid::Save);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  RememberGeometry(this, "EntryShortcuts", sizeHint().expandedTo({520, 0}));
}

void TfrmAutoVoucherAid::Save() {
  vouchers::EntryShortcuts shortcuts;
  for (int i = 0; i < 2; ++i) {
    shortcuts.auto_name[i] = edAutoName_[i]->text().trimmed().toStdString();
    const auto number = fraAutoAcc_[i]->number();
    if (!fraAutoAcc_[i]->text().isEmpty() && !number) {
      messages_.Warning("Error in Account Number");
      fraAutoAcc_[i]->field()->setFocus();
      return;
    }
    shortcuts.auto_bal[i] = number.value_or(0);
  }
  for (int i = 0; i < 4; ++i) {
    const auto number = fraDefDim_[i]->number();
    if (fraDefDim_[i]->isVisibleTo(this) && !fraDefDim_[i]->text().isEmpty() && !number) {
      messages_.Warning("Error in " + acc_.codes().LevelCaption(acc_.state.prog_lang, i + 2, false));
      fraDefDim_[i]->field()->setFocus();
      return;
    }
    shortcuts.def_dims[i] = number.value_or(0);
  }
  if (auto stored = vouchers::StoreEntryShortcuts(acc_, shortcuts); !stored) {
    messages_.Warning(stored.error());
    return;
  }
  accept();
}

bool OpenAutoVoucherAid(accounting::Accounting& acc, Messages& messages, QWidget* parent) {
  TfrmAutoVoucherAid window(acc, messages, parent);
  return window.exec() == QDialog::Accepted;
}

}  // namespace qv::desktop
