/*
 * Builds the Assignments and Options pages of the preferences window and moves a
 * setup::Preferences into and out of their controls. AssignmentsPage and OptionsPage create the
 * widgets and must run before PrepareRequirements, Show or Shown, which use the pointers they
 * assign. Show fills the controls from stored preferences. Shown copies the stored value and
 * overwrites only the fields the controls hold. Colours live in colours_ between the two.
 * ChangeColour also writes a chosen colour straight into the accounting state and redraws the
 * samples.
 */
#include "desktop/setup/preferences_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "desktop/aids/auto_voucher_aid.h"
#include "desktop/app/shell.h"
#include "desktop/setup/select_cost_sharing.h"
#include "desktop/setup/wrapped_label.h"
#include "desktop/widgets/form_widgets.h"

namespace qv::desktop {
namespace {

// The four requirement boxes cover levels 2..5, so box i takes the caption of level 2 + i.
constexpr int kFirstDimLevel = 2;

// Colours are stored as one integer with red in the low byte, then green, then blue. For example,
// 0x00FF00 gives pure green, and ToBgr of red 3, green 2, blue 1 gives 1*65536 + 2*256 + 3 =
// 66051.
QColor FromBgr(long long bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

long long ToBgr(const QColor& colour) {
  return static_cast<long long>(colour.blue()) * 65536 + colour.green() * 256 + colour.red();
}

}  // namespace

PreferencesPages::PreferencesPages(Shell& shell, QWidget* window) : shell_(shell), window_(window) {
  // A cancelled dialog returns an invalid colour, which is answered as no choice.
  choose_colour_ = [window](const QColor& current) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(current, window, "Color");
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
}

void PreferencesPages::PrepareRequirements() {
  auto& acc = shell_.acc();
  // The number of dimension levels decides which of the four boxes show.
  const auto shown = setup::RequirementBoxesShown(acc.dim_level_count());
  for (int i = 0; i < 4; ++i) {
    ck_req_[i]->setVisible(shown[i]);
    ck_req_[i]->setText(
        Q(setup::RequirementCaption(acc.codes().LevelCaption(acc.state.prog_lang, kFirstDimLevel + i, false))));
  }
}

QWidget* PreferencesPages::AssignmentsPage() {
  auto* page = new QWidget(window_);
  auto* layout = new QVBoxLayout(page);
  auto* shortcuts = NamedButton(page, "BitBtn1", "Change Voucher Entry's Autobalance buttons etc.");
  // The connections use window_ as their context, so they are dropped when the window is
  // destroyed.
  QObject::connect(shortcuts, &QPushButton::clicked, window_, [this] { EditShortcuts(); });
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
    // The button ids are 0 for Debit and 1 for Credit. Show selects a button by first_trans_deb as
    // its id, and Shown stores checkedId back.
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
  // Shown parses this field with toLongLong, and ShowResultAccount shows 0 or less as empty. An
  // empty field therefore round-trips as account 0.
  edResultAccount_->setValidator(new QIntValidator(0, 2147483647, edResultAccount_));
  edResultAccount_->setToolTip(
      "The equity account that receives the year's result when the balances are transferred to next year.");
  auto* result_label = new QLabel("Equity account for the year's &result:", page);
  result_label->setBuddy(edResultAccount_);
  budget->addWidget(result_label, 2, 0);
  budget->addWidget(edResultAccount_, 2, 1, Qt::AlignLeft);
  budget->setColumnStretch(1, 1);
  layout->addLayout(budget);
  // The warning text is enabled or disabled again whenever the budget check mode changes.
  QObject::connect(cmbCheckBudget_, &QComboBox::currentIndexChanged, window_, [this] { UpdateWarningEnabled(); });

  auto* share = NamedButton(page, "btnShareCost", "&Edit Cost Sharing...");
  QObject::connect(share, &QPushButton::clicked, window_, [this] { EditCostSharing(); });
  layout->addWidget(share, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

QWidget* PreferencesPages::OptionsPage() {
  auto* page = new QWidget(window_);
  auto* layout = new QVBoxLayout(page);
  auto* fields = new QGridLayout;
  edVDelay_ = new QSpinBox(page);
  edVDelay_->setObjectName("edVDelay");
  edVDelay_->setRange(0, setup::kMaxVoucherDelay);
  cmbPaper_ = new QComboBox(page);
  cmbPaper_->setObjectName("cmbPaper");
  cmbPaper_->addItems({"Printer default", "A4 (European)", "Letter ( USA)"});
  auto* paper_label = new QLabel("Reports paper size", page);
  // The paper size stays disabled, and Shown never reads cmbPaper_, so the stored report_paper
  // passes through unchanged.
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
    // `which = which` copies the structured binding into the lambda so each button keeps its own
    // colour index.
    QObject::connect(button, &QPushButton::clicked, window_, [this, which = which] { ChangeColour(which); });
    buttons->addWidget(button);
  }
  buttons->addStretch();
  colour_row->addLayout(buttons);
  layout->addWidget(colours, 1);
  return page;
}

void PreferencesPages::Show(const setup::Preferences& p) {
  for (int i = 0; i < 4; ++i) ck_req_[i]->setChecked(p.required[i]);
  // A first_trans_deb with no matching button leaves the radio group as it was.
  if (auto* button = grp_first_trans_->button(p.first_trans_deb)) button->setChecked(true);
  cmbCheckBudget_->setCurrentIndex(
      p.check_trans_budget >= 0 && p.check_trans_budget < setup::kBudgetCheckModes ? p.check_trans_budget : -1);
  edBudgetWarning_->setText(Q(p.warn_trans_budget));
  ShowResultAccount(p.result_account);
  edVDelay_->setValue(p.voucher_delay);
  // report_paper 1..3 maps to index 0..2; for example, 2 selects the A4 entry.
  cmbPaper_->setCurrentIndex(p.report_paper >= 1 && p.report_paper <= 3 ? p.report_paper - 1 : -1);
  edMargin_->setValue(p.bottom_margin);
  colours_ = p.colours;
  // Called explicitly because setCurrentIndex emits nothing when the index is unchanged, so the
  // connected update would not run.
  UpdateWarningEnabled();
  FillColourSamples();
}

void PreferencesPages::ShowResultAccount(std::int64_t account) {
  edResultAccount_->setText(account > 0 ? QString::number(account) : QString());
}

setup::Preferences PreferencesPages::Shown(const setup::Preferences& stored) const {
  setup::Preferences p = stored;
  for (int i = 0; i < 4; ++i) p.required[i] = ck_req_[i]->isChecked();
  // With no radio button checked, checkedId is -1 and the stored value is kept.
  if (grp_first_trans_->checkedId() >= 0) p.first_trans_deb = grp_first_trans_->checkedId();
  if (cmbCheckBudget_->currentIndex() >= 0) p.check_trans_budget = cmbCheckBudget_->currentIndex();
  p.warn_trans_budget = edBudgetWarning_->text().toStdString();
  p.result_account = edResultAccount_->text().toLongLong();
  p.voucher_delay = edVDelay_->value();
  p.bottom_margin = edMargin_->value();
  p.colours = colours_;
  return p;
}

void PreferencesPages::UpdateWarningEnabled() {
  edBudgetWarning_->setEnabled(setup::BudgetWarningEnabled(cmbCheckBudget_->currentIndex()));
}

void PreferencesPages::FillColourSamples() {
  // A fresh Preferences carrying only colours_ lets ColourInForce work on the colours currently
  // shown rather than on the stored ones.
  setup::Preferences shown;
  shown.colours = colours_;
  const auto colour = [&](setup::ColourIndex which) -> QColor {
    const long long bgr = setup::ColourInForce(shown, which);
    // The locked months' default is the platform's inactive caption colour.
    if (bgr == 0 && which == setup::kGridDisabled)
      return window_->palette().color(QPalette::Inactive, QPalette::Highlight);
    return FromBgr(bgr);
  };
  struct Sample {
    const char* text;
    QColor background;
    QColor foreground;
  };
  const QPalette& pal = window_->palette();
  const Sample samples[] = {
      {"Color balance account lines", pal.color(QPalette::Base), colour(setup::kGridBalance)},
      {"Color locked month lines", pal.color(QPalette::Base), colour(setup::kGridDisabled)},
      {"Color every 2nd grid line", colour(setup::kGridStripe), pal.color(QPalette::Text)},
      {"Color every 2nd report line", colour(setup::kRepStripe), pal.color(QPalette::Text)},
  };
  lst_colours_->clear();
  // One sample beside each "Change..." button, at the button's height.
  const auto* button = window_->findChild<QPushButton*>("btnColBalance");
  // The extra 6 matches the spacing of the button column, so each sample row lines up with its
  // button. If the button is not found, the items keep their default height.
  const int row_height = button ? button->sizeHint().height() + 6 : 0;
  for (const auto& s : samples) {
    auto* item = new QListWidgetItem(s.text, lst_colours_);
    item->setBackground(s.background);
    item->setForeground(s.foreground);
    if (row_height > 0) item->setSizeHint(QSize(0, row_height));
  }
}

void PreferencesPages::EditShortcuts() { OpenAutoVoucherAid(shell_.acc(), shell_.messages(), window_); }

void PreferencesPages::EditCostSharing() {
  TfrmSelectCostSharing select(shell_.acc(), shell_.messages(), window_);
  select.exec();
}

void PreferencesPages::ChangeColour(int colour) {
  const auto which = static_cast<setup::ColourIndex>(colour);
  setup::Preferences shown;
  shown.colours = colours_;
  const auto chosen = choose_colour_(FromBgr(setup::ColourInForce(shown, which)));
  if (chosen) {
    colours_[which] = ToBgr(*chosen);
    // The chosen colour goes into the accounting state at once, not only when the preferences are
    // saved.
    shell_.acc().state.colours[which] = colours_[which];
  }
  // The samples are redrawn even when the dialog was cancelled, which leaves them as they were.
  FillColourSamples();
}

}  // namespace qv::desktop
