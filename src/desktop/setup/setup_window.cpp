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
#include "accounting/connection.h"
#include "accounting/data_services.h"
#include "accounting/users.h"
#include "base/settings.h"
#include "base/text.h"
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
  setWindowTitle("Quorvant  Accounts Setup");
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

  lblConnection_ = new QLabel(Q(shell_.data_source_text()), this);
  lblConnection_->setObjectName("lblConnection");
  auto* close = NamedButton(this, "btnClose", "Close");
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menu);
  layout->addWidget(pages_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblConnection_, 1);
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
  btnEditCost_ = NamedButton(page, "btnEditCost", "&Edit this cost distribution item");
  lstCostItems_ = new QListWidget(page);
  lstCostItems_->setObjectName("lstCostItems");
  connect(create, &QPushButton::clicked, this, &TfrmAccSetup::btnNewCostClick);
  connect(btnEditCost_, &QPushButton::clicked, this, &TfrmAccSetup::btnEditCostClick);
  connect(lstCostItems_, &QListWidget::itemDoubleClicked, this, &TfrmAccSetup::btnEditCostClick);
  layout->addWidget(new QLabel("Cost distribution items:", page));
  layout->addWidget(lstCostItems_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(create);
  buttons->addWidget(btnEditCost_);
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TfrmAccSetup::UsersPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  grdUsers_ = new QTableWidget(0, 8, page);
  grdUsers_->setObjectName("grdUsers");
  grdUsers_->setHorizontalHeaderLabels(
      {"ID", "LastName", "FirstName", "Last logged in", "Admin.", "Add/Delete", "Vouchers", "Browse"});
  grdUsers_->verticalHeader()->hide();
  grdUsers_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdUsers_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdUsers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(grdUsers_, &QTableWidget::cellDoubleClicked, this, &TfrmAccSetup::btnEditUserClick);
  btnAddUser_ = NamedButton(page, "btnAddUser", "Add user");
  btnEditUser_ = NamedButton(page, "btnEditUser", "&Edit user");
  connect(btnAddUser_, &QPushButton::clicked, this, &TfrmAccSetup::btnAddUserClick);
  connect(btnEditUser_, &QPushButton::clicked, this, &TfrmAccSetup::btnEditUserClick);
  layout->addWidget(grdUsers_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(WrappedLabel("Please add user names with appropriate rights here.       NOTE! You can't delete "
                              "users, nor modify their user ID later.",
                              page),
                 1);
  row->addWidget(btnAddUser_);
  row->addWidget(btnEditUser_);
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
    ckReq_[i] = new QCheckBox(page);
    ckReq_[i]->setObjectName(kReqNames[i]);
    layout->addWidget(ckReq_[i]);
  }
  auto* first = new QGroupBox("  Initial transaction type  ", page);
  first->setObjectName("DBRadioGroup1");
  auto* first_row = new QHBoxLayout(first);
  grpFirstTrans_ = new QButtonGroup(first);
  const char* kTypes[] = {"Debit", "Credit"};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QRadioButton(kTypes[i], first);
    button->setObjectName(QString("rbFirstTrans%1").arg(i));
    grpFirstTrans_->addButton(button, i);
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
  lstColours_ = new QListWidget(colours);
  lstColours_->setObjectName("lstColours");
  lstColours_->setSelectionMode(QAbstractItemView::NoSelection);
  lstColours_->setFocusPolicy(Qt::NoFocus);
  colour_row->addWidget(lstColours_, 1);
  auto* buttons = new QVBoxLayout;
  // Top to bottom: balance rows, locked months, grid stripes, report stripes.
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
  lblConnection_->setText(Q(shell_.data_source_text()));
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
  btnAddUser_->setEnabled(admin);
  btnEditUser_->setEnabled(admin && grdUsers_->rowCount() > 0);
  if (index == kUsers) FillUsers();
  if (index == kCostDistribution) {
    FillCostItems(lstCostItems_, acc);
    btnEditCost_->setEnabled(lstCostItems_->count() > 0);
  }
}

void TfrmAccSetup::PreparePages() {
  auto& acc = shell_.acc();
  btnCreateYear_->setText(Q(fmt::format("Create Year {}'s Accounts files", tools::YearsOf(acc).next)));
  const auto shown = setup::RequirementBoxesShown(acc.dim_level_count());
  for (int i = 0; i < 4; ++i) {
    ckReq_[i]->setVisible(shown[i]);
    ckReq_[i]->setText(
        Q(setup::RequirementCaption(acc.codes().LevelCaption(acc.state.prog_lang, kFirstDimLevel + i, false))));
  }
  PrepareImportButtons();
  // The guard has just given empty requirement fields their value.
  stored_ = setup::ReadPreferenceForm(acc);
  ShowPreferences(stored_);
  FillUsers();
}

void TfrmAccSetup::ShowPreferences(const setup::Preferences& p) {
  for (int i = 0; i < 4; ++i) ckReq_[i]->setChecked(p.required[i]);
  if (auto* button = grpFirstTrans_->button(p.first_trans_deb)) button->setChecked(true);
  cmbCheckBudget_->setCurrentIndex(
      p.check_trans_budget >= 0 && p.check_trans_budget < setup::kBudgetCheckModes ? p.check_trans_budget : -1);
  edBudgetWarning_->setText(Q(p.warn_trans_budget));
  edVDelay_->setValue(p.voucher_delay);
  cmbPaper_->setCurrentIndex(p.report_paper >= 1 && p.report_paper <= 3 ? p.report_paper - 1 : -1);
  edMargin_->setValue(p.bottom_margin);
  colours_ = p.colours;
  UpdateWarningEnabled();
  FillColourSamples();
}

setup::Preferences TfrmAccSetup::ShownPreferences() const {
  setup::Preferences p = stored_;
  for (int i = 0; i < 4; ++i) p.required[i] = ckReq_[i]->isChecked();
  if (grpFirstTrans_->checkedId() >= 0) p.first_trans_deb = grpFirstTrans_->checkedId();
  if (cmbCheckBudget_->currentIndex() >= 0) p.check_trans_budget = cmbCheckBudget_->currentIndex();
  p.warn_trans_budget = edBudgetWarning_->text().toStdString();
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
      {"Color balance account lines", pal.color(QPalette::Highlight), pal.color(QPalette::HighlightedText)},
      {"Color balance account lines", pal.color(QPalette::Base), colour(setup::kGridBalance)},
      {"Color locked month lines", pal.color(QPalette::Base), colour(setup::kGridDisabled)},
      {"Color every 2nd grid line", colour(setup::kGridStripe), pal.color(QPalette::Text)},
      {"", pal.color(QPalette::Base), pal.color(QPalette::Text)},
      {"Color every 2nd report line", colour(setup::kRepStripe), pal.color(QPalette::Text)},
  };
  lstColours_->clear();
  for (const auto& s : samples) {
    auto* item = new QListWidgetItem(s.text, lstColours_);
    item->setBackground(s.background);
    item->setForeground(s.foreground);
  }
}

void TfrmAccSetup::FillUsers() {
  auto& users = shell_.acc().table("tblUser");
  users.SetIndex("idxNo");
  users.Refresh();
  grdUsers_->setRowCount(0);
  for (users.First(); !users.Eof(); users.Next()) {
    const int row = grdUsers_->rowCount();
    grdUsers_->insertRow(row);
    auto* id = ReadOnlyItem(Q(users.AsString("UserID")));
    id->setData(Qt::UserRole, static_cast<int>(users.AsInt("No")));
    grdUsers_->setItem(row, 0, id);
    grdUsers_->setItem(row, 1, ReadOnlyItem(Q(users.AsString("LastName"))));
    grdUsers_->setItem(row, 2, ReadOnlyItem(Q(users.AsString("FirstName"))));
    QString last;
    if (!users.IsNull("LastLoggedIn")) last = Q(db::ValueToText(users.Get("LastLoggedIn")));
    grdUsers_->setItem(row, 3, ReadOnlyItem(last));
    static constexpr const char* kRights[] = {"RightsAdmin", "RightsAccounts", "RightsVouchers", "RightsBrowse"};
    for (int i = 0; i < 4; ++i) {
      auto* tick = ReadOnlyItem(users.AsBool(kRights[i]) ? QString::fromUtf8("\u2713") : QString());
      tick->setTextAlignment(Qt::AlignCenter);
      grdUsers_->setItem(row, 4 + i, tick);
    }
  }
  users.SetIndex("idxUser");
  if (grdUsers_->rowCount() > 0 && grdUsers_->currentRow() < 0) grdUsers_->setCurrentCell(0, 0);
  FitColumns(grdUsers_, 1);
  btnEditUser_->setEnabled(btnAddUser_->isEnabled() && grdUsers_->rowCount() > 0);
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
  RefreshMainWindow();
}

void TfrmAccSetup::btnNewCostClick() {
  EditCostItem(shell_.acc(), shell_.messages(), this, -1);
  FillCostItems(lstCostItems_, shell_.acc());
  btnEditCost_->setEnabled(lstCostItems_->count() > 0);
}

void TfrmAccSetup::btnEditCostClick() {
  auto* item = lstCostItems_->currentItem();
  if (!item) return;
  const std::int64_t no = item->data(Qt::UserRole).toLongLong();
  EditCostItem(shell_.acc(), shell_.messages(), this, no);
  FillCostItems(lstCostItems_, shell_.acc(), no);
}

void TfrmAccSetup::btnAddUserClick() {
  if (shell_.acc().login.rights_level < accounting::kAdministration) return;
  TfrmEditUser editor(shell_.acc(), shell_.messages(), std::nullopt, this);
  editor.exec();
  if (!editor.data_written()) return;
  shell_.acc().user_list = accounting::ReadUserList(shell_.acc().table("tblUser"));
  FillUsers();
  for (int row = 0; row < grdUsers_->rowCount(); ++row)
    if (grdUsers_->item(row, 0)->data(Qt::UserRole).toInt() == editor.saved_no()) grdUsers_->setCurrentCell(row, 0);
}

void TfrmAccSetup::btnEditUserClick() {
  if (shell_.acc().login.rights_level < accounting::kAdministration || grdUsers_->currentRow() < 0) return;
  const int row = grdUsers_->currentRow();
  const int no = grdUsers_->item(row, 0)->data(Qt::UserRole).toInt();
  TfrmEditUser editor(shell_.acc(), shell_.messages(), no, this);
  editor.exec();
  if (!editor.data_written()) return;
  shell_.acc().user_list = accounting::ReadUserList(shell_.acc().table("tblUser"));
  FillUsers();
  grdUsers_->setCurrentCell(row, 0);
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
