#pragma once
// The browse window ("Browse tables"): every register of the open accounting
// on its own page, listed through a lazy grid model in the order of the
// chosen index, with the incremental search, the balance month, language,
// display currency and "Skip Unused" settings, and add, edit, view and delete
// through the editor that owns the page's register. The window holds only view
// state; the data module's cursor of the page is the current record.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "desktop/app/data_windows.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/models/lazy_table_model.h"
#include "views/browse_rules.h"
#include "views/view_filters.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;

namespace qv::desktop {

class Shell;
class TfrmAudit;

// Prints the voucher `voucher_no` (the "Voucher" button): the report code
// sets it at start-up; while none is set the button is disabled. Returns the
// hook set before.
using VoucherPrintHook = std::function<void(Shell& shell, QWidget* parent, int voucher_no)>;
VoucherPrintHook SetVoucherPrintHook(VoucherPrintHook hook);

class TfrmBrowse : public QMainWindow, public AccountingView {
 public:
  explicit TfrmBrowse(Shell& shell, QWidget* parent = nullptr);
  ~TfrmBrowse() override;

  // Open: pages of the levels in use, month, language, the Transactions page
  // positioned on its last record.
  void FormShow();
  // The balance month, language and currency as the accounting now has them,
  // and the page's headings and rows computed again (after a recalculation).
  void ShowStateAgain() override;
  void SetPage(accounting::BrowsePage page);
  accounting::BrowsePage page() const { return page_; }
  LazyTableModel* model() const { return models_[static_cast<int>(page_)].get(); }
  // The grid row of the current record, -1 on an empty table.
  int current_row() const { return current_row_; }
  const accounting::RecordPermissions& permissions() const { return permissions_; }

  // The search timer's work, also run directly by tests.
  void SearchNow();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  // Favourites page: move the current favourite, copy the text chosen in the
  // list of existing voucher texts in after it.
  void btnFavUpClick();
  void btnFavDownClick();
  void btnFavCopyClick();
  // Transactions page: "=", "Voucher" and "A&udit".
  void btnExRateClick();
  void btnPrintVoucherClick();
  void btnAuditClick();
  // Ledger pages: "Month's balances".
  void btnLedgesClick();
  // Accounts page, result accounts: "Bud", the account's budgets.
  void btnBudgetClick();
  // Accounts and Payables pages: the group tree window, then the page again.
  void btnGroupClick();
  // The audit window "A&udit" opened, null when none is open.
  QWidget* audit_window() const { return audit_.data(); }
  // The list of existing voucher texts on the favourites page.
  LazyTableModel* texts_model() const { return texts_model_.get(); }
  QTableView* texts_grid() const { return grid_texts_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  db::Table& CurrentTable();
  void BuildWidgets();
  void PageChanged(int index);
  void ApplySort();
  void RecomputeButtons();
  void ConfigureColumns();
  // Every column to its heading and the rows in view; the page's fill column takes the rest.
  void FitGridColumns();
  std::vector<LazyColumn> ColumnsFor(accounting::BrowsePage page);
  void FillCurrencyList();
  void CurrencyChosen(int index);
  // The display currency is kept with the accounting between sessions: a
  // foreign one is named where nobody misses it.
  void ShowCurrencyNote();
  void SettingChanged();
  void SearchTextChanged(const QString& text);
  void GoToRow(int row);
  void SyncRowFromTable();
  void BuildPageButtons(QLayout* buttons);
  void BuildFavouritesPanel(QLayout* layout);
  void UpdatePageButtons(bool empty);
  void MoveFavourite(bool up);
  // The open audit window, null when none.
  TfrmAudit* Audit() const;
  void CloseAudit();
  void FollowAudit();
  void Edit(bool add);
  // The voucher editor with the transactions' order and place kept; false
  // when the editor was not opened (a restored voucher header).
  bool EditTransactions(const BrowseEditor& editor, accounting::TableMode mode, bool& written);
  void RefreshAfterEdit();
  QColor StripeColour(int row) const;

  Shell& shell_;
  accounting::BrowsePage page_ = accounting::BrowsePage::kTransactions;
  std::array<std::unique_ptr<LazyTableModel>, accounting::kBrowsePageCount> models_;
  std::vector<accounting::SortEntry> sort_list_;
  accounting::RecordPermissions permissions_;
  // What the list shows: "Active only" sets used_only. Kept while the same
  // accounting (`filtered_prefix_`) stays open.
  accounting::ViewFilters filters_;
  std::string filtered_prefix_;
  bool may_modify_ = false;
  int current_row_ = -1;
  bool updating_ = false;
  // Whether the headings were made while the accounting needed a recalculation.
  bool headings_need_recalc_ = false;
  std::string search_key_;
  QTimer tmrSearch;
  QMetaObject::Connection row_changed_;

  QTabBar* tabs_ = nullptr;
  QTableView* grid_ = nullptr;
  QComboBox* cmbSorting = nullptr;
  QComboBox* cmbMonth = nullptr;
  QComboBox* cmbAccLang = nullptr;
  QComboBox* cmbDisplayCurrency = nullptr;
  QLabel* lblForeignCurrency = nullptr;  // shown while amounts are not in the native currency
  QLineEdit* edSearch = nullptr;
  QCheckBox* cbActive = nullptr;
  QCheckBox* ckNORNumbers = nullptr;
  QPushButton* btnFirst = nullptr;
  QPushButton* btnPrior = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnLast = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnGroup = nullptr;
  QPushButton* btnExRate = nullptr;
  QPushButton* btnPrintVoucher = nullptr;
  QPushButton* btnAudit = nullptr;
  QPushButton* btnLedges = nullptr;
  QPushButton* btnBudget = nullptr;
  QPushButton* btnFavUp = nullptr;
  QPushButton* btnFavDown = nullptr;
  QPushButton* btnFavCopy = nullptr;
  QWidget* fav_panel_ = nullptr;
  QTableView* grid_texts_ = nullptr;
  std::unique_ptr<LazyTableModel> texts_model_;
  // The audit window deletes itself on close; the guard notices.
  QPointer<QWidget> audit_;
  QWidget* lower_panel_ = nullptr;
  QLabel* lblBudgetTotal = nullptr;
  QLabel* lblEditor = nullptr;
};

}  // namespace qv::desktop
