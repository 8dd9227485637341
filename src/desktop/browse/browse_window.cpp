/*
 * Runs the browse window: one tab per register page, a grid over a lazily loaded model of that
 * page's table, and the navigation, search, edit, delete and groups commands. FormShow resets the
 * settings controls and selects page 0. PageChanged builds the sort list and creates the tab's
 * model once, keeping it. ApplySort sets columns, index and filter, reloads the model and keeps
 * the current record; GoToRow and SyncRowFromTable keep grid row, table cursor and buttons in
 * step. updating_ is raised while the code itself fills combos or moves the selection, so the
 * resulting signals trigger no sort or row move.
 */
#include "desktop/browse/browse_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/period_lock.h"
#include "accounting/recalc_mark.h"
#include "db/value_text.h"
#include "profiles/profile.h"
#include "desktop/app/data_windows.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_columns.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/browse/browse_form.h"
#include "desktop/browse/browse_page_actions.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/help.h"
#include "desktop/widgets/window_layout.h"
#include "profiles/profile.h"
#include "views/view_filters.h"

namespace qv::desktop {

using accounting::BrowsePage;

namespace {

// The margin goes to FitColumns along with the fill column. The search runs 200 ms after the last
// keystroke.
constexpr int kFillMargin = 22;
constexpr int kSearchDelayMs = 200;

}  // namespace

// The order matters: the form must exist before BrowsePageActions connects its buttons, and before
// ConnectControls. The timer is single-shot and each keystroke restarts it, so only a pause in
// typing triggers a search.
TfrmBrowse::TfrmBrowse(Shell& shell, QWidget* parent) : QMainWindow(parent), shell_(shell) {
  setObjectName("frmBrowse");
  setWindowTitle("Browse tables");
  form_.SetUp(this);
  actions_ = std::make_unique<BrowsePageActions>(shell, *this, form_);
  ConnectControls();
  AddHelpMenu(this);
  RememberGeometry(this, "Browse", {1180, 680});
  tmrSearch.setSingleShot(true);
  tmrSearch.setInterval(kSearchDelayMs);
  connect(&tmrSearch, &QTimer::timeout, this, [this] { SearchNow(); });
}

TfrmBrowse::~TfrmBrowse() = default;

QWidget* TfrmBrowse::audit_window() const { return actions_->audit_window(); }
LazyTableModel* TfrmBrowse::texts_model() const { return actions_->texts_model(); }
QTableView* TfrmBrowse::texts_grid() const { return form_.grid_texts; }

void TfrmBrowse::ConnectControls() {
  auto on = [this](QPushButton* button, void (TfrmBrowse::*slot)()) {
    connect(button, &QPushButton::clicked, this, slot);
  };
  on(form_.btnFirst, &TfrmBrowse::btnFirstClick);
  on(form_.btnPrior, &TfrmBrowse::btnPriorClick);
  on(form_.btnNext, &TfrmBrowse::btnNextClick);
  on(form_.btnLast, &TfrmBrowse::btnLastClick);
  on(form_.btnAdd, &TfrmBrowse::btnAddClick);
  on(form_.btnEdit, &TfrmBrowse::btnEditClick);
  on(form_.btnDelete, &TfrmBrowse::btnDeleteClick);
  on(form_.btnGroup, &TfrmBrowse::btnGroupClick);
  // Close goes through QWidget::close so that closeEvent shuts the audit window too.
  connect(form_.btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(form_.tabs, &QTabBar::currentChanged, this, &TfrmBrowse::PageChanged);
  connect(form_.cmbSorting, &QComboBox::activated, this, [this] { ApplySort(); });
  // Combo index i is period i + 1, so index 0 stores month 1 in the shared state.
  connect(form_.cmbMonth, &QComboBox::activated, this, [this](int i) {
    shell_.acc().state.this_month = i + 1;
    SettingChanged();
  });
  connect(form_.cmbAccLang, &QComboBox::activated, this, [this](int i) {
    shell_.acc().state.acc_lang = i;
    SettingChanged();
  });
  connect(form_.cmbDisplayCurrency, &QComboBox::activated, this, &TfrmBrowse::CurrencyChosen);
  // FormShow's setChecked also fires this signal; updating_ holds back the sort then, while the
  // filter value is still stored.
  connect(form_.cbActive, &QCheckBox::toggled, this, [this](bool on) {
    filters_.used_only = on;
    if (!updating_) ApplySort();
  });
  // The setting lives in the shared codes object, so only the visible model needs a repaint.
  connect(form_.ckNORNumbers, &QCheckBox::toggled, this, [this](bool on) {
    shell_.acc().codes().SetExportNumbers(on);
    if (!updating_ && model()) model()->Repaint();
  });
  connect(form_.edSearch, &QLineEdit::textEdited, this, &TfrmBrowse::SearchTextChanged);
  connect(form_.grid, &QTableView::doubleClicked, this, [this] { btnEditClick(); });
}

db::Table& TfrmBrowse::CurrentTable() { return shell_.acc().table(accounting::BrowseComponent(page_)); }

// Runs every time "&Tables" shows the window. The dimension tabs show only for levels in use, with
// the tab index minus 3 passed as the level.
void TfrmBrowse::FormShow() {
  auto& acc = shell_.acc();
  form_.lblBudgetTotal->clear();
  for (int page = static_cast<int>(BrowsePage::kDim0); page <= static_cast<int>(BrowsePage::kDim3); ++page)
    form_.tabs->setTabVisible(page, accounting::LevelInUse(page - 3, acc.dim_level_count()));
  updating_ = true;
  form_.cmbMonth->clear();
  for (int p = 1; p <= accounting::kClosingPeriod; ++p) form_.cmbMonth->addItem(Q(accounting::PeriodName(p)));
  // The month is clamped into 1..13 before the -1. For example, month 0 selects item 0 and month
  // 15 selects item 12.
  form_.cmbMonth->setCurrentIndex(std::clamp(acc.state.this_month, 1, 13) - 1);
  form_.cmbAccLang->clear();
  for (int language : {acc.profile().native_language, acc.profile().foreign_language})
    form_.cmbAccLang->addItem(Q(accounting::LanguageName(language, acc.state.prog_lang)));
  // Any nonzero acc_lang selects item 1, the foreign language.
  form_.cmbAccLang->setCurrentIndex(acc.state.acc_lang != 0 ? 1 : 0);
  // Another accounting starts with everything listed.
  if (acc.prefix() != filtered_prefix_) {
    filters_ = {};
    filtered_prefix_ = acc.prefix();
  }
  form_.ckNORNumbers->setChecked(acc.codes().export_numbers());
  form_.cbActive->setChecked(filters_.used_only);
  updating_ = false;
  show();
  // Setting a different tab emits currentChanged, which calls PageChanged. When tab 0 is already
  // current no signal comes, so PageChanged is called directly and page 0 is set up exactly once
  // either way.
  if (form_.tabs->currentIndex() != 0) {
    form_.tabs->setCurrentIndex(0);
  } else {
    PageChanged(0);
  }
  btnLastClick();
  // The currencies page opens on the newest rate as well; the other pages on their first record.
  auto& rates = acc.table("tblCurrency");
  if (rates.active()) rates.Last();
}

// Does nothing unless an accounting is open and logged in. Otherwise it re-reads month and
// language from the shared state, rebuilds the currency list, clears a stale budget total, and
// repaints and re-sorts every model.
void TfrmBrowse::ShowStateAgain() {
  auto& acc = shell_.acc();
  if (!acc.opened || !acc.login.LoggedIn()) return;
  updating_ = true;
  form_.cmbMonth->setCurrentIndex(std::clamp(acc.state.this_month, 1, 13) - 1);
  form_.cmbAccLang->setCurrentIndex(acc.state.acc_lang != 0 ? 1 : 0);
  updating_ = false;
  FillCurrencyList();
  if (page_ == BrowsePage::kBudget) form_.lblBudgetTotal->clear();
  SettingChanged();
}

void TfrmBrowse::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Back in this window after working elsewhere: figures that changed meanwhile are shown afresh.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !model()) return;
  auto& acc = shell_.acc();
  if (acc.opened && acc.login.LoggedIn() &&
      (form_.cmbMonth->currentIndex() + 1 != std::clamp(acc.state.this_month, 1, 13) ||
       headings_need_recalc_ != acc.recalc_mark().NeedsRecalc()))
    ShowStateAgain();
}

void TfrmBrowse::SetPage(BrowsePage page) { form_.tabs->setCurrentIndex(static_cast<int>(page)); }

// A negative index, as when no tab is current, is ignored. Captions for levels 2..5 fill
// captions[0..3]. Each tab's model is created once, with stripe and cell colour callbacks. Those
// callbacks read page_ and model() when a cell is painted, not when the model is created.
void TfrmBrowse::PageChanged(int index) {
  if (index < 0) return;
  page_ = static_cast<BrowsePage>(index);
  auto& acc = shell_.acc();
  actions_->PageShown();
  form_.edSearch->clear();
  search_key_.clear();
  std::array<std::string, 4> captions;
  for (int level = 2; level <= 5; ++level)
    captions[level - 2] = acc.codes().LevelCaption(acc.state.prog_lang, level, false);
  sort_list_ = accounting::SortList(page_, acc.dim_level_count(), captions);
  updating_ = true;
  form_.cmbSorting->clear();
  for (const auto& e : sort_list_) form_.cmbSorting->addItem(Q(e.caption));
  form_.cmbSorting->setCurrentIndex(sort_list_.empty() ? -1 : 0);
  form_.lower_panel->setVisible(accounting::IsLedgerPage(page_));
  updating_ = false;
  if (!models_[index]) {
    models_[index] = std::make_unique<LazyTableModel>(CurrentTable(), this);
    models_[index]->SetColours([this](const db::Record&, int row, int) { return StripeColour(row); },
                               [this](const db::Record& r, int, int column) {
                                 return BrowseCellColour(shell_.acc(), page_, r, model()->columns()[column].field,
                                                         column, palette().color(QPalette::Disabled, QPalette::Text));
                               });
  }
  FillCurrencyList();
  ApplySort();
}

// Rows 1, 3, 5 … take state.colours[1]; even rows return an invalid colour, so the default
// background is used.
QColor TfrmBrowse::StripeColour(int row) const {
  // Row 0 is the first data row; the second, fourth ... get the stripe.
  if (row % 2 == 1) return FromBgr(shell_.acc().state.colours[1]);
  return {};
}

// Ledger pages list only two currencies, so any nonzero display currency maps to item 1; for
// example, currency 3 selects item 1. The index is capped at count - 1, which gives -1 when the
// list is empty.
void TfrmBrowse::FillCurrencyList() {
  const bool only_two = accounting::IsLedgerPage(page_);
  updating_ = true;
  form_.cmbDisplayCurrency->clear();
  for (const auto& code : shell_.acc().display_currency().FillCurrencyList(only_two))
    form_.cmbDisplayCurrency->addItem(Q(code));
  int current = shell_.acc().display_currency().DisplayCurrency();
  if (only_two) current = current == 0 ? 0 : 1;
  form_.cmbDisplayCurrency->setCurrentIndex(std::min(current, form_.cmbDisplayCurrency->count() - 1));
  updating_ = false;
  ShowCurrencyNote();
}

void TfrmBrowse::ShowCurrencyNote() {
  const auto& shown = shell_.acc().display_currency();
  const bool foreign = shown.DisplayCurrency() != 0;
  form_.lblForeignCurrency->setVisible(foreign);
  if (foreign)
    form_.lblForeignCurrency->setText("Amounts in " + Q(shown.DisplayCurrencyCode()) + ", not " +
                                      Q(shown.CurrencyCode(0)));
}

// A negative index, as when the list is cleared, is ignored; the setter is told whether the
// two-item ledger list is in use.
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

// Skipped while updating_. Tab captions, the "&Groups" state and may_modify_ are refreshed even
// when the table is inactive. The "allowed" property is stored because btnGroupClick checks it
// again.
void TfrmBrowse::ApplySort() {
  if (updating_) return;
  auto& acc = shell_.acc();
  const int level = acc.login.rights_level;
  for (int page = static_cast<int>(BrowsePage::kDim0); page <= static_cast<int>(BrowsePage::kDim3); ++page)
    if (auto caption = acc.codes().LevelCaption(acc.state.prog_lang, page - 3, true); !caption.empty())
      form_.tabs->setTabText(page, Q(caption));
  form_.btnGroup->setVisible(page_ == BrowsePage::kAccounts || page_ == BrowsePage::kPayables);
  form_.btnGroup->setEnabled(accounting::GroupsEnabled(page_, level));
  form_.btnGroup->setToolTip(accounting::GroupsEnabled(page_, level) ? "" : "Needs accounts rights.");
  form_.btnGroup->setProperty("allowed", accounting::GroupsEnabled(page_, level));
  may_modify_ = accounting::MayModify(page_, level);

  auto& table = CurrentTable();
  if (!table.active()) return;
  ConfigureColumns();
  // A new order or filter keeps the current record when it is still listed.
  std::optional<db::Bookmark> keep;
  // The bookmark is taken before the index and filter change it.
  if (!table.IsEmpty()) keep = table.GetBookmark();
  const std::string index = accounting::SortIndexFor(page_, sort_list_, form_.cmbSorting->currentIndex());
  if (!index.empty() && table.HasIndex(index)) table.SetIndex(index);
  db::RecordFilter filter;
  // On ledger pages the table filter is always set, but it is switched on only for "Skip Unused".
  // Only then does the model get the same predicate.
  if (accounting::IsLedgerPage(page_)) {
    table.SetFilter(accounting::FilterFor(accounting::BrowseComponent(page_), filters_));
    table.SetFiltered(filters_.used_only);
    if (filters_.used_only) filter = accounting::FilterFor(accounting::BrowseComponent(page_), filters_);
  }
  model()->Reload(filter);
  // If the kept record is now filtered out, the cursor falls back to the first record.
  if (keep && table.BookmarkValid(*keep)) {
    table.GotoBookmark(*keep);
    if (filter && !filter(table.record())) table.First();
  } else {
    table.First();
  }
  form_.grid->setModel(model());
  // The view keeps one selection model per model; one connection to it is enough.
  disconnect(row_changed_);
  row_changed_ = connect(form_.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                         [this](const QModelIndex& now) {
                           // Signals caused by GoToRow's own setCurrentIndex, or by the same row,
                           // are dropped, so the two never loop.
                           if (updating_ || !now.isValid() || now.row() == current_row_) return;
                           GoToRow(now.row());
                         });
  SyncRowFromTable();
  FitGridColumns();
  setWindowTitle(QString("Browse tables - (Table contains %1 records)").arg(model()->rowCount()));
}

// headings_need_recalc_ keeps the recalc mark the headings used, so that changeEvent can tell when
// it flips. Level names come in the chosen account language: foreign when acc_lang is nonzero.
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
  auto cols = BrowseColumns(acc, page_);
  for (auto& c : cols) c.heading = Q(accounting::ColumnHeading(c.field.toStdString(), ctx));
  model()->SetColumns(std::move(cols));
  form_.grid->setModel(model());
}

void TfrmBrowse::FitGridColumns() {
  int fill = -1;
  // The last matching column wins; fill stays -1 when none matches.
  for (int i = 0; i < model()->columnCount(); ++i)
    if (IsFillColumn(page_, model()->columns()[i].field)) fill = i;
  FitColumns(form_.grid, fill, kFillMargin);
}

// Navigation follows current_row_. For example, with 5 rows and row 4 current, Next and Last are
// disabled. Permissions combine page, may_modify_ from ApplySort, the current record and
// locked_until. Edit stays enabled with any record and reads "&View" without the edit right.
void TfrmBrowse::RecomputeButtons() {
  auto& acc = shell_.acc();
  auto& table = CurrentTable();
  const bool empty = !table.active() || table.IsEmpty();
  const int count = model() ? model()->rowCount() : 0;
  form_.btnFirst->setEnabled(!empty && current_row_ > 0);
  form_.btnPrior->setEnabled(!empty && current_row_ > 0);
  form_.btnNext->setEnabled(!empty && current_row_ < count - 1);
  form_.btnLast->setEnabled(!empty && current_row_ < count - 1);
  db::Record current;
  if (!empty) current = table.record();
  permissions_ = accounting::PermissionsFor(page_, may_modify_, empty ? nullptr : &current, acc.state.locked_until);
  form_.btnEdit->setText(permissions_.may_edit ? "&Edit" : "&View");
  form_.btnAdd->setEnabled(permissions_.may_add);
  form_.btnDelete->setEnabled(permissions_.may_delete);
  form_.btnEdit->setEnabled(!empty);
  actions_->UpdateButtons(empty);
  const bool has_editor = FindBrowseEditor(page_) != nullptr;
  form_.lblEditor->setText(has_editor ? "" : "The editor of this register is not available yet.");
}

// If the model gives no bookmark for the row, nothing changes. The table cursor moves first, then
// the grid follows under updating_ so its signal does not re-enter.
void TfrmBrowse::GoToRow(int row) {
  auto mark = model() ? model()->BookmarkAt(row) : std::nullopt;
  if (!mark) return;
  CurrentTable().GotoBookmark(*mark);
  current_row_ = row;
  updating_ = true;
  form_.grid->setCurrentIndex(model()->index(row, 0));
  form_.grid->scrollTo(model()->index(row, 0));
  updating_ = false;
  RecomputeButtons();
  actions_->FollowAudit();
}

// Works the other way from GoToRow: the table cursor has already moved (search, sort) and the grid
// follows. Row -1 leaves the selection as it is.
void TfrmBrowse::SyncRowFromTable() {
  current_row_ = model() ? model()->RowOfSource() : -1;
  updating_ = true;
  if (current_row_ >= 0) {
    form_.grid->setCurrentIndex(model()->index(current_row_, 0));
    form_.grid->scrollTo(model()->index(current_row_, 0));
  }
  updating_ = false;
  RecomputeButtons();
  actions_->FollowAudit();
}

void TfrmBrowse::btnFirstClick() { GoToRow(0); }
void TfrmBrowse::btnPriorClick() { GoToRow(current_row_ - 1); }
void TfrmBrowse::btnNextClick() { GoToRow(current_row_ + 1); }
void TfrmBrowse::btnLastClick() {
  if (model()) GoToRow(model()->rowCount() - 1);
}

// Only a non-empty key starts the timer; restarting it pushes the search back.
void TfrmBrowse::SearchTextChanged(const QString& text) {
  search_key_ = accounting::SearchKey(page_, CurrentTable().index_name(), text.toStdString(),
                                      accounting::SearchContextOf(shell_.acc()));
  if (!search_key_.empty()) tmrSearch.start();
}

// The budget and favourite pages are never searched. The key is rebuilt from the text when the
// timer fires. A failed search clears the box and informs the user.
void TfrmBrowse::SearchNow() {
  tmrSearch.stop();
  if (form_.edSearch->text().isEmpty()) return;
  if (page_ == BrowsePage::kBudget || page_ == BrowsePage::kFavTexts) return;
  auto& table = CurrentTable();
  search_key_ = accounting::SearchKey(page_, table.index_name(), form_.edSearch->text().toStdString(),
                                      accounting::SearchContextOf(shell_.acc()));
  auto value = accounting::SearchValue(table, search_key_);
  if (value && !table.IsEmpty()) {
    table.FindNearest({*value});
    if (!table.IsEmpty()) {
      SyncRowFromTable();
      return;
    }
  }
  form_.edSearch->clear();
  shell_.messages().Information("Invalid value entered\nor - no match found!");
}

void TfrmBrowse::btnAddClick() { Edit(true); }
void TfrmBrowse::btnEditClick() { Edit(false); }

// The buttons are recomputed first so permissions_ is current. The checks run in order: an editor
// is registered, a record exists for edit, the currency row with Idx 0 is not edited, and accounts
// exist for budgets. While editing, "Skip Unused" is lifted on ledger pages so the record stays
// listed.
void TfrmBrowse::Edit(bool add) {
  RecomputeButtons();
  if (add && !form_.btnAdd->isEnabled()) return;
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
  if (page_ == BrowsePage::kTransactions) form_.ckNORNumbers->setChecked(false);
  bool written = false;
  bool opened = true;
  if (page_ == BrowsePage::kTransactions) {
    opened = actions_->EditTransactions(*editor, mode, written);
  } else {
    if (page_ == BrowsePage::kBudget) accounting::PrepareBudgetEdit(acc, add);
    written = (*editor)(shell_, this, mode);
  }
  // Written data marks the figures for recalculation, and RefreshAfterEdit restores the sort and
  // filter.
  if (written) shell_.acc().recalc_mark().MarkNeedRecalc();
  RefreshAfterEdit();
  if (page_ == BrowsePage::kBudget) form_.lblBudgetTotal->setText(Q(accounting::BudgetTotalText(acc)));
  // A new transaction is sought at the end of the list, unless the editor never opened.
  if (opened && add && page_ == BrowsePage::kTransactions) btnLastClick();
}

void TfrmBrowse::RefreshAfterEdit() { ApplySort(); }

void TfrmBrowse::btnGroupClick() {
  // The property from ApplySort decides, not the button's enabled state. The list is refreshed
  // afterwards, since groups may have changed.
  if (!form_.btnGroup->property("allowed").toBool()) return;
  const BrowseAction* groups = FindBrowseAction(kGroupsAction);
  if (!groups) {
    shell_.messages().Information("This function is not available yet.");
    return;
  }
  (*groups)(shell_, this, page_);
  RefreshAfterEdit();
}

// The buttons are recomputed and the user must confirm. The list is re-sorted even when the delete
// fails.
void TfrmBrowse::btnDeleteClick() {
  RecomputeButtons();
  if (!form_.btnDelete->isEnabled()) return;
  if (!shell_.messages().Confirm("Do you really want to erase the current item?")) return;
  auto r = accounting::DeleteBrowseRecord(shell_.acc(), page_);
  if (!r) shell_.messages().Warning(r.error());
  ApplySort();
}

void TfrmBrowse::closeEvent(QCloseEvent* event) {
  actions_->CloseAudit();
  QMainWindow::closeEvent(event);
}

// F3 edits or views the current record, F4 adds one, and Escape closes the window.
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
  // WA_DeleteOnClose deletes the window on close and the QPointer then reads null, so the next
  // call builds a new one.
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
