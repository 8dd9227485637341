/*
 * Runs the main menu window, where the user picks an organisation, office and year from the
 * profiles stored in the database and reaches the data windows through seven buttons. The
 * constructor builds the widgets, reads the organisation list and places the window. The first
 * showEvent runs FirstShow, which checks the workstation, restores the remembered list indexes and
 * drops the splash. Each data button and the Users menu go through OpenGate, which hands the
 * chosen profile to the accounting, runs the login gate and then RefreshInfo. RefreshInfo closes
 * the other windows whenever the open accounting's prefix changes, and closeEvent saves the choice
 * and closes the accounting only once, guarded by closing_.
 */
#include "desktop/app/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include "accounting/amount_format.h"
#include "accounting/gate.h"
#include "accounting/opening.h"
#include "accounting/recalc_mark.h"
#include "base/settings.h"
#include "base/text.h"
#include "demo/demo_data.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/error_handler.h"
#include "desktop/app/login_dialog.h"
#include "desktop/app/shell.h"
#include "desktop/app/splash.h"
#include "desktop/app/user_editor.h"
#include "desktop/widgets/help.h"
#include "desktop/widgets/window_geometry.h"
#include "profiles/profile_store.h"
#include "users/users.h"

namespace qv::desktop {
namespace {

// Shown by CheckWorkstation when the screen is narrower than 800 or lower than 600 pixels.
constexpr char kSmallScreen[] =
    "Your screen's resolution should be set to at least\n800x600 to view the forms in this application without\n"
    "distortion.\n\nYou may alter your screen's resolution from:\nControl Panel / Display / Settings / Desktop Area.";
// Shown by CheckWorkstation when the screen's logical DPI does not round to 96.
constexpr char kFontScaling[] =
    "Your screen's font size is not the standard\n\"Small fonts\".  This application requires the\n"
    "display setting: \"Small fonts\".\n\nYou may alter this setting from:\n"
    "Control Panel / Display / Settings / Font Size.";
// Shown by CheckWorkstation at most once per settings file; see kNoPrinterTold.
constexpr char kNoPrinter[] =
    "No default printer is installed.\n\nReports can still be shown on the screen and saved as PDF files.";
// Set once the missing printer was mentioned: a workstation without a printer
// hears of it once, not at every start.
constexpr char kNoPrinterTold[] = "Workstation/NoDefaultPrinterTold";
constexpr char kCloseQuestion[] = "Do you want to exit the program?";
// Settings keys under which the main window, login dialog and user editor geometries are
// remembered; the sizes below go with them to RememberWindowGeometry.
constexpr char kGeometryKey[] = "MainWindow";
constexpr char kLoginGeometryKey[] = "LoginDialog";
constexpr char kUserEditorGeometryKey[] = "UserEditor";
constexpr QSize kDefaultSize(820, 540);
constexpr QSize kLoginSize(480, 150);
constexpr QSize kUserEditorSize(500, 400);

// Shown by OpenDataWindow when FindDataWindow has no opener for the requested window.
constexpr char kNotAvailable[] = "This function is not available yet.";

// A remembered list index; missing or not a number is no selection.
int RememberedIndex(const Shell& shell, const char* key) {
  // Values from 0 to 100000 count as an index; anything else gives -1. For example "3" gives 3,
  // while "-1" (stored by SaveChoice for no selection), "abc" or an empty setting give -1.
  auto value = text::ParseInt(shell.Setting(key));
  return value && *value >= 0 && *value <= 100000 ? static_cast<int>(*value) : -1;
}

// Stored times are local wall-clock times kept as seconds.
QString TimeText(const db::DateTime& time) {
  // The seconds are read as UTC, so the stored wall-clock value comes back unshifted: a stored
  // 10:00 shows as 10:00 whatever the machine's time zone. The date uses the system locale's short
  // format and the time is 24-hour.
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(time.time_since_epoch().count(), QTimeZone::utc());
  return QLocale::system().toString(utc.date(), QLocale::ShortFormat) + " " + utc.time().toString("hh:mm:ss");
}

// The year to preselect: the current one when the list has it, else the last.
int DefaultYearIndex(const std::vector<int>& years, int current_year) {
  // For example, years {2022, 2023, 2024} with current year 2023 give 1, and with 2025 give 2. An
  // empty list gives -1, which is no selection.
  for (size_t i = 0; i < years.size(); ++i)
    if (years[i] == current_year) return static_cast<int>(i);
  return static_cast<int>(years.size()) - 1;
}

void SetPointSize(QLabel* label, int points) {
  QFont font = label->font();
  font.setPointSize(points);
  label->setFont(font);
}

}  // namespace

// One entry per profile summary. A summary that already carries an error is kept without loading.
// A failed load stores its error instead of a profile, so the entry still appears in the list and
// cboOrganisationChange can report it.
std::vector<Organisation> StoredOrganisations(Shell& shell) {
  std::vector<Organisation> out;
  for (const auto& summary : accounting::ListProfiles(shell.db())) {
    Organisation org{summary.code, summary.name, std::nullopt, summary.error};
    if (summary.error.empty()) {
      auto profile = accounting::LoadProfile(shell.db(), summary.code);
      if (profile) org.profile = std::move(*profile);
      else org.error = profile.error();
    }
    out.push_back(std::move(org));
  }
  return out;
}

TfrmAccMenu::TfrmAccMenu(Shell& shell, QWidget* parent) : QMainWindow(parent), shell_(shell) {
  setObjectName("frmAccMenu");
  setWindowTitle("Quorvant Accounts " QV_VERSION);
  setProperty("helpContext", help_context::kMainWindow);
  // Routes errors to this window's messages; the destructor removes the handler again.
  InstallErrorHandler(this, &shell_.messages());

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  btnBrowse_ = AddButton("btnBrowse", "&Tables", "Open and maintain all tables");
  btnUpDate_ = AddButton("btnUpDate", "Re&calculate", "Recalculate all monthly balances");
  btnReports_ = AddButton("btnReports", "&Reports", "Create reports to screen / printer");
  btnBackUp_ = AddButton("btnBackUp", "&Backup", "Copy all data to a backup archive");
  btnTools_ = AddButton("btnTools", "Tool&s", "Misc. maintenance tools");
  btnLogOff_ = AddButton("btnLogOff", "&Log off", "Logg off current user");
  btnExit_ = AddButton("btnExit", "&Exit", "Save all tables and exit program");
  for (QPushButton* b : {btnBrowse_, btnUpDate_, btnReports_, btnBackUp_, btnTools_, btnLogOff_, btnExit_})
    buttons->addWidget(b);
  btnBrowse_->setDefault(true);
  connect(btnBrowse_, &QPushButton::clicked, this, &TfrmAccMenu::btnBrowseClick);
  connect(btnUpDate_, &QPushButton::clicked, this, &TfrmAccMenu::btnUpDateClick);
  connect(btnReports_, &QPushButton::clicked, this, &TfrmAccMenu::btnReportsClick);
  connect(btnBackUp_, &QPushButton::clicked, this, &TfrmAccMenu::btnBackUpClick);
  connect(btnTools_, &QPushButton::clicked, this, &TfrmAccMenu::btnToolsClick);
  connect(btnLogOff_, &QPushButton::clicked, this, &TfrmAccMenu::btnLogOffClick);
  // Exit goes through close(), so closeEvent does the saving and shutdown just as for any other
  // way of closing.
  connect(btnExit_, &QPushButton::clicked, this, &QWidget::close);

  auto* selection = new QGroupBox(central);
  auto* form = new QFormLayout(selection);
  cbo_organisation_ = new QComboBox(selection);
  cbo_organisation_->setObjectName("cboOrganisation");
  cbo_office_ = new QComboBox(selection);
  cbo_office_->setObjectName("cboOffice");
  cbo_year_ = new QComboBox(selection);
  cbo_year_->setObjectName("cboYear");
  form->addRow("&Organisation", cbo_organisation_);
  form->addRow("Off&ice", cbo_office_);
  form->addRow("&Year", cbo_year_);
  // An organisation change refills the office and year lists. Office and year changes only
  // recompute the chosen accounting.
  connect(cbo_organisation_, &QComboBox::currentIndexChanged, this, &TfrmAccMenu::cboOrganisationChange);
  connect(cbo_office_, &QComboBox::currentIndexChanged, this, &TfrmAccMenu::SelectionChange);
  connect(cbo_year_, &QComboBox::currentIndexChanged, this, &TfrmAccMenu::SelectionChange);
  // The filters sit on the drop-down views, so eventFilter sees the Return or Escape that closes
  // an open list.
  for (QComboBox* list : {cbo_organisation_, cbo_office_, cbo_year_}) list->view()->installEventFilter(this);
  layout->addWidget(selection);

  lblInfo_ = new QLabel(central);
  lblInfo_->setObjectName("lblInfo");
  lblInfo_->setWordWrap(true);
  lblInfo_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  lblInfo_->setMinimumHeight(90);
  lblInfo_->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblInfo_, 1);

  // Makes a sunken status label, bold on request, and appends it below the information area; the
  // call order sets the order of the lines.
  auto status_line = [central, layout](const char* name, bool bold) {
    auto* label = new QLabel(central);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (bold) {
      QFont font = label->font();
      font.setBold(true);
      label->setFont(font);
    }
    layout->addWidget(label);
    return label;
  };
  lblCurrentUser_ = status_line("lblCurrentUser", true);
  lblLoggedInAt_ = status_line("lblLoggedInAt", false);
  lblDataSource_ = status_line("lblDataSource", true);
  setCentralWidget(central);
  BuildMenus();

  // The login dialog is a child of this window; OpenGate uses its Ask as the gate's login
  // callback.
  login_ = new TfrmQuorLogin(shell_.acc(), shell_.messages(), this);
  organisations_ = StoredOrganisations(shell_);
  // Read before RememberWindowGeometry is applied, so it tells whether a place was stored earlier.
  placed_ = HasRememberedGeometry(shell_.settings_path(), kGeometryKey);
  RememberWindowGeometry(this, shell_.settings_path(), kGeometryKey, kDefaultSize);
  // The first start places the frame, title bar included, at the screen's top
  // left. Placed before it is shown, the window manager puts the frame there;
  // moved once shown, before the frame is known, the title bar would end up
  // above the screen.
  if (!placed_) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint top_left = screen ? screen->availableGeometry().topLeft() : QPoint();
    // Offset by 2 pixels from the available area's top left; without a primary screen the window
    // goes to (2, 2).
    move(top_left + QPoint(2, 2));
  }
  RememberWindowGeometry(login_, shell_.settings_path(), kLoginGeometryKey, kLoginSize);
}

TfrmAccMenu::~TfrmAccMenu() {
  InstallErrorHandler(nullptr, nullptr);
  // Owned since SetSplash. It is normally deleted and nulled by FirstShow already, and deleting a
  // null pointer does nothing.
  delete splash_;
}

QPushButton* TfrmAccMenu::AddButton(const char* name, const char* caption, const char* hint) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  // Auto-default is off for all buttons; Return is handled by keyPressEvent instead.
  button->setAutoDefault(false);
  return button;
}

void TfrmAccMenu::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  // Starts hidden; RefreshInfo shows it only with an open accounting and administration rights.
  mnu_users_ = file->addAction("&Users...", this, &TfrmAccMenu::mnuUsersClick);
  mnu_users_->setObjectName("mnuUsers");
  mnu_users_->setVisible(false);
  file->addSeparator();
  file->addAction("&Close", this, &QWidget::close)->setObjectName("mnuClose");
}

void TfrmAccMenu::SetOrganisations(std::vector<Organisation> organisations) {
  organisations_ = std::move(organisations);
  // Before the first show the lists stay empty and FirstShow fills them. Afterwards the current
  // indexes are reused, and FillLists turns an index past the new list's end into no selection.
  if (shown_) FillLists(cbo_organisation_->currentIndex(), cbo_office_->currentIndex(), cbo_year_->currentIndex());
}

void TfrmAccMenu::SetSplash(SplashWindow* splash) { splash_ = splash; }

void TfrmAccMenu::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showEvent runs FirstShow; later shows, such as after a minimise, do nothing
  // more.
  if (shown_) return;
  shown_ = true;
  FirstShow();
}

void TfrmAccMenu::FirstShow() {
  CheckWorkstation();
  AddHelpMenu(this);
  lblDataSource_->setText(QString::fromStdString(shell_.data_source_text()));
  int organisation = RememberedIndex(shell_, setting::kLastOrganisation);
  int office = RememberedIndex(shell_, setting::kLastOffice);
  int year = RememberedIndex(shell_, setting::kLastYear);
  // Nothing to choose between: the only organisation, its first office and
  // this year are what a person starting afresh wants.
  if ((organisation < 0 || organisation >= static_cast<int>(organisations_.size())) && organisations_.size() == 1) {
    organisation = 0;
    const auto& profile = organisations_.front().profile;
    // The first office, or none when the profile is unreadable or has no offices.
    office = profile && !profile->offices.empty() ? 0 : -1;
    year = profile ? DefaultYearIndex(profile->years, QDate::currentDate().year()) : -1;
  }
  FillLists(organisation, office, year);
  RefreshInfo();
  // Only on a first start, when the window was placed at the top left rather than at a remembered
  // place.
  if (!placed_) KeepOnScreen(this);
  // The splash goes once the lists and information area are filled.
  delete splash_;
  splash_ = nullptr;
  run_voucher_total_ = 0;
}

void TfrmAccMenu::CheckWorkstation() {
  // Uses the screen the window is on, falling back to the primary screen before it has one.
  const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
  if (screen && (screen->size().width() < 800 || screen->size().height() < 600))
    shell_.messages().Warning(kSmallScreen);
  // For example, a display scaled to 120 DPI gets the warning.
  if (screen && qRound(screen->logicalDotsPerInch()) != 96) shell_.messages().Warning(kFontScaling);
  // The setting is stored as "1" right after the warning, so later starts without a printer stay
  // quiet.
  if (QPrinterInfo::defaultPrinter().isNull() && shell_.Setting(kNoPrinterTold).empty()) {
    shell_.messages().Warning(kNoPrinter);
    shell_.StoreSettings({{kNoPrinterTold, "1"}});
  }
}

const Organisation* TfrmAccMenu::SelectedOrganisation() const {
  const int i = cbo_organisation_->currentIndex();
  // Returns nullptr for -1 (no selection) or an index past the list's end.
  return i >= 0 && i < static_cast<int>(organisations_.size()) ? &organisations_[i] : nullptr;
}

void TfrmAccMenu::FillLists(int organisation, int office, int year) {
  // Signals are blocked so clearing and refilling the lists do not re-enter cboOrganisationChange
  // or SelectionChange. SelectionChange is called once, explicitly, at the end.
  const QSignalBlocker block_org(cbo_organisation_), block_office(cbo_office_), block_year(cbo_year_);
  cbo_organisation_->clear();
  for (const auto& org : organisations_)
    cbo_organisation_->addItem(QString::fromStdString(org.code + " - " + (org.name.empty() ? "?" : org.name)));
  cbo_organisation_->setCurrentIndex(organisation < cbo_organisation_->count() ? organisation : -1);
  cbo_office_->clear();
  cbo_year_->clear();
  const Organisation* org = SelectedOrganisation();
  // An unreadable profile leaves the office and year lists empty.
  if (org && org->profile) {
    for (const auto& o : org->profile->offices) cbo_office_->addItem(QString::fromStdString(o.code + " - " + o.name));
    for (int y : org->profile->years) cbo_year_->addItem(QString::number(y));
  }
  // For example, a remembered office 3 under an organisation with two offices leaves no office
  // selected.
  cbo_office_->setCurrentIndex(office < cbo_office_->count() ? office : -1);
  cbo_year_->setCurrentIndex(year < cbo_year_->count() ? year : -1);
  SelectionChange();
}

void TfrmAccMenu::cboOrganisationChange(int) {
  // The office and year indexes of the previous organisation are reused when they still fit the
  // new lists.
  FillLists(cbo_organisation_->currentIndex(), cbo_office_->currentIndex(), cbo_year_->currentIndex());
  // The message text is the error kept in the entry by StoredOrganisations.
  if (const Organisation* org = SelectedOrganisation(); org && !org->profile)
    shell_.messages().Error("The profile of organisation " + org->code + " cannot be read: " + org->error);
}

void TfrmAccMenu::SelectionChange() {
  // Cleared first, so an incomplete choice leaves no prefix, year or office from an earlier choice
  // in use.
  prefix_.clear();
  const Organisation* org = SelectedOrganisation();
  const int office = cbo_office_->currentIndex();
  const int year = cbo_year_->currentIndex();
  if (!org || !org->profile || office < 0 || year < 0) return;
  const auto& profile = *org->profile;
  // Every complete choice hands its profile to the accounting before the prefix is computed from
  // it.
  shell_.acc().SetProfile(profile);
  prefix_ = profile.Prefix(profile.offices[office].code, profile.years[year]);
  year_ = profile.years[year];
  office_name_ = profile.offices[office].name;
}

bool TfrmAccMenu::OpenGate() {
  auto& acc = shell_.acc();
  std::string office_code;
  int year = 0;
  const Organisation* org = SelectedOrganisation();
  // The same completeness test as SelectionChange; an incomplete choice leaves year 0 and an empty
  // office code.
  if (org && org->profile && cbo_office_->currentIndex() >= 0 && cbo_year_->currentIndex() >= 0) {
    acc.SetProfile(*org->profile);
    office_code = org->profile->offices[cbo_office_->currentIndex()].code;
    year = org->profile->years[cbo_year_->currentIndex()];
  }
  // An incomplete choice leaves the office empty, which the gate refuses with its message.
  const auto result =
      accounting::RunGate(acc, office_code, year, [this](accounting::LoginCode) { return login_->Ask(); });
  // A new demo accounting is filled at once; its rates then replace the
  // opening rates of 1.0 the warnings are about.
  bool filled = false;
  // Runs only when the shell allows demo filling and ShouldWriteDemoData accepts the gate's
  // result.
  if (shell_.fill_new_demo_accounting && demo::ShouldWriteDemoData(acc, result)) {
    auto written = demo::WriteDemoData(acc);
    if (!written) shell_.messages().Error("The demo data could not be written:\n" + written.error());
    filled = written.ok();
  }
  // When the fill fails, both its error and the opening warnings are shown.
  if (!filled)
    for (const auto& warning : result.opened.warnings) shell_.messages().Warning(warning);
  RefreshInfo();
  // RefreshInfo runs whatever the outcome, so the status lines reflect a refused or failed gate
  // too, but only kOpened returns true.
  return result.outcome == accounting::GateOutcome::kOpened;
}

void TfrmAccMenu::RefreshInfo() {
  auto& acc = shell_.acc();
  const bool logged_in = acc.login.LoggedIn();
  // Open means both a logged-in user and an opened accounting.
  const bool open = logged_in && acc.opened;
  // The accounting the windows were opened on was left (a restore, the setup
  // window's guard, another year or office): none of them may act on it any more.
  const std::string now_open = open ? acc.prefix() : std::string();
  // The first refresh, with nothing shown yet, never closes windows. LogOffUser clears
  // shown_accounting_ before refreshing, so its windows are not closed twice.
  if (!shown_accounting_.empty() && now_open != shown_accounting_) {
    login_->ClearFields();
    CloseOtherWindows(this);
  }
  shown_accounting_ = now_open;
  // The recalculate caption turns red while the open accounting is marked as needing
  // recalculation; otherwise it uses the window's normal button text colour.
  QPalette recalc = btnUpDate_->palette();
  recalc.setColor(QPalette::ButtonText,
                  open && acc.recalc_mark().NeedsRecalc() ? QColor(Qt::red) : palette().color(QPalette::ButtonText));
  btnUpDate_->setPalette(recalc);

  lblCurrentUser_->setText(
      logged_in ? QString::fromStdString("Current user: \"" + acc.login.user_id +
                                         "\".   (Rights: " + accounting::RightsLevelText(acc.login.rights_level) + ")")
                : QString());
  if (open) {
    if (acc.login.login_time) lblLoggedInAt_->setText("User logged in at: " + TimeText(*acc.login.login_time));
    else lblLoggedInAt_->clear();
    auto& save = acc.table("tblSave");
    QString last_used, last_user;
    // Only the first record of tblSave is read.
    save.First();
    if (!save.IsEmpty()) {
      if (!save.IsNull("LastUsed")) last_used = TimeText(std::get<db::DateTime>(save.Get("LastUsed")));
      last_user = QString::fromStdString(save.AsString("LastUser"));
    }
    // Counted on a cursor of its own: the data module's may be limited to one voucher.
    auto& trans = acc.table("tblTrans");
    // Opened on the same database with the table's name and definition, so RecordCount counts
    // every transaction line.
    db::Table all_lines(acc.database(), trans.name(), trans.def());
    all_lines.Open();
    const auto lines = all_lines.RecordCount();
    // Any locked_until above 0 names a locked month; 0 or less means no lock.
    const std::string lock = acc.state.locked_until > 0 ? "The accounts are locked until the month of " +
                                                              accounting::PeriodName(acc.state.locked_until)
                                                        : "No period is yet locked in these accounts";
    const std::string backup = acc.state.backed_up ? "The current accounting has been backed up"
                                                   : "The last amendments have not been backed up";
    // 8 points for the multi-line details and 14 for the single notice below.
    SetPointSize(lblInfo_, 8);
    // A line without its values says nothing: a fresh accounting was never used.
    QStringList info;
    if (!last_used.isEmpty())
      info << (last_user.isEmpty() ? QString("Last used the %1").arg(last_used)
                                   : QString("Last used the %1 by %2").arg(last_used, last_user));
    info << "Total number of transactions: " + QString::number(lines) + " - " + QString::fromStdString(lock)
         << QString::fromStdString(backup);
    lblInfo_->setText(info.join("\n"));
  } else {
    SetPointSize(lblInfo_, 14);
    lblInfo_->setText("No accounting is currently open");
    lblLoggedInAt_->clear();
  }
  // The choice is fixed while a user is logged in; logging off enables the lists again.
  for (QComboBox* list : {cbo_organisation_, cbo_office_, cbo_year_}) list->setEnabled(!logged_in);
  if (mnu_users_) mnu_users_->setVisible(open && acc.login.rights_level >= accounting::kAdministration);
}

void TfrmAccMenu::OpenDataWindow(int which) {
  if (!OpenGate()) return;
  // The int is cast back to DataWindow. When FindDataWindow has no opener, the gate has still run
  // before the notice.
  if (const DataWindowOpener* open = FindDataWindow(static_cast<DataWindow>(which))) (*open)(shell_, this);
  else shell_.messages().Information(kNotAvailable);
}

void TfrmAccMenu::btnBrowseClick() { OpenDataWindow(static_cast<int>(DataWindow::kBrowse)); }
void TfrmAccMenu::btnUpDateClick() { OpenDataWindow(static_cast<int>(DataWindow::kRecalculate)); }
void TfrmAccMenu::btnReportsClick() { OpenDataWindow(static_cast<int>(DataWindow::kReports)); }
void TfrmAccMenu::btnBackUpClick() { OpenDataWindow(static_cast<int>(DataWindow::kBackup)); }
void TfrmAccMenu::btnToolsClick() { OpenDataWindow(static_cast<int>(DataWindow::kTools)); }

void TfrmAccMenu::btnLogOffClick() {
  if (!shell_.acc().login.LoggedIn()) {
    shell_.messages().Information("Nobody is logged in!");
    return;
  }
  if (!shell_.messages().Confirm("Are you sure you want to log off?")) return;
  LogOffUser();
}

void TfrmAccMenu::LogOffUser() {
  // Log off, clear the login fields, close the data windows, forget the shown accounting so
  // RefreshInfo closes nothing again, refresh, then return the focus to the organisation list.
  accounting::LogOff(shell_.acc());
  login_->ClearFields();
  CloseOtherWindows(this);
  shown_accounting_.clear();
  RefreshInfo();
  cbo_organisation_->setFocus();
}

void TfrmAccMenu::mnuUsersClick() {
  if (!OpenGate()) return;
  auto& acc = shell_.acc();
  if (acc.login.rights_level < accounting::kAdministration) {
    shell_.messages().Error("You must have administrator rights\nto enter this page");
    return;
  }
  // items and numbers run in parallel: "(New user)" maps to -1, and each listed user maps to its
  // slot in user_list.
  QStringList items{"(New user)"};
  std::vector<int> numbers{-1};
  for (size_t no = 0; no < acc.user_list.size(); ++no) {
    // Empty slots are skipped but keep their numbering. For example, user_list {"ADM", "", "BOB"}
    // gives items (New user), ADM, BOB with numbers -1, 0, 2.
    if (acc.user_list[no].empty()) continue;
    items << QString::fromStdString(acc.user_list[no]);
    numbers.push_back(static_cast<int>(no));
  }
  bool ok = false;
  const QString chosen = QInputDialog::getItem(this, "Users", "User to edit:", items, 0, false, &ok);
  if (!ok) return;
  // The list is not editable, so the chosen text is one of the items; with duplicate names the
  // first match wins.
  const int no = numbers[items.indexOf(chosen)];
  // No user number means the editor creates a new user.
  TfrmEditUser editor(acc, shell_.messages(), no < 0 ? std::nullopt : std::optional<int>(no), this);
  RememberWindowGeometry(&editor, shell_.settings_path(), kUserEditorGeometryKey, kUserEditorSize);
  editor.exec();
  // After a write, the user list is reread from tblUser and the table is set back to the idxUser
  // index.
  if (editor.data_written()) {
    auto& users = acc.table("tblUser");
    acc.user_list = accounting::ReadUserList(users);
    users.SetIndex("idxUser");
  }
  RefreshInfo();
}

bool TfrmAccMenu::eventFilter(QObject* watched, QEvent* event) {
  // An open drop-down list closes on the shortcut override of Return or
  // Escape; the key press itself may then reach the list's window. It was the
  // list's key all the same, until the event loop turns.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    // Both event types carry a QKeyEvent.
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* view = qobject_cast<QWidget*>(watched);
    // A visible view means the drop-down list is open at that moment.
    if (view && view->isVisible() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
      list_took_key_ = true;
      // Cleared on the next turn of the event loop, so the flag does not linger when the key never
      // reaches the window.
      QTimer::singleShot(0, this, [this] { list_took_key_ = false; });
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmAccMenu::keyPressEvent(QKeyEvent* event) {
  // Keys reach the window only when the control with the focus did not use
  // them; Return and Escape that closed a drop-down list were the list's.
  const bool list_key = list_took_key_;
  // Read and cleared together, so the flag covers a single key press.
  list_took_key_ = false;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Only the keypad modifier is allowed; for example, Ctrl+Return falls through to the default
      // handling.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      event->accept();
      if (!list_key) btnBrowse_->click();
      return;
    case Qt::Key_Escape:
      if (event->modifiers() != Qt::NoModifier) break;
      event->accept();
      // An Escape that closed a list is accepted without asking.
      if (!list_key && shell_.messages().Confirm(kCloseQuestion)) close();
      return;
    default: break;
  }
  QMainWindow::keyPressEvent(event);
}

void TfrmAccMenu::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Refreshes each time the window becomes active after the first show, except while closing, so
  // changes made in other windows show up.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && shown_ && !closing_) RefreshInfo();
}

void TfrmAccMenu::SaveChoice() {
  // -1 is stored for no selection, and RememberedIndex reads it back as no selection.
  shell_.StoreSettings({{setting::kLastOrganisation, std::to_string(cbo_organisation_->currentIndex())},
                        {setting::kLastOffice, std::to_string(cbo_office_->currentIndex())},
                        {setting::kLastYear, std::to_string(cbo_year_->currentIndex())}});
}

void TfrmAccMenu::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    // Set first: an error below reaches the handler, which may close the window again.
    closing_ = true;
    SaveChoice();
    CloseOtherWindows(this);
    auto& acc = shell_.acc();
    // Also after a log-off: the tables of the last accounting are still open.
    accounting::CloseAccounting(acc);
    CloseHelp();
  }
  // The base handler accepts the close, including on a repeated call while closing_ is already
  // set.
  QMainWindow::closeEvent(event);
}

}  // namespace qv::desktop
