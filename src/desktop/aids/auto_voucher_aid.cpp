/*
 * Builds a modal form for the voucher entry shortcuts: two autobalance names with their accounts,
 * and up to four default dimension values. The constructor reads the stored shortcuts once through
 * vouchers::ReadEntryShortcuts and fills the fields. Save reads every field back and checks that
 * each non-empty account field resolves to a number. It then writes the whole set with
 * vouchers::StoreEntryShortcuts before accepting. A failed check or a failed store shows a warning
 * and leaves the dialog open, so nothing is written in part.
 */
#include "desktop/aids/auto_voucher_aid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "desktop/aids/account_entry.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "vouchers/entry_aids.h"

namespace qv::desktop {
namespace {

// Register of each default dimension field, in the order of fra_def_dim_; entry i belongs to level
// i + 2.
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
  // Two autobalance slots, matching the two entries of auto_name and auto_bal in the stored
  // shortcuts.
  for (int i = 0; i < 2; ++i) {
    ed_auto_name_[i] = new QLineEdit(Q(shortcuts.auto_name[i]), this);
    ed_auto_name_[i]->setObjectName(kNameFields[i]);
    ed_auto_name_[i]->setMaxLength(static_cast<int>(vouchers::kAutoNameWidth));
    fra_auto_acc_[i] = new TfraAccount(this);
    fra_auto_acc_[i]->setObjectName(kAccFields[i]);
    fra_auto_acc_[i]->Setup("Account:", acc.table("tblAccount"), false, {},
                            [&acc](const db::Record& r) { return Q(acc.display_texts().NoNameText("tblAccount", r)); });
    // A zero account means the slot is unset, so the field stays empty instead of showing 0.
    if (shortcuts.auto_bal[i] != 0) fra_auto_acc_[i]->SetText(QString::number(shortcuts.auto_bal[i]));
    form->addRow(QString("Autobalance %1 Name:").arg(i + 1), ed_auto_name_[i]);
    form->addRow(QString(), fra_auto_acc_[i]);
  }
  static const char* const kDimFields[] = {"fraDefDept", "fraDefDim1", "fraDefDim2", "fraDefDim3"};
  for (int i = 0; i < 4; ++i) {
    // Dimension fields start at level 2, so fra_def_dim_[0] (tblDept) is level 2 and
    // fra_def_dim_[3] (tblDim3) is level 5.
    const int level = i + 2;
    const std::string component = kDimTables[i];
    const bool packed = acc.codes().IsAlphaLevelNo(level);
    fra_def_dim_[i] = new TfraAccount(this);
    fra_def_dim_[i]->setObjectName(kDimFields[i]);
    // Hidden frames are still created and added to the form, so no entry of fra_def_dim_ is null
    // when Save reads all four.
    fra_def_dim_[i]->setVisible(acc.codes().ShowLevelControls(i));
    form->addRow(fra_def_dim_[i]);
    // The registers of levels not in use need not exist.
    if (!acc.codes().ShowLevelControls(i)) continue;
    fra_def_dim_[i]->Setup(
        Q("Default " + acc.codes().LevelCaption(acc.state.prog_lang, level, false)), acc.table(component), packed, {},
        [&acc, component](const db::Record& r) { return Q(acc.display_texts().NoNameText(component, r)); });
    // The stored value is a number; NumberToKeyText turns it into the key text the field shows for
    // this level.
    if (shortcuts.def_dims[i] != 0)
      fra_def_dim_[i]->SetText(Q(acc.codes().NumberToKeyText(level, shortcuts.def_dims[i])));
  }
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btn_ok_ = new QPushButton("OK/Save", this);
  btn_ok_->setObjectName("btnOK");
  btnCancel_ = new QPushButton("Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  // With auto-default off, Enter in a field does not press OK and save by accident.
  btn_ok_->setAutoDefault(false);
  btnCancel_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(btn_ok_);
  buttons->addWidget(btnCancel_);
  layout->addLayout(buttons);
  connect(btn_ok_, &QPushButton::clicked, this, &TfrmAutoVoucherAid::Save);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Passes the size hint, widened to at least 520 pixels, under the key EntryShortcuts.
  RememberGeometry(this, "EntryShortcuts", sizeHint().expandedTo({520, 0}));
}

// Fills a fresh EntryShortcuts from the fields alone; the values read when the dialog opened are
// not reused.
void TfrmAutoVoucherAid::Save() {
  vouchers::EntryShortcuts shortcuts;
  for (int i = 0; i < 2; ++i) {
    shortcuts.auto_name[i] = ed_auto_name_[i]->text().trimmed().toStdString();
    const auto number = fra_auto_acc_[i]->number();
    // An empty field is allowed and stores 0. Text that number() cannot resolve stops the save and
    // puts the focus on that field, before anything is stored.
    if (!fra_auto_acc_[i]->text().isEmpty() && !number) {
      messages_.Warning("Error in Account Number");
      fra_auto_acc_[i]->field()->setFocus();
      return;
    }
    shortcuts.auto_bal[i] = number.value_or(0);
  }
  for (int i = 0; i < 4; ++i) {
    const auto number = fra_def_dim_[i]->number();
    // Hidden levels skip the check, so a value in a hidden field never blocks the save; the
    // warning names the level, e.g. level 3 for the second field.
    if (fra_def_dim_[i]->isVisibleTo(this) && !fra_def_dim_[i]->text().isEmpty() && !number) {
      messages_.Warning("Error in " + acc_.codes().LevelCaption(acc_.state.prog_lang, i + 2, false));
      fra_def_dim_[i]->field()->setFocus();
      return;
    }
    shortcuts.def_dims[i] = number.value_or(0);
  }
  // Only a successful store closes with Accepted.
  if (auto stored = vouchers::StoreEntryShortcuts(acc_, shortcuts); !stored) {
    messages_.Warning(stored.error());
    return;
  }
  accept();
}

bool OpenAutoVoucherAid(accounting::Accounting& acc, Messages& messages, QWidget* parent) {
  TfrmAutoVoucherAid window(acc, messages, parent);
  // Accepted comes only from Save after a successful store; Cancel and closing the window give
  // Rejected.
  return window.exec() == QDialog::Accepted;
}

}  // namespace qv::desktop
