#pragma once
// The browse window ("Browse tables"): every register of the open accounting
// on its own page, listed through a lazy grid model in the order of the
// chosen index, with the incremental search, the balance month, language,
// display currency and "Skip Unused" settings, and add, edit, view and delete
// through the editor that owns the page's register. The window holds only view
// state; the data module's cursor of the page is the current record.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "accounting/browse_rules.h"
#include "models/lazy_table_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableView;

namespace qv::desktop {

class Shell;

class TfrmBrowse : public QMainWindow {
 public:
  explicit TfrmBrowse(Shell& shell, QWidget* parent = nullptr);
  ~TfrmBrowse() override;

  // Open: pages of the levels in use, month, language, the Transactions page
  // positioned on its last record.
  void FormShow();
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

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  db::Table& CurrentTable();
  void BuildWidgets();
  void PageChanged(int index);
  void ApplySort();
  void RecomputeButtons();
  void ConfigureColumns();
  std::vector<LazyColumn> ColumnsFor(accounting::BrowsePage page);
  void FillCurrencyList();
  void CurrencyChosen(int index);
  void SettingChanged();
  void SearchTextChanged(const QString& text);
  void GoToRow(int row);
  void SyncRowFromTable();
  void Edit(bool add);
  void RefreshAfterEdit();
  QColor StripeColour(int row) const;

  Shell& shell_;
  accounting::BrowsePage page_ = accounting::BrowsePage::kTransactions;
  std::array<std::unique_ptr<LazyTableModel>, accounting::kBrowsePageCount> models_;
  std::vector<accounting::SortEntry> sort_list_;
  accounting::RecordPermissions permissions_;
  bool may_modify_ = false;
  int current_row_ = -1;
  bool updating_ = false;
  std::string search_key_;
  QTimer tmrSearch;

  QTabBar* tabs_ = nullptr;
  QTableView* grid_ = nullptr;
  QComboBox* cmbSorting = nullptr;
  QComboBox* cmbMonth = nullptr;
  QComboBox* cmbAccLang = nullptr;
  QComboBox* cmbDisplayCurrency = nullptr;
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
  QWidget* lower_panel_ = nullptr;
  QLabel* lblBudgetTotal = nullptr;
  QLabel* lblEditor = nullptr;
};

}  // namespace qv::desktop
