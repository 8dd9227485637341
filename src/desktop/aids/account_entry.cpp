/*
 * Builds the account entry widget and keeps its text field, drop-down and up/down control in step.
 * Choosing from the list, stepping and Delete on the list all go through SetText, which refills
 * the list, and then emit textChanged. Typing only upper-cases the text, and the list is refilled
 * again just before each popup. Setup must run first: it opens a private cursor on the register's
 * idxNo index, and FillList and Step return at once while there is none.
 */
#include "desktop/aids/account_entry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>

#include "accounting/codes.h"
#include "desktop/widgets/date_stepper.h"

namespace qv::desktop {
namespace {

// Item data roles: the record's number, used to write it back, and the text painted while the list
// is open.
constexpr int kNumberRole = Qt::UserRole;
constexpr int kOpenTextRole = Qt::UserRole + 1;
// Up to 20 records before and after the wanted one are listed, so there are at most 41 items.
constexpr int kRowsAround = 20;

// The open drop-down paints the record's open text; the closed box shows its display text.
class OpenTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Overrides only the painted text, so the open list shows the open text while the closed box
  // keeps the item's display text.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = index.data(kOpenTextRole).toString();
  }
};

// A drop-down that asks to be filled just before it opens.
class LookupCombo : public QComboBox {
 public:
  LookupCombo(QWidget* parent, std::function<void()> before_popup)
      : QComboBox(parent), before_popup_(std::move(before_popup)) {}
  // Refilling before the popup makes the list match whatever was typed since the last fill.
  void showPopup() override {
    before_popup_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> before_popup_;
};

}  // namespace

TfraAccount::TfraAccount(QWidget* parent) : QWidget(parent) {
  setObjectName("fraAccount");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  lbl_caption_ = new QLabel("Account", this);
  ed_account_ = new QLineEdit(this);
  ed_account_->setObjectName("edAccount");
  ed_account_->setMaxLength(16);
  lbl_caption_->setBuddy(ed_account_);
  cmb_lookup_ = new LookupCombo(this, [this] { FillList(); });
  cmb_lookup_->setObjectName("cmbLookup");
  cmb_lookup_->setView(new QListView(cmb_lookup_));
  cmb_lookup_->view()->setItemDelegate(new OpenTextDelegate(cmb_lookup_));
  cmb_lookup_->setMinimumContentsLength(20);
  ud_account_ = new DateStepper(this);
  ud_account_->setObjectName("udAccount");
  row->addWidget(lbl_caption_);
  row->addWidget(ed_account_);
  row->addWidget(cmb_lookup_, 1);
  row->addWidget(ud_account_);

  // textEdited fires only on user edits, not on setText, so upper-casing here does not recurse;
  // the cursor is restored because setText moves it to the end.
  connect(ed_account_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    const int cursor = ed_account_->cursorPosition();
    ed_account_->setText(typed.toUpper());
    ed_account_->setCursorPosition(cursor);
    emit textChanged(ed_account_->text());
  });
  connect(cmb_lookup_, &QComboBox::activated, this, [this](int index) {
    SetText(TextOf(cmb_lookup_->itemData(index, kNumberRole).toLongLong()));
    emit textChanged(ed_account_->text());
  });
  connect(ud_account_, &DateStepper::stepped, this, &TfraAccount::Step);
  // The filter catches Delete on the drop-down.
  cmb_lookup_->installEventFilter(this);
}

TfraAccount::~TfraAccount() = default;

void TfraAccount::Setup(const QString& caption, db::Table& table, bool packed, RecordText closed, RecordText open) {
  lbl_caption_->setText(caption);
  // A cursor of its own, so the caller's table keeps its index and position.
  cursor_ = std::make_unique<db::Table>(table.database(), table.name(), table.def());
  cursor_->Open();
  cursor_->SetIndex("idxNo");
  packed_ = packed;
  closed_ = std::move(closed);
  open_ = std::move(open);
  FillList();
}

void TfraAccount::SetText(const QString& text) {
  ed_account_->setText(text.toUpper());
  FillList();
}

QString TfraAccount::text() const { return ed_account_->text().trimmed(); }

std::optional<std::int64_t> TfraAccount::number() const { return NumberOf(text()); }

// "12" gives 12 and "*12" gives -12; "-5", "*" and "abc" give nullopt because the parse fails or
// is negative.
std::optional<std::int64_t> TfraAccount::NumberOf(const QString& text) const {
  if (text.isEmpty()) return std::nullopt;
  if (packed_) return accounting::PackCode(text.toStdString());
  const bool debcred = text.startsWith('*');
  bool ok = false;
  const long long n = (debcred ? text.mid(1) : text).toLongLong(&ok);
  if (!ok || n < 0) return std::nullopt;
  return debcred ? -n : n;
}

QString TfraAccount::TextOf(std::int64_t number) const {
  if (packed_) return QString::fromStdString(accounting::UnpackCode(static_cast<std::int32_t>(number)));
  return QString::fromStdString(accounting::AccountNumberText(number));
}

void TfraAccount::FillList() {
  if (!cursor_) return;
  // Blocking signals keeps the clear and the reselection from reporting index changes.
  QSignalBlocker block(cmb_lookup_);
  cmb_lookup_->clear();
  const auto wanted = number();
  if (wanted) cursor_->FindNearest({*wanted});
  else cursor_->First();
  if (cursor_->IsEmpty()) return;
  // Backs up at most kRowsAround records, stopping at the start of the index.
  for (int i = 0; i < kRowsAround; ++i) {
    cursor_->Prior();
    if (cursor_->Bof()) break;
  }
  int current = -1;
  for (int i = 0; i < 2 * kRowsAround + 1; ++i) {
    const db::Record& r = cursor_->record();
    const std::int64_t no = r.AsInt("No");
    cmb_lookup_->addItem(closed_ ? closed_(r) : TextOf(no));
    const int at = cmb_lookup_->count() - 1;
    cmb_lookup_->setItemData(at, QVariant::fromValue<qlonglong>(no), kNumberRole);
    cmb_lookup_->setItemData(at, open_ ? open_(r) : TextOf(no), kOpenTextRole);
    // current stays -1 without an exact match, so the box then shows no selection.
    if (wanted && no == *wanted) current = at;
    cursor_->Next();
    if (cursor_->Eof()) break;
  }
  cmb_lookup_->setCurrentIndex(current);
}

void TfraAccount::Step(int delta) {
  if (!cursor_) return;
  const auto now = number();
  // With no number, stepping starts from the first record; an unknown number leaves everything
  // unchanged.
  if (!now) {
    cursor_->First();
  } else if (!cursor_->FindKey({*now})) {
    return;
  } else if (delta > 0) {
    cursor_->Next();
    // Stepping past either end keeps the text as it is.
    if (cursor_->Eof()) return;
  } else {
    cursor_->Prior();
    if (cursor_->Bof()) return;
  }
  // An empty register leaves the entry unchanged.
  if (cursor_->IsEmpty()) return;
  SetText(TextOf(cursor_->AsInt("No")));
  emit textChanged(ed_account_->text());
}

bool TfraAccount::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cmb_lookup_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    SetText({});
    emit textChanged({});
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv::desktop
