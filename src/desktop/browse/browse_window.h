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
#include <QTimer>

#include "desktop/app/data_windows.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/browse/browse_form.h"
#include "desktop/models/lazy_table_model.h"
#include "views/browse_rules.h"
#include "views/view_filters.h"

class QTableView;

namespace qv::desktop {

class BrowsePageActions;
class Shell;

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
  // Accounts and Payables pages: the group tree window, then the page again.
  void btnGroupClick();
  // The page-specific buttons' actions.
  BrowsePageActions& actions() { return *actions_; }
  // The audit window "A&udit" opened, null when none is open.
  QWidget* audit_window() const;
  // The list of existing voucher texts on the favourites page.
  LazyTableModel* texts_model() const;
  QTableView* texts_grid() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class BrowsePageActions;

  db::Table& CurrentTable();
  void ConnectControls();
  void PageChanged(int index);
  void ApplySort();
  void RecomputeButtons();
  void ConfigureColumns();
  // Every column to its heading and the rows in view; the page's fill column takes the rest.
  void FitGridColumns();
  void FillCurrencyList();
  void CurrencyChosen(int index);
  // The display currency is kept with the accounting between sessions: a
  // foreign one is named where nobody misses it.
  void ShowCurrencyNote();
  void SettingChanged();
  void SearchTextChanged(const QString& text);
  void GoToRow(int row);
  void SyncRowFromTable();
  void Edit(bool add);
  void RefreshAfterEdit();
  QColor StripeColour(int row) const;

  Shell& shell_;
  BrowseForm form_;
  std::unique_ptr<BrowsePageActions> actions_;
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
};

}  // namespace qv::desktop
