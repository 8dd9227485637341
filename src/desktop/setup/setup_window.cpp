#include "desktop/setup/setup_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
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
#include "desktop/app/user_editor.h"
#include "desktop/setup/launcher_places.h"
#include "desktop/setup/select_cost_sharing.h"
#include "desktop/tools/year_end_dialogs.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "tools/next_year.h"
#include "users/users.h"

namespace qv::desktop {
namespace {

constexpr int kFirstDimLevel = 2;

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

QColor FromBgr(long long bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

long long ToBgr(const QColor& colour) {
  return static_cast<long long>(colour.blue()) * 65536 + colour.green() * 256 + colour.red();
}

setup::Answer AskYesNoCancel(QWidget* parent, const std::string& question) {
  switch (QMessageBox::question(parent, QApplication::applicationDisplayName(), Q(question),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return setup::Answer::kYes;
    case QMessageBox::No: return setup::Answer::kNo;
    default: return setup::Answer::kCancel;
  }
}

QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

TfrmAccSetup::TfrmAccSetup(Shell& shell, QWidget* parent)
    : QDialog(parent), shell_(shell), launcher_places_(DefaultLauncherPlaces()) {
  setObjectName("frmAccSetup");
  setWindowTitle("Quorvant Accounts Setup");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  ask_ = [this](const std::string& question) { return AskYesNoCancel(this, question); };
  choose_colour_ = [this](const QColor& current) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(current, this, "Color");
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };

  auto* menu = new QMenuBar(this);
  auto* file = menu->addMenu("&File");
  connect(file->addAction("&Exit"), &QAction::triggered, this, &QDialog::close);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("pgSetup");
  pages_->addTab(WelcomePage(), "&Welcome");
  pages_->addTab(NextYearPage(), "&Next year");
  pages_->addTab(ImportPage(), "&Import");
  pages_->addTab(CostDistributionPage(), "&Cost distribution");
  pages_->addTab(UsersPage(), "&Users");
  pages_->addTab(AssignmentsPage(), "&Assignments");
  pages_->addTab(OptionsPage(), "&Options");
  pages_->addTab(NetworkingPage(), "Networking");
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
  static constexpr const char* kNames[] = {"btnImpAcc",  "btnImpDebCrd", "btnImpDim1",  "btnImpDim2",
                                           "btnImpDim3", "btnImpExpGrp", "btnCorporate"};
  auto* grid = new QGridLayout;
  for (int i = 0; i < static_cast<int>(btnImport_.size()); ++i) {
    btnImport_[i] = NamedButton(page, kNames[i], "");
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

QWidget* TfrmAccSetup::UsersPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  grd_users_ = new QTableWidget(0, 8, page);
  grd_users_->setObjectName("grdUsers");
  grd_users_->setHorizontalHeaderLabels(
      {"ID", "LastName", "FirstName", "Last logged in", "Admin.", "Add/Delete", "Vouchers", "Browse"});
  grd_users_->verticalHeader()->hide();
  grd_users_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grd_users_->setSelectionMode(QAbstractItemView::SingleSelection);
  grd_users_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(grd_users_, &QTableWidget::cellDoubleClicked, this, &TfrmAccSetup::btnEditUserClick);
  btn_add_user_ = NamedButton(page, "btnAddUser", "Add user");
  btn_edit_user_ = NamedButton(page, "btnEditUser", "&Edit user");
  connect(btn_add_user_, &QPushButton::clicked, this, &TfrmAccSetup::btnAddUserClick);
  connect(btn_edit_user_, &QPushButton::clicked, this, &TfrmAccSetup::btnEditUserClick);
  layout->addWidget(grd_users_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(WrappedLabel("Please add user names with appropriate rights here.       NOTE! You can't delete "
                              "users, nor modify their user ID later.",
                              page),
                 1);
  row->addWidget(btn_add_user_);
  row->addWidget(btn_edit_user_);
  layout->addLayout(row);
  return page;
}

QWidget* TfrmAccSetup::AssignmentsPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* shortcuts = NamedButton(page, "BitBtn1", "Change Voucher Entry's Autobalance buttons etc.");
  connect(shortcuts, &QPushButton::clicked, this, &TfrmAccSetup::btnShortcutsClick);
  layout->addWidget(shortcuts, 0, Qt::AlignLeft);
  static constexpr const char* kReqNames[] = {"ckReqDept", "ckReqDim1", "ckReqDim2", "ckReqDim3"};
  for (int i = 0; i < 4; ++i) {
    ck_req_[i] = new QCheckBox(page);
    ck_req_[i]->setObjectName(kReqNames[i]);
    layout->addWidget(ck_req_[i]);
  }
  auto* first = new QGroupBox("  Initial transaction type  ", page);
  first->setObjectName("DBRadioGroup1");
  auto* first_row = new QHBoxLayout(first);
  grp_first_trans_ = new QButtonGroup(first);
  const char* kTypes[] = {"Debit", "Credit"};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QRadioButton(kTypes[i], first);
    button->setObjectName(QString("rbFirstTrans%1").arg(i));
    grp_first_trans_->addButton(button, i);
    first_row->addWidget(button);
  }
  first_row->addStretch();
  layout->addWidget(first);

  auto* budget = new QGridLayout;
  cmbCheckBudget_ = new QComboBox(page);
  cmbCheckBudget_->setObjectName("cmbCheckBudget");
  cmbCheckBudget_->addItems(
      {"Allow transactions with no budget", "Warn if transaction has no budget", "Deny transactions with no budget"});
  edBudgetWarning_ = NamedEdit(page, "edBudgetWarning", setup::kWarnTextWidth);
  auto* check_label = new QLabel("Transaction restrictions if no budget exists:", page);
  check_label->setBuddy(cmbCheckBudget_);
  budget->addWidget(check_label, 0, 0);
  budget->addWidget(cmbCheckBudget_, 0, 1);
  budget->addWidget(new QLabel("Warning message if no budget exists:", page), 1, 0);
  budget->addWidget(edBudgetWarning_, 1, 1);
  edResultAccount_ = NamedEdit(page, "edResultAccount", 10);
  edResultAccount_->setValidator(new QIntValidator(0, 2147483647, edResultAccount_));
  edResultAccount_->setToolTip(
      "The equity account that receives the year's result when the balances are transferred to next year.");
  auto* result_label = new QLabel("Equity account for the year's &result:", page);
  result_label->setBuddy(edResultAccount_);
  budget->addWidget(result_label, 2, 0);
  budget->addWidget(edResultAccount_, 2, 1, Qt::AlignLeft);
  budget->setColumnStretch(1, 1);
  layout->addLayout(budget);
  connect(cmbCheckBudget_, &QComboBox::currentIndexChanged, this, &TfrmAccSetup::UpdateWarningEnabled);

  auto* share = NamedButton(page, "btnShareCost", "&Edit Cost Sharing...");
  connect(share, &QPushButton::clicked, this, &TfrmAccSetup::btnShareCostClick);
  layout->addWidget(share, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

QWidget* TfrmAccSetup::OptionsPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* fields = new QGridLayout;
  edVDelay_ = new QSpinBox(page);
  edVDelay_->setObjectName("edVDelay");
  edVDelay_->setRange(0, setup::kMaxVoucherDelay);
  cmbPaper_ = new QComboBox(page);
  cmbPaper_->setObjectName("cmbPaper");
  cmbPaper_->addItems({"Printer default", "A4 (European)", "Letter ( USA)"});
  auto* paper_label = new QLabel("Reports paper size", page);
  cmbPaper_->setEnabled(false);
  paper_label->setEnabled(false);
  edMargin_ = new QSpinBox(page);
  edMargin_->setObjectName("edMargin");
  edMargin_->setRange(setup::kMinBottomMargin, setup::kMaxBottomMargin);
  fields->addWidget(WrappedLabel("Number of seconds before voucher number window is closed automatically.    "
                                 "(0=never)   ",
                                 page),
                    0, 0);
  fields->addWidget(edVDelay_, 0, 1);
  fields->addWidget(paper_label, 1, 0);
  fields->addWidget(cmbPaper_, 1, 1);
  fields->addWidget(new QLabel("Reports bottom margin (in mm)", page), 2, 0);
  fields->addWidget(edMargin_, 2, 1);
  fields->setColumnStretch(0, 1);
  layout->addLayout(fields);

  auto* colours = new QGroupBox("Color selection for grid and report lines", page);
  auto* colour_row = new QHBoxLayout(colours);
  lst_colours_ = new QListWidget(colours);
  lst_colours_->setObjectName("lstColours");
  lst_colours_->setSelectionMode(QAbstractItemView::NoSelection);
  lst_colours_->setFocusPolicy(Qt::NoFocus);
  colour_row->addWidget(lst_colours_, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  // Top to bottom as the samples: balance rows, locked months, grid stripes,
  // report stripes.
  static constexpr std::pair<const char*, setup::ColourIndex> kChange[] = {
      {"btnColBalance", setup::kGridBalance},
      {"btnColDisabled", setup::kGridDisabled},
      {"btnColStripe", setup::kGridStripe},
      {"btnColRepStripe", setup::kRepStripe},
  };
  for (const auto& [name, which] : kChange) {
    auto* button = NamedButton(colours, name, "Change...");
    connect(button, &QPushButton::clicked, this, [this, which = which] { btnChangeColourClick(which); });
    buttons->addWidget(button);
  }
  buttons->addStretch();
  colour_row->addLayout(buttons);
  layout->addWidget(colours, 1);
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
  guard_.Arm();
  lbl_connection_->setText(Q(shell_.data_source_text()));
  stored_ = setup::ReadPreferenceForm(shell_.acc());
  ShowPreferences(stored_);
  PrepareImportButtons();
  {
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(kWelcome);
  }
  shown_page_ = kWelcome;
}

void TfrmAccSetup::PageChanged(int index) {
  if (index == shown_page_) return;
  auto& acc = shell_.acc();
  const bool first_pass = guard_.armed();
  const auto verdict = guard_.Check(acc);
  if (verdict != setup::GuardVerdict::kAllowed) {
    {
      const QSignalBlocker block(pages_);
      pages_->setCurrentIndex(shown_page_);
    }
    if (verdict == setup::GuardVerdict::kNotAdministrator) {
      shell_.messages().Warning(setup::GuardText(verdict));
      RefreshMainWindow();
    } else {
      shell_.messages().Information(setup::GuardText(verdict));
    }
    return;
  }
  if (first_pass) PreparePages();
  shown_page_ = index;
  const bool admin = acc.login.rights_level >= accounting::kAdministration;
  btn_add_user_->setEnabled(admin);
  btn_edit_user_->setEnabled(admin && grd_users_->rowCount() > 0);
  if (index == kUsers) FillUsers();
  // A voucher saved since the page was last shown may have outdated the openings.
  if (index == kNextYear) ShowOpeningsState();
  if (index == kCostDistribution) {
    FillCostItems(lst_cost_items_, acc);
    btn_edit_cost_->setEnabled(lst_cost_items_->count() > 0);
  }
}

void TfrmAccSetup::PreparePages() {
  auto& acc = shell_.acc();
  btnCreateYear_->setText(Q(fmt::format("Create Year {}'s Accounts files", tools::YearsOf(acc).next)));
  const auto shown = setup::RequirementBoxesShown(acc.dim_level_count());
  for (int i = 0; i < 4; ++i) {
    ck_req_[i]->setVisible(shown[i]);
    ck_req_[i]->setText(
        Q(setup::RequirementCaption(acc.codes().LevelCaption(acc.state.prog_lang, kFirstDimLevel + i, false))));
  }
  PrepareImportButtons();
  ShowOpeningsState();
  // The guard has just given empty requirement fields their value.
  stored_ = setup::ReadPreferenceForm(acc);
  ShowPreferences(stored_);
  FillUsers();
}

void TfrmAccSetup::ShowPreferences(const setup::Preferences& p) {
  for (int i = 0; i < 4; ++i) ck_req_[i]->setChecked(p.required[i]);
  if (auto* button = grp_first_trans_->button(p.first_trans_deb)) button->setChecked(true);
  cmbCheckBudget_->setCurrentIndex(
      p.check_trans_budget >= 0 && p.check_trans_budget < setup::kBudgetCheckModes ? p.check_trans_budget : -1);
  edBudgetWarning_->setText(Q(p.warn_trans_budget));
  edResultAccount_->setText(p.result_account > 0 ? QString::number(p.result_account) : QString());
  edVDelay_->setValue(p.voucher_delay);
  cmbPaper_->setCurrentIndex(p.report_paper >= 1 && p.report_paper <= 3 ? p.report_paper - 1 : -1);
  edMargin_->setValue(p.bottom_margin);
  colours_ = p.colours;
  UpdateWarningEnabled();
  FillColourSamples();
}

setup::Preferences TfrmAccSetup::ShownPreferences() const {
  setup::Preferences p = stored_;
  for (int i = 0; i < 4; ++i) p.required[i] = ck_req_[i]->isChecked();
  if (grp_first_trans_->checkedId() >= 0) p.first_trans_deb = grp_first_trans_->checkedId();
  if (cmbCheckBudget_->currentIndex() >= 0) p.check_trans_budget = cmbCheckBudget_->currentIndex();
  p.warn_trans_budget = edBudgetWarning_->text().toStdString();
  p.result_account = edResultAccount_->text().toLongLong();
  p.voucher_delay = edVDelay_->value();
  p.bottom_margin = edMargin_->value();
  p.colours = colours_;
  return p;
}

void TfrmAccSetup::UpdateWarningEnabled() {
  edBudgetWarning_->setEnabled(setup::BudgetWarningEnabled(cmbCheckBudget_->currentIndex()));
}

void TfrmAccSetup::FillColourSamples() {
  setup::Preferences shown;
  shown.colours = colours_;
  const auto colour = [&](setup::ColourIndex which) -> QColor {
    const long long bgr = setup::ColourInForce(shown, which);
    // The locked months' default is the platform's inactive caption colour.
    if (bgr == 0 && which == setup::kGridDisabled) return palette().color(QPalette::Inactive, QPalette::Highlight);
    return FromBgr(bgr);
  };
  struct Sample {
    const char* text;
    QColor background;
    QColor foreground;
  };
  const QPalette& pal = palette();
  const Sample samples[] = {
      {"Color balance account lines", pal.color(QPalette::Base), colour(setup::kGridBalance)},
      {"Color locked month lines", pal.color(QPalette::Base), colour(setup::kGridDisabled)},
      {"Color every 2nd grid line", colour(setup::kGridStripe), pal.color(QPalette::Text)},
      {"Color every 2nd report line", colour(setup::kRepStripe), pal.color(QPalette::Text)},
  };
  lst_colours_->clear();
  // One sample beside each "Change..." button, at the button's height.
  const auto* button = findChild<QPushButton*>("btnColBalance");
  const int row_height = button ? button->sizeHint().height() + 6 : 0;
  for (const auto& s : samples) {
    auto* item = new QListWidgetItem(s.text, lst_colours_);
    item->setBackground(s.background);
    item->setForeground(s.foreground);
    if (row_height > 0) item->setSizeHint(QSize(0, row_height));
  }
}

void TfrmAccSetup::FillUsers() {
  auto& users = shell_.acc().table("tblUser");
  users.SetIndex("idxNo");
  users.Refresh();
  grd_users_->setRowCount(0);
  for (users.First(); !users.Eof(); users.Next()) {
    const int row = grd_users_->rowCount();
    grd_users_->insertRow(row);
    auto* id = ReadOnlyItem(Q(users.AsString("UserID")));
    id->setData(Qt::UserRole, static_cast<int>(users.AsInt("No")));
    grd_users_->setItem(row, 0, id);
    grd_users_->setItem(row, 1, ReadOnlyItem(Q(users.AsString("LastName"))));
    grd_users_->setItem(row, 2, ReadOnlyItem(Q(users.AsString("FirstName"))));
    QString last, since;
    // The stamp is written at log-off; whoever is logged in now is shown so,
    // with the time of the login on the cell's tooltip.
    const auto& login = shell_.acc().login;
    if (login.LoggedIn() && login.user_no == users.AsInt("No") && login.login_time) {
      last = "Logged in now";
      since = "Logged in since " + Q(db::ValueToText(db::Value(*login.login_time)));
    } else if (!users.IsNull("LastLoggedIn")) {
      last = Q(db::ValueToText(users.Get("LastLoggedIn")));
    }
    auto* last_item = ReadOnlyItem(last);
    last_item->setToolTip(since);
    grd_users_->setItem(row, 3, last_item);
    static constexpr const char* kRights[] = {"RightsAdmin", "RightsAccounts", "RightsVouchers", "RightsBrowse"};
    for (int i = 0; i < 4; ++i) {
      auto* tick = ReadOnlyItem(users.AsBool(kRights[i]) ? QString::fromUtf8("\u2713") : QString());
      tick->setTextAlignment(Qt::AlignCenter);
      grd_users_->setItem(row, 4 + i, tick);
    }
  }
  users.SetIndex("idxUser");
  if (grd_users_->rowCount() > 0 && grd_users_->currentRow() < 0) grd_users_->setCurrentCell(0, 0);
  FitColumns(grd_users_, 1);
  btn_edit_user_->setEnabled(btn_add_user_->isEnabled() && grd_users_->rowCount() > 0);
}

void TfrmAccSetup::RefreshMainWindow() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* menu = qobject_cast<TfrmAccMenu*>(w)) menu->RefreshInfo();
}

void TfrmAccSetup::btnCreateYearClick() {
  auto created = tools::CreateNextYear(shell_.acc());
  if (!created) shell_.messages().Error(created.error());
}

void TfrmAccSetup::btnCopyYearClick() {
  auto& acc = shell_.acc();
  TfrmNameCopy dialog(acc, this);
  if (dialog.exec() != QDialog::Accepted) return;
  auto copied = tools::CopyReusableData(acc, dialog.Choice());
  if (!copied) shell_.messages().Error(copied.error());
  RefreshMainWindow();
}

void TfrmAccSetup::btnTransferBalClick() {
  auto& acc = shell_.acc();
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
  edResultAccount_->setText(stored_.result_account > 0 ? QString::number(stored_.result_account) : QString());
  ShowOpeningsState();
  RefreshMainWindow();
}

void TfrmAccSetup::ShowOpeningsState() {
  auto& acc = shell_.acc();
  const bool outdated = acc.opened && accounting::CarriedBalancesOf(acc) == accounting::CarriedBalances::kOutdated;
  lbl_openings_outdated_->setText(outdated ? Q(accounting::OutdatedOpeningsText(acc)) : QString());
  lbl_openings_outdated_->setVisible(outdated);
}

void TfrmAccSetup::btnNewCostClick() {
  EditCostItem(shell_.acc(), shell_.messages(), this, -1);
  FillCostItems(lst_cost_items_, shell_.acc());
  btn_edit_cost_->setEnabled(lst_cost_items_->count() > 0);
}

void TfrmAccSetup::btnEditCostClick() {
  auto* item = lst_cost_items_->currentItem();
  if (!item) return;
  const std::int64_t no = item->data(Qt::UserRole).toLongLong();
  EditCostItem(shell_.acc(), shell_.messages(), this, no);
  FillCostItems(lst_cost_items_, shell_.acc(), no);
}

void TfrmAccSetup::btnAddUserClick() {
  if (shell_.acc().login.rights_level < accounting::kAdministration) return;
  TfrmEditUser editor(shell_.acc(), shell_.messages(), std::nullopt, this);
  editor.exec();
  if (!editor.data_written()) return;
  shell_.acc().user_list = accounting::ReadUserList(shell_.acc().table("tblUser"));
  FillUsers();
  for (int row = 0; row < grd_users_->rowCount(); ++row)
    if (grd_users_->item(row, 0)->data(Qt::UserRole).toInt() == editor.saved_no()) grd_users_->setCurrentCell(row, 0);
}

void TfrmAccSetup::btnEditUserClick() {
  if (shell_.acc().login.rights_level < accounting::kAdministration || grd_users_->currentRow() < 0) return;
  const int row = grd_users_->currentRow();
  const int no = grd_users_->item(row, 0)->data(Qt::UserRole).toInt();
  TfrmEditUser editor(shell_.acc(), shell_.messages(), no, this);
  editor.exec();
  if (!editor.data_written()) return;
  shell_.acc().user_list = accounting::ReadUserList(shell_.acc().table("tblUser"));
  FillUsers();
  grd_users_->setCurrentCell(row, 0);
}

void TfrmAccSetup::btnShortcutsClick() { OpenAutoVoucherAid(shell_.acc(), shell_.messages(), this); }

void TfrmAccSetup::btnShareCostClick() {
  TfrmSelectCostSharing select(shell_.acc(), shell_.messages(), this);
  select.exec();
}

void TfrmAccSetup::btnChangeColourClick(int colour) {
  const auto which = static_cast<setup::ColourIndex>(colour);
  setup::Preferences shown;
  shown.colours = colours_;
  const auto chosen = choose_colour_(FromBgr(setup::ColourInForce(shown, which)));
  if (chosen) {
    colours_[which] = ToBgr(*chosen);
    shell_.acc().state.colours[which] = colours_[which];
  }
  FillColourSamples();
}

void TfrmAccSetup::btnModeClick(setup::NetworkMode mode) {
  const auto change = setup::SetLauncherMode(launcher_places_, setup::ModeArgument(mode));
  shell_.messages().Information(change.message);
}

void TfrmAccSetup::btnServerNameClick() {
  const std::string stored = shell_.Setting(setting::kServerName);
  const auto typed = shell_.messages().Input(
      "Enter DataBase Server Name",
      "The database server: the login name, an at sign and the server's network address (name@host or name@host:port)",
      stored);
  if (!typed) return;
  const std::string text = text::Trim(*typed);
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
    pending.push_back({"Assignments", kAssignments,
                       [this] {
                         auto stored = setup::StorePreferenceForm(shell_.acc(), ShownPreferences());
                         if (!stored) {
                           shell_.messages().Error(stored.error());
                           return false;
                         }
                         stored_ = setup::ReadPreferenceForm(shell_.acc());
                         return true;
                       },
                       [this] {
                         for (int i = 0; i < 4; ++i)
                           shell_.acc().state.colours[i] =
                               setup::ColourInForce(stored_, static_cast<setup::ColourIndex>(i));
                         ShowPreferences(stored_);
                       }});
  }
  const int stay = setup::RunCloseCheck(pending, ask_);
  if (stay >= 0) {
    const QSignalBlocker block(pages_);
    pages_->setCurrentIndex(stay);
    shown_page_ = stay;
    return false;
  }
  return true;
}

void TfrmAccSetup::done(int result) {
  if (TryClose()) QDialog::done(result);
}

void OpenSetupWindow(Shell& shell, QWidget* parent) {
  TfrmAccSetup window(shell, parent);
  window.exec();
}

namespace {
const DataWindowRegistrar kRegistrar(DataWindow::kSetup, OpenSetupWindow);
}  // namespace

}  // namespace qv::desktop
