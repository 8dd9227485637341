/*
 * Edits one budget record in a modal dialog whose state all lives in masterdata::BudgetEditor:
 * each handler copies what the user typed into the editor, calls it, and the Show* methods redraw
 * the widgets from it. Start opens the editor in the browse mode, fills the dimension and currency
 * lists, then shows the header, rows and enabling. An insert first lets the user choose the
 * combination, and "Continue" then shows the amounts grid. The `filling_` flag stops the widgets'
 * change signals from writing back while the code sets them, and `closing_` lets closeEvent pass
 * once the dialog has already decided to end. A static registrar makes the dialog the editor of
 * the Budget browse page.
 */
#include "desktop/budgets/budget_window.h"

#include <QPlainTextEdit>

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/key_codes.h"
#include "desktop/app/shell.h"
#include "desktop/browse/modal_editor.h"
#include "desktop/budgets/month_budget_window.h"
#include "desktop/budgets/reveal_budget_window.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"
#include "masterdata/budget_reveal.h"

namespace qv::desktop {

using masterdata::BudgetEditor;

namespace {

// Grid column indexes, with kColumns as the count; kCurrent is the only column ShowRow can make
// editable.
enum Column { kNumber = 0, kName = 1, kLeft = 2, kCurrent = 3, kDifference = 4, kColumns = 5 };

// Dimension tables in level order: index i holds the records of level i + 2 in FillDimensionLists.
constexpr std::array<const char*, 4> kDimTables{"tblDept", "tblDim1", "tblDim2", "tblDim3"};
constexpr int kHelpContext = 1550;

// Takes the locale's decimal point and group separator only when each is a single ASCII character,
// else falls back. The decimal falls back to '.', and the group to ' ' when the decimal is ',' or
// to ',' otherwise. For example, a decimal ',' with a non-ASCII group character gives group ' '
// and decimal ','.
accounting::NumberSeparators LocaleSeparators() {
  const QLocale locale;
  auto ascii = [](const QString& s, char fallback) {
    return s.size() == 1 && s.at(0).unicode() < 128 ? static_cast<char>(s.at(0).unicode()) : fallback;
  };
  const char decimal = ascii(locale.decimalPoint(), '.');
  return {ascii(locale.groupSeparator(), decimal == ',' ? ' ' : ','), decimal};
}

}  // namespace

// Builds the title, the header, the amounts area (grid plus totals line) and the buttons; the
// editor gets the locale's decimal character for parsing typed numbers.
TfrmEditBudget::TfrmEditBudget(accounting::Accounting& acc, Messages& messages, QWidget* parent)
    : QDialog(parent),
      acc_(acc),
      messages_(messages),
      editor_(std::make_unique<BudgetEditor>(acc, messages, LocaleSeparators().decimal)) {
  setModal(true);
  setObjectName("TfrmEditBudget");
  setProperty("helpContext", kHelpContext);
  setWindowTitle("Edit budget amounts");
  auto* layout = new QVBoxLayout(this);
  lbl_title_ = new QLabel(this);
  lbl_title_->setObjectName("lblTitle");
  QFont bold = lbl_title_->font();
  bold.setBold(true);
  lbl_title_->setFont(bold);
  layout->addWidget(lbl_title_);

  auto* header = new QWidget(this);
  BuildHeader(header);
  layout->addWidget(header);

  amounts_ = new QWidget(this);
  auto* amounts = new QVBoxLayout(amounts_);
  amounts->setContentsMargins(0, 0, 0, 0);
  grid_ = new QTableWidget(0, kColumns, amounts_);
  grid_->setObjectName("grdBudget");
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid_->installEventFilter(this);
  // cellChanged also fires when the code sets a cell's text; CellChanged ignores those through
  // `filling_`.
  connect(grid_, &QTableWidget::cellChanged, this, &TfrmEditBudget::CellChanged);
  // The row menu and Ctrl+M both lead to OpenMonthlyForm for the grid's current row.
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction("Open monthly budget form", this, &TfrmEditBudget::OpenMonthlyForm);
    menu.exec(grid_->viewport()->mapToGlobal(at));
  });
  amounts->addWidget(grid_, 1);
  lbl_totals_ = new QLabel(amounts_);
  lbl_totals_->setObjectName("lblTotals");
  amounts->addWidget(lbl_totals_);
  // The amounts take the height; without them the header stays at the top.
  layout->addWidget(amounts_, 1000);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout;
  btn_continue_ = NamedButton(this, "btnContinue", "Continue and enter Budget Amounts");
  btnSave_ = new QPushButton("Save values", this);
  btnSave_->setObjectName("btnSave");
  // ShowEnabling moves the default button between Continue and Save as the dialog changes phase.
  btnSave_->setDefault(true);
  btnClose_ = NamedButton(this, "btnClose", "Close");
  btn_reveal_ = NamedButton(this, "btnReveal", "Display this account's other budgets");
  for (auto* b : {btn_continue_, btnSave_, btnClose_, btn_reveal_}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(btn_continue_, &QPushButton::clicked, this, &TfrmEditBudget::btnContinueClick);
  connect(btnSave_, &QPushButton::clicked, this, &TfrmEditBudget::btnSaveClick);
  // Close goes through closeEvent, which routes it to reject and so to the editor's close query.
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  connect(btn_reveal_, &QPushButton::clicked, this, &TfrmEditBudget::btnRevealClick);
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), this), &QShortcut::activated, this,
          &TfrmEditBudget::OpenMonthlyForm);
  RememberGeometry(this, "BudgetEditor", {860, 640});
}

TfrmEditBudget::~TfrmEditBudget() = default;

// Lays out one row per dimension level (label, combo, "Descr." button), the two names and Notes in
// columns 3 and 4, and the version and currency row across all five columns at row 4. `activated`
// and `textEdited` fire only on user action, so setting these widgets in code does not call
// ReadHeader.
void TfrmEditBudget::BuildHeader(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    lbl_dim_[i] = new QLabel(box);
    cmb_dim_[i] = new QComboBox(box);
    cmb_dim_[i]->setObjectName(QString("cmbDim%1").arg(i));
    cmb_dim_[i]->installEventFilter(this);
    lbl_dim_[i]->setBuddy(cmb_dim_[i]);
    btn_descr_[i] = NamedButton(box, "btnDescr", "Descr.");
    btn_descr_[i]->setObjectName(QString("btnDescr%1").arg(i));
    btn_descr_[i]->setToolTip("Use this record's names as the budget's descriptions");
    grid->addWidget(lbl_dim_[i], i, 0);
    grid->addWidget(cmb_dim_[i], i, 1);
    grid->addWidget(btn_descr_[i], i, 2);
    connect(btn_descr_[i], &QPushButton::clicked, this, [this, i] { DescrClick(i); });
    connect(cmb_dim_[i], &QComboBox::activated, this, [this] { ReadHeader(); });
  }
  lbl_native_ = new QLabel(box);
  ed_native_name_ = NamedEdit(box, "edNativeName", 40);
  lbl_native_->setBuddy(ed_native_name_);
  lbl_foreign_ = new QLabel(box);
  ed_foreign_name_ = NamedEdit(box, "edForeignName", 40);
  lbl_foreign_->setBuddy(ed_foreign_name_);
  btn_notes_ = NamedButton(box, "btnNotes", "Notes!");
  grid->addWidget(lbl_native_, 0, 3);
  grid->addWidget(ed_native_name_, 0, 4);
  grid->addWidget(lbl_foreign_, 1, 3);
  grid->addWidget(ed_foreign_name_, 1, 4);
  grid->addWidget(btn_notes_, 2, 4, Qt::AlignLeft);
  for (auto* edit : {ed_native_name_, ed_foreign_name_})
    connect(edit, &QLineEdit::textEdited, this, [this] { ReadHeader(); });
  connect(btn_notes_, &QPushButton::clicked, this, &TfrmEditBudget::NotesClick);

  auto* versions = new QHBoxLayout;
  cmb_current_ = new QComboBox(box);
  cmb_current_->setObjectName("cmbCurrent");
  cmb_left_ = new QComboBox(box);
  cmb_left_->setObjectName("cmbLeft");
  // The left list starts with "[none]", so its index equals the version number and 0 means none.
  // The current list has no "[none]", so its index is the version minus one. For example, version
  // 3 is current index 2 and left index 3.
  cmb_left_->addItem("[none]");
  for (int v = 1; v <= masterdata::kBudgetVersions; ++v) {
    cmb_current_->addItem(Q(masterdata::VersionCaption(v)));
    cmb_left_->addItem(Q(masterdata::VersionCaption(v)));
  }
  auto* current_label = new QLabel("Current Budget Version", box);
  current_label->setBuddy(cmb_current_);
  auto* left_label = new QLabel("Left column budget", box);
  left_label->setBuddy(cmb_left_);
  btn_copy_left_ = NamedButton(box, "btnCopyLeft", "&Copy Left to current");
  cmb_entry_currency_ = new QComboBox(box);
  cmb_entry_currency_->setObjectName("cmbEntryCurrency");
  auto* currency_label = new QLabel("Budget's ENTRY currency", box);
  currency_label->setBuddy(cmb_entry_currency_);
  lbl_ex_rate_ = new QLabel("USE exchange rate", box);
  ed_ex_rate_ = NamedEdit(box, "edExRate", 20);
  // Filtered so that Enter in the rate applies it (see eventFilter).
  ed_ex_rate_->installEventFilter(this);
  lbl_ex_rate_->setBuddy(ed_ex_rate_);
  for (QWidget* w : std::initializer_list<QWidget*>{current_label, cmb_current_, left_label, cmb_left_, btn_copy_left_,
                                                    currency_label, cmb_entry_currency_, lbl_ex_rate_, ed_ex_rate_})
    versions->addWidget(w);
  versions->addStretch();
  grid->addLayout(versions, 4, 0, 1, 5);
  // Column 4 takes the spare width, so the name edits widen with the dialog.
  grid->setColumnStretch(4, 1);
  connect(cmb_current_, &QComboBox::activated, this, &TfrmEditBudget::VersionChosen);
  connect(cmb_left_, &QComboBox::activated, this, &TfrmEditBudget::VersionChosen);
  connect(btn_copy_left_, &QPushButton::clicked, this, &TfrmEditBudget::btnCopyLeftClick);
  connect(cmb_entry_currency_, &QComboBox::activated, this, &TfrmEditBudget::CurrencyChosen);
  // editingFinished also fires when the edit loses focus, so leaving the field applies the rate as
  // well.
  connect(ed_ex_rate_, &QLineEdit::editingFinished, this, &TfrmEditBudget::RateEdited);
}

// For each of the four levels (level = i + 2), sets the caption and hides the row when the editor
// does not show that level. The combo always gets "[none]" with no data first. For a shown level,
// each record of its table follows in idxNo order, with the record number stored as qint64 data.
// ReadHeader and ShowHeader map between combo entries and dimension numbers through that data.
void TfrmEditBudget::FillDimensionLists() {
  for (int i = 0; i < 4; ++i) {
    const int level = i + 2;
    const bool shown = editor_->LevelShown(i);
    lbl_dim_[i]->setText(Q(acc_.codes().LevelCaption(acc_.state.prog_lang, level)) + ":");
    for (QWidget* w : std::initializer_list<QWidget*>{lbl_dim_[i], cmb_dim_[i], btn_descr_[i]}) w->setVisible(shown);
    cmb_dim_[i]->clear();
    cmb_dim_[i]->addItem("[none]");
    if (!shown) continue;
    auto records = acc_.codes().Cursor(kDimTables[i], "idxNo");
    for (records->First(); !records->IsEmpty() && !records->Eof(); records->Next()) {
      const std::int64_t no = records->AsInt("No");
      cmb_dim_[i]->addItem(
          Q(acc_.codes().NumberToKeyText(level, no) + " " + acc_.codes().NameOf(kDimTables[i], records->record())),
          QVariant::fromValue<qint64>(no));
    }
  }
}

// Clearing `closing_` lets the same window be started again. The editor is opened first, because
// the level visibility, the header values and the rows all come from it.
void TfrmEditBudget::Start(accounting::TableMode mode) {
  closing_ = false;
  editor_->Open(mode);
  filling_ = true;
  FillDimensionLists();
  cmb_entry_currency_->clear();
  // The currency list order is the editor's entry currency index, as ShowHeader and CurrencyChosen
  // use it.
  for (const auto& code : acc_.display_currency().FillCurrencyList(false)) cmb_entry_currency_->addItem(Q(code));
  filling_ = false;
  lbl_title_->setText(editor_->inserting() ? "Insert new budget record" : "Edit current budget record");
  ShowHeader();
  ShowRows();
  ShowEnabling();
  if (editor_->amounts_shown()) {
    grid_->setCurrentCell(0, kCurrent);
    grid_->setFocus(Qt::OtherFocusReason);
  } else {
    QWidget* first = ed_native_name_;
    // The loop runs from the last level down, so focus goes to the lowest shown dimension, or to
    // the native name when no level is shown.
    for (int i = 3; i >= 0; --i)
      if (editor_->LevelShown(i)) first = cmb_dim_[i];
    first->setFocus(Qt::OtherFocusReason);
  }
}

void TfrmEditBudget::ShowHeader() {
  filling_ = true;
  for (int i = 0; i < 4; ++i) {
    const auto& dim = editor_->dims[i];
    // With no dimension, or a number not found in the list (findData gives -1), the combo falls
    // back to index 0, "[none]".
    const int at = dim ? cmb_dim_[i]->findData(QVariant::fromValue<qint64>(*dim)) : 0;
    cmb_dim_[i]->setCurrentIndex(std::max(at, 0));
  }
  lbl_native_->setText(Q(editor_->NativeNameCaption()));
  lbl_foreign_->setText(Q(editor_->ForeignNameCaption()));
  ed_native_name_->setText(Q(editor_->native_name));
  ed_foreign_name_->setText(Q(editor_->foreign_name));
  cmb_current_->setCurrentIndex(editor_->current_version() - 1);
  cmb_left_->setCurrentIndex(editor_->left_version());
  cmb_entry_currency_->setCurrentIndex(editor_->entry_currency());
  ed_ex_rate_->setText(Q(masterdata::MonthCellText(editor_->exchange_rate(), LocaleSeparators().decimal)));
  filling_ = false;
}

// Formats with the default picture for the native currency's decimals and the locale's separators.
QString TfrmEditBudget::Amount(double value) const {
  return Q(
      accounting::FormatWithPicture(value, accounting::DefaultPicture(editor_->native_decimals()), LocaleSeparators()));
}

// Rebuilds the whole grid from the editor's rows. The headings follow the chosen versions, and the
// cell items are created once and reused. `filling_` keeps the setText calls in ShowRow from
// reaching CellChanged. Totals are refreshed last.
void TfrmEditBudget::ShowRows() {
  filling_ = true;
  const auto& rows = editor_->rows();
  grid_->setRowCount(static_cast<int>(rows.size()));
  grid_->setHorizontalHeaderLabels({"Number", "All Result Accounts",
                                    Q(masterdata::LeftColumnTitle(editor_->left_version())),
                                    Q(masterdata::CurrentColumnTitle(editor_->current_version())),
                                    Q(masterdata::DifferenceColumnTitle(editor_->left_version()))});
  // Without a left version there is nothing to compare: those columns go.
  const bool comparing = editor_->left_version() != 0;
  grid_->setColumnHidden(kLeft, !comparing);
  grid_->setColumnHidden(kDifference, !comparing);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < kColumns; ++c)
      if (!grid_->item(r, c)) grid_->setItem(r, c, new QTableWidgetItem);
    ShowRow(r);
  }
  filling_ = false;
  FitColumns(grid_, kName);
  ShowTotals();
}

// Saves and restores `filling_` rather than clearing it, because ShowRows calls it while already
// filling. Clearing it there would let later cells in the same pass reach CellChanged.
void TfrmEditBudget::ShowRow(int r) {
  const bool was_filling = filling_;
  filling_ = true;
  const auto& row = editor_->rows()[r];
  const auto grey = palette().color(QPalette::Disabled, QPalette::Text);
  // Amounts typed in another currency than the native one stand out in blue.
  const QColor current_colour = editor_->factor() != 1.0 ? QColor(Qt::blue) : palette().color(QPalette::Text);
  const QString texts[kColumns] = {Q(row.display_no), Q(row.name), Amount(editor_->LeftAmount(r)),
                                   Amount(editor_->CurrentAmount(r)), Amount(editor_->Difference(r))};
  // Amounts are editable only outside a view and after the combination is fixed.
  const bool editable = !editor_->read_only() && editor_->amounts_shown();
  for (int c = 0; c < kColumns; ++c) {
    auto* item = grid_->item(r, c);
    item->setText(texts[c]);
    item->setForeground(c == kCurrent ? current_colour : grey);
    if (c >= kLeft) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (c == kCurrent && editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
  }
  filling_ = was_filling;
}

// Without a left version only the current total is shown; otherwise the left, current and
// difference totals follow the caption.
void TfrmEditBudget::ShowTotals() {
  const auto t = editor_->Totals();
  const QString caption = Q("Total budget (in " + editor_->EntryCurrencyCode() + ")   ");
  if (editor_->left_version() == 0) lbl_totals_->setText(caption + Amount(t.current));
  else lbl_totals_->setText(caption + Amount(t.left) + "   " + Amount(t.current) + "   " + Amount(t.difference));
}

// Recomputes every enabled and visible state from the editor. Dimensions can be chosen only while
// inserting, before Continue. After that the combination is fixed and only the names, notes and
// amounts change. Save is enabled only when the editor reports changes, and Close reads "Cancel"
// while there are unsaved changes outside a view.
void TfrmEditBudget::ShowEnabling() {
  const bool view = editor_->read_only();
  const bool shown = editor_->amounts_shown();
  const bool choosing = editor_->inserting() && !shown && !view;
  for (int i = 0; i < 4; ++i) {
    cmb_dim_[i]->setEnabled(choosing);
    btn_descr_[i]->setEnabled(!view && editor_->dims[i].has_value());
  }
  ed_native_name_->setReadOnly(view);
  ed_foreign_name_->setReadOnly(view);
  amounts_->setVisible(shown);
  btn_continue_->setVisible(choosing);
  btn_continue_->setDefault(choosing);
  btnSave_->setVisible(shown);
  btnSave_->setDefault(shown);
  btnSave_->setEnabled(editor_->HasChanges());
  btn_reveal_->setVisible(shown && !editor_->inserting());
  btn_copy_left_->setEnabled(!view && shown && editor_->left_version() != 0);
  // Entry currency index 0 needs no rate, so the rate field shows only for the other currencies.
  const bool foreign = editor_->entry_currency() != 0;
  lbl_ex_rate_->setVisible(foreign);
  ed_ex_rate_->setVisible(foreign);
  ed_ex_rate_->setReadOnly(view);
  btnClose_->setText(view || !editor_->HasChanges() ? "Close" : "Cancel");
  grid_->setEditTriggers(view ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                    QAbstractItemView::EditKeyPressed);
}

// Copies the header widgets into the editor, except while filling or in a view. The dimensions are
// read only before the amounts are shown. A "[none]" entry carries no data and becomes no
// dimension. ShowEnabling follows, so the Descr. and Save states track the new values.
void TfrmEditBudget::ReadHeader() {
  if (filling_ || editor_->read_only()) return;
  if (!editor_->amounts_shown()) {
    for (int i = 0; i < 4; ++i) {
      const QVariant data = cmb_dim_[i]->currentData();
      editor_->dims[i] = data.isValid() ? std::optional<std::int64_t>(data.toLongLong()) : std::nullopt;
    }
  }
  editor_->native_name = ed_native_name_->text().toStdString();
  editor_->foreign_name = ed_foreign_name_->text().toStdString();
  ShowEnabling();
}

void TfrmEditBudget::btnContinueClick() {
  ReadHeader();
  // Refused keeps the dialog open for another try. Exists ends the dialog as rejected, with
  // `closing_` set so closeEvent does not ask again. Shown continues to build the grid.
  switch (editor_->Continue()) {
    case masterdata::ContinueOutcome::kRefused: return;
    case masterdata::ContinueOutcome::kExists:
      closing_ = true;
      done(QDialog::Rejected);
      return;
    case masterdata::ContinueOutcome::kShown: break;
  }
  ShowRows();
  ShowEnabling();
  grid_->setCurrentCell(0, kCurrent);
  grid_->setFocus(Qt::OtherFocusReason);
}

// Only user edits of the current column reach the editor. The row is redrawn even when the entry
// is refused, so the cell shows the editor's amount again instead of the rejected text.
void TfrmEditBudget::CellChanged(int row, int column) {
  if (filling_ || column != kCurrent) return;
  const auto entered =
      editor_->EnterAmount(static_cast<std::size_t>(row), grid_->item(row, column)->text().toStdString());
  if (!entered) messages_.Error(entered.error());
  ShowRow(row);
  ShowTotals();
  ShowEnabling();
}

void TfrmEditBudget::VersionChosen() {
  if (filling_) return;
  // Both combos are read on each choice, using the index mappings set up in BuildHeader.
  editor_->SetCurrentVersion(cmb_current_->currentIndex() + 1);
  editor_->SetLeftVersion(cmb_left_->currentIndex());
  ShowRows();
  ShowEnabling();
}

// A failure shows the error. A true result means amounts changed, so the rows are redrawn. The
// enabling is refreshed in both successful cases.
void TfrmEditBudget::btnCopyLeftClick() {
  const auto copied = editor_->CopyLeftToCurrent();
  if (!copied) {
    messages_.Error(copied.error());
    return;
  }
  if (*copied) ShowRows();
  ShowEnabling();
}

// Rows are redrawn because the amounts and totals are shown in the entry currency.
void TfrmEditBudget::CurrencyChosen(int index) {
  if (filling_) return;
  editor_->SetEntryCurrency(index);
  ShowRows();
  ShowEnabling();
}

void TfrmEditBudget::RateEdited() {
  if (filling_ || editor_->read_only()) return;
  const auto rate = masterdata::ParsePlainNumber(ed_ex_rate_->text().toStdString(), LocaleSeparators().decimal);
  // A parse failure becomes an Error too, so both failures report through one message.
  const auto set = rate ? editor_->SetExchangeRate(*rate) : Result<void>(Error{rate.error()});
  if (!set) messages_.Error(set.error());
  // The header and rows are redrawn in every case, so a rejected rate is replaced by the editor's
  // rate.
  ShowHeader();
  ShowRows();
}

// Reads the header first so the editor holds the typed names before it copies the dimension
// record's name. A false result leaves the widgets as they are.
void TfrmEditBudget::DescrClick(int level_index) {
  ReadHeader();
  if (!editor_->CopyDimensionName(level_index)) return;
  ShowHeader();
  ShowEnabling();
}

// Opens a small modal dialog for the responsible person and the notes. The header is read first so
// the title shows the current native name. The counter updates as the text changes. Values go back
// to the editor only on OK and outside a view, so closing the dialog any other way changes
// nothing.
void TfrmEditBudget::NotesClick() {
  ReadHeader();
  QDialog notes(this);
  notes.setObjectName("frmBudgetNotes");
  notes.setWindowTitle(Q(editor_->native_name));
  auto* layout = new QFormLayout(&notes);
  auto* responsible = NamedEdit(&notes, "edResponsible", 30);
  responsible->setText(Q(editor_->responsible));
  auto* text = new QPlainTextEdit(&notes);
  text->setObjectName("memNotes");
  text->setPlainText(Q(editor_->notes));
  auto* counter = new QLabel(&notes);
  counter->setObjectName("lblCount");
  const bool view = editor_->read_only();
  responsible->setReadOnly(view);
  text->setReadOnly(view);
  auto count = [&] { counter->setText(QString("Number of characters: %1 of 1000").arg(text->toPlainText().size())); };
  count();
  connect(text, &QPlainTextEdit::textChanged, &notes, count);
  auto* ok = new QPushButton("OK", &notes);
  connect(ok, &QPushButton::clicked, &notes, &QDialog::accept);
  layout->addRow("Responsible person", responsible);
  layout->addRow("Budget notes", text);
  layout->addRow(counter);
  layout->addRow(ok);
  notes.resize(480, 320);
  if (notes.exec() != QDialog::Accepted || view) return;
  editor_->responsible = responsible->text().toStdString();
  editor_->notes = text->toPlainText().toStdString();
  ShowEnabling();
}

// When the editor closes the record, the dialog ends as accepted with `closing_` set. Otherwise
// focus moves to the name field that each reported problem names.
void TfrmEditBudget::btnSaveClick() {
  ReadHeader();
  const auto outcome = editor_->Save();
  if (outcome.close) {
    closing_ = true;
    done(QDialog::Accepted);
    return;
  }
  for (const auto& problem : outcome.problems) {
    if (problem.focus == "NativeName") ed_native_name_->setFocus(Qt::OtherFocusReason);
    if (problem.focus == "ForeignName") ed_foreign_name_->setFocus(Qt::OtherFocusReason);
  }
}

// Does nothing before the amounts are shown or without a current row. The month dialog edits a
// copy, and the editor receives it only when that dialog returns true. The row is redrawn even if
// SetMonths fails.
void TfrmEditBudget::OpenMonthlyForm() {
  const int row = grid_->currentRow();
  if (!editor_->amounts_shown() || row < 0) return;
  auto months = editor_->rows()[row].months;
  if (!EditMonthBudget(this, messages_, months, editor_->read_only())) return;
  const auto set = editor_->SetMonths(static_cast<std::size_t>(row), months);
  if (!set) messages_.Error(set.error());
  ShowRow(row);
  ShowTotals();
  ShowEnabling();
}

void TfrmEditBudget::btnRevealClick() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  // Shows the other budgets of the current row's account.
  ShowRevealBudget(acc_, this, editor_->rows()[row].acc_no);
}

// Returning true consumes the key so the dialog does not also handle it.
bool TfrmEditBudget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter in the rate applies it; it does not save the budget.
    if (watched == ed_ex_rate_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      RateEdited();
      return true;
    }
    // Del in a dimension field empties it.
    for (int i = 0; i < 4; ++i) {
      // Del works only while the combo is enabled, that is, while an insert's combination is still
      // being chosen.
      if (watched == cmb_dim_[i] && key->key() == Qt::Key_Delete && cmb_dim_[i]->isEnabled()) {
        cmb_dim_[i]->setCurrentIndex(0);
        ReadHeader();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Esc, Close and the window's close button all end up here. When the editor's close query refuses,
// the dialog stays open.
void TfrmEditBudget::reject() {
  if (editor_->CloseQuery()) {
    closing_ = true;
    QDialog::reject();
  }
}

// A close the dialog has already decided on passes straight through. Any other close is turned
// into reject so the editor can ask first.
void TfrmEditBudget::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();
  reject();
}

namespace {

// Registers the budget page's editor when this static object is constructed. The editor builds the
// dialog, starts it in the browse mode and returns its data-written flag.
const BrowseEditorRegistrar kBudgetPage(accounting::BrowsePage::kBudget, ModalEditor<TfrmEditBudget>());

}  // namespace

}  // namespace qv::desktop
