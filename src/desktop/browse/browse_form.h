#pragma once
// The browse window's controls and their layout: the page tabs, the sorting,
// search, currency and number settings above the grid, the balance month,
// language and "Skip Unused" below it, the favourites panel with the list of
// existing voucher texts, and two rows of buttons. The window wires them.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QTabBar;
class QTableView;
class QWidget;

namespace qv::desktop {

struct BrowseForm {
  // Lays the controls out as the central widget of `window`.
  void SetUp(QMainWindow* window);

  QTabBar* tabs = nullptr;
  QTableView* grid = nullptr;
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
  QWidget* fav_panel = nullptr;
  QTableView* grid_texts = nullptr;
  QWidget* lower_panel = nullptr;
  QLabel* lblBudgetTotal = nullptr;
  QLabel* lblEditor = nullptr;
};

}  // namespace qv::desktop
