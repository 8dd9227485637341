/*
 * Builds the recalculation dialog and runs the core recalculation from it. The constructor lays
 * out the currency choice, the opening balance check box and the two buttons, then FormShow fills
 * the list with the profile's currencies after the native one and selects the one remembered in
 * the accounting state. btnUpdateClick stores the choice back, runs recalc::RecalculateBalances
 * with an error list window and records whether the run succeeded. done then shows the failure
 * text once if the recalculation mark still asks for a recalculation. OpenRecalcWindow, registered
 * for DataWindow::kRecalculate, shows the dialog modally and refreshes the data windows and the
 * main window's information afterwards.
 */
#include "desktop/recalc/recalc_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/recalc_mark.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/main_window.h"
#include "desktop/app/shell.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/form_widgets.h"
#include "recalc/recalculation.h"

namespace qv::desktop {
namespace {

// Heading of the error list, which is shown after every run, including one that throws.
constexpr char kErrorListLine[] = "Please correct these errors and then recalculate.";
// Shown when the currency list is empty, which is the case when the profile lists only the native
// currency.
constexpr char kNoForeignCurrency[] =
    "The organisation has no foreign currency:\nthe foreign ledgers cannot be recalculated.";

// What the choice below "Select budget currency" means for the figures.
constexpr char kCurrencyNote[] = "Every ledger keeps its foreign figures in this currency.";

}  // namespace

TfrmUpdate::TfrmUpdate(Shell& shell, QWidget* parent) : QDialog(parent), shell_(shell) {
  setObjectName("frmUpdate");
  setWindowTitle("Update / recalculate transactions");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* label = new QLabel("Select budget currency:", this);
  cmbCurrency_ = new QComboBox(this);
  cmbCurrency_->setObjectName("cmbCurrency");
  label->setBuddy(cmbCurrency_);
  auto* note = new QLabel(kCurrencyNote, this);
  note->setObjectName("lblCurrencyNote");
  note->setWordWrap(true);
  ckOpenBal_ = new QCheckBox("Perform accounts' opening balance check", this);
  ckOpenBal_->setObjectName("ckOpenBal");
  btnUpdate_ = new QPushButton("&Go ahead", this);
  btnUpdate_->setObjectName("btnUpdate");
  btnUpdate_->setDefault(true);
  btnExit_ = new QPushButton("&Cancel", this);
  btnExit_->setObjectName("btnExit");
  connect(btnUpdate_, &QPushButton::clicked, this, &TfrmUpdate::btnUpdateClick);
  connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  auto* currency = new QHBoxLayout;
  currency->addWidget(label);
  currency->addWidget(cmbCurrency_, 1);
  layout->addLayout(currency);
  layout->addWidget(note);
  layout->addWidget(ckOpenBal_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnUpdate_);
  buttons->addWidget(btnExit_);
  layout->addLayout(buttons);
  // Wide enough for the whole caption in the title bar (with the program's
  // name and the frame's buttons).
  const int title_width =
      fontMetrics().horizontalAdvance(windowTitle() + " \u2014 " + QApplication::applicationDisplayName());
  // The spacer has zero height and a fixed width, so it only widens the dialog; the extra 120
  // pixels are the room left for the frame's buttons.
  layout->addItem(new QSpacerItem(title_width + 120, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));

  FormShow();
  // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmUpdate::FormShow() {
  // The foreign currencies: the list without its first entry, the native one.
  const auto& currencies = shell_.acc().profile().currencies;
  cmbCurrency_->clear();
  for (size_t i = 1; i < currencies.size(); ++i) cmbCurrency_->addItem(Q(currencies[i].code));
  // The state keeps an index into the profile's full list, where 0 is the native currency, while
  // the combo starts at entry 1; for example a stored 3 selects combo entry 2, which is
  // currencies[3]. A stored 0 or an index past the list falls back to the first foreign currency;
  // with an empty list the combo stays at -1.
  const int remembered = shell_.acc().state.updated_currency - 1;
  cmbCurrency_->setCurrentIndex(remembered >= 0 && remembered < cmbCurrency_->count() ? remembered : 0);
  ckOpenBal_->setChecked(false);
}

void TfrmUpdate::btnUpdateClick() {
  auto& acc = shell_.acc();
  // An empty list leaves the index at -1, which is refused here before anything is recalculated.
  if (cmbCurrency_->currentIndex() < 0) {
    shell_.messages().Error(kNoForeignCurrency);
    return;
  }
  // The inverse of FormShow's mapping (combo entry 0 is stored as 1); it is stored before the run,
  // so the choice is kept even when the run fails.
  acc.state.updated_currency = cmbCurrency_->currentIndex() + 1;
  recalc::RecalcOptions options;
  options.check_opening_balances = ckOpenBal_->isChecked();
  ErrorListWindow errors(this);
  // Starts as an error with an empty text; the recalculation's result replaces it, and if that
  // call throws the exception leaves the method instead.
  Result<recalc::RecalcOutcome> outcome = Error{""};
  try {
    outcome = recalc::RecalculateBalances(acc, errors, options);
  } catch (...) {
    // The problems found before the failure are still worth reading.
    errors.ShowModal(kErrorListLine);
    throw;
  }
  errors.ShowModal(kErrorListLine);
  // Errors that are returned rather than thrown go to the messages; a returned outcome still needs
  // its own success flag to count as succeeded.
  if (!outcome) shell_.messages().Error(outcome.error());
  succeeded_ = outcome && outcome->success;
  // accept ends in done, which reads succeeded_, so the flag must be set before this call.
  accept();
}

void TfrmUpdate::done(int result) {
  // closed_ lets the check run only once even if done is called again. Cancel also ends here with
  // succeeded_ false, so cancelling while the data still needs a recalculation shows the failure
  // text.
  if (!closed_) {
    closed_ = true;
    if (!succeeded_ && shell_.acc().recalc_mark().NeedsRecalc()) shell_.messages().Error(recalc::kRecalcFailedText);
  }
  QDialog::done(result);
}

void OpenRecalcWindow(Shell& shell, QWidget* main) {
  {
    // The inner block destroys the dialog before the data windows and the main window's
    // information are refreshed.
    TfrmUpdate dialog(shell, main);
    dialog.exec();
  }
  RefreshDataWindows();
  // When `main` is not the main menu window only the data windows are refreshed.
  if (auto* menu = qobject_cast<TfrmAccMenu*>(main)) menu->RefreshInfo();
}

namespace {
// A namespace-scope registrar, constructed during static initialisation, ties OpenRecalcWindow to
// DataWindow::kRecalculate.
const DataWindowRegistrar kRegistrar(DataWindow::kRecalculate, OpenRecalcWindow);
}  // namespace

}  // namespace qv::desktop
