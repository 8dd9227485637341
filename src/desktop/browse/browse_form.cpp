/*
 * Builds the browse window's widget tree in code and keeps a pointer to each control in the
 * BrowseForm fields, so the window and its page actions can wire and toggle them later. SetUp
 * stacks, top to bottom, the page tab bar, a row of sort, search and currency controls, the main
 * grid, the budget total label, the ledger settings panel, the hidden favourites panel and two
 * rows of buttons. It then installs the result as the main window's central widget. No signals are
 * connected here; the callers connect them.
 */
#include "desktop/browse/browse_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include "views/browse_rules.h"
#include "desktop/widgets/form_widgets.h"

namespace qv::desktop {
namespace {

// Creates a named push button and appends it to `row`, whose widget becomes its parent. The
// pointer is returned so the caller can store it in a BrowseForm field.
QPushButton* Button(QBoxLayout* row, const char* name, const QString& caption) {
  auto* button = Named(new QPushButton(caption), name);
  row->addWidget(button);
  return button;
}

// Writes the favourites controls into `f`: arrow buttons on the left, and on the right the list of
// existing voucher texts with the copy button under it. The panel starts hidden;
// BrowsePageActions::PageShown shows it only on the favourite texts page.
QWidget* FavouritesPanel(QWidget* parent, BrowseForm& f) {
  auto* panel = Named(new QWidget(parent), "favPanel");
  auto* row = new QHBoxLayout(panel);
  auto* arrows = new QVBoxLayout;
  f.btnFavUp = Button(arrows, "btnFavUp", QString::fromUtf8("\u25B2"));
  f.btnFavUp->setToolTip("Move the favourite one place up");
  f.btnFavDown = Button(arrows, "btnFavDown", QString::fromUtf8("\u25BC"));
  f.btnFavDown->setToolTip("Move the favourite one place down");
  arrows->addStretch();
  row->addLayout(arrows);
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel("Existing voucher texts:"));
  f.grid_texts = Named(new QTableView(panel), "gridTexts");
  // The texts list selects one whole row and never edits in place, so currentIndex().row() names
  // exactly one text for "Copy Selected to favorites".
  f.grid_texts->setSelectionBehavior(QAbstractItemView::SelectRows);
  f.grid_texts->setSelectionMode(QAbstractItemView::SingleSelection);
  f.grid_texts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  f.grid_texts->horizontalHeader()->setStretchLastSection(true);
  texts->addWidget(f.grid_texts);
  f.btnFavCopy = Button(texts, "btnFavCopy", "Copy Selected to favorites");
  row->addLayout(texts, 1);
  panel->setVisible(false);
  return panel;
}

}  // namespace

// Must run once before any field is read, because every field stays null until here. Both
// BrowsePageActions and TfrmBrowse::ConnectControls dereference the fields.
void BrowseForm::SetUp(QMainWindow* window) {
  auto* central = new QWidget(window);
  auto* layout = new QVBoxLayout(central);
  tabs = new QTabBar(central);
  // One tab is added per page, in enum order, so a tab index casts straight to a BrowsePage. For
  // example, tab 0 is page 0; PageChanged and SetPage rely on this.
  for (int i = 0; i < accounting::kBrowsePageCount; ++i)
    tabs->addTab(accounting::BrowseCaption(static_cast<accounting::BrowsePage>(i)));
  layout->addWidget(tabs);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Sorted by:"));
  top->addWidget(cmbSorting = Named(new QComboBox, "cmbSorting"));
  top->addWidget(new QLabel("Search for:"));
  top->addWidget(edSearch = Named(new QLineEdit, "edSearch"));
  top->addWidget(new QLabel("Currency:"));
  top->addWidget(cmbDisplayCurrency = Named(new QComboBox, "cmbDisplayCurrency"));
  lblForeignCurrency = Named(new QLabel, "lblForeignCurrency");
  // The red badge is shown only while amounts are displayed in a currency other than the native
  // one; TfrmBrowse::ShowCurrencyNote toggles it and sets its text.
  lblForeignCurrency->setStyleSheet(
      "QLabel { color: white; background: #b03030; font-weight: bold; padding: 1px 6px; }");
  lblForeignCurrency->hide();
  top->addWidget(lblForeignCurrency);
  top->addWidget(ckNORNumbers = Named(new QCheckBox("NOR numbers"), "ckNORNumbers"));
  layout->addLayout(top);

  grid = Named(new QTableView(central), "grid");
  // The main grid picks one whole row and is read-only; the current row drives the table cursor
  // through the window's row-change connection.
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->setDefaultSectionSize(20);
  // A stretch factor of 1 gives the grid all the spare height.
  layout->addWidget(grid, 1);

  layout->addWidget(lblBudgetTotal = Named(new QLabel(central), "lblBudgetTotal"));

  // The month, language and "Skip Unused" controls only apply to ledgers; PageChanged shows this
  // panel only on ledger pages.
  lower_panel = new QWidget(central);
  auto* lower = new QHBoxLayout(lower_panel);
  lower->addWidget(new QLabel("Balance end of:"));
  lower->addWidget(cmbMonth = Named(new QComboBox, "cmbMonth"));
  lower->addWidget(new QLabel("Language:"));
  lower->addWidget(cmbAccLang = Named(new QComboBox, "cmbAccLang"));
  lower->addWidget(cbActive = Named(new QCheckBox("Skip Unused"), "cbActive"));
  btnLedges = Button(lower, "btnLedges", "Month's balances");
  btnBudget = Button(lower, "btnBudget", "Bud");
  btnBudget->setToolTip("The budgets of this account");
  layout->addWidget(lower_panel);
  layout->addWidget(fav_panel = FavouritesPanel(window, *this));

  // Two rows of buttons keep the window narrow enough for a small screen.
  auto* buttons = new QHBoxLayout;
  btnFirst = Button(buttons, "btnFirst", "&First");
  btnPrior = Button(buttons, "btnPrior", "Pr&ior");
  btnNext = Button(buttons, "btnNext", "&Next");
  btnLast = Button(buttons, "btnLast", "&Last");
  btnAdd = Button(buttons, "btnAdd", "&Add");
  btnEdit = Button(buttons, "btnEdit", "&Edit");
  btnDelete = Button(buttons, "btnDelete", "&Delete");
  btnClose = Button(buttons, "btnClose", "&Close");
  buttons->addStretch();
  auto* more_buttons = new QHBoxLayout;
  btnGroup = Button(more_buttons, "btnGroup", "&Groups");
  btnAudit = Button(more_buttons, "btnAudit", "A&udit");
  btnPrintVoucher = Button(more_buttons, "btnPrintVoucher", "Voucher");
  btnExRate = Button(more_buttons, "btnExRate", "=");
  btnExRate->setToolTip("The current transaction's exchange rate");
  lblEditor = Named(new QLabel(central), "lblEditor");
  lblEditor->setWordWrap(true);
  // The editor note stretches over the rest of the second row and wraps there. This keeps the long
  // "not available" text set by RecomputeButtons from widening the window.
  more_buttons->addWidget(lblEditor, 1);
  layout->addLayout(buttons);
  layout->addLayout(more_buttons);
  window->setCentralWidget(central);
}

}  // namespace qv::desktop
