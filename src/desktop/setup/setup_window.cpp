/*
 * Builds the setup dialog's eight tab pages and sends their buttons to the core's year-end,
 * import, cost distribution, user and networking routines. Every tab change goes through
 * PageChanged, which asks the page guard first and puts the tab back when refused. The guard's
 * first allowed pass runs PreparePages, which reads the preferences again after the guard has
 * filled empty requirement fields. `stored_` holds the preferences as last read or stored, and
 * TryClose compares it with what the preference pages show. All ways of closing end in done, so a
 * refused close keeps the window open on the page the check names.
 */
#include "desktop/setup/setup_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "accounting/year_end_marks.h"
#include "base/settings.h"
#include "base/text.h"
#include "connection/connection.h"
#include "db/value_text.h"
#include "desktop/aids/auto_voucher_aid.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/main_window.h"
#include "desktop/app/shell.h"
#include "desktop/setup/launcher_places.h"
#include "desktop/setup/preferences_pages.h"
#include "desktop/setup/select_cost_sharing.h"
#include "desktop/setup/users_page.h"
#include "desktop/setup/wrapped_label.h"
#include "desktop/tools/year_end_dialogs.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "tools/next_year.h"
#include "users/users.h"

namespace qv::desktop {
namespace {

// Yes is the default button; any result other than Yes or No, such as the box being dismissed,
// counts as Cancel.
setup::Answer AskYesNoCancel(QWidget* parent, const std::string& question) {
  switch (QMessageBox::question(parent, QApplication::applicationDisplayName(), Q(question),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return setup::Answer::kYes;
    case QMessageBox::No: return setup::Answer::kNo;
    default: return setup::Answer::kCancel;
  }
}

}  // namespace

// `users_` and `preferences_` are built in the initialiser list because the body calls them to
// build their tabs.
TfrmAccSetup::TfrmAccSetup(Shell& shell, QWidget* parent)
    : QDialog(parent),
      shell_(shell),
      launcher_places_(DefaultLauncherPlaces()),
      users_(std::make_unique<UsersPage>(shell, this)),
      preferences_(std::make_unique<PreferencesPages>(shell, this)) {
  setObjectName("frmAccSetup");
  setWindowTitle("Quorvant Accounts Setup");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The default question box; SetAsker replaces it.
  ask_ = [this](const std::string& question) { return AskYesNoCancel(this, question); };

  auto* menu = new QMenuBar(this);
  auto* file = menu->addMenu("&File");
  connect(file->addAction("&Exit"), &QAction::triggered, this, &QDialog::close);

  // Tabs are added in the order of the Page enum, because tab indexes are compared with
  // kWelcome..kNetworking throughout.
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pgSetup");
  pages_->addTab(WelcomePage(), "&Welcome");
  pages_->addTab(NextYearPage(), "&Next year");
  pages_->addTab(ImportPage(), "&Import");
  pages_->addTab(CostDistributionPage(), "&Cost distribution");
  pages_->addTab(users_->Build(), "&Users");
  pages_->addTab(preferences_->AssignmentsPage(), "&Assignments");
  pages_->addTab(preferences_->OptionsPage(), "&Options");
  pages_->addTab(NetworkingPage(), "Networking");
  // Connected only after every tab is in, so adding the first tab cannot reach the page guard.
  connect(pages_, &QTabWidget::currentChanged, this, &TfrmAccSetup::PageChanged);

  lbl_connection_ = new QLabel(Q(shell_.data_source_text()), this);
  lbl_connection_->setObjectName("lblConnection");
  auto* close = NamedButton(this, "btnClose", "Close");
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(pages_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lbl_connection_, 1);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  RememberGeometry(this, "AccSetup", QSize(720, 520));
  FormShow();
}

TfrmAccSetup::~TfrmAccSetup() = default;

QWidget* TfrmAccSetup::WelcomePage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* text = WrappedLabel(
      "Welcome to the setup of this accounting.\n\n"
      "Choose the organisation, office and year in the main window first: the settings on these pages belong to "
      "that accounting.\n\n"
      "Your user ID and password are asked for when you choose a page. Only users with administrator rights can see "
      "or change the data here.",
      page);
  text->setObjectName("lblWelcome");
  layout->addWidget(text);
  layout->addStretch();
  return page;
}

QWidget* TfrmAccSetup::NextYearPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  // Left without a caption until PreparePages can name next year.
  btnCreateYear_ = NamedButton(page, "btnCreateYear", "");
  auto* copy = NamedButton(page, "btnCopyYear", "&Copy Account Names etc. to Next Year");
  auto* transfer = NamedButton(page, "btnTransferBal", "&Transfer Balances to Next Year");
  connect(btnCreateYear_, &QPushButton::clicked, this, &TfrmAccSetup::btnCreateYearClick);
  connect(copy, &QPushButton::clicked, this, &TfrmAccSetup::btnCopyYearClick);
  connect(transfer, &QPushButton::clicked, this, &TfrmAccSetup::btnTransferBalClick);
  layout->addWidget(
      WrappedLabel("The year end, step by step: create next year's accounting, copy the account names "
                   "and other reusable data into it, then carry the balances forward.",
                   page));
  for (auto* b : {btnCreateYear_, copy, transfer}) layout->addWidget(b, 0, Qt::AlignLeft);
  // Hidden until ShowOpeningsState finds outdated openings.
  lbl_openings_outdated_ = WrappedLabel("", page);
  lbl_openings_outdated_->setObjectName("lblOpeningsOutdated");
  lbl_openings_outdated_->setStyleSheet("color: #a00000;");
  lbl_openings_outdated_->hide();
  layout->addWidget(lbl_openings_outdated_);
  layout->addStretch();
  return page;
}

QWidget* TfrmAccSetup::ImportPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      WrappedLabel("These functions will import preformatted data in special files into your dimension "
                   "tables.  You need to translate their names into the appropriate language from "
                   "within the accounting program",
                   page));
  // One name per entry of `btnImport_`; the index `i` is also the import target passed to
  // btnImportClick.
  static constexpr const char* kNames[] = {"btnImpAcc",  "btnImpDebCrd", "btnImpDim1",  "btnImpDim2",
                                           "btnImpDim3", "btnImpExpGrp", "btnCorporate"};
  auto* grid = new QGridLayout;
  for (int i = 0; i < static_cast<int>(btnImport_.size()); ++i) {
    // Captions are left to PrepareImportButtons.
    btnImport_[i] = NamedButton(page, kNames[i], "");
    // `i` is captured by value so each button passes its own target index.
    connect(btnImport_[i], &QPushButton::clicked, this, [this, i] { btnImportClick(i); });
    grid->addWidget(btnImport_[i], i, 0);
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addSpacing(12);
  auto* clean = NamedButton(page, "btnCleanExpGrp", "Clean up Export group table");
  connect(clean, &QPushButton::clicked, this, &TfrmAccSetup::btnCleanExpGrpClick);
  layout->addWidget(clean, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

QWidget* TfrmAccSetup::CostDistributionPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* create = NamedButton(page, "btnNewCost", "&Create new cost distribution  item");
  btn_edit_cost_ = NamedButton(page, "btnEditCost", "&Edit this cost distribution item");
  lst_cost_items_ = new QListWidget(page);
  lst_cost_items_->setObjectName("lstCostItems");
  connect(create, &QPushButton::clicked, this, &TfrmAccSetup::btnNewCostClick);
  connect(btn_edit_cost_, &QPushButton::clicked, this, &TfrmAccSetup::btnEditCostClick);
  // A double click acts like the edit button, on the current item.
  connect(lst_cost_items_, &QListWidget::itemDoubleClicked, this, &TfrmAccSetup::btnEditCostClick);
  layout->addWidget(new QLabel("Cost distribution items:", page));
  layout->addWidget(lst_cost_items_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(create);
  buttons->addWidget(btn_edit_cost_);
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TfrmAccSetup::NetworkingPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      WrappedLabel("To enable this application for networking, click on a button according to the mode "
                   "you want THIS computer to run in.",
                   page));
  struct Mode {
    const char* name;
    const char* caption;
    setup::NetworkMode mode;
  };
  static constexpr Mode kModes[] = {{"btnStandAlone", "StandAlone", setup::NetworkMode::kStandAlone},
                                    {"btnServer", "TCPIP Server", setup::NetworkMode::kServer},
                                    {"btnClient", "TCP-IP Client", setup::NetworkMode::kClient}};
  for (const auto& m : kModes) {
    auto* button = NamedButton(page, m.name, m.caption);
    // Each button captures its own mode.
    connect(button, &QPushButton::clicked, this, [this, mode = m.mode] { btnModeClick(mode); });
    layout->addWidget(button, 0, Qt::AlignLeft);
  }
  layout->addSpacing(12);
  auto* server = NamedButton(page, "btnServerName", "Use Server name");
  connect(server, &QPushButton::clicked, this, &TfrmAccSetup::btnServerNameClick);
  layout->addWidget(server, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

void TfrmAccSetup::FormShow() {
  // Arming makes the next page change the guard's first pass.
  guard_.Arm();
  lbl_connection_->setText(Q(shell_.data_source_text()));
  stored_ = setup::ReadPreferenceForm(shell_.acc());
  preferences_->Show(stored_);
  PrepareImportButtons();
  {
    // Signals are blocked so forcing the welcome tab does not run PageChanged and the guard;
    // `shown_page_` is set by hand instead.
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(kWelcome);
  }
  shown_page_ = kWelcome;
}

void TfrmAccSetup::PageChanged(int index) {
  // Also ignores a change back to the page already shown.
  if (index == shown_page_) return;
  auto& acc = shell_.acc();
  // Taken before Check runs, so only the pass that found the guard armed prepares the pages.
  const bool first_pass = guard_.armed();
  const auto verdict = guard_.Check(acc);
  if (verdict != setup::GuardVerdict::kAllowed) {
    {
      // Blocked so putting the tab back does not enter PageChanged again.
      const QSignalBlocker block(pages_);
      pages_->setCurrentIndex(shown_page_);
    }
    if (verdict == setup::GuardVerdict::kNotAdministrator) {
      shell_.messages().Warning(setup::GuardText(verdict));
      // The main window's information is refreshed because the refusal may have changed who is
      // logged in.
      RefreshMainWindow();
    } else {
      shell_.messages().Information(setup::GuardText(verdict));
    }
    return;
  }
  if (first_pass) PreparePages();
  shown_page_ = index;
  // Recomputed on every allowed change, from the rights of whoever is logged in now.
  users_->EnableFor(acc.login.rights_level >= accounting::kAdministration);
  if (index == kUsers) users_->Fill();
  // A voucher saved since the page was last shown may have outdated the openings.
  if (index == kNextYear) ShowOpeningsState();
  if (index == kCostDistribution) {
    // Read again each time the page is shown; editing needs at least one item.
    FillCostItems(lst_cost_items_, acc);
    btn_edit_cost_->setEnabled(lst_cost_items_->count() > 0);
  }
}

void TfrmAccSetup::PreparePages() {
  auto& acc = shell_.acc();
  // The caption names the year after the open accounting's, from tools::YearsOf.
  btnCreateYear_->setText(Q(fmt::format("Create Year {}'s Accounts files", tools::YearsOf(acc).next)));
  preferences_->PrepareRequirements();
  PrepareImportButtons();
  ShowOpeningsState();
  // The guard has just given empty requirement fields their value.
  stored_ = setup::ReadPreferenceForm(acc);
  preferences_->Show(stored_);
  users_->Fill();
}

// Shown starts from `stored_`, so fields the pages do not show keep their stored values.
setup::Preferences TfrmAccSetup::ShownPreferences() const { return preferences_->Shown(stored_); }

void TfrmAccSetup::SetColourChooser(std::function<std::optional<QColor>(const QColor&)> choose) {
  preferences_->SetColourChooser(std::move(choose));
}

void TfrmAccSetup::RefreshMainWindow() {
  // Walks every ancestor and refreshes each main window found; with none, nothing happens.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* menu = qobject_cast<TfrmAccMenu*>(w)) menu->RefreshInfo();
}

void TfrmAccSetup::btnCreateYearClick() {
  auto created = tools::CreateNextYear(shell_.acc());
  // On failure only the error is reported.
  if (!created) shell_.messages().Error(created.error());
}

void TfrmAccSetup::btnCopyYearClick() {
  auto& acc = shell_.acc();
  TfrmNameCopy dialog(acc, this);
  // A cancelled dialog copies nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  auto copied = tools::CopyReusableData(acc, dialog.Choice());
  if (!copied) shell_.messages().Error(copied.error());
  RefreshMainWindow();
}

void TfrmAccSetup::btnTransferBalClick() {
  auto& acc = shell_.acc();
  // Checked before the dialog opens, so a refused transfer never shows it.
  if (auto allowed = tools::CheckBalanceTransfer(acc); !allowed) {
    shell_.messages().Error(allowed.error());
    return;
  }
  TfrmBalCopy dialog(acc, this);
  if (dialog.exec() != QDialog::Accepted) return;
  auto carried = tools::CarryBalancesForward(acc, dialog.Choice());
  if (!carried) shell_.messages().Error(carried.error());
  // The dialog may have set the result account.
  stored_.result_account = setup::ReadPreferenceForm(acc).result_account;
  preferences_->ShowResultAccount(stored_.result_account);
  ShowOpeningsState();
  RefreshMainWindow();
}

void TfrmAccSetup::ShowOpeningsState() {
  auto& acc = shell_.acc();
  // Only an opened accounting can have outdated openings.
  const bool outdated = acc.opened && accounting::CarriedBalancesOf(acc) == accounting::CarriedBalances::kOutdated;
  lbl_openings_outdated_->setText(outdated ? Q(accounting::OutdatedOpeningsText(acc)) : QString());
  lbl_openings_outdated_->setVisible(outdated);
}

void TfrmAccSetup::btnNewCostClick() {
  // -1 opens the editor on a new item; the list is then refilled with no selection, so the first
  // row becomes current.
  EditCostItem(shell_.acc(), shell_.messages(), this, -1);
  FillCostItems(lst_cost_items_, shell_.acc());
  btn_edit_cost_->setEnabled(lst_cost_items_->count() > 0);
}

void TfrmAccSetup::btnEditCostClick() {
  auto* item = lst_cost_items_->currentItem();
  if (!item) return;
  const std::int64_t no = item->data(Qt::UserRole).toLongLong();
  EditCostItem(shell_.acc(), shell_.messages(), this, no);
  // Refilled with `no` so the edited item stays current.
  FillCostItems(lst_cost_items_, shell_.acc(), no);
}

void TfrmAccSetup::btnModeClick(setup::NetworkMode mode) {
  // The mode's argument is written into the launchers at `launcher_places_`, and the change's
  // message is shown whether or not it succeeded.
  const auto change = setup::SetLauncherMode(launcher_places_, setup::ModeArgument(mode));
  shell_.messages().Information(change.message);
}

void TfrmAccSetup::btnServerNameClick() {
  // The stored name is offered as the starting text.
  const std::string stored = shell_.Setting(setting::kServerName);
  const auto typed = shell_.messages().Input(
      "Enter DataBase Server Name",
      "The database server: the login name, an at sign and the server's network address (name@host or name@host:port)",
      stored);
  // Cancelling the input leaves the setting as it was.
  if (!typed) return;
  const std::string text = text::Trim(*typed);
  // The trimmed text is parsed before storing; a name that does not parse is reported and nothing
  // is stored.
  if (auto parsed = accounting::ParseServerName(text); !parsed) {
    shell_.messages().Error(parsed.error());
    return;
  }
  shell_.StoreSettings({{setting::kServerName, text}});
}

bool TfrmAccSetup::TryClose() {
  std::vector<setup::PendingChanges> pending;
  // The user dialog stores its user itself, so only the preferences can be left unposted.
  if (ShownPreferences() != stored_) {
    // The entry names the page to return to, a store action that answers whether it succeeded, and
    // a discard action.
    pending.push_back({"Assignments", kAssignments,
                       [this] {
                         auto stored = setup::StorePreferenceForm(shell_.acc(), ShownPreferences());
                         if (!stored) {
                           shell_.messages().Error(stored.error());
                           return false;
                         }
                         // Read back, so `stored_` matches what the store wrote and the next
                         // comparison finds nothing pending.
                         stored_ = setup::ReadPreferenceForm(shell_.acc());
                         return true;
                       },
                       [this] {
                         // Discarding restores the colours in force from `stored_`, since a chosen
                         // colour was applied to the open accounting at once.
                         for (int i = 0; i < 4; ++i)
                           shell_.acc().state.colours[i] =
                               setup::ColourInForce(stored_, static_cast<setup::ColourIndex>(i));
                         preferences_->Show(stored_);
                       }});
  }
  // Negative when the window may close; otherwise the page to stay on.
  const int stay = setup::RunCloseCheck(pending, ask_);
  if (stay >= 0) {
    // Blocked so switching to that page does not run the guard.
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(stay);
    shown_page_ = stay;
    return false;
  }
  return true;
}

void TfrmAccSetup::done(int result) {
  // The close button, "&Exit", Esc and the title bar all end here, so a refused check keeps the
  // dialog open.
  if (TryClose()) QDialog::done(result);
}

void OpenSetupWindow(Shell& shell, QWidget* parent) {
  // exec returns only after done has let the window close.
  TfrmAccSetup window(shell, parent);
  window.exec();
}

namespace {
// Registers OpenSetupWindow under DataWindow::kSetup when static objects are initialised.
const DataWindowRegistrar kRegistrar(DataWindow::kSetup, OpenSetupWindow);
}  // namespace

}  // namespace qv::desktop
