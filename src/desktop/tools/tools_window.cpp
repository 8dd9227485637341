/*
 * Builds the four-page tools dialog and drives it from the open accounting's state. The
 * constructor builds each page and wires every button to its slot, then calls FormShow. FormShow
 * rereads the lock month, the user's rights level and the own office, refills the month and office
 * lists and sets every enabled state. UpdateTransferButtons then narrows the transfer buttons to
 * the chosen months and offices, and it runs again whenever one of those lists changes. Actions
 * call the core or the transfer helpers and report failures through the shell's messages, while
 * OpenToolsWindow keeps one instance and reuses it across openings.
 */
#include "desktop/tools/tools_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/text_register.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/main_window.h"
#include "desktop/app/shell.h"
#include "desktop/tools/saft_export.h"
#include "desktop/tools/year_end_dialogs.h"
#include "desktop/transfer/transfer_actions.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "recalc/month_lock.h"
#include "tools/month_lock_question.h"
#include "tools/next_year.h"
#include "tools/reindex.h"
#include "users/users.h"

namespace qv::desktop {
namespace {

constexpr char kNotAvailable[] = "This function is not available yet.";
// Twelve months plus a thirteenth period; in the month lists, index i stands for period i + 1.
constexpr int kWholeYear = 13;

QLabel* WrappedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// Refills all 13 period names, so a list index is always the period minus one.
void FillMonths(QComboBox* box) {
  box->clear();
  for (int period = 1; period <= kWholeYear; ++period) box->addItem(Q(accounting::PeriodName(period)));
}

}  // namespace

// Ends with FormShow, so the window opens already filled for the current login and lock month.
TfrmTools::TfrmTools(Shell& shell, QWidget* parent) : QDialog(parent), shell_(shell) {
  setObjectName("frmTools");
  setWindowTitle("Tools");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pgTools");
  pages_->addTab(UtilitiesPage(), "&Utilities");
  pages_->addTab(InformationPage(), "&Information");
  pages_->addTab(MaintenancePage(), "&Maintenance");
  pages_->addTab(TransferPage(), "Transfer");
  btnClose_ = NamedButton(this, "btnClose", "&Close");
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose_);
  layout->addLayout(buttons);
  RememberGeometry(this, "Tools", QSize(620, 460));
  FormShow();
}

QWidget* TfrmTools::UtilitiesPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  btnReIndex_ = NamedButton(page, "btnReIndex", "Re&Index");
  connect(btnReIndex_, &QPushButton::clicked, this, &TfrmTools::btnReIndexClick);
  layout->addWidget(btnReIndex_, 0, Qt::AlignLeft);
  layout->addWidget(
      WrappedLabel("Clicking this button will reindex all data files for this accounting.  Do this if "
                   "you suspect that your data has become corrupted.",
                   page));
  layout->addSpacing(16);
  auto* attention = new QLabel("Attention!", page);
  QFont bold = attention->font();
  bold.setBold(true);
  attention->setFont(bold);
  layout->addWidget(attention);
  layout->addWidget(
      WrappedLabel("Clicking the RESTORE button asks for the folder of a backup file and will "
                   "overwrite the current accounting with the version in that file!",
                   page));
  btnRestore_ = NamedButton(page, "btnRestore", "&Restore");
  connect(btnRestore_, &QPushButton::clicked, this, &TfrmTools::btnRestoreClick);
  layout->addWidget(btnRestore_, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

QWidget* TfrmTools::InformationPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  // Adds a caption, a selectable wrapped label and a Clipboard button for one folder, and stores
  // the new label through the reference so FormShow can fill it later.
  auto path_row = [&](const char* caption, const char* name, QLabel*& label) {
    layout->addWidget(new QLabel(caption, page));
    auto* row = new QHBoxLayout;
    label = new QLabel(page);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    // name + 3 skips the first three characters, so lblProgPath gives the button name
    // btnCopyProgPath.
    auto* copy = NamedButton(page, (std::string("btnCopy") + (name + 3)).c_str(), "Clipboard");
    // label was assigned just above, so the lambda holds the new label and copies whatever text
    // FormShow last put there.
    connect(copy, &QPushButton::clicked, this, [label] { QApplication::clipboard()->setText(label->text()); });
    row->addWidget(label, 1);
    row->addWidget(copy);
    layout->addLayout(row);
    layout->addSpacing(12);
  };
  path_row("Location of this software's program files:", "lblProgPath", lblProgPath_);
  path_row("Location of this software's data files:", "lblDataPath", lblDataPath_);
  layout->addStretch();
  return page;
}

QWidget* TfrmTools::MaintenancePage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  // The caption starts empty; FormShow sets it from the lock month on every refresh.
  btnLockMonth_ = NamedButton(page, "btnLockMonth", "");
  connect(btnLockMonth_, &QPushButton::clicked, this, &TfrmTools::btnLockMonthClick);
  layout->addWidget(btnLockMonth_);
  lbl_lock_ = WrappedLabel(
      "Use the above button to lock months from further voucher / accounts additions and "
      "amendments.  Reports covering unlocked periods will be unreliable and thus are marked "
      "accordingly as 'Preliminary'",
      page);
  lbl_lock_->setObjectName("lblLock");
  layout->addWidget(lbl_lock_);
  layout->addSpacing(8);
  btnPurge_ = NamedButton(page, "btnPurge", "Purge unused transaction texts");
  connect(btnPurge_, &QPushButton::clicked, this, &TfrmTools::btnPurgeClick);
  layout->addWidget(btnPurge_);
  btnConfig_ = NamedButton(page, "btnConfig", "Program Configuration (admin only)");
  connect(btnConfig_, &QPushButton::clicked, this, &TfrmTools::btnConfigClick);
  layout->addWidget(btnConfig_);
  auto* saft = NamedButton(page, "btnExportSaft", "Export SAF-T...");
  // The export gets the shell and uses this window as the parent of its dialogs.
  connect(saft, &QPushButton::clicked, this, [this] { ExportSaft(shell_, this); });
  layout->addWidget(saft);
  layout->addStretch();
  return page;
}

QWidget* TfrmTools::TransferPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);

  auto* exp = new QGroupBox("Export movements to main office", page);
  pnl_export_ = exp;
  exp->setObjectName("pnlExport");
  auto* exp_row = new QHBoxLayout(exp);
  cmbExpMonth_ = new QComboBox(exp);
  cmbExpMonth_->setObjectName("cmbExpMonth");
  btnExport_ = NamedButton(exp, "btnExport", "Export now!");
  ckDebug_ = new QCheckBox("Debug transfer", exp);
  ckDebug_->setObjectName("ckDebug");
  exp_row->addWidget(new QLabel("Month:", exp));
  exp_row->addWidget(cmbExpMonth_);
  exp_row->addWidget(btnExport_);
  exp_row->addWidget(ckDebug_);
  exp_row->addStretch();
  layout->addWidget(exp);

  auto* imp = new QGroupBox("Import movements from external office", page);
  pnl_import_ = imp;
  imp->setObjectName("pnlImport");
  auto* imp_row = new QHBoxLayout(imp);
  cmbImpMonth_ = new QComboBox(imp);
  cmbImpMonth_->setObjectName("cmbImpMonth");
  cmbImpOffice_ = new QComboBox(imp);
  cmbImpOffice_->setObjectName("cmbImpOffice");
  btnImport_ = NamedButton(imp, "btnImport", "Import now!");
  imp_row->addWidget(new QLabel("Month:", imp));
  imp_row->addWidget(cmbImpMonth_);
  imp_row->addWidget(new QLabel("Office:", imp));
  imp_row->addWidget(cmbImpOffice_, 1);
  imp_row->addWidget(btnImport_);
  layout->addWidget(imp);

  auto* plan = new QGroupBox(page);
  auto* plan_rows = new QGridLayout(plan);
  btnTransferTo_ = NamedButton(plan, "btnTransferTo", "Export this accounting plan");
  cmbTransferFrom_ = new QComboBox(plan);
  cmbTransferFrom_->setObjectName("cmbTransferFrom");
  // With no current index the placeholder shows, and UpdateTransferButtons keeps the plan import
  // button off until an office is picked.
  cmbTransferFrom_->setPlaceholderText("Select Office");
  btnTransferFrom_ = NamedButton(plan, "btnTransferFrom", "Import updated accounting plans from");
  plan_rows->addWidget(btnTransferTo_, 0, 0);
  plan_rows->addWidget(btnTransferFrom_, 1, 0);
  plan_rows->addWidget(cmbTransferFrom_, 1, 1);
  layout->addWidget(plan);
  layout->addStretch();

  connect(btnExport_, &QPushButton::clicked, this, &TfrmTools::btnExportClick);
  connect(btnImport_, &QPushButton::clicked, this, &TfrmTools::btnImportClick);
  connect(btnTransferTo_, &QPushButton::clicked, this, &TfrmTools::btnTransferToClick);
  connect(btnTransferFrom_, &QPushButton::clicked, this, &TfrmTools::btnTransferFromClick);
  // Any change of month or office re-evaluates the transfer buttons; FormShow blocks these signals
  // while refilling and then calls UpdateTransferButtons once.
  for (auto* box : {cmbExpMonth_, cmbImpMonth_, cmbImpOffice_, cmbTransferFrom_})
    connect(box, &QComboBox::currentIndexChanged, this, &TfrmTools::UpdateTransferButtons);
  return page;
}

void TfrmTools::FormShow() {
  auto& acc = shell_.acc();
  // Every refresh returns to the first page.
  pages_->setCurrentIndex(0);
  const int locked_until = acc.state.locked_until;
  const bool accounts_rights = acc.login.rights_level >= accounting::kManageAccounts;
  // The own office code is the two characters at positions 3 and 4 of the prefix, so XYZ07 gives
  // 07; a shorter prefix gives an empty code. If no office is found, both transfer panels stay
  // disabled.
  const std::string own_code = acc.prefix().size() >= 5 ? acc.prefix().substr(3, 2) : "";
  const auto* office = acc.profile().FindOffice(own_code);

  for (auto* box : {cmbExpMonth_, cmbImpMonth_}) {
    // Blocked so that a cleared or half-filled list doesn't run UpdateTransferButtons before all
    // lists are ready.
    const QSignalBlocker block(box);
    FillMonths(box);
  }
  // Export starts at the last locked month: locked_until 4 gives index 3, which is period 4. With
  // nothing locked (0), the clamp picks period 1 and the export button stays off.
  cmbExpMonth_->setCurrentIndex(std::clamp(locked_until, 1, kWholeYear) - 1);
  // Import starts at the first open month: locked_until 4 gives index 4, which is period 5. At 13
  // the index stays at 12 (period 13), which is not above the lock, so the import button stays
  // off.
  cmbImpMonth_->setCurrentIndex(std::min(locked_until, kWholeYear - 1));
  {
    const QSignalBlocker block_imp(cmbImpOffice_), block_from(cmbTransferFrom_);
    cmbImpOffice_->clear();
    cmbTransferFrom_->clear();
    // The own office is left out of both lists; the import list also keeps only offices whose
    // AllowsExport is true.
    for (const auto& o : acc.profile().offices) {
      if (o.code != own_code && o.AllowsExport()) cmbImpOffice_->addItem(Q(o.name), Q(o.code));
      if (o.code != own_code) cmbTransferFrom_->addItem(Q(o.name), Q(o.code));
    }
    // An empty list gets no selection, which keeps the movement import button off.
    cmbImpOffice_->setCurrentIndex(cmbImpOffice_->count() > 0 ? 0 : -1);
    cmbTransferFrom_->setCurrentIndex(-1);
  }
  // Each panel needs the accounts right and the own office's import or export permission; export
  // also needs at least one locked month.
  pnl_import_->setEnabled(accounts_rights && office && office->AllowsImport());
  pnl_export_->setEnabled(locked_until > 0 && accounts_rights && office && office->AllowsExport());

  btnLockMonth_->setText(Q(recalc::LockButtonCaption(locked_until)));
  // Once all 13 periods are locked there is nothing left to lock, so the button and its
  // explanation turn grey.
  btnLockMonth_->setEnabled(accounts_rights && locked_until < kWholeYear);
  lbl_lock_->setEnabled(locked_until < kWholeYear);
  btnRestore_->setEnabled(accounts_rights);
  btnConfig_->setEnabled(accounts_rights);

  lblProgPath_->setText(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
  lblDataPath_->setText(Q(acc.database().Location()));
  UpdateTransferButtons();
}

void TfrmTools::UpdateTransferButtons() {
  const int locked_until = shell_.acc().state.locked_until;
  // Index plus one turns the list position into a period; an empty list gives index -1, which is
  // month 0, and the range test rejects it.
  const int export_month = cmbExpMonth_->currentIndex() + 1;
  const int import_month = cmbImpMonth_->currentIndex() + 1;
  // Only locked months are exported, and movements only come into open ones.
  btnExport_->setEnabled(export_month >= 1 && export_month <= locked_until);
  btnImport_->setEnabled(import_month > locked_until && cmbImpOffice_->currentIndex() >= 0);
  btnTransferFrom_->setEnabled(cmbTransferFrom_->currentIndex() >= 0);
}

void TfrmTools::NotAvailable() { shell_.messages().Information(kNotAvailable); }

// Only the direct parent is checked; under any other parent nothing is refreshed.
void TfrmTools::RefreshMainWindow() {
  if (auto* menu = qobject_cast<TfrmAccMenu*>(parentWidget())) menu->RefreshInfo();
}

// Only failures are reported; a successful rebuild shows nothing.
void TfrmTools::btnReIndexClick() {
  auto rebuilt = tools::RebuildAllIndexes(shell_.acc());
  if (!rebuilt) shell_.messages().Error(rebuilt.error());
}

void TfrmTools::btnLockMonthClick() {
  auto& acc = shell_.acc();
  // A fully locked year has nothing left to lock.
  if (acc.state.locked_until >= kWholeYear) return;
  // Collects the errors met while locking; they are shown after the step, whether it returns or
  // throws.
  ErrorListWindow errors(this);
  Result<std::optional<int>> locked = Error{""};
  // If the lock step throws, the collected errors are still shown before the exception is passed
  // on.
  try {
    locked = tools::AskAndLockNextMonth(acc, errors);
  } catch (...) {
    errors.ShowModal("Please correct these errors and then recalculate.");
    throw;
  }
  errors.ShowModal("Please correct these errors and then recalculate.");
  // Only a failed result is reported; a successful one, whatever it holds, goes on to the refresh
  // below.
  if (!locked) shell_.messages().Error(locked.error());
  // FormShow switches to the first page, so the Maintenance page (index 2) is selected again
  // afterwards. The main window then shows the new lock month.
  FormShow();
  pages_->setCurrentIndex(2);
  RefreshMainWindow();
}

void TfrmTools::btnPurgeClick() {
  auto purged = shell_.acc().text_register().PurgeTransactionTexts("");
  if (!purged) shell_.messages().Error(purged.error());
}

void TfrmTools::btnConfigClick() {
  // If no setup window is registered, the user is told the function isn't available.
  const auto* open = FindDataWindow(DataWindow::kSetup);
  if (!open) {
    NotAvailable();
    return;
  }
  // The setup window takes this window's place while it is open.
  QWidget* main = parentWidget();
  hide();
  (*open)(shell_, main);
  RefreshMainWindow();
  if (!shell_.acc().login.LoggedIn()) return;  // the setup window's guard logged the user off
  // Rights or the lock month may have changed in the setup window, so everything is read again
  // before the window reappears.
  FormShow();
  show();
}

void TfrmTools::btnRestoreClick() {
  // The restored accounting needs a new login: this window closes with the old one.
  if (RunRestore(shell_, this)) close();
}

void TfrmTools::btnExportClick() {
  // List index plus one is the period.
  RunMovementExport(shell_, this, cmbExpMonth_->currentIndex() + 1, ckDebug_->isChecked());
}

void TfrmTools::btnImportClick() {
  // The office code is stored as item data, so the import gets the chosen entry's code, not its
  // name.
  RunMovementImport(shell_, this, cmbImpMonth_->currentIndex() + 1,
                    cmbImpOffice_->currentData().toString().toStdString());
}

void TfrmTools::btnTransferToClick() { RunPlanExport(shell_, this); }

void TfrmTools::btnTransferFromClick() {
  RunPlanImport(shell_, this, cmbTransferFrom_->currentData().toString().toStdString());
}

void OpenToolsWindow(Shell& shell, QWidget* main) {
  // One instance for the process, held by a QPointer so it reads null once Qt has deleted the
  // window, for example together with its parent.
  static QPointer<TfrmTools> window;
  // A window built for another main window is deleted and rebuilt with the new parent; an existing
  // one is only refreshed by FormShow.
  if (!window || window->parentWidget() != main) {
    delete window;
    window = new TfrmTools(shell, main);
    // Closing only hides the window, so the same instance comes back at the next opening.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
  } else {
    window->FormShow();
  }
  window->show();
  window->raise();
  window->activateWindow();
}

namespace {
// Registers OpenToolsWindow for the tools entry during static initialisation.
const DataWindowRegistrar kRegistrar(DataWindow::kTools, OpenToolsWindow);
}  // namespace

}  // namespace qv::desktop
