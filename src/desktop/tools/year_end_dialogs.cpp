/*
 * Builds the two year-end choice dialogs from the open accounting's settings and turns their
 * widgets into choice structures. Both dialogs show the same bold title with the current and next
 * year. Both end with Continue, the default button, and Cancel, which accept or reject the dialog.
 * The caller runs a dialog and then reads Choice(), which only reads the widgets' final states;
 * the dialogs change no data themselves.
 */
#include "desktop/tools/year_end_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/year_end_marks.h"
#include "desktop/widgets/form_widgets.h"
#include "tools/next_year.h"

namespace qv::desktop {
namespace {

QLabel* TitleLine(accounting::Accounting& acc, QWidget* parent) {
  const auto years = tools::YearsOf(acc);
  auto* title = new QLabel(Q(fmt::format("Transferring from {} to {}!", years.year, years.next)), parent);
  title->setObjectName("lblTitle");
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  return title;
}

QHBoxLayout* ContinueAndCancel(QDialog* dialog) {
  auto* go = NamedButton(dialog, "btnContinue", "Continue");
  // The default button, so Enter accepts the dialog.
  go->setDefault(true);
  auto* cancel = NamedButton(dialog, "btnCancel", "Cancel");
  QObject::connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(go);
  row->addWidget(cancel);
  return row;
}

}  // namespace

TfrmNameCopy::TfrmNameCopy(accounting::Accounting& acc, QWidget* parent) : QDialog(parent) {
  setObjectName("frmNameCopy");
  setWindowTitle("Transfer data from last year ....");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TitleLine(acc, this));
  auto* group = new QGroupBox("What to copy.....", this);
  auto* grid = new QGridLayout(group);
  const auto& profile = acc.profile();
  int n = 0;
  // One checkbox per copy item, all ticked at first.
  for (const auto& item : tools::NameCopyItems()) {
    std::string caption = item.caption;
    // Items of dimension level 2 and above take the profile's caption for that level in the native
    // language, when it has one.
    if (item.dimension_level >= 2) {
      const std::string level = profile.LevelCaption(item.dimension_level, profile.native_language);
      if (!level.empty()) caption = level;
    }
    auto* box = new QCheckBox(Q(caption), group);
    // Named from the first component minus its first three characters, so tblUnits gives ckUnits;
    // every item needs at least one component.
    box->setObjectName(Q("ck" + item.components.front().substr(3)));
    box->setChecked(true);
    // Levels the accounting doesn't use stay disabled, and Choice skips disabled boxes even though
    // they are ticked.
    box->setEnabled(item.dimension_level < acc.dim_level_count());
    if (item.dimension_level == 2) {
      // A click on the department turns it grey: not copied; another click ticks it again.
      box->setTristate(true);
      // clicked comes after Qt's own tristate step. From Checked, Qt goes to Unchecked, which this
      // turns into PartiallyChecked. From PartiallyChecked, Qt goes to Checked, which stays. The
      // box thus alternates between ticked and grey and is never left unticked.
      connect(box, &QCheckBox::clicked, box,
              [box] { box->setCheckState(box->checkState() == Qt::Unchecked ? Qt::PartiallyChecked : Qt::Checked); });
    }
    boxes_.emplace_back(box, &item);
    // Eight rows per column: items 0 to 7 fill column 0, and item 8 starts column 1 at row 0.
    grid->addWidget(box, n % 8, n / 8);
    ++n;
  }
  ck_texts_ = new QCheckBox("Copy most used transaction texts", group);
  ck_texts_->setObjectName("ckTexts");
  ck_texts_->setChecked(true);
  edt_texts_min_ = NamedEdit(group, "edtTextsMin", 5);
  // Accepts whole numbers from 0 to 65535; the default is 6.
  edt_texts_min_->setValidator(new QIntValidator(0, 65535, edt_texts_min_));
  edt_texts_min_->setText("6");
  edt_texts_min_->setMaximumWidth(60);
  // The minimum count can be edited only while texts are copied.
  connect(ck_texts_, &QCheckBox::toggled, edt_texts_min_, &QWidget::setEnabled);
  auto* texts = new QHBoxLayout;
  texts->addWidget(new QLabel("Transfer only texts used at least", group));
  texts->addWidget(edt_texts_min_);
  texts->addWidget(new QLabel("times", group));
  texts->addStretch();
  grid->addWidget(ck_texts_, 8, 0, 1, 2);
  grid->addLayout(texts, 9, 0, 1, 2);
  layout->addWidget(group);
  layout->addLayout(ContinueAndCancel(this));
  // The dialog is held at the size its layout needs.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

tools::NameCopyChoice TfrmNameCopy::Choice() const {
  tools::NameCopyChoice choice;
  // Only enabled, fully ticked boxes count; all components of their items are added to the choice.
  for (const auto& [box, item] : boxes_)
    if (box->isEnabled() && box->checkState() == Qt::Checked)
      choice.components.insert(item->components.begin(), item->components.end());
  choice.texts = ck_texts_->isChecked();
  // An empty field counts as a minimum of 0.
  choice.texts_min = edt_texts_min_->text().isEmpty() ? 0 : edt_texts_min_->text().toInt();
  return choice;
}

TfrmBalCopy::TfrmBalCopy(accounting::Accounting& acc, QWidget* parent) : QDialog(parent) {
  setObjectName("frmBalCopy");
  setWindowTitle("Transfer balances to next year...");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TitleLine(acc, this));
  auto* group = new QGroupBox("What to transfer", this);
  auto* items = new QVBoxLayout(group);
  auto box = [&](const char* name, const char* caption, bool ticked) {
    auto* b = new QCheckBox(caption, group);
    b->setObjectName(name);
    b->setChecked(ticked);
    items->addWidget(b);
    return b;
  };
  ck_accounts_ = box("ckAccounts", "Accounts closing balances", true);
  ck_deb_cred_ = box("ckDebCred", "Debtors/creditors closing balances", true);
  ck_rates_ = box("ckRates", "Currency closing exchange rates", true);
  auto* budget = new QHBoxLayout;
  ck_budget_ = new QCheckBox("Copy Budget version", group);
  ck_budget_->setObjectName("ckBudget");
  cmb_budget_ = new QComboBox(group);
  cmb_budget_->setObjectName("cmbBudget");
  // Versions 1 to 4, so index plus one is the version.
  for (const char* v : {"1", "2", "3", "4"}) cmb_budget_->addItem(v);
  // The current budget is preselected, clamped to 1 to 4: 0 gives version 1, and 7 gives version
  // 4.
  cmb_budget_->setCurrentIndex(std::clamp(acc.state.current_budget, 1, 4) - 1);
  budget->addWidget(ck_budget_);
  budget->addWidget(cmb_budget_);
  budget->addWidget(new QLabel("to next year", group));
  budget->addStretch();
  items->addLayout(budget);
  layout->addWidget(group);
  // The year's result goes to an equity account with the accounts' balances.
  if (const auto result_account = accounting::ResultAccount(acc)) {
    auto* shown = new QLabel(
        QString::fromStdString(fmt::format("The year's result is transferred to account {}.", *result_account)),
        this);
    shown->setObjectName("lblResultAccount");
    layout->addWidget(shown);
  } else {
    // Without a preset result account the user must type one; the validator allows 1 to
    // 2147483647.
    auto* row = new QHBoxLayout;
    ed_result_account_ = new QLineEdit(this);
    ed_result_account_->setObjectName("edResultAccount");
    ed_result_account_->setValidator(new QIntValidator(1, 2147483647, ed_result_account_));
    ed_result_account_->setMaximumWidth(100);
    auto* label = new QLabel("Equity account for the year's &result:", this);
    label->setBuddy(ed_result_account_);
    row->addWidget(label);
    row->addWidget(ed_result_account_);
    row->addStretch();
    layout->addLayout(row);
  }
  auto* note =
      new QLabel("NOTE  You cannot transfer any balances after you have closed next year's JANUARY account!", this);
  note->setObjectName("lblNote");
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addLayout(ContinueAndCancel(this));
  setMinimumWidth(420);
  if (ed_result_account_) {
    // Continue waits for the account while the accounts' balances are ticked.
    auto* go = findChild<QPushButton*>("btnContinue");
    auto update = [this, go] {
      go->setEnabled(!ck_accounts_->isChecked() || !ed_result_account_->text().isEmpty());
    };
    connect(ck_accounts_, &QCheckBox::toggled, this, update);
    connect(ed_result_account_, &QLineEdit::textChanged, this, update);
    // Runs once, so Continue starts disabled while the accounts box is ticked and the field is
    // empty.
    update();
  }
}

tools::BalanceChoice TfrmBalCopy::Choice() const {
  tools::BalanceChoice choice;
  choice.accounts = ck_accounts_->isChecked();
  choice.debcred = ck_deb_cred_->isChecked();
  choice.rates = ck_rates_->isChecked();
  // 0 means no budget is copied; otherwise it is index plus one, so index 1 gives version 2.
  choice.budget_version = ck_budget_->isChecked() ? cmb_budget_->currentIndex() + 1 : 0;
  // Left unset when the account was not asked, or when the field was left empty because the
  // accounts' balances are not carried forward.
  if (ed_result_account_ && !ed_result_account_->text().isEmpty())
    choice.result_account = ed_result_account_->text().toLongLong();
  return choice;
}

}  // namespace qv::desktop
