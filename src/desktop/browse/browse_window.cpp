#include "desktop/browse/browse_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "db/value_text.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/help.h"
#include "desktop/widgets/window_layout.h"
#include "profiles/profile.h"
#include "views/view_filters.h"

namespace qv::desktop {

using accounting::BrowsePage;

namespace {

constexpr int kFillMargin = 22;
constexpr int kSearchDelayMs = 200;

QColor FromBgr(long long bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

bool IsFillColumn(BrowsePage page, const QString& field) {
  switch (page) {
    case BrowsePage::kTransactions: return field == "_Text";
    case BrowsePage::kCurrencies: return field == "_Added";
    case BrowsePage::kFavTexts: return false;
    default: return field == "_Name";
  }
}

// A stored day-month word as a date of the accounting year in the user's
// locale; a date of the closing period has no calendar date and is shown
// as the period's name and its day.
QString DateText(std::uint16_t word, int year) {
  if (word == 0) return {};
  const int month = accounting::MonthOf(word);
  if (month == accounting::kClosingPeriod)
    return Q(accounting::PeriodName(month)) + ", day " + QString::number(accounting::DayOf(word));
  const QDate date(year, month, accounting::DayOf(word));
  if (!date.isValid()) return Q(accounting::DayMonthText(word));
  return QLocale().toString(date, QLocale::ShortFormat);
}

std::map<BrowsePage, BrowseEditor>& Editors() {
  static std::map<BrowsePage, BrowseEditor> editors;
  return editors;
}

std::map<std::string, BrowseAction>& Actions() {
  static std::map<std::string, BrowseAction> actions;
  return actions;
}

}  // namespace

void RegisterBrowseEditor(BrowsePage page, BrowseEditor editor) { Editors()[page] = std::move(editor); }

const BrowseEditor* FindBrowseEditor(BrowsePage page) {
  auto it = Editors().find(page);
  return it == Editors().end() || !it->second ? nullptr : &it->second;
}

void RegisterBrowseAction(const std::string& name, BrowseAction action) { Actions()[name] = std::move(action); }

const BrowseAction* FindBrowseAction(const std::string& name) {
  auto it = Actions().find(name);
  return it == Actions().end() ? nullptr : &it->second;
}

TfrmBrowse::TfrmBrowse(Shell& shell, QWidget* parent) : QMainWindow(parent), shell_(shell) {
  setObjectName("frmBrowse");
  setWindowTitle("Browse tables");
  BuildWidgets();
  AddHelpMenu(this);
  RememberGeometry(this, "Browse", {1180, 680});
  tmrSearch.setSingleShot(true);
  tmrSearch.setInterval(kSearchDelayMs);
  connect(&tmrSearch, &QTimer::timeout, this, [this] { SearchNow(); });
}

TfrmBrowse::~TfrmBrowse() = default;

void TfrmBrowse::BuildWidgets() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  tabs_ = new QTabBar(central);
  for (int i = 0; i < accounting::kBrowsePageCount; ++i)
    tabs_->addTab(accounting::BrowseCaption(static_cast<BrowsePage>(i)));
  layout->addWidget(tabs_);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Sorted by:"));
  cmbSorting = new QComboBox;
  cmbSorting->setObjectName("cmbSorting");
  top->addWidget(cmbSorting);
  top->addWidget(new QLabel("Search for:"));
  edSearch = new QLineEdit;
  edSearch->setObjectName("edSearch");
  top->addWidget(edSearch);
  top->addWidget(new QLabel("Currency:"));
  cmbDisplayCurrency = new QComboBox;
  cmbDisplayCurrency->setObjectName("cmbDisplayCurrency");
  top->addWidget(cmbDisplayCurrency);
  lblForeignCurrency = new QLabel;
  lblForeignCurrency->setObjectName("lblForeignCurrency");
  lblForeignCurrency->setStyleSheet("QLabel { color: white; background: #b03030; font-weight: bold; padding: 1px 6px; }");
  lblForeignCurrency->hide();
  top->addWidget(lblForeignCurrency);
  ckNORNumbers = new QCheckBox("NOR numbers");
  ckNORNumbers->setObjectName("ckNORNumbers");
  top->addWidget(ckNORNumbers);
  layout->addLayout(top);

  grid_ = new QTableView(central);
  grid_->setObjectName("grid");
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  layout->addWidget(grid_, 1);

  lblBudgetTotal = new QLabel(central);
  lblBudgetTotal->setObjectName("lblBudgetTotal");
  layout->addWidget(lblBudgetTotal);

  lower_panel_ = new QWidget(central);
  auto* lower = new QHBoxLayout(lower_panel_);
  lower->addWidget(new QLabel("Balance end of:"));
  cmbMonth = new QComboBox;
  cmbMonth->setObjectName("cmbMonth");
  lower->addWidget(cmbMonth);
  lower->addWidget(new QLabel("Language:"));
  cmbAccLang = new QComboBox;
  cmbAccLang->setObjectName("cmbAccLang");
  lower->addWidget(cmbAccLang);
  cbActive = new QCheckBox("Skip Unused");
  cbActive->setObjectName("cbActive");
  lower->addWidget(cbActive);
  btnLedges = new QPushButton("Month's balances");
  btnLedges->setObjectName("btnLedges");
  connect(btnLedges, &QPushButton::clicked, this, &TfrmBrowse::btnLedgesClick);
  lower->addWidget(btnLedges);
  btnBudget = new QPushButton("Bud");
  btnBudget->setObjectName("btnBudget");
  btnBudget->setToolTip("The budgets of this account");
  connect(btnBudget, &QPushButton::clicked, this, &TfrmBrowse::btnBudgetClick);
  lower->addWidget(btnBudget);
  layout->addWidget(lower_panel_);
  BuildFavouritesPanel(layout);

  // Two rows of buttons keep the window narrow enough for a small screen.
  auto* buttons = new QHBoxLayout;
  auto* more_buttons = new QHBoxLayout;
  QHBoxLayout* row = buttons;
  auto button = [&](QPushButton*& b, const char* name, const char* caption, void (TfrmBrowse::*slot)()) {
    b = new QPushButton(caption);
    b->setObjectName(name);
    row->addWidget(b);
    if (slot) connect(b, &QPushButton::clicked, this, slot);
  };
  button(btnFirst, "btnFirst", "&First", &TfrmBrowse::btnFirstClick);
  button(btnPrior, "btnPrior", "Pr&ior", &TfrmBrowse::btnPriorClick);
  button(btnNext, "btnNext", "&Next", &TfrmBrowse::btnNextClick);
  button(btnLast, "btnLast", "&Last", &TfrmBrowse::btnLastClick);
  button(btnAdd, "btnAdd", "&Add", &TfrmBrowse::btnAddClick);
  button(btnEdit, "btnEdit", "&Edit", &TfrmBrowse::btnEditClick);
  button(btnDelete, "btnDelete", "&Delete", &TfrmBrowse::btnDeleteClick);
  button(btnClose, "btnClose", "&Close", nullptr);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  buttons->addStretch();
  row = more_buttons;
  button(btnGroup, "btnGroup", "&Groups", &TfrmBrowse::btnGroupClick);
  BuildPageButtons(more_buttons);
  lblEditor = new QLabel(central);
  lblEditor->setObjectName("lblEditor");
  lblEditor->setWordWrap(true);
  more_buttons->addWidget(lblEditor, 1);
  layout->addLayout(buttons);
  layout->addLayout(more_buttons);
  setCentralWidget(central);

  connect(tabs_, &QTabBar::currentChanged, this, &TfrmBrowse::PageChanged);
  connect(cmbSorting, &QComboBox::activated, this, [this] { ApplySort(); });
  connect(cmbMonth, &QComboBox::activated, this, [this](int i) {
    shell_.acc().state.this_month = i + 1;
    SettingChanged();
  });
  connect(cmbAccLang, &QComboBox::activated, this, [this](int i) {
    shell_.acc().state.acc_lang = i;
    SettingChanged();
  });
  connect(cmbDisplayCurrency, &QComboBox::activated, this, &TfrmBrowse::CurrencyChosen);
  connect(cbActive, &QCheckBox::toggled, this, [this](bool on) {
    filters_.used_only = on;
    if (!updating_) ApplySort();
  });
  connect(ckNORNumbers, &QCheckBox::toggled, this, [this](bool on) {
    shell_.acc().codes().SetExportNumbers(on);
    if (!updating_ && model()) model()->Repaint();
  });
  connect(edSearch, &QLineEdit::textEdited, this, &TfrmBrowse::SearchTextChanged);
  connect(grid_, &QTableView::doubleClicked, this, [this] { btnEditClick(); });
}

db::Table& TfrmBrowse::CurrentTable() { return shell_.acc().table(accounting::BrowseComponent(page_)); }

void TfrmBrowse::FormShow() {
  auto& acc = shell_.acc();
  lblBudgetTotal->clear();
  for (int page = static_cast<int>(BrowsePage::kDim0); page <= static_cast<int>(BrowsePage::kDim3); ++page)
    tabs_->setTabVisible(page, accounting::LevelInUse(page - 3, acc.dim_level_count()));
  updating_ = true;
  cmbMonth->clear();
  for (int p = 1; p <= accounting::kClosingPeriod; ++p) cmbMonth->addItem(Q(accounting::PeriodName(p)));
  cmbMonth->setCurrentIndex(std::clamp(acc.state.this_month, 1, 13) - 1);
  cmbAccLang->clear();
  for (int language : {acc.profile().native_language, acc.profile().foreign_language})
    cmbAccLang->addItem(Q(accounting::LanguageName(language, acc.state.prog_lang)));
  cmbAccLang->setCurrentIndex(acc.state.acc_lang != 0 ? 1 : 0);
  // Another accounting starts with everything listed.
  if (acc.prefix() != filtered_prefix_) {
    filters_ = {};
    filtered_prefix_ = acc.prefix();
  }
  ckNORNumbers->setChecked(acc.codes().export_numbers());
  cbActive->setChecked(filters_.used_only);
  updating_ = false;
  show();
  if (tabs_->currentIndex() != 0) {
    tabs_->setCurrentIndex(0);
  } else {
    PageChanged(0);
  }
  btnLastClick();
  // The currencies page opens on the newest rate as well; the other pages on their first record.
  auto& rates = acc.table("tblCurrency");
  if (rates.active()) rates.Last();
}

void TfrmBrowse::ShowStateAgain() {
  auto& acc = shell_.acc();
  if (!acc.opened || !acc.login.LoggedIn()) return;
  updating_ = true;
  cmbMonth->setCurrentIndex(std::clamp(acc.state.this_month, 1, 13) - 1);
  cmbAccLang->setCurrentIndex(acc.state.acc_lang != 0 ? 1 : 0);
  updating_ = false;
  FillCurrencyList();
  if (page_ == BrowsePage::kBudget) lblBudgetTotal->clear();
  SettingChanged();
}

void TfrmBrowse::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Back in this window after working elsewhere: figures that changed meanwhile are shown afresh.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !model()) return;
  auto& acc = shell_.acc();
  if (acc.opened && acc.login.LoggedIn() &&
      (cmbMonth->currentIndex() + 1 != std::clamp(acc.state.this_month, 1, 13) ||
       headings_need_recalc_ != acc.recalc_mark().NeedsRecalc()))
    ShowStateAgain();
}

void TfrmBrowse::SetPage(BrowsePage page) { tabs_->setCurrentIndex(static_cast<int>(page)); }

void TfrmBrowse::PageChanged(int index) {
  if (index < 0) return;
  page_ = static_cast<BrowsePage>(index);
  auto& acc = shell_.acc();
  if (page_ != BrowsePage::kTransactions) CloseAudit();
  btnExRate->setVisible(page_ == BrowsePage::kTransactions);
  btnAudit->setEnabled(page_ == BrowsePage::kTransactions);
  fav_panel_->setVisible(page_ == BrowsePage::kFavTexts);
  if (page_ == BrowsePage::kFavTexts && texts_model_) texts_model_->Reload();
  edSearch->clear();
  search_key_.clear();
  std::array<std::string, 4> captions;
  for (int level = 2; level <= 5; ++level)
    captions[level - 2] = acc.codes().LevelCaption(acc.state.prog_lang, level, false);
  sort_list_ = accounting::SortList(page_, acc.dim_level_count(), captions);
  updating_ = true;
  cmbSorting->clear();
  for (const auto& e : sort_list_) cmbSorting->addItem(Q(e.caption));
  cmbSorting->setCurrentIndex(sort_list_.empty() ? -1 : 0);
  lower_panel_->setVisible(accounting::IsLedgerPage(page_));
  updating_ = false;
  if (!models_[index]) {
    models_[index] = std::make_unique<LazyTableModel>(CurrentTable(), this);
    models_[index]->SetColours(
        [this](const db::Record&, int row, int) { return StripeColour(row); },
        [this](const db::Record& r, int, int column) -> QColor {
          const auto& acc = shell_.acc();
          const QString field = model()->columns()[column].field;
          // Rates, budgets and favourites have no flags.
          const int options = r.HasField("Options") ? static_cast<int>(r.AsInt("Options")) : 0;
          if (page_ == BrowsePage::kTransactions) {
            if (field == "AccNo" && (options & 32)) return FromBgr(acc.state.colours[2]);
            // A stored colour of 0 stands for the system's own disabled colour.
            if ((options & (16 | 64)) ||
                accounting::IsPeriodLocked(static_cast<int>(r.AsInt("Period")), acc.state.locked_until))
              return acc.state.colours[3] != 0 ? FromBgr(acc.state.colours[3])
                                               : palette().color(QPalette::Disabled, QPalette::Text);
          }
          if ((page_ == BrowsePage::kAccounts || page_ == BrowsePage::kPayables) && field == "No" &&
              r.AsBool("Balance"))
            return FromBgr(acc.state.colours[2]);
          if (page_ == BrowsePage::kAccounts && field == "No" && r.AsBool("Investment")) return Qt::darkGreen;
          if ((page_ == BrowsePage::kAccounts || page_ == BrowsePage::kPayables) && column == 3 && (options & 64))
            return Qt::blue;
          return {};
        });
  }
  FillCurrencyList();
  ApplySort();
}

QColor TfrmBrowse::StripeColour(int row) const {
  // Row 0 is the first data row; the second, fourth ... get the stripe.
  if (row % 2 == 1) return FromBgr(shell_.acc().state.colours[1]);
  return {};
}

void TfrmBrowse::FillCurrencyList() {
  const bool only_two = accounting::IsLedgerPage(page_);
  updating_ = true;
  cmbDisplayCurrency->clear();
  for (const auto& code : shell_.acc().display_currency().FillCurrencyList(only_two))
    cmbDisplayCurrency->addItem(Q(code));
  int current = shell_.acc().display_currency().DisplayCurrency();
  if (only_two) current = current == 0 ? 0 : 1;
  cmbDisplayCurrency->setCurrentIndex(std::min(current, cmbDisplayCurrency->count() - 1));
  updating_ = false;
  ShowCurrencyNote();
}

void TfrmBrowse::ShowCurrencyNote() {
  const auto& shown = shell_.acc().display_currency();
  const bool foreign = shown.DisplayCurrency() != 0;
  lblForeignCurrency->setVisible(foreign);
  if (foreign)
    lblForeignCurrency->setText("Amounts in " + Q(shown.DisplayCurrencyCode()) + ", not " + Q(shown.CurrencyCode(0)));
}

void TfrmBrowse::CurrencyChosen(int index) {
  if (index < 0) return;
  shell_.acc().display_currency().SetDisplayCurrency(index, accounting::IsLedgerPage(page_));
  ShowCurrencyNote();
  ApplySort();
}

void TfrmBrowse::SettingChanged() {
  for (auto& m : models_)
    if (m) m->Repaint();
  ApplySort();
}

void TfrmBrowse::ApplySort() {
  if (updating_) return;
  auto& acc = shell_.acc();
  const int level = acc.login.rights_level;
  for (int page = static_cast<int>(BrowsePage::kDim0); page <= static_cast<int>(BrowsePage::kDim3); ++page)
    if (auto caption = acc.codes().LevelCaption(acc.state.prog_lang, page - 3, true); !caption.empty())
      tabs_->setTabText(page, Q(caption));
  btnGroup->setVisible(page_ == BrowsePage::kAccounts || page_ == BrowsePage::kPayables);
  btnGroup->setEnabled(accounting::GroupsEnabled(page_, level));
  btnGroup->setToolTip(accounting::GroupsEnabled(page_, level) ? "" : "Needs accounts rights.");
  btnGroup->setProperty("allowed", accounting::GroupsEnabled(page_, level));
  may_modify_ = accounting::MayModify(page_, level);

  auto& table = CurrentTable();
  if (!table.active()) return;
  ConfigureColumns();
  // A new order or filter keeps the current record when it is still listed.
  std::optional<db::Bookmark> keep;
  if (!table.IsEmpty()) keep = table.GetBookmark();
  const std::string index = accounting::SortIndexFor(page_, sort_list_, cmbSorting->currentIndex());
  if (!index.empty() && table.HasIndex(index)) table.SetIndex(index);
  db::RecordFilter filter;
  if (accounting::IsLedgerPage(page_)) {
    table.SetFilter(accounting::FilterFor(accounting::BrowseComponent(page_), filters_));
    table.SetFiltered(filters_.used_only);
    if (filters_.used_only) filter = accounting::FilterFor(accounting::BrowseComponent(page_), filters_);
  }
  model()->Reload(filter);
  if (keep && table.BookmarkValid(*keep)) {
    table.GotoBookmark(*keep);
    if (filter && !filter(table.record())) table.First();
  } else {
    table.First();
  }
  grid_->setModel(model());
  // The view keeps one selection model per model; one connection to it is enough.
  disconnect(row_changed_);
  row_changed_ =
      connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (updating_ || !now.isValid() || now.row() == current_row_) return;
        GoToRow(now.row());
      });
  SyncRowFromTable();
  FitGridColumns();
  setWindowTitle(QString("Browse tables - (Table contains %1 records)").arg(model()->rowCount()));
}

std::vector<LazyColumn> TfrmBrowse::ColumnsFor(BrowsePage page) {
  auto& acc = shell_.acc();
  auto& texts = acc.display_texts();
  auto& codes = acc.codes();
  auto& shown = acc.display_currency();
  const std::string component = accounting::BrowseComponent(page);
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  auto plain = [](const char* field) {
    return [f = std::string(field)](const db::Record& r) { return Q(db::ValueToText(r.Get(f))); };
  };
  auto date = [year = acc.state.year](const db::Record& r) {
    return DateText(static_cast<std::uint16_t>(r.AsInt("Date")), year);
  };
  // A line kept in another period than its date's month (the month was
  // locked when it was saved) says which period it went to.
  auto line_date = [year = acc.state.year](const db::Record& r) {
    const auto word = static_cast<std::uint16_t>(r.AsInt("Date"));
    const int period = static_cast<int>(r.AsInt("Period"));
    QString text = DateText(word, year);
    if (word != 0 && period != accounting::MonthOf(word))
      text += " (" + Q(accounting::PeriodName(period)) + ")";
    return text;
  };
  auto name = [&texts, component](const db::Record& r) { return Q(texts.NameText(component, r)); };
  std::vector<LazyColumn> cols;
  auto add = [&](const char* field, std::function<QString(const db::Record&)> text, Qt::Alignment a = {}) {
    cols.push_back({field, {}, std::move(text), a ? a : (Qt::AlignLeft | Qt::AlignVCenter)});
  };
  auto ck = [&] {
    add(
        "Options",
        [page](const db::Record& r) { return Q(accounting::CkMark(page, static_cast<int>(r.AsInt("Options"))).text); },
        Qt::AlignCenter);
    cols.back().tooltip = [page](const db::Record& r) {
      return Q(accounting::CkMark(page, static_cast<int>(r.AsInt("Options"))).tooltip);
    };
  };
  auto dims = [&](bool budget_line) {
    static constexpr const char* kFields[] = {"_DeptCode", "_Dim1Code", "_Dim2Code", "_Dim3Code"};
    for (int i = 0; i < 4; ++i)
      if (accounting::LevelInUse(i + 2, acc.dim_level_count()))
        add(kFields[i],
            [&texts, i, budget_line](const db::Record& r) { return Q(texts.DimCodeText(i, r, budget_line)); });
  };
  switch (page) {
    case BrowsePage::kTransactions:
      add("VoucherNo", plain("VoucherNo"), right);
      add("Date", line_date);
      add("Period", plain("Period"), right);
      add(
          "AccNo", [&codes](const db::Record& r) { return Q(codes.NumberToKeyText(0, r.AsInt("AccNo"))); }, right);
      dims(false);
      add("_Text", [&texts](const db::Record& r) { return Q(texts.TransText(r)); });
      add(
          "_Debit", [&texts](const db::Record& r) { return Q(texts.DebitText(r)); }, right);
      add(
          "_Credit", [&texts](const db::Record& r) { return Q(texts.CreditText(r)); }, right);
      break;
    case BrowsePage::kBudget:
      dims(true);
      add("_Name", name);
      add("Responsible", plain("Responsible"));
      add(
          "_Result", [&texts](const db::Record& r) { return Q(texts.BudgetResultText(r)); }, right);
      break;
    case BrowsePage::kCurrencies:
      // Every currency's rates are listed together: each row says whose rate it is.
      add("Idx", [&shown](const db::Record& r) { return Q(shown.CurrencyCode(static_cast<int>(r.AsInt("Idx")))); });
      add("Date", date);
      add("VoucherNo", plain("VoucherNo"), right);
      add("Rate", plain("Rate"), right);
      add("ExchangedSum", plain("ExchangedSum"), right);
      add("_Added", [&texts](const db::Record& r) { return Q(texts.AddedText(r, false)); });
      break;
    case BrowsePage::kAccounts:
      add(
          "No", [&codes](const db::Record& r) { return Q(codes.AccountNoText(r)); }, right);
      add("ExportCodeInt", plain("ExportCodeInt"), right);
      add("ExportCodeStr", plain("ExportCodeStr"));
      add("_Name", name);
      add("_Group", [&texts](const db::Record& r) { return Q(texts.GroupText("tblAccount", r)); });
      ck();
      add("TransCount", plain("TransCount"), right);
      add(
          "_OpenBal", [&texts](const db::Record& r) { return Q(texts.OpenBalText(r)); }, right);
      add(
          "_CloseBal", [&texts](const db::Record& r) { return Q(texts.CloseBalText(r)); }, right);
      break;
    case BrowsePage::kPayables:
      add(
          "No", [&codes](const db::Record& r) { return Q(codes.NumberToKeyText(1, r.AsInt("No"))); }, right);
      add("_Name", name);
      add("_Group", [&texts](const db::Record& r) { return Q(texts.GroupText("tblDebCrd", r)); });
      add("BalanceAccount", plain("BalanceAccount"), right);
      ck();
      add("TransCount", plain("TransCount"), right);
      add(
          "_OpenBal", [&texts](const db::Record& r) { return Q(texts.OpenBalText(r)); }, right);
      add(
          "_CloseBal", [&texts](const db::Record& r) { return Q(texts.CloseBalText(r)); }, right);
      break;
    case BrowsePage::kFavTexts:
      add("SortNo", plain("SortNo"), right);
      add("Text", plain("Text"));
      break;
    default:
      add("_CodeNo", [&texts, component](const db::Record& r) { return Q(texts.CodeNoText(component, r)); });
      if (page != BrowsePage::kDim0) add("GroupNo", plain("GroupNo"), right);
      add("_Name", name);
      ck();
      add("TransCount", plain("TransCount"), right);
      add(
          "_Budget", [&texts](const db::Record& r) { return Q(texts.BudgetText(r)); }, right);
      add(
          "_CloseBal", [&texts](const db::Record& r) { return Q(texts.CloseBalText(r)); }, right);
      break;
  }
  return cols;
}

void TfrmBrowse::ConfigureColumns() {
  auto& acc = shell_.acc();
  accounting::HeadingContext ctx;
  ctx.year = acc.state.year;
  ctx.this_month = acc.state.this_month;
  ctx.need_recalc = acc.recalc_mark().NeedsRecalc();
  headings_need_recalc_ = ctx.need_recalc;
  ctx.native_currency = acc.display_currency().CurrencyCode(0);
  const int language = acc.state.acc_lang != 0 ? acc.profile().foreign_language : acc.profile().native_language;
  for (int level = 2; level <= 5; ++level) ctx.level_names[level - 2] = acc.codes().LevelCaption(language, level, true);
  auto cols = ColumnsFor(page_);
  for (auto& c : cols) c.heading = Q(accounting::ColumnHeading(c.field.toStdString(), ctx));
  model()->SetColumns(std::move(cols));
  grid_->setModel(model());
}

void TfrmBrowse::FitGridColumns() {
  int fill = -1;
  for (int i = 0; i < model()->columnCount(); ++i)
    if (IsFillColumn(page_, model()->columns()[i].field)) fill = i;
  FitColumns(grid_, fill, kFillMargin);
}

void TfrmBrowse::RecomputeButtons() {
  auto& acc = shell_.acc();
  auto& table = CurrentTable();
  const bool empty = !table.active() || table.IsEmpty();
  const int count = model() ? model()->rowCount() : 0;
  btnFirst->setEnabled(!empty && current_row_ > 0);
  btnPrior->setEnabled(!empty && current_row_ > 0);
  btnNext->setEnabled(!empty && current_row_ < count - 1);
  btnLast->setEnabled(!empty && current_row_ < count - 1);
  db::Record current;
  if (!empty) current = table.record();
  permissions_ = accounting::PermissionsFor(page_, may_modify_, empty ? nullptr : &current, acc.state.locked_until);
  btnEdit->setText(permissions_.may_edit ? "&Edit" : "&View");
  btnAdd->setEnabled(permissions_.may_add);
  btnDelete->setEnabled(permissions_.may_delete);
  btnEdit->setEnabled(!empty);
  UpdatePageButtons(empty);
  const bool has_editor = FindBrowseEditor(page_) != nullptr;
  lblEditor->setText(has_editor ? "" : "The editor of this register is not available yet.");
}

void TfrmBrowse::GoToRow(int row) {
  auto mark = model() ? model()->BookmarkAt(row) : std::nullopt;
  if (!mark) return;
  CurrentTable().GotoBookmark(*mark);
  current_row_ = row;
  updating_ = true;
  grid_->setCurrentIndex(model()->index(row, 0));
  grid_->scrollTo(model()->index(row, 0));
  updating_ = false;
  RecomputeButtons();
  FollowAudit();
}

void TfrmBrowse::SyncRowFromTable() {
  current_row_ = model() ? model()->RowOfSource() : -1;
  updating_ = true;
  if (current_row_ >= 0) {
    grid_->setCurrentIndex(model()->index(current_row_, 0));
    grid_->scrollTo(model()->index(current_row_, 0));
  }
  updating_ = false;
  RecomputeButtons();
  FollowAudit();
}

void TfrmBrowse::btnFirstClick() { GoToRow(0); }
void TfrmBrowse::btnPriorClick() { GoToRow(current_row_ - 1); }
void TfrmBrowse::btnNextClick() { GoToRow(current_row_ + 1); }
void TfrmBrowse::btnLastClick() {
  if (model()) GoToRow(model()->rowCount() - 1);
}

void TfrmBrowse::SearchTextChanged(const QString& text) {
  search_key_ = accounting::SearchKey(page_, CurrentTable().index_name(), text.toStdString(),
                                      accounting::SearchContextOf(shell_.acc()));
  if (!search_key_.empty()) tmrSearch.start();
}

void TfrmBrowse::SearchNow() {
  tmrSearch.stop();
  if (edSearch->text().isEmpty()) return;
  if (page_ == BrowsePage::kBudget || page_ == BrowsePage::kFavTexts) return;
  auto& table = CurrentTable();
  search_key_ = accounting::SearchKey(page_, table.index_name(), edSearch->text().toStdString(),
                                      accounting::SearchContextOf(shell_.acc()));
  auto value = accounting::SearchValue(table, search_key_);
  if (value && !table.IsEmpty()) {
    table.FindNearest({*value});
    if (!table.IsEmpty()) {
      SyncRowFromTable();
      return;
    }
  }
  edSearch->clear();
  shell_.messages().Information("Invalid value entered\nor - no match found!");
}

void TfrmBrowse::btnAddClick() { Edit(true); }
void TfrmBrowse::btnEditClick() { Edit(false); }

void TfrmBrowse::Edit(bool add) {
  RecomputeButtons();
  if (add && !btnAdd->isEnabled()) return;
  auto& acc = shell_.acc();
  const accounting::TableMode mode =
      add ? accounting::TableMode::tmInsert
          : (permissions_.may_edit ? accounting::TableMode::tmEdit : accounting::TableMode::tmBrowse);
  const BrowseEditor* editor = FindBrowseEditor(page_);
  if (!editor) {
    shell_.messages().Information("The editor of this register is not available yet.");
    return;
  }
  if (!add && CurrentTable().IsEmpty()) return;
  if (page_ == BrowsePage::kCurrencies && !add && CurrentTable().AsInt("Idx") == 0) {
    shell_.messages().Warning("You are not supposed to edit the transaction currency!");
    return;
  }
  if (page_ == BrowsePage::kBudget && acc.table("tblAccount").IsEmpty()) {
    shell_.messages().Error("You need to add some accounts before\nentering budget amounts!");
    return;
  }
  // The record being edited stays listed while the editor is open; the
  // list's own filter comes back when it is refreshed afterwards.
  if (auto& table = CurrentTable(); accounting::IsLedgerPage(page_) && table.active()) {
    accounting::ViewFilters while_editing = filters_;
    while_editing.used_only = false;
    table.SetFilter(accounting::FilterFor(accounting::BrowseComponent(page_), while_editing));
  }
  if (page_ == BrowsePage::kTransactions) ckNORNumbers->setChecked(false);
  bool written = false;
  bool opened = true;
  if (page_ == BrowsePage::kTransactions) {
    opened = EditTransactions(*editor, mode, written);
  } else {
    if (page_ == BrowsePage::kBudget) accounting::PrepareBudgetEdit(acc, add);
    written = (*editor)(shell_, this, mode);
  }
  if (written) shell_.acc().recalc_mark().MarkNeedRecalc();
  RefreshAfterEdit();
  if (page_ == BrowsePage::kBudget) lblBudgetTotal->setText(Q(accounting::BudgetTotalText(acc)));
  if (opened && add && page_ == BrowsePage::kTransactions) btnLastClick();
}

void TfrmBrowse::RefreshAfterEdit() { ApplySort(); }

void TfrmBrowse::btnGroupClick() {
  if (!btnGroup->property("allowed").toBool()) return;
  const BrowseAction* groups = FindBrowseAction(kGroupsAction);
  if (!groups) {
    shell_.messages().Information("This function is not available yet.");
    return;
  }
  (*groups)(shell_, this, page_);
  RefreshAfterEdit();
}

void TfrmBrowse::btnDeleteClick() {
  RecomputeButtons();
  if (!btnDelete->isEnabled()) return;
  if (!shell_.messages().Confirm("Do you really want to erase the current item?")) return;
  auto r = accounting::DeleteBrowseRecord(shell_.acc(), page_);
  if (!r) shell_.messages().Warning(r.error());
  ApplySort();
}

void TfrmBrowse::closeEvent(QCloseEvent* event) {
  CloseAudit();
  QMainWindow::closeEvent(event);
}

void TfrmBrowse::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F3: btnEditClick(); return;
    case Qt::Key_F4: btnAddClick(); return;
    case Qt::Key_Escape: close(); return;
    default: QMainWindow::keyPressEvent(event);
  }
}

namespace {
// One browse window per program run, shown again by every "&Tables".
const DataWindowRegistrar kRegistrar(DataWindow::kBrowse, [](Shell& shell, QWidget* main) {
  static QPointer<TfrmBrowse> window;
  if (!window) {
    window = new TfrmBrowse(shell, main);
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->FormShow();
  window->raise();
  window->activateWindow();
});
}  // namespace

}  // namespace qv::desktop
